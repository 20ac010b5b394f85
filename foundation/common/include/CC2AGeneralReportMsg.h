// Carries the general status page (starts empty).
#pragma once

#include "CC2AMsg.h"
#include "CGeneralReport.h"

class COMMON_API CC2AGeneralReportMsg : public CC2AMsg {
public:
    CC2AGeneralReportMsg();
    CC2AGeneralReportMsg(const CC2AGeneralReportMsg& other);
    ~CC2AGeneralReportMsg() override;

    // Receivers read and copy the report from here.
    CGeneralReport m_report;
};
