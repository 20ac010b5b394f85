// The Wi-Fi adapter object of Windows Vista and 7: drives the adapter
// through the WLAN API (its CWlanClient) and turns the API's notifications
// into the connected and disconnected events of CWiFiInterface. It selects
// the adapter, scans, collects the visible access points, associates through
// a stored profile, disconnects, reports the current network and lists,
// rewrites and deletes stored profiles.
#pragma once

#include <string>
#include <vector>

#include "CWiFiInterface.h"
#include "CWlanClient.h"
#include "EScanType.h"
#include "RadioWlanApi.h"
#include "WiFiScanRecords.h"

class RADIOWLAN_API CVistaInterface : public CWiFiInterface {
public:
    // Opens the client; nothing is selected until Config.
    CVistaInterface();
    ~CVistaInterface() override;

    // Selects the first WLAN interface: 0, 67 when the WLAN service does not
    // run, 69 when there is no interface, 1 without a service manager or a
    // wait event. An initial call counts the adapters in a usage hit.
    WORD Config(bool initial) override;
    bool GetBssid(BYTE* bssid) override;
    WORD GetSsid(char* ssid) override;
    // Disconnects; above 200 ms also waits for the disconnection: 0, 1, 51, 76.
    WORD Disconnect(unsigned timeoutMs) override;
    WORD DeleteProfile(const char* ssid) override;
    WORD GetProfilesNames(std::vector<SProfileName>& out) override;
    WORD SetProfilesConnectionMode(const std::vector<SProfileName>& in) override;

    // Type 0 replaces results with the visible access points, type 1 starts
    // a scan; 0 or 1.
    WORD Scan(EScanType type, std::vector<SWiFiApInfo>& results);
    // The association with the request's network: reuses a stored profile
    // of the same cipher or writes one from key (then *profileWritten is
    // set), connects and waits up to timeoutMs: 0, 1, 4, 54, 55, 76.
    WORD Associate(const SWiFiApInfo& request, const std::string& key, unsigned timeoutMs, bool* profileWritten);
    // A profile for the network marked as not broadcasting its name: 0 or 54.
    WORD CreateProfile(const SWiFiApInfo& request, const std::string& key);
    // Whether the machine has a WLAN interface.
    bool IsAdaptorPresent();

    // The profile name of a network: its bytes as wide characters.
    static std::u16string ProfileName(const unsigned char (&ssid)[32]);

private:
    WORD Select();

    CWlanClient m_client;
    GUID m_iface = {};
};
