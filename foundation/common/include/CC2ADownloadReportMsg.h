// Carries one download of the engine (starts empty).
#pragma once

#include "CC2AMsg.h"
#include "CDownloadReport.h"

class COMMON_API CC2ADownloadReportMsg : public CC2AMsg {
public:
    CC2ADownloadReportMsg();
    CC2ADownloadReportMsg(const CC2ADownloadReportMsg& other);
    ~CC2ADownloadReportMsg() override;

    // Receivers read and copy the report from here.
    CDownloadReport m_report;
};
