// Payload of A2C_DisclaimerReq: the user's answer to an access point's terms.
#pragma once

#include <cstdint>

#include "CMacAddr.h"
#include "CommonApi.h"

class COMMON_API CA2CDisclaimer {
public:
    // disconnect: the user asked to leave the network.
    CA2CDisclaimer(const CMacAddr& bssid, int answer, bool disconnect);
    CA2CDisclaimer(const CA2CDisclaimer& other);
    CA2CDisclaimer& operator=(const CA2CDisclaimer& other);
    CMacAddr& GetMacAddr() { return m_bssid; }
    int GetDisclaimer() const { return m_answer; }
    bool GetDisconnect() const { return m_disconnect; }

private:
    CMacAddr m_bssid;
    int32_t m_answer;
    bool m_disconnect;
};
