// Carries one event of the engine's server resource.
#pragma once

#include "CC2AMsg.h"
#include "CServerResReport.h"

class COMMON_API CC2AServerResReportMsg : public CC2AMsg {
public:
    explicit CC2AServerResReportMsg(EServerResReportType kind);
    CC2AServerResReportMsg(const CC2AServerResReportMsg& other);
    ~CC2AServerResReportMsg() override;

    // Receivers read and copy the report from here.
    CServerResReport m_report;
};
