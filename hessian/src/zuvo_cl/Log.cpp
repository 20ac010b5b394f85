#include "zuvo/cl/Log.h"

namespace zuvo::cl {

int Log::RegisterMembers() {
    return AddMembers({
        {"fileSize", &fileSize},
        {"serverTime", &serverTime},
    });
}

}  // namespace zuvo::cl
