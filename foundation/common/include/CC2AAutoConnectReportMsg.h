// Carries the auto-connect list (starts empty).
#pragma once

#include "CC2AMsg.h"
#include "CAutoConnectListReport.h"

class COMMON_API CC2AAutoConnectReportMsg : public CC2AMsg {
public:
    CC2AAutoConnectReportMsg();
    CC2AAutoConnectReportMsg(const CC2AAutoConnectReportMsg& other);
    ~CC2AAutoConnectReportMsg() override;

    // Receivers read and copy the report from here.
    CAutoConnectListReport m_report;
};
