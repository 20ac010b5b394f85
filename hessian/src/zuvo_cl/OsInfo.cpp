#include "zuvo/cl/OsInfo.h"

namespace zuvo::cl {

int OsInfo::RegisterMembers() {
    return AddMembers({
        {"osMaj", &osMaj},
        {"osMin", &osMin},
        {"osSp", &osSp},
        {"osBuild", &osBuild},
        {"osRev", &osRev},
        {"osEdit", &osEdit},
        {"language", &language},
    });
}

}  // namespace zuvo::cl
