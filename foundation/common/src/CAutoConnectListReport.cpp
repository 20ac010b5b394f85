#include "CAutoConnectListReport.h"

CAutoConnectListReport::CAutoConnectListReport() : CBaseReport(REPORT_TYPE_AUTO_CONNECT) {}
CAutoConnectListReport::CAutoConnectListReport(const CAutoConnectListReport& other) = default;
CAutoConnectListReport::~CAutoConnectListReport() = default;
