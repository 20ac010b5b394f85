// The connect request: the client's check-in, telling the servers which
// access point it is on, its version and flags and the operating system.
#pragma once

#include "zuvo/cl/OneTouchBtnData.h"
#include "zuvo/cl/OsInfo.h"
#include "zuvo/cl/Request.h"

namespace zuvo::cl {

class HESSIAN_API ReqConnect : public Request {
public:
    static constexpr CZuvoHesName sm_className{"ReqConnect"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesBinary bssid;                     // the 6 bytes of the access point's MAC address
    CZuvoHesBinary ssid;                      // the 32 bytes of the network-name buffer, as stored
    CZuvoHesInt64 zuvoVer;                    // the client version in its 64-bit form
    CZuvoHesString cellOperator;              // always present and empty
    CZuvoHesInt32 dataChannelMask;            // always 0
    CZuvoHesInt64 flags;                      // the engine's flags
    CZuvoHesArray<OneTouchBtnData> oneTouch;  // always empty
    OsInfo osInfo;
};

}  // namespace zuvo::cl
