// The engine-interface value CConnectionStatus; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "CApInfo.h"
#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(ConnectionStatus)

}  // namespace zuvo::zuvoeng
