// The logging parameters of the connect reply.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API Log : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Log"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt32 fileSize;    // log file size parameter
    CZuvoHesUInt64 serverTime;  // the server's time
};

}  // namespace zuvo::cl
