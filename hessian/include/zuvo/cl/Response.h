// The base of every response record; its members come first in each reply.
#pragma once

#include "zuvo/cl/Header.h"

namespace zuvo::cl {

class HESSIAN_API Response : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Response"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    // resID and header; a derived response registers these first.
    int RegisterMembers() override;

    CZuvoHesInt32 resID;  // response number (not used by the client)
    Header header;        // the identity as the server returns it
};

}  // namespace zuvo::cl
