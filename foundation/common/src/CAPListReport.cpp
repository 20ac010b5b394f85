#include "CAPListReport.h"

CAPListReport::CAPListReport() : CBaseReport(REPORT_TYPE_AP_LIST) {}
CAPListReport::CAPListReport(const CAPListReport& other) = default;
CAPListReport::~CAPListReport() = default;
