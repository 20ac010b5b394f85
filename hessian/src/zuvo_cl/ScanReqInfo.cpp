#include "zuvo/cl/ScanReqInfo.h"

namespace zuvo::cl {

int ScanReqInfo::RegisterMembers() {
    return AddMembers({
        {"cnrId", &cnrId},
        {"bssid", &bssid},
        {"ssid", &ssid},
        {"apType", &apType},
        {"encType", &encType},
        {"rssi", &rssi},
    });
}

}  // namespace zuvo::cl
