// The log-file report's response (CCMP type 3): the server's result, which
// must say accepted (0): any other result fails VerifyData.
#pragma once

#include "CCcmpSrvRes.h"

class CCMP_API CCcmpLogFileReportRes : public CCcmpSrvRes {
public:
    CCcmpLogFileReportRes();
    ~CCcmpLogFileReportRes() override;

    bool VerifyData() override;

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
};
