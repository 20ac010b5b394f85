// The connection report's response (CCMP type 13): the server's result, which
// must say accepted (0): any other result fails VerifyData.
#pragma once

#include "CCcmpSrvRes.h"

class CCMP_API CCcmpConnReportRes : public CCcmpSrvRes {
public:
    CCcmpConnReportRes();
    ~CCcmpConnReportRes() override;

    bool VerifyData() override;

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
};
