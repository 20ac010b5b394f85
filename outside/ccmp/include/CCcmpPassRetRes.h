// The password-retrieval response (CCMP type 10): whether the server knows
// the user (and so sends the password to the user's address).
#pragma once

#include "CCcmpSrvRes.h"

class CCMP_API CCcmpPassRetRes : public CCcmpSrvRes {
public:
    CCcmpPassRetRes();
    ~CCcmpPassRetRes() override;

    bool VerifyData() override;
    bool IsValidUser() const;

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
};
