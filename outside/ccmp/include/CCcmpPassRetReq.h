// The password-retrieval request (CCMP type 10): a value of the caller's
// (the engine sends 0), the user name whose password is to be sent to its
// owner, and a MAC address.
#pragma once

#include <cstdint>

#include "CCcmpIE.h"
#include "CCcmpSrvReq.h"

class CMacAddr;

class CCMP_API CCcmpPassRetReq : public CCcmpSrvReq {
public:
    CCcmpPassRetReq();
    ~CCcmpPassRetReq() override;

    // userName: 8-bit text read up to its first zero byte, at most 64 bytes.
    void PrepareReq(uint64_t value, const char* userName, const CMacAddr& mac);
    void Trace() const override;

private:
    CCcmpIE<8> m_value;
    CCcmpIE<NCcmp::USER_NAME_MAX> m_user;
    CCcmpIE<NCcmp::MAC_SIZE> m_mac;
};
