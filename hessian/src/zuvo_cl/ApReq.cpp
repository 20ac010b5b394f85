#include "zuvo/cl/ApReq.h"

namespace zuvo::cl {

// The parts that a new element does not carry go out as null until their
// setter marks them present.
ApReq::ApReq() {
    connectivityReq.SetNull(true);
    captiveReq.SetNull(true);
    wispInfoReq.SetNull(true);
    addressReq.SetNull(true);
    generalInfoReq.SetNull(true);
}

int ApReq::RegisterMembers() {
    return AddMembers({
        {"scanReq", &scanReq},
        {"connectivityReq", &connectivityReq},
        {"captiveReq", &captiveReq},
        {"wispInfoReq", &wispInfoReq},
        {"locationReq", &locationReq},
        {"publicInfoReq", &publicInfoReq},
        {"addressReq", &addressReq},
        {"generalInfoReq", &generalInfoReq},
    });
}

}  // namespace zuvo::cl
