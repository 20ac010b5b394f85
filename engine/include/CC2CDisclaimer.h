// The user's answer to a disclaimer (type 26): the access point, the answer
// (1 not confirmed, 2 confirmed) and whether to disconnect.
#pragma once

#include "CCoreMsg.h"
#include "CMacAddr.h"

class ENGINE_API CC2CDisclaimer : public CCoreMsg {
public:
    CC2CDisclaimer(const CMacAddr& bssid, int answer, bool disconnect);
    CC2CDisclaimer(const CC2CDisclaimer& other);
    ~CC2CDisclaimer() override;

    const CMacAddr& GetMacAddr() const { return m_macAddr; }
    int GetDisclaimer() const { return m_answer; }
    bool GetDisconnect() const { return m_disconnect; }

private:
    CC2CDisclaimer& operator=(const CC2CDisclaimer&);

    CMacAddr m_macAddr;
    int m_answer;
    bool m_disconnect;
};
