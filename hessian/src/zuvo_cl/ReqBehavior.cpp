#include "zuvo/cl/ReqBehavior.h"

namespace zuvo::cl {

int ReqBehavior::RegisterMembers() {
    const int status = Request::RegisterMembers();
    if (status != ZUVO_HES_OK) return status;
    return AddMembers({
        {"measureList", &measureList},
        {"eventList", &eventList},
    });
}

}  // namespace zuvo::cl
