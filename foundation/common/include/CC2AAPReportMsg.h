// Carries the access-point list (starts empty).
#pragma once

#include "CC2AMsg.h"
#include "CAPListReport.h"

class COMMON_API CC2AAPReportMsg : public CC2AMsg {
public:
    CC2AAPReportMsg();
    CC2AAPReportMsg(const CC2AAPReportMsg& other);
    ~CC2AAPReportMsg() override;

    // Receivers read and copy the report from here.
    CAPListReport m_report;
};
