#include "zuvo/cl/ResBehavior.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ResBehavior::RegisterMembers() {
    int result = Response::RegisterMembers();
    if (result == ZUVO_HES_OK) result = AddMember("status", &status);
    if (result == ZUVO_HES_OK) result = AddMember("desc", &desc);
    return result;
}

}  // namespace zuvo::cl
