// Carries one CCMP exchange (a protocol report of type CCMP, id 0).
#pragma once

#include "CC2AMsg.h"
#include "CProtocolReport.h"

class COMMON_API CC2ACCMPReportMsg : public CC2AMsg {
public:
    explicit CC2ACCMPReportMsg(EReportState state);
    CC2ACCMPReportMsg(const CC2ACCMPReportMsg& other);
    ~CC2ACCMPReportMsg() override;

    // Receivers read and copy the report from here.
    CProtocolReport m_report;
};
