// The login response (CCMP type 9): whether the server knows the user, and
// for a known user the session id, the user number and the communication,
// application and system-log servers' addresses.
#pragma once

#include <cstdint>

#include "CCcmpSrvRes.h"

class CCMP_API CCcmpLoginRes : public CCcmpSrvRes {
public:
    CCcmpLoginRes();
    ~CCcmpLoginRes() override;

    bool VerifyData() override;
    bool IsValidUser() const;
    CIPAddr GetCommSrvIPAddr() const;
    CIPAddr GetAppSrvIPAddr() const;
    CIPAddr GetSysLogSvrIPAddr() const;
    uint32_t GetSessionID() const;
    uint32_t GetCNUID() const;

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
};
