// A one-touch button of the connect request; the client sends none.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API OneTouchBtnData : public Record {
public:
    static constexpr CZuvoHesName sm_className{"OneTouchBtnData"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 index;
    CZuvoHesString linkName;
    CZuvoHesString linkData;
    CZuvoHesString prmFileName;
    CZuvoHesString imageFileName;
};

}  // namespace zuvo::cl
