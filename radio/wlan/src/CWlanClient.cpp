#include "CWlanClient.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "CSsid.h"
#include "CWlanProfileXml.h"
#include "ILock.h"
#include "ITrigger.h"
#include "RadioWlanTrace.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

namespace {

constexpr unsigned FILE_ID = NRadioWlanTrace::FILE_WLAN_CLIENT;
constexpr unsigned MSG_OPEN_FAILED = 23001;
constexpr unsigned MSG_REGISTER_FAILED = 23002;
constexpr unsigned MSG_ENUM_FAILED = 23003;
constexpr unsigned MSG_SCAN_FAILED = 23004;
constexpr unsigned MSG_NETWORKS_FAILED = 23005;
constexpr unsigned MSG_BSS_LIST_FAILED = 23006;
constexpr unsigned MSG_CONNECT_FAILED = 23007;
constexpr unsigned MSG_DISCONNECT_FAILED = 23008;
constexpr unsigned MSG_QUERY_FAILED = 23009;
constexpr unsigned MSG_PROFILE_LIST_FAILED = 23010;
constexpr unsigned MSG_PROFILE_READ_FAILED = 23011;
constexpr unsigned MSG_PROFILE_SET_FAILED = 23012;
constexpr unsigned MSG_PROFILE_DELETE_FAILED = 23013;
constexpr unsigned MSG_NO_EVENT = 23014;

// ACM connection notifications carry at least this much data.
constexpr DWORD kConnectionDataSize = 572;
constexpr WORD kStatusCipherDiffers = 75;
constexpr WORD kStatusProfileRefused = 54;

std::atomic<ITrigger*> g_events[CWlanClient::EVENT_TABLE_SIZE];

void TraceError(unsigned messageId, DWORD error) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, FILE_ID, __LINE__, LOG_LEVEL_ERROR, messageId, "%lu|", error);
}

// A GUID in the text form of RPC: lower-case hexadecimal digits, no braces.
std::string UuidText(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// The cipher numbers of the WLAN API as the driver's cipher kinds.
EEncType CipherKind(DOT11_CIPHER_ALGORITHM cipher) {
    switch (cipher) {
    case 0: return ENC_TYPE_NONE;
    case 1:
    case 5:
    case 0x101: return ENC_TYPE_WEP;
    case 2: return ENC_TYPE_TKIP;
    case 4: return ENC_TYPE_AES;
    default: return ENC_TYPE_OTHER;
    }
}

// Copies at most `room` - 1 characters and a terminator; the text's full
// length is returned.
template <class Char, class Text>
uint32_t CopyCut(Char* out, size_t room, const Text& text) {
    size_t n = std::min(text.size(), room - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<uint32_t>(text.size());
}

}  // namespace

template <class Call, class Release>
DWORD CWlanClient::Guarded(unsigned messageId, Call call, Release release) {
    DWORD error;
    {
        CAutoLock hold(m_lock);
        error = call();
        if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_PARAMETER) {
            release();
            Open();
            error = call();
        }
    }
    if (error != ERROR_SUCCESS) TraceError(messageId, error);
    return error;
}

CWlanClient::CWlanClient() {
    m_lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    for (auto& e : g_events) e.store(nullptr);
    Open();
}

CWlanClient::~CWlanClient() {
    Close();
    delete m_lock;
}

void CWlanClient::Open() {
    CAutoLock hold(m_lock);
    Close();
    DWORD negotiated = 0;
    HANDLE handle = nullptr;
    DWORD error = WlanOpenHandle(1, nullptr, &negotiated, &handle);
    if (error != ERROR_SUCCESS) {
        TraceError(MSG_OPEN_FAILED, error);
    } else {
        m_handle = handle;
        RegisterNotifications();
    }
}

void CWlanClient::Close() {
    CAutoLock hold(m_lock);
    if (m_handle) {
        WlanRegisterNotification(m_handle, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr, nullptr);
        WlanCloseHandle(m_handle, nullptr);
        m_handle = nullptr;
    }
}

bool CWlanClient::RegisterNotifications() {
    DWORD error;
    {
        CAutoLock hold(m_lock);
        error = WlanRegisterNotification(m_handle, WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM, FALSE,
                                         &CWlanClient::OnNotification, nullptr, nullptr, nullptr);
    }
    if (error != ERROR_SUCCESS) TraceError(MSG_REGISTER_FAILED, error);
    return error == ERROR_SUCCESS;
}

std::u16string CWlanClient::NameOf(const SProfileName& record) {
    WCHAR name[sizeof record.m_name / sizeof(WCHAR)];
    std::memcpy(name, reinterpret_cast<const unsigned char*>(&record) + offsetof(SProfileName, m_name), sizeof name);
    name[std::size(name) - 1] = 0;
    return name;
}

uint32_t CWlanClient::SetName(SProfileName& record, const std::u16string& name) {
    WCHAR cut[sizeof record.m_name / sizeof(WCHAR)] = {};
    const uint32_t length = CopyCut(cut, std::size(cut), name);
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offsetof(SProfileName, m_name), cut, sizeof cut);
    return length;
}

void CWlanClient::SetEvent(EEventIndex index, ITrigger* trigger) {
    if (index > 0 && index < EVENT_TABLE_SIZE) g_events[index].store(trigger);
}

void CWlanClient::ClearEvent(EEventIndex index, ITrigger* trigger) {
    if (index > 0 && index < EVENT_TABLE_SIZE) g_events[index].compare_exchange_strong(trigger, nullptr);
}

void CWlanClient::Signal(EEventIndex index) {
    if (ITrigger* trigger = g_events[index].load()) {
        trigger->Set();
    } else {
        TraceError(MSG_NO_EVENT, static_cast<DWORD>(index));
    }
}

void CWlanClient::OnNotification(WLAN_NOTIFICATION_DATA* data, void*) {
    if (!data) return;
    if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM) {
        if (data->NotificationCode == wlan_notification_acm_connection_complete) {
            if (data->dwDataSize >= kConnectionDataSize && data->pData &&
                static_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData)->wlanReasonCode ==
                    WLAN_REASON_CODE_SUCCESS)
                Signal(EVENT_CONNECTED);
        } else if (data->NotificationCode == wlan_notification_acm_disconnected) {
            Signal(EVENT_DISCONNECTED);
        }
    } else if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM &&
               data->NotificationCode == wlan_notification_msm_associated) {
        Signal(EVENT_CONNECTED);
    }
}

void CWlanClient::EnumInterfaces(std::vector<SAdaptorInfo>& out) {
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    auto release = [&] {
        if (list) WlanFreeMemory(list);
        list = nullptr;
    };
    if (Guarded(
            MSG_ENUM_FAILED, [&] { return WlanEnumInterfaces(m_handle, nullptr, &list); }, release) != ERROR_SUCCESS) {
        release();
        return;
    }
    for (DWORD i = 0; list && i < list->dwNumberOfItems; ++i) {
        const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
        SAdaptorInfo record{};
        record.m_guid = info.InterfaceGuid;
        const std::string uuid = UuidText(info.InterfaceGuid);
        CopyCut(record.m_name, sizeof record.m_name, "{" + uuid + "}");
        CopyCut(record.m_wideName, sizeof record.m_wideName / sizeof(WCHAR), zuvo::text::Widen("{" + uuid + "}"));
        std::u16string description = info.strInterfaceDescription;
        CopyCut(record.m_description, sizeof record.m_description / sizeof(WCHAR), u"{" + description + u"}");
        out.push_back(record);
    }
    release();
}

WORD CWlanClient::StartScan(const GUID& iface) {
    DWORD error = Guarded(
        MSG_SCAN_FAILED, [&] { return WlanScan(m_handle, &iface, nullptr, nullptr, nullptr); }, [] {});
    return error == ERROR_SUCCESS ? 0 : 1;
}

WORD CWlanClient::GetNetworks(const GUID& iface, std::vector<SWiFiApInfo>& out) {
    out.clear();
    WLAN_AVAILABLE_NETWORK_LIST* networks = nullptr;
    auto releaseNetworks = [&] {
        if (networks) WlanFreeMemory(networks);
        networks = nullptr;
    };
    const DWORD flags = WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES |
                        WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES;
    if (Guarded(
            MSG_NETWORKS_FAILED,
            [&] { return WlanGetAvailableNetworkList(m_handle, &iface, flags, nullptr, &networks); },
            releaseNetworks) != ERROR_SUCCESS) {
        releaseNetworks();
        return 1;
    }
    WORD status = 0;
    for (DWORD n = 0; status == 0 && networks && n < networks->dwNumberOfItems; ++n) {
        const WLAN_AVAILABLE_NETWORK& network = networks->Network[n];
        const bool ciphered = network.dot11DefaultCipherAlgorithm != 0;
        // Without, then (for a ciphered network) with security; first the
        // access points, then the independent networks.
        const struct {
            DOT11_BSS_TYPE type;
            BOOL secured;
        } queries[] = {{dot11_BSS_type_infrastructure, FALSE},
                       {dot11_BSS_type_infrastructure, ciphered},
                       {dot11_BSS_type_independent, FALSE},
                       {dot11_BSS_type_independent, ciphered}};
        for (const auto& q : queries) {
            WLAN_BSS_LIST* bss = nullptr;
            auto releaseBss = [&] {
                if (bss) WlanFreeMemory(bss);
                bss = nullptr;
            };
            if (Guarded(
                    MSG_BSS_LIST_FAILED,
                    [&] {
                        return WlanGetNetworkBssList(m_handle, &iface, &network.dot11Ssid, q.type, q.secured, nullptr,
                                                     &bss);
                    },
                    releaseBss) != ERROR_SUCCESS) {
                releaseBss();
                status = 1;
                break;
            }
            const std::u16string profile = network.strProfileName;
            for (DWORD i = 0; bss && i < bss->dwNumberOfItems; ++i) {
                const WLAN_BSS_ENTRY& entry = bss->wlanBssEntries[i];
                SWiFiApInfo record{};
                const ULONG length = std::min<ULONG>(entry.dot11Ssid.uSSIDLength, 32);
                if (entry.dot11Ssid.ucSSID[0] == 0 && entry.dot11Ssid.uSSIDLength != 0 && !profile.empty()) {
                    // A hidden network: its stored profile names it.
                    std::string name = zuvo::text::NarrowLossy(profile);
                    name.resize(std::min<size_t>(name.size(), 31));
                    std::memcpy(record.m_ssid, name.data(), name.size());
                } else {
                    std::memcpy(record.m_ssid, entry.dot11Ssid.ucSSID, length);
                }
                std::memcpy(record.m_bssid, entry.dot11Bssid, 6);
                int32_t rssi = entry.lRssi;
                if (rssi > 0) rssi -= 100;
                if (rssi < -100) rssi += 100;
                record.m_rssi = rssi;
                record.m_routerType = entry.dot11BssType != dot11_BSS_type_infrastructure ? ROUTER_TYPE_ADHOC
                                                                                          : ROUTER_TYPE_INFRASTRUCTURE;
                record.m_encType = q.secured ? CipherKind(network.dot11DefaultCipherAlgorithm) : ENC_TYPE_NONE;
                record.m_authMode = static_cast<EAuthMode>(network.dot11DefaultAuthAlgorithm);
                out.push_back(record);
            }
            releaseBss();
        }
    }
    releaseNetworks();
    return status;
}

WORD CWlanClient::Connect(const GUID& iface, const std::u16string& profile, const SWiFiApInfo& request) {
    Disconnect(iface);
    DOT11_SSID ssid{};
    ssid.uSSIDLength = CSsid::Size(request.m_ssid);
    std::memcpy(ssid.ucSSID, request.m_ssid, ssid.uSSIDLength);
    WLAN_CONNECTION_PARAMETERS params{};
    params.wlanConnectionMode = wlan_connection_mode_profile;
    params.strProfile = profile.c_str();
    params.pDot11Ssid = &ssid;
    params.pDesiredBssidList = nullptr;
    params.dot11BssType = request.m_routerType != ROUTER_TYPE_INFRASTRUCTURE ? dot11_BSS_type_independent
                                                                             : dot11_BSS_type_infrastructure;
    params.dwFlags = 0;
    DWORD error = Guarded(
        MSG_CONNECT_FAILED, [&] { return WlanConnect(m_handle, &iface, &params, nullptr); }, [] {});
    return error == ERROR_SUCCESS ? 0 : 1;
}

WORD CWlanClient::Disconnect(const GUID& iface) {
    DWORD error = Guarded(
        MSG_DISCONNECT_FAILED, [&] { return WlanDisconnect(m_handle, &iface, nullptr); }, [] {});
    return error == ERROR_SUCCESS ? 0 : 1;
}

DWORD CWlanClient::QueryCurrentConnection(const GUID& iface, WLAN_CONNECTION_ATTRIBUTES& attributes) {
    DWORD size = 0;
    void* data = nullptr;
    auto release = [&] {
        if (data) WlanFreeMemory(data);
        data = nullptr;
    };
    DWORD error = Guarded(
        MSG_QUERY_FAILED,
        [&] {
            return WlanQueryInterface(m_handle, &iface, wlan_intf_opcode_current_connection, nullptr, &size, &data,
                                      nullptr);
        },
        release);
    if (error == ERROR_SUCCESS && !data) error = ERROR_INVALID_DATA;
    if (error == ERROR_SUCCESS) attributes = *static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
    release();
    return error;
}

WORD CWlanClient::QueryCurrentSsid(const GUID& iface, unsigned char* ssid) {
    if (!ssid) return 1;
    // Zero-filled first: a name shorter than the last one leaves none of
    // the last one's bytes behind.
    std::memset(ssid, 0, 32);
    WLAN_CONNECTION_ATTRIBUTES current{};
    const DWORD error = QueryCurrentConnection(iface, current);
    if (error == ERROR_INVALID_STATE) return 0;
    if (error != ERROR_SUCCESS) return 1;
    const DOT11_SSID& name = current.wlanAssociationAttributes.dot11Ssid;
    std::memcpy(ssid, name.ucSSID, std::min<ULONG>(name.uSSIDLength, 32));
    return 0;
}

bool CWlanClient::QueryCurrentBssid(const GUID& iface, unsigned char* bssid) {
    if (!bssid) return false;
    WLAN_CONNECTION_ATTRIBUTES current{};
    const DWORD error = QueryCurrentConnection(iface, current);
    if (error == ERROR_INVALID_STATE) return true;
    if (error != ERROR_SUCCESS) return false;
    std::memcpy(bssid, current.wlanAssociationAttributes.dot11Bssid, 6);
    return true;
}

WORD CWlanClient::GetProfiles(const GUID& iface, std::vector<SProfileName>& out) {
    out.clear();
    CAutoLock hold(m_lock);
    WLAN_PROFILE_INFO_LIST* list = nullptr;
    auto releaseList = [&] {
        if (list) WlanFreeMemory(list);
        list = nullptr;
    };
    if (Guarded(
            MSG_PROFILE_LIST_FAILED, [&] { return WlanGetProfileList(m_handle, &iface, nullptr, &list); },
            releaseList) == ERROR_SUCCESS) {
        for (DWORD i = 0; list && i < list->dwNumberOfItems; ++i) {
            const WCHAR* name = list->ProfileInfo[i].strProfileName;
            LPWSTR xml = nullptr;
            DWORD flags = 0;
            auto releaseXml = [&] {
                if (xml) WlanFreeMemory(xml);
                xml = nullptr;
            };
            if (Guarded(
                    MSG_PROFILE_READ_FAILED,
                    [&] { return WlanGetProfile(m_handle, &iface, name, nullptr, &xml, &flags, nullptr); },
                    releaseXml) != ERROR_SUCCESS ||
                !xml) {
                releaseXml();
                continue;
            }
            const std::u16string doc = xml;
            releaseXml();
            SProfileName record{};
            record.m_nameLength = SetName(record, CWlanProfileXml::ReadProfileName(doc));
            record.m_ssidLength = CopyCut(record.m_ssid, sizeof record.m_ssid,
                                          zuvo::text::NarrowLossy(CWlanProfileXml::ReadNetworkName(doc)));
            record.m_manual = CWlanProfileXml::IsManual(doc);
            record.m_encType = CWlanProfileXml::ReadCipher(doc);
            out.push_back(record);
        }
    }
    releaseList();
    return 0;
}

WORD CWlanClient::SetConnectionModes(const GUID& iface, const std::vector<SProfileName>& profiles) {
    CAutoLock hold(m_lock);
    for (const SProfileName& profile : profiles) {
        const std::u16string nameText = NameOf(profile);
        const WCHAR* name = nameText.c_str();
        LPWSTR xml = nullptr;
        DWORD flags = 0;
        auto releaseXml = [&] {
            if (xml) WlanFreeMemory(xml);
            xml = nullptr;
        };
        if (Guarded(
                MSG_PROFILE_READ_FAILED,
                [&] { return WlanGetProfile(m_handle, &iface, name, nullptr, &xml, &flags, nullptr); },
                releaseXml) != ERROR_SUCCESS ||
            !xml) {
            releaseXml();
            continue;
        }
        const std::u16string doc = profile.m_manual ? CWlanProfileXml::ToManual(xml)
                                                    : CWlanProfileXml::ToAutomatic(xml);
        releaseXml();
        DWORD reason = 0;
        DWORD error = Guarded(
            MSG_PROFILE_SET_FAILED,
            [&] { return WlanSetProfile(m_handle, &iface, flags, doc.c_str(), nullptr, TRUE, nullptr, &reason); },
            [] {});
        if (error != ERROR_SUCCESS) TraceError(MSG_PROFILE_SET_FAILED, reason);
    }
    return 0;
}

WORD CWlanClient::CheckProfile(const GUID& iface, const std::u16string& name, EEncType enc) {
    LPWSTR xml = nullptr;
    DWORD flags = 0;
    auto release = [&] {
        if (xml) WlanFreeMemory(xml);
        xml = nullptr;
    };
    DWORD error = Guarded(
        MSG_PROFILE_READ_FAILED,
        [&] { return WlanGetProfile(m_handle, &iface, name.c_str(), nullptr, &xml, &flags, nullptr); }, release);
    if (error != ERROR_SUCCESS || !xml) {
        release();
        return 1;
    }
    EEncType stored = CWlanProfileXml::ReadCipher(xml);
    release();
    return stored == enc ? 0 : kStatusCipherDiffers;
}

WORD CWlanClient::WriteProfile(const GUID& iface, const std::u16string& name, const SWiFiApInfo& request,
                               const std::string& key, bool hidden) {
    const std::u16string doc = CWlanProfileXml::Compose(name, request.m_encType, request.m_routerType,
                                                        request.m_authMode, key, hidden);
    DWORD reason = 0;
    DWORD error = Guarded(
        MSG_PROFILE_SET_FAILED,
        [&] { return WlanSetProfile(m_handle, &iface, 0, doc.c_str(), nullptr, TRUE, nullptr, &reason); }, [] {});
    if (error == ERROR_SUCCESS) return 0;
    TraceError(MSG_PROFILE_SET_FAILED, reason);
    return kStatusProfileRefused;
}

WORD CWlanClient::DeleteProfile(const GUID& iface, const std::u16string& name) {
    DWORD error = Guarded(
        MSG_PROFILE_DELETE_FAILED, [&] { return WlanDeleteProfile(m_handle, &iface, name.c_str(), nullptr); }, [] {});
    return error == ERROR_SUCCESS || error == ERROR_NOT_FOUND ? 0 : 1;
}
