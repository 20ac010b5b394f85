// Carries one step of a driver operation.
#pragma once

#include "CC2AMsg.h"
#include "CDrvResReport.h"

class COMMON_API CC2ADrvResReportMsg : public CC2AMsg {
public:
    explicit CC2ADrvResReportMsg(EDrvResReportState state);
    CC2ADrvResReportMsg(const CC2ADrvResReportMsg& other);
    ~CC2ADrvResReportMsg() override;

    // Receivers read and copy the report from here.
    CDrvResReport m_report;
};
