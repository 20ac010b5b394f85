#include "zuvo/cl/ReqRegister.h"

namespace zuvo::cl {

int ReqRegister::RegisterMembers() {
    const int status = Request::RegisterMembers();
    if (status != ZUVO_HES_OK) return status;
    return AddMembers({
        {"zuvoVer", &zuvoVer},
        {"mac", &mac},
        {"uniqId", &uniqId},
        {"manuf", &manuf},
        {"model", &model},
        {"secSinceInst", &secSinceInst},
        {"resX", &resX},
        {"resY", &resY},
        {"flags", &flags},
        {"osInfo", &osInfo},
        {"campaign", &campaign},
    });
}

}  // namespace zuvo::cl
