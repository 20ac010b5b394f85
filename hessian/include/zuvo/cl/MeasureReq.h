// One measurement record of the behaviour report: one connection session.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API MeasureReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"MeasureReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 recType;   // record type
    CZuvoHesInt64 cnu;       // user number (64 bits here, unlike the header's)
    CZuvoHesInt64 cnr;       // access point number
    CZuvoHesInt64 crTmSrvr;  // creation time on the server's clock
    CZuvoHesInt64 crTmLcl;   // creation time on the local clock
    CZuvoHesInt64 duration;
    CZuvoHesInt32 sessType;     // session type
    CZuvoHesInt64 wifiRx;       // Wi-Fi bytes received
    CZuvoHesInt64 wifiTx;       // Wi-Fi bytes sent
    CZuvoHesInt64 cellRx;       // cellular bytes received
    CZuvoHesInt64 cellTx;       // cellular bytes sent
    CZuvoHesInt64 totalConnTm;  // total connection time
    CZuvoHesInt64 apConnTm;     // access-point connection time
    CZuvoHesInt32 bw;           // bandwidth
    CZuvoHesInt32 connDev;      // number of connected devices
};

}  // namespace zuvo::cl
