// The connection report (CCMP type 13): the access point the client has
// joined, its address there and the client flags, sent while logged in.
#pragma once

#include <cstdint>

#include "CCcmpIE.h"
#include "CCcmpSrvReq.h"

class CTopologyBasic;
class CIPAddr;

class CCMP_API CCcmpConReport : public CCcmpSrvReq {
public:
    CCcmpConReport();
    ~CCcmpConReport() override;

    void PrepareReq(const CTopologyBasic& topology, const CIPAddr& clientAddress, uint8_t flags);
    void Trace() const override;

private:
    CCcmpIE<NCcmp::ACCESS_POINT_SIZE> m_accessPoint;
    CCcmpIE<NCcmp::IPV4_SIZE> m_address;
    CCcmpIE<1> m_flags;
};
