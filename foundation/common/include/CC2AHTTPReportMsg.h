// Carries one web request of the engine (starts empty).
#pragma once

#include "CC2AMsg.h"
#include "CHTTPReport.h"

class COMMON_API CC2AHTTPReportMsg : public CC2AMsg {
public:
    CC2AHTTPReportMsg();
    CC2AHTTPReportMsg(const CC2AHTTPReportMsg& other);
    ~CC2AHTTPReportMsg() override;

    // Receivers read and copy the report from here.
    CHTTPReport m_report;
};
