#include "zuvo/cl/Update.h"

namespace zuvo::cl {

int Update::RegisterMembers() {
    return AddMembers({
        {"flags", &flags},
        {"zuvoVer", &zuvoVer},
        {"title", &title},
        {"descr", &descr},
        {"host", &host},
        {"path", &path},
        {"port", &port},
        {"kbytes", &kbytes},
    });
}

}  // namespace zuvo::cl
