// The engine-interface value CTechWinReport; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "ZuvoEngValue.h"
#include "CTechWinHTTPReport.h"
#include "CTechWinDriverReport.h"
#include "CTechWinProtocolReport.h"
#include "CTechWinServerReport.h"
#include "CTechWinDownloadReport.h"
#include "CTechWinApReport.h"
#include "CTechWinGeneralReport.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(TechWinReport)

}  // namespace zuvo::zuvoeng
