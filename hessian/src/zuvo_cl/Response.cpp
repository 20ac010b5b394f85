#include "zuvo/cl/Response.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int Response::RegisterMembers() {
    int status = AddMember("resID", &resID);
    if (status == ZUVO_HES_OK) status = AddMember("header", &header);
    return status;
}

}  // namespace zuvo::cl
