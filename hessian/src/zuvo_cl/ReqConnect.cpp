#include "zuvo/cl/ReqConnect.h"

namespace zuvo::cl {

int ReqConnect::RegisterMembers() {
    const int status = Request::RegisterMembers();
    if (status != ZUVO_HES_OK) return status;
    return AddMembers({
        {"bssid", &bssid},
        {"ssid", &ssid},
        {"zuvoVer", &zuvoVer},
        {"cellOperator", &cellOperator},
        {"dataChannelMask", &dataChannelMask},
        {"flags", &flags},
        {"oneTouch", &oneTouch},
        {"osInfo", &osInfo},
    });
}

}  // namespace zuvo::cl
