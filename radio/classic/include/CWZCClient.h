// The client of the Wireless Zero Configuration service: its client library
// "wzcsapi.dll" loaded by name, the interface records of the service's two
// layouts, and the operations the XP adapter objects need on an interface's
// visible and preferred networks. Every operation names the interface by its
// GUID text and returns a status (NStatusDefs::ECStatus) unless stated; a
// client whose library did not load answers 1 without calling anything.
// The client takes no lock: its owner serialises the calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CSsid.h"
#include "RadioClassicApi.h"
#include "SAdaptorInfo.h"
#include "WiFiScanRecords.h"
#include "platform/Module.h"
#include "platform/Wzc.h"

class RADIOCLASSIC_API CWZCClient {
public:
    // Loads the library and its twelve entry points, and reads its version.
    CWZCClient();
    // Resets the service's timers to their defaults, then unloads the library.
    ~CWZCClient();
    CWZCClient(const CWZCClient&) = delete;
    CWZCClient& operator=(const CWZCClient&) = delete;

    bool IsLoaded() const { return m_loaded; }
    // Whether the service exchanges the 108-byte record (library build above 2600).
    bool IsNewLayout() const { return m_newLayout; }

    // Appends one record per wireless interface; nothing without a client.
    static void EnumInterfaces(CWZCClient* client, std::vector<SAdaptorInfo>& out);
    WORD RequestScan(const WCHAR* guid);
    // The visible networks by SSID; a later entry of one SSID replaces an earlier one.
    WORD ReadVisibleNetworks(const WCHAR* guid, std::map<CSsid, SWiFiApInfo>& out);
    // Fills the 32-byte buffer with the SSID of the association, zero-padded;
    // 41 when not associated.
    WORD GetCurrentSsid(const WCHAR* guid, BYTE* ssid);
    WORD Disconnect(const WCHAR* guid);
    WORD Connect(const WCHAR* guid, const std::string& ssid);
    // Appends one record per preferred network.
    WORD ListProfiles(const WCHAR* guid, std::vector<SProfileName>& out);
    WORD SetProfilesModes(const WCHAR* guid, const std::vector<SProfileName>& in);
    // 0 same encryption, 75 another one, 1 no preferred network of the SSID.
    WORD CheckProfile(const WCHAR* guid, const std::string& ssid, EEncType enc);
    WORD DeleteProfile(const WCHAR* guid, const std::string& ssid);
    // Adds or updates the preferred network of request's SSID with the key
    // (8-bit text); 4 for a key that does not fit the key material.
    WORD WriteProfile(const WCHAR* guid, const SWiFiApInfo& request, const std::string& key);
    bool IsManaged(const WCHAR* guid);
    WORD MakeManaged(const WCHAR* guid);

    // Puts the key into a network configuration by its privacy; false (the
    // configuration's key fields untouched) when the key does not fit.
    bool SetKey(WZC_WLAN_CONFIG& config, const std::string& key);

    // Value mappings between the service's numbers and the driver records.
    static EEncType EncTypeOf(ULONG privacy);
    static ULONG PrivacyOf(EEncType enc);
    static ERouterType RouterTypeOf(ULONG infrastructureMode);
    static ULONG InfrastructureModeOf(ERouterType router);

private:
    class Request;
    WORD Query(Request& r);
    WORD Set(Request& r);
    WORD DisableDot1x(const WCHAR* guid, const WZC_WLAN_CONFIG& config);
    void ResetTimers();

    HMODULE m_module = nullptr;
    bool m_loaded = false;
    bool m_newLayout = false;
    WZC_CONTEXT m_context = {};
    PFN_MIDL_user_allocate m_allocate = nullptr;
    PFN_MIDL_user_free m_free = nullptr;
    PFN_WZCEnumInterfaces m_enumInterfaces = nullptr;
    PFN_WZCQueryInterface m_queryInterface = nullptr;
    PFN_WZCSetInterface m_setInterface = nullptr;
    PFN_WZCRefreshInterface m_refreshInterface = nullptr;
    PFN_WZCDeleteIntfObj m_deleteIntfObj = nullptr;
    PFN_WZCPassword2Key m_password2Key = nullptr;
    PFN_WZCEapolGetInterfaceParams m_eapolGet = nullptr;
    PFN_WZCEapolSetInterfaceParams m_eapolSet = nullptr;
    PFN_WZCQueryContext m_queryContext = nullptr;
    PFN_WZCSetContext m_setContext = nullptr;
};
