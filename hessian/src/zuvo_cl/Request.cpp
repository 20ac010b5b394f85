#include "zuvo/cl/Request.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int Request::RegisterMembers() {
    int status = AddMember("reqID", &reqID);
    if (status == ZUVO_HES_OK) status = AddMember("header", &header);
    return status;
}

}  // namespace zuvo::cl
