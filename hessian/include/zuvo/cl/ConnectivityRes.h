// The connectivity figures the servers know of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ConnectivityRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ConnectivityRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt16 accessibility;
    CZuvoHesString dns;
    CZuvoHesString clientIpAddr;
    CZuvoHesInt32 wifiDevConnected;
    CZuvoHesInt32 connectTimeIp;
    CZuvoHesInt32 connectTimeInet;
    CZuvoHesInt32 connectedUsers;
    CZuvoHesInt32 bw;
    CZuvoHesInt64 freshness;
};

}  // namespace zuvo::cl
