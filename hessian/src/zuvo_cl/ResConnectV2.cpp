#include "zuvo/cl/ResConnectV2.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ResConnectV2::RegisterMembers() {
    int result = Response::RegisterMembers();
    if (result == ZUVO_HES_OK) result = AddMember("status", &status);
    if (result == ZUVO_HES_OK) result = AddMember("description", &description);
    return result;
}

}  // namespace zuvo::cl
