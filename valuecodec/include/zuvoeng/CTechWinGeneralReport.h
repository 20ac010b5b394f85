// The engine-interface value CTechWinGeneralReport; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "CPartitionInfo.h"
#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(TechWinGeneralReport)

}  // namespace zuvo::zuvoeng
