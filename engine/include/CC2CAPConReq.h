// Asks the connection manager to connect to one access point (type 15).
#pragma once

#include "CCoreMsg.h"
#include "CMacAddr.h"

class ENGINE_API CC2CAPConReq : public CCoreMsg {
public:
    explicit CC2CAPConReq(const CMacAddr& bssid);
    CC2CAPConReq(const CC2CAPConReq& other);
    ~CC2CAPConReq() override;

    const CMacAddr& GetMacAddr() const { return m_macAddr; }

private:
    CC2CAPConReq& operator=(const CC2CAPConReq&);

    CMacAddr m_macAddr;
};
