#include "zuvo/cl/Header.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int Header::RegisterMembers() {
    int status = AddMember("cnc", &cnc);
    if (status == ZUVO_HES_OK) status = AddMember("cnu", &cnu);
    if (status == ZUVO_HES_OK) status = AddMember("cnr", &cnr);
    if (status == ZUVO_HES_OK) status = AddMember("session", &session);
    if (status == ZUVO_HES_OK) status = AddMember("os", &os);
    return status;
}

}  // namespace zuvo::cl
