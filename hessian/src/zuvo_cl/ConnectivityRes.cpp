#include "zuvo/cl/ConnectivityRes.h"

namespace zuvo::cl {

int ConnectivityRes::RegisterMembers() {
    return AddMembers({
        {"accessibility", &accessibility},
        {"dns", &dns},
        {"clientIpAddr", &clientIpAddr},
        {"wifiDevConnected", &wifiDevConnected},
        {"connectTimeIp", &connectTimeIp},
        {"connectTimeInet", &connectTimeInet},
        {"connectedUsers", &connectedUsers},
        {"bw", &bw},
        {"freshness", &freshness},
    });
}

}  // namespace zuvo::cl
