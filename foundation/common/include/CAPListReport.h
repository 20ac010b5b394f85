// The access-point list of the technician window.
#pragma once

#include <vector>

#include "CAPReport.h"
#include "CBaseReport.h"

class COMMON_API CAPListReport : public CBaseReport {
public:
    CAPListReport();
    CAPListReport(const CAPListReport& other);
    ~CAPListReport() override;

    std::vector<CAPReport> m_list;
};
