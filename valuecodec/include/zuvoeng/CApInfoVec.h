// The engine-interface value CApInfoVec; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "CApInfo.h"
#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(ApInfoVec)

}  // namespace zuvo::zuvoeng
