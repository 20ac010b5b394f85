// The engine-interface value CProfile; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(Profile)

}  // namespace zuvo::zuvoeng
