#include "zuvo/cl/ApRes.h"

namespace zuvo::cl {

int ApRes::RegisterMembers() {
    return AddMembers({
        {"checkCategory", &checkCategory},
        {"scanRes", &scanRes},
        {"connectivityRes", &connectivityRes},
        {"captiveRes", &captiveRes},
        {"wispInfoRes", &wispInfoRes},
        {"locationRes", &locationRes},
        {"publicInfo", &publicInfo},
        {"addressRes", &addressRes},
        {"generalInfoRes", &generalInfoRes},
    });
}

}  // namespace zuvo::cl
