#include "zuvo/cl/Cmpgn.h"

namespace zuvo::cl {

int Cmpgn::RegisterMembers() {
    return AddMembers({
        {"channel", &channel},
        {"id", &id},
        {"keyword", &keyword},
        {"creative", &creative},
        {"referringUrl", &referringUrl},
        {"landPage", &landPage},
        {"downloadDate", &downloadDate},
        {"cookie", &cookie},
    });
}

}  // namespace zuvo::cl
