#include "CDrvResReport.h"

CDrvResReport::CDrvResReport(EDrvResReportState state) : CBaseReport(REPORT_TYPE_DRV_RES), m_state(state) {}
CDrvResReport::CDrvResReport(const CDrvResReport& other) = default;
CDrvResReport::~CDrvResReport() = default;
