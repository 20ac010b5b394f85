#include "zuvo/cl/ResConnectV2.h"

namespace zuvo::cl {

int ResConnectV2::RegisterMembers() {
    const int result = Response::RegisterMembers();
    if (result != ZUVO_HES_OK) return result;
    return AddMembers({
        {"status", &status},
        {"maxPartSize", &maxPartSize},
        {"description", &description},
        {"pcNetwork", &pcNetwork},
        {"mobileNetwork", &mobileNetwork},
        {"verSite", &verSite},
        {"log", &log},
        {"update", &update},
        {"apUrl", &apUrl},
        {"forceOpenUrl", &forceOpenUrl},
    });
}

}  // namespace zuvo::cl
