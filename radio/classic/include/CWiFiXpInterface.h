// The Wi-Fi adapter object of Windows XP: selects the adapter among the
// wireless interfaces of the Wireless Zero Configuration service, reads the
// association and the access points from the adapter's network driver, and
// does everything that touches preferred networks, association and
// disconnection through the service's client. One recursive lock serialises
// the client and the device; no wait runs under it.
#pragma once

#include <string>
#include <vector>

#include "CWiFiInterface.h"
#include "EScanType.h"
#include "RadioClassicApi.h"
#include "platform/WinTypes.h"

class CWZCClient;
class ILock;

class RADIOCLASSIC_API CWiFiXpInterface : public CWiFiInterface {
public:
    // The device path: "\\.\" followed by the adapter's GUID text.
    static constexpr const WCHAR* DEVICE_PREFIX = u"\\\\.\\";
    // The largest BSSID list read from the driver.
    static constexpr DWORD BSSID_LIST_BYTES = 40960;

    CWiFiXpInterface();
    // Closes the device, then the client resets the service's timers and
    // unloads its library.
    ~CWiFiXpInterface() override;

    WORD Config(bool initial) override;
    bool GetBssid(BYTE* bssid) override;
    WORD GetSsid(char* ssid) override;
    WORD Disconnect(unsigned timeoutMs) override;
    WORD DeleteProfile(const char* ssid) override;
    WORD GetProfilesNames(std::vector<SProfileName>& out) override;
    WORD SetProfilesConnectionMode(const std::vector<SProfileName>& in) override;

    // Type 0 appends the access points the driver sees, with the service's
    // values for their SSID; type 1 asks the service for a scan; other types 1.
    WORD Scan(EScanType type, std::vector<SWiFiApInfo>& results);
    // Makes sure a preferred network fits the request (writing one from the
    // key, then *profileWritten is true), connects and waits up to timeoutMs.
    WORD Associate(const SWiFiApInfo& request, const std::string& key, unsigned timeoutMs, bool* profileWritten);
    WORD WriteProfile(const SWiFiApInfo& request, const std::string& key);
    bool IsManaged();
    WORD MakeManaged();
    // Whether the service lists at least one wireless interface now.
    bool IsAdaptorPresent();

private:
    WORD Select();
    bool OpenDevice();
    void CloseDevice();
    // One NDIS query; reopens the device once for a stale handle or parameter.
    DWORD QueryOid(DWORD oid, void* out, DWORD size, DWORD& returned);
    WORD WaitForAssociation(unsigned timeoutMs);
    WORD WaitForDisconnection(unsigned timeoutMs);

    HANDLE m_device = nullptr;
    CWZCClient* m_client = nullptr;
    ILock* m_lock = nullptr;
};
