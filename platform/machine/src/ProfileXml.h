// The few fields of a WLAN profile document the simulated machine reads.
#pragma once

#include <string>

namespace zuvo::sim {

struct ProfileFields {
    std::string name;            // the profile's name (first name element, UTF-8)
    std::string ssid;            // the network's raw SSID bytes (see ParseProfile)
    std::string authentication;  // open, shared, WPAPSK, WPA2PSK, ...
    std::string encryption;      // none, WEP, TKIP, AES
    std::string keyMaterial;
    bool keyProtected = false;  // the key material is a protected marker, not the key
    bool nonBroadcast = false;
    bool manual = false;
};

// Reads a profile document (UTF-8). The SSID comes from the SSID element's
// hex form when it has one, else from its name: each character up to U+00FF
// stands for the byte of that value (clients write names byte for code unit),
// and a name with wider characters is taken as its UTF-8 bytes. False when
// the document has no name or no SSID, or an SSID hex form that is not hex.
bool ParseProfile(const std::string& xml, ProfileFields& out);
// The document with its key material replaced by a protected marker.
std::string ProtectKey(const std::string& xml);
// The document with the key material (as it stands in `keyHolder`, still
// escaped) of another document, marked as not protected.
std::string TakeKey(const std::string& xml, const std::string& keyHolder);

}  // namespace zuvo::sim
