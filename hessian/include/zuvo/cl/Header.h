// The identity of the client, first in every request and reply.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API Header : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Header"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 cnc;      // client number of this installation
    CZuvoHesInt32 cnu;      // user number
    CZuvoHesInt64 cnr;      // number of the access point the client is on
    CZuvoHesInt32 session;  // session number; in a topology reply also a re-login signal
    CZuvoHesInt32 os;       // platform number of the machine
};

}  // namespace zuvo::cl
