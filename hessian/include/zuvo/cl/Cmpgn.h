// The installation campaign that brought the user, sent with the registration.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API Cmpgn : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Cmpgn"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 channel;        // channel number
    CZuvoHesInt32 id;             // campaign number
    CZuvoHesInt32 keyword;        // keyword number
    CZuvoHesInt32 creative;       // creative number
    CZuvoHesString referringUrl;  // referring address; one unit per byte of the 8-bit text
    CZuvoHesInt32 landPage;       // landing-page number
    CZuvoHesInt64 downloadDate;   // always 0
    CZuvoHesString cookie;        // cookie text, converted like referringUrl
};

}  // namespace zuvo::cl
