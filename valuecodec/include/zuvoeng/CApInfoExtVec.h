// The engine-interface value CApInfoExtVec; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "CApInfoExt.h"
#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(ApInfoExtVec)

}  // namespace zuvo::zuvoeng
