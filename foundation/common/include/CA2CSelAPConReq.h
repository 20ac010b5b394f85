// Payload of A2C_SelAPConReq: the BSSID of the access point to connect to.
#pragma once

#include "CMacAddr.h"
#include "CommonApi.h"

class COMMON_API CA2CSelAPConReq {
public:
    explicit CA2CSelAPConReq(const CMacAddr& bssid);
    CA2CSelAPConReq(const CA2CSelAPConReq& other);
    CA2CSelAPConReq& operator=(const CA2CSelAPConReq& other);
    CMacAddr& GetMacAddr() { return m_bssid; }

private:
    CMacAddr m_bssid;
};
