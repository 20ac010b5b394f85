#include "zuvo/cl/ScanResInfo.h"

namespace zuvo::cl {

int ScanResInfo::RegisterMembers() {
    return AddMembers({
        {"cnrId", &cnrId},
        {"bssid", &bssid},
        {"systemQuality", &systemQuality},
    });
}

}  // namespace zuvo::cl
