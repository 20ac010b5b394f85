// The registration request of a new installation.
#pragma once

#include "zuvo/cl/Cmpgn.h"
#include "zuvo/cl/OsInfo.h"
#include "zuvo/cl/Request.h"

namespace zuvo::cl {

class HESSIAN_API ReqRegister : public Request {
public:
    static constexpr CZuvoHesName sm_className{"ReqRegister"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt64 zuvoVer;       // the client version in its 64-bit form
    CZuvoHesBinary mac;          // the 6 bytes of the machine's MAC address
    CZuvoHesBinary uniqId;       // the same 6 bytes again
    CZuvoHesString manuf;        // always present and empty
    CZuvoHesString model;        // always present and empty
    CZuvoHesInt32 secSinceInst;  // always 0
    CZuvoHesInt32 resX;          // always 0
    CZuvoHesInt32 resY;          // always 0
    CZuvoHesInt64 flags;         // the engine's flags
    OsInfo osInfo;
    Cmpgn campaign;
};

}  // namespace zuvo::cl
