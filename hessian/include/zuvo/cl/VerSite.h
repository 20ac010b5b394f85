// One verification site of the connect reply.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API VerSite : public Record {
public:
    static constexpr CZuvoHesName sm_className{"VerSite"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString name;      // display name
    CZuvoHesString url;       // host name
    CZuvoHesString path;      // path of the page to fetch
    CZuvoHesString hdrName;   // name of a reply header to check
    CZuvoHesString hdrValue;  // expected value of that header
    CZuvoHesBinary body;      // expected content of the page
};

}  // namespace zuvo::cl
