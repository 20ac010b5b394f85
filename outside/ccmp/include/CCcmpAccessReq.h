// The access request (CCMP type 8): the network the client is on, asked of
// the default server, which answers with the access server's address. A
// wired or ad hoc connection sends an empty name and address.
#pragma once

#include "CCcmpIE.h"
#include "CCcmpSrvReq.h"

class CSsid;
class CMacAddr;

class CCMP_API CCcmpAccessReq : public CCcmpSrvReq {
public:
    CCcmpAccessReq();
    ~CCcmpAccessReq() override;

    void PrepareReq(const CSsid& ssid, const CMacAddr& bssid);
    void Trace() const override;

private:
    CCcmpIE<NCcmp::SSID_SIZE> m_ssid;
    CCcmpIE<NCcmp::MAC_SIZE> m_bssid;
};
