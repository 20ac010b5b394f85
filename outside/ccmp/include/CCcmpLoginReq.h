// The login request (CCMP type 9): the access point the client is on, the
// login request's flag and value, and the user's name and password. A name
// longer than 64 bytes or a password longer than 13 is cut to its field; the
// trace shows the password masked.
#pragma once

#include <cstdint>

#include "CCcmpIE.h"
#include "CCcmpSrvReq.h"

class CTopologyBasic;

class CCMP_API CCcmpLoginReq : public CCcmpSrvReq {
public:
    CCcmpLoginReq();
    ~CCcmpLoginReq() override;

    // user and password are 8-bit texts; each is read up to its first zero
    // byte or its field's width, never beyond. Null reads as empty.
    void PrepareReq(const CTopologyBasic& topology, bool flag, uint32_t value, const char* user, const char* password);
    void Trace() const override;

private:
    CCcmpIE<NCcmp::ACCESS_POINT_SIZE> m_accessPoint;
    CCcmpIE<NCcmp::LOGIN_OPTIONS_SIZE> m_options;
    CCcmpIE<NCcmp::USER_NAME_MAX> m_user;
    CCcmpIE<NCcmp::PASSWORD_MAX> m_password;
};
