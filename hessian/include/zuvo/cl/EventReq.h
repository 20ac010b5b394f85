// One event record of the behaviour report: a single happening.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API EventReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"EventReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 recType;   // record type
    CZuvoHesInt64 cnu;       // user number (64 bits here, unlike the header's)
    CZuvoHesInt64 evTmSrvr;  // time on the server's clock
    CZuvoHesInt64 evTmLcl;   // time on the local clock
    CZuvoHesInt64 duration;
    CZuvoHesInt64 clVer;       // client version
    CZuvoHesInt64 cnr;         // access point number; 0 in the short form
    CZuvoHesString ssid;       // network name; null in the short form
    CZuvoHesInt32 failReason;  // failure reason; 0 in the short form
};

}  // namespace zuvo::cl
