// The operating system of the machine, sent with the connect and the
// registration requests.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API OsInfo : public Record {
public:
    static constexpr CZuvoHesName sm_className{"OsInfo"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 osMaj;     // major version
    CZuvoHesInt32 osMin;     // minor version
    CZuvoHesInt32 osSp;      // service-pack number
    CZuvoHesInt32 osBuild;   // build number
    CZuvoHesInt32 osRev;     // revision
    CZuvoHesString osEdit;   // edition; one unit per byte of the 8-bit text
    CZuvoHesInt32 language;  // language id
};

}  // namespace zuvo::cl
