// The engine-interface value CTechWinReport; its fields, in field order, are in
// ZuvoEngValueTable.h and its operations in ZuvoEngValue.h.
#pragma once

#include "CTechWinApReport.h"
#include "CTechWinDownloadReport.h"
#include "CTechWinDriverReport.h"
#include "CTechWinGeneralReport.h"
#include "CTechWinHTTPReport.h"
#include "CTechWinProtocolReport.h"
#include "CTechWinServerReport.h"
#include "ZuvoEngValue.h"

namespace zuvo::zuvoeng {

ZUVO_ENG_DECLARE_VALUE(TechWinReport)

}  // namespace zuvo::zuvoeng
