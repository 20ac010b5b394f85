// The software-update notice of the connect reply.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API Update : public Record {
public:
    static constexpr CZuvoHesName sm_className{"Update"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt8 flags;     // 0 none, 1 optional, 2 critical, 3 an update of neither kind
    CZuvoHesUInt64 zuvoVer;  // the new version in its 64-bit form
    CZuvoHesString title;
    CZuvoHesString descr;
    CZuvoHesString host;    // host of the installer
    CZuvoHesString path;    // path of the installer
    CZuvoHesUInt16 port;    // port of the installer's host
    CZuvoHesUInt32 kbytes;  // installer size in KB
};

}  // namespace zuvo::cl
