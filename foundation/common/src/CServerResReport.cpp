#include "CServerResReport.h"

CServerResReport::CServerResReport(EServerResReportType kind) : CBaseReport(REPORT_TYPE_SERVER_RES), m_kind(kind) {}
CServerResReport::CServerResReport(const CServerResReport& other) = default;
CServerResReport::~CServerResReport() = default;
