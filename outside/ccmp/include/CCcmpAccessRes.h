// The access response (CCMP type 8): the access server's address.
#pragma once

#include "CCcmpSrvRes.h"

class CCMP_API CCcmpAccessRes : public CCcmpSrvRes {
public:
    CCcmpAccessRes();
    ~CCcmpAccessRes() override;

    bool VerifyData() override;
    CIPAddr GetIPAddr() const;

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
};
