// The few fields of a WLAN profile document the simulated machine reads.
#pragma once

#include <string>

namespace zuvo::sim {

struct ProfileFields {
    std::string name;            // the profile's name (first name element)
    std::string ssid;            // the network's name inside the SSID element (8-bit text)
    std::string authentication;  // open, shared, WPAPSK, WPA2PSK, ...
    std::string encryption;      // none, WEP, TKIP, AES
    std::string keyMaterial;
    bool nonBroadcast = false;
    bool manual = false;
};

// False when the document has no name or no SSID.
bool ParseProfile(const std::string& xml, ProfileFields& out);
// The document with its key material replaced by a protected marker.
std::string ProtectKey(const std::string& xml);

}  // namespace zuvo::sim
