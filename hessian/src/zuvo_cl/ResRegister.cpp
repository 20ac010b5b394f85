#include "zuvo/cl/ResRegister.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ResRegister::RegisterMembers() {
    int result = Response::RegisterMembers();
    if (result == ZUVO_HES_OK) result = AddMember("status", &status);
    if (result == ZUVO_HES_OK) result = AddMember("description", &description);
    return result;
}

}  // namespace zuvo::cl
