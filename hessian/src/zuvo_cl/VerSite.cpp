#include "zuvo/cl/VerSite.h"

namespace zuvo::cl {

int VerSite::RegisterMembers() {
    return AddMembers({
        {"name", &name},
        {"url", &url},
        {"path", &path},
        {"hdrName", &hdrName},
        {"hdrValue", &hdrValue},
        {"body", &body},
    });
}

}  // namespace zuvo::cl
