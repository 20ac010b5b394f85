// The base of every request record; its members come first in each request.
#pragma once

#include "zuvo/cl/Header.h"

namespace zuvo::cl {

class HESSIAN_API Request : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Request"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    // reqID and header; a derived request registers these first.
    int RegisterMembers() override;

    CZuvoHesInt32 reqID;  // request number; always 0
    Header header;
};

}  // namespace zuvo::cl
