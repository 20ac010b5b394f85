#include "CWZCClient.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ECStatus.h"
#include "RadioClassicTrace.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "platform/VersionRecord.h"
#include "platform/WinError.h"

namespace {

// The loader and the basic calls trace under one file id, the operations
// under the next.
constexpr unsigned FILE_ID_LOADER = 392;
constexpr unsigned FILE_ID_OPS = 393;

constexpr unsigned MSG_LOAD_FAILED = 39200;
constexpr unsigned MSG_ENTRY_MISSING = 39201;
constexpr unsigned MSG_LAYOUT = 39202;
constexpr unsigned MSG_CALL_FAILED = 39203;
constexpr unsigned MSG_PARTIAL_ANSWER = 39204;
constexpr unsigned MSG_TIMERS_RESET = 39205;
constexpr unsigned MSG_NOT_LOADED = 39300;
constexpr unsigned MSG_ENUM_FAILED = 39301;
constexpr unsigned MSG_NOT_ASSOCIATED = 39302;
constexpr unsigned MSG_NETWORK_MISSING = 39303;
constexpr unsigned MSG_LIST_NOT_ENLARGED = 39304;
constexpr unsigned MSG_KEY_REFUSED = 39305;
constexpr unsigned MSG_DOT1X = 39306;
constexpr unsigned MSG_SSID_TOO_LONG = 39307;

constexpr WORD OK = NStatusDefs::CS_SUCCESS;
constexpr WORD FAILED = NStatusDefs::CS_GENERAL_FAILURE;

constexpr ULONG ENTRY_BYTES = sizeof(WZC_WLAN_CONFIG);
// Of an entry the adapter reads and writes the network configuration only.
constexpr size_t CONFIG_BYTES = 196;
// In the older record the newer one's bytes 40 to 47 are absent.
constexpr size_t SHARED_HEAD = 40;
constexpr size_t NEWER_GAP = 8;

// The service's timers as it starts with them (ms), in the context's order.
constexpr DWORD DEFAULT_TIMERS[5] = {3000, 60000, 2000, 60000, 5000};

// WEP keys of these lengths are hexadecimal (5, 13 or 29 bytes).
bool IsWepHexLength(size_t n) { return n == 10 || n == 26 || n == 58; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // not a digit: counts as 0
}

// Half as many bytes as characters (an odd last character is ignored).
std::string DecodeHex(const std::string& text) {
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    return out;
}

// A network list the service handed over: only whole entries inside the
// bytes the record gives count, whatever the list's count says.
struct ListView {
    BYTE* base = nullptr;
    DWORD size = 0;

    bool Present() const { return base && size >= WZC_CONFIG_LIST_HEADER; }
    ULONG Count() const {
        if (!Present()) return 0;
        ULONG count;
        std::memcpy(&count, base, 4);
        return std::min<ULONG>(count, (size - WZC_CONFIG_LIST_HEADER) / ENTRY_BYTES);
    }
    ULONG Index() const {
        ULONG index;
        std::memcpy(&index, base + 4, 4);
        return index;
    }
    void SetHeader(ULONG count, ULONG index) {
        std::memcpy(base, &count, 4);
        std::memcpy(base + 4, &index, 4);
    }
    BYTE* Entry(ULONG i) const { return base + WZC_CONFIG_LIST_HEADER + i * ENTRY_BYTES; }
    // The configuration part of an entry, copied out (entries need not be aligned).
    WZC_WLAN_CONFIG Config(ULONG i) const {
        WZC_WLAN_CONFIG c{};
        std::memcpy(&c, Entry(i), CONFIG_BYTES);
        return c;
    }
    void PutConfig(ULONG i, const WZC_WLAN_CONFIG& c) { std::memcpy(Entry(i), &c, CONFIG_BYTES); }
};

// The entry's SSID, or false when its length does not fit the field.
bool SsidOf(const WZC_WLAN_CONFIG& c, std::string& ssid) {
    if (c.Ssid.SsidLength > sizeof c.Ssid.Ssid) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_WARNING, MSG_SSID_TOO_LONG, "%u|", c.Ssid.SsidLength);
        return false;
    }
    ssid.assign(reinterpret_cast<const char*>(c.Ssid.Ssid), c.Ssid.SsidLength);
    return true;
}

bool HasSsid(const WZC_WLAN_CONFIG& c, const std::string& ssid) {
    std::string own;
    return SsidOf(c, own) && own == ssid;
}

// The first entry of the SSID, or -1.
long Find(const ListView& list, const std::string& ssid) {
    for (ULONG i = 0; i < list.Count(); ++i)
        if (HasSsid(list.Config(i), ssid)) return static_cast<long>(i);
    return -1;
}

template <class F>
F Lookup(HMODULE module, const char* name, bool& allFound) {
    F f = module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
    if (module && !f) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_ERROR, MSG_ENTRY_MISSING, "%hs|", name);
        allFound = false;
    }
    return f;
}

// The library's file version: build and revision as one signed number.
bool ReadsNewLayout() {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(WZC_LIBRARY_NAME, &handle);
    if (!size) return false;
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    if (!GetFileVersionInfoW(WZC_LIBRARY_NAME, handle, size, block.get())) return false;
    void* root = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), u"\\", &root, &length) || !root || length < sizeof(VS_FIXEDFILEINFO)) return false;
    auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    return static_cast<int32_t>(fixed->dwFileVersionLS) > WZC_NEW_LAYOUT_ABOVE_BUILD;
}

}  // namespace

// One request: the interface record in the service's layout, the working
// record, the flags both ways. What the service allocated into the record is
// released when the request ends, whatever the outcome.
class CWZCClient::Request {
public:
    Request(const CWZCClient& client, const WCHAR* guid, DWORD flags) : m_client(client), inFlags(flags) {
        ServicePointers().wszGuid = const_cast<LPWSTR>(guid);
        working.p.wszGuid = const_cast<LPWSTR>(guid);
    }
    ~Request() {
        if (m_client.m_deleteIntfObj) m_client.m_deleteIntfObj(&service);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The service's record into the working one.
    void ToWorking() {
        if (m_client.m_newLayout) {
            working = service;
            return;
        }
        const auto* from = reinterpret_cast<const BYTE*>(&service);
        auto* to = reinterpret_cast<BYTE*>(&working);
        std::memcpy(to, from, SHARED_HEAD);
        std::memset(to + SHARED_HEAD, 0, NEWER_GAP);
        std::memcpy(to + SHARED_HEAD + NEWER_GAP, from + SHARED_HEAD, WZC_INTF_BYTES_OLD - SHARED_HEAD);
        working.p = ServicePointers();
    }
    // The working record back into the service's layout.
    void ToService() {
        if (m_client.m_newLayout) {
            service = working;
            return;
        }
        const auto* from = reinterpret_cast<const BYTE*>(&working);
        auto* to = reinterpret_cast<BYTE*>(&service);
        std::memcpy(to, from, SHARED_HEAD);
        std::memcpy(to + SHARED_HEAD, from + SHARED_HEAD + NEWER_GAP, WZC_INTF_BYTES_OLD - SHARED_HEAD);
        ServicePointers() = working.p;
    }
    WZC_INTF_POINTERS& ServicePointers() {
        return m_client.m_newLayout ? service.p : reinterpret_cast<INTF_ENTRY_OLD*>(&service)->p;
    }
    // The control flags lie at one place in both layouts.
    DWORD& ServiceCtlFlags() { return service.dwCtlFlags; }
    ListView Preferred() { return {working.p.preferred, working.preferredSize}; }
    ListView Visible() { return {working.p.visible, working.visibleSize}; }

    const CWZCClient& m_client;
    DWORD inFlags;
    DWORD outFlags = 0;
    INTF_ENTRY service = {};  // large enough for either layout
    INTF_ENTRY working = {};
};
static_assert(sizeof(INTF_ENTRY) >= sizeof(INTF_ENTRY_OLD));

CWZCClient::CWZCClient() {
    m_module = LoadLibraryW(WZC_LIBRARY_NAME);
    if (!m_module) RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_ERROR, MSG_LOAD_FAILED, "%u|", GetLastError());
    bool all = m_module != nullptr;
    m_allocate = Lookup<PFN_MIDL_user_allocate>(m_module, "MIDL_user_allocate", all);
    m_free = Lookup<PFN_MIDL_user_free>(m_module, "MIDL_user_free", all);
    m_enumInterfaces = Lookup<PFN_WZCEnumInterfaces>(m_module, "WZCEnumInterfaces", all);
    m_queryInterface = Lookup<PFN_WZCQueryInterface>(m_module, "WZCQueryInterface", all);
    m_setInterface = Lookup<PFN_WZCSetInterface>(m_module, "WZCSetInterface", all);
    m_refreshInterface = Lookup<PFN_WZCRefreshInterface>(m_module, "WZCRefreshInterface", all);
    m_deleteIntfObj = Lookup<PFN_WZCDeleteIntfObj>(m_module, "WZCDeleteIntfObj", all);
    m_password2Key = Lookup<PFN_WZCPassword2Key>(m_module, "WZCPassword2Key", all);
    m_eapolGet = Lookup<PFN_WZCEapolGetInterfaceParams>(m_module, "WZCEapolGetInterfaceParams", all);
    m_eapolSet = Lookup<PFN_WZCEapolSetInterfaceParams>(m_module, "WZCEapolSetInterfaceParams", all);
    m_queryContext = Lookup<PFN_WZCQueryContext>(m_module, "WZCQueryContext", all);
    m_setContext = Lookup<PFN_WZCSetContext>(m_module, "WZCSetContext", all);
    m_loaded = all;
    // A release function of a library that is not complete is never called.
    if (!m_loaded) m_deleteIntfObj = nullptr;
    m_newLayout = ReadsNewLayout();
    RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_TRACE, MSG_LAYOUT, "%d|%d|", m_loaded ? 1 : 0, m_newLayout ? 1 : 0);
}

CWZCClient::~CWZCClient() {
    if (m_loaded) ResetTimers();
    if (m_module) FreeLibrary(m_module);
}

void CWZCClient::ResetTimers() {
    m_context.dwFlags = WZC_CONTEXT_ALL_TIMERS;
    m_context.tmTr = DEFAULT_TIMERS[0];
    m_context.tmTp = DEFAULT_TIMERS[1];
    m_context.tmTc = DEFAULT_TIMERS[2];
    m_context.tmTf = DEFAULT_TIMERS[3];
    m_context.tmTd = DEFAULT_TIMERS[4];
    DWORD out = 0;
    DWORD err = m_setContext(nullptr, WZC_CONTEXT_ALL_TIMERS, &m_context, &out);
    int result = err ? 1 : (out != WZC_CONTEXT_ALL_TIMERS ? 1 : 0);
    RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_TRACE, MSG_TIMERS_RESET, "%d|", result);
}

WORD CWZCClient::Query(Request& r) {
    DWORD err = m_queryInterface(nullptr, r.inFlags, &r.service, &r.outFlags);
    if (err) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_ERROR, MSG_CALL_FAILED, "%u|%u|", r.inFlags, err);
        return NStatusDefs::CS_WZC_QUERY_FAILED;
    }
    if (r.outFlags != r.inFlags) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_WARNING, MSG_PARTIAL_ANSWER, "%u|%u|", r.inFlags, r.outFlags);
        return NStatusDefs::CS_WZC_PARTIAL_QUERY;
    }
    r.ToWorking();
    return OK;
}

WORD CWZCClient::Set(Request& r) {
    r.outFlags = 0;
    DWORD err = m_setInterface(nullptr, r.inFlags, &r.service, &r.outFlags);
    if (err) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_ERROR, MSG_CALL_FAILED, "%u|%u|", r.inFlags, err);
        return NStatusDefs::CS_WZC_QUERY_FAILED;
    }
    if (r.outFlags != r.inFlags) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_WARNING, MSG_PARTIAL_ANSWER, "%u|%u|", r.inFlags, r.outFlags);
        return NStatusDefs::CS_WZC_PARTIAL_QUERY;
    }
    return OK;
}

void CWZCClient::EnumInterfaces(CWZCClient* client, std::vector<SAdaptorInfo>& out) {
    if (!client || !client->m_loaded) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_NOT_LOADED, "");
        return;
    }
    INTFS_KEY_TABLE table{};
    if (DWORD err = client->m_enumInterfaces(nullptr, &table)) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_ENUM_FAILED, "%u|", err);
        return;
    }
    for (DWORD i = 0; i < table.dwNumIntfs && table.pIntfs; ++i) {
        const WCHAR* key = table.pIntfs[i].wszGuid;
        if (!key) continue;
        SAdaptorInfo info;
        size_t n = std::min<size_t>(std::char_traits<char16_t>::length(key), 259);
        for (size_t c = 0; c < n; ++c) {
            info.m_wideName[c] = key[c];
            info.m_name[c] = static_cast<char>(key[c] <= 0xFF ? key[c] : '?');
        }
        out.push_back(info);
        client->m_free(table.pIntfs[i].wszGuid);
    }
    if (table.pIntfs) client->m_free(table.pIntfs);
}

WORD CWZCClient::RequestScan(const WCHAR* guid) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_SCAN);
    DWORD err = m_refreshInterface(nullptr, r.inFlags, &r.service, &r.outFlags);
    if (err) {
        RC_TRACE(FILE_ID_LOADER, LOG_LEVEL_ERROR, MSG_CALL_FAILED, "%u|%u|", r.inFlags, err);
        return NStatusDefs::CS_WZC_REFRESH_FAILED;
    }
    if (r.outFlags != r.inFlags) return NStatusDefs::CS_WZC_PARTIAL_REFRESH;
    return OK;
}

WORD CWZCClient::ReadVisibleNetworks(const WCHAR* guid, std::map<CSsid, SWiFiApInfo>& out) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_VISIBLE_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Visible();
    for (ULONG i = 0; i < list.Count(); ++i) {
        WZC_WLAN_CONFIG c = list.Config(i);
        std::string ssid;
        if (!SsidOf(c, ssid)) continue;  // refused: the name does not fit the record
        SWiFiApInfo info;
        std::memcpy(info.m_ssid, ssid.data(), ssid.size());
        std::memcpy(info.m_bssid, c.MacAddress, 6);
        info.m_routerType = RouterTypeOf(c.InfrastructureMode);
        info.m_encType = EncTypeOf(c.Privacy);
        info.m_authMode = static_cast<EAuthMode>(c.AuthenticationMode);
        // The service reports some signals shifted by 100.
        int32_t rssi = c.Rssi;
        if (rssi > 0) rssi -= 100;
        if (rssi < -100) rssi += 100;
        info.m_rssi = rssi;
        out[CSsid(info.m_ssid)] = info;
    }
    return OK;
}

WORD CWZCClient::GetCurrentSsid(const WCHAR* guid, BYTE* ssid) {
    if (ssid) ssid[0] = 0;
    if (!m_loaded || !ssid) return FAILED;
    Request r(*this, guid, WZC_INTF_SSID | WZC_INTF_ENCRYPTION);
    WORD status = Query(r);
    if (status == NStatusDefs::CS_WZC_PARTIAL_QUERY && (r.outFlags & WZC_INTF_ENCRYPTION)) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_TRACE, MSG_NOT_ASSOCIATED, "");
        return NStatusDefs::CS_NOT_ASSOCIATED;
    }
    if (status) return status;
    DWORD length = std::min<DWORD>(r.working.ssidLength, 32);
    // The rest of the buffer is cleared, so a name of 31 bytes is not read
    // with a stale byte after it.
    std::memset(ssid, 0, 32);
    if (r.working.p.ssid && length) std::memcpy(ssid, r.working.p.ssid, length);
    return OK;
}

WORD CWZCClient::Disconnect(const WCHAR* guid) {
    if (!m_loaded) return FAILED;
    BYTE current[32];
    if (WORD status = GetCurrentSsid(guid, current)) return status;
    std::string ssid(reinterpret_cast<char*>(current), CSsid::Size(reinterpret_cast<const char*>(current)));
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    if (!list.Present()) return OK;
    long i = Find(list, ssid);
    if (i < 0) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_WARNING, MSG_NETWORK_MISSING, "%d|", 1);
        return FAILED;
    }
    WZC_WLAN_CONFIG c = list.Config(static_cast<ULONG>(i));
    c.dwCtlFlags = (c.dwCtlFlags | WZC_NET_DISCONNECT) & ~WZC_NET_CONNECT;
    list.PutConfig(static_cast<ULONG>(i), c);
    return Set(r);
}

WORD CWZCClient::Connect(const WCHAR* guid, const std::string& ssid) {
    if (!m_loaded) return FAILED;
    Disconnect(guid);
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    long i = list.Present() ? Find(list, ssid) : -1;
    if (i < 0) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_WARNING, MSG_NETWORK_MISSING, "%d|", 2);
        return FAILED;
    }
    list.SetHeader(list.Count(), static_cast<ULONG>(i));
    WZC_WLAN_CONFIG c = list.Config(static_cast<ULONG>(i));
    c.dwCtlFlags = (c.dwCtlFlags & ~WZC_NET_DISCONNECT) | WZC_NET_CONNECT;
    list.PutConfig(static_cast<ULONG>(i), c);
    return Set(r);
}

WORD CWZCClient::ListProfiles(const WCHAR* guid, std::vector<SProfileName>& out) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    for (ULONG i = 0; i < list.Count(); ++i) {
        WZC_WLAN_CONFIG c = list.Config(i);
        std::string ssid;
        if (!SsidOf(c, ssid)) continue;
        // On XP a profile is known by its SSID alone: the name is the SSID's
        // bytes as code units, the same bytes as 8-bit text.
        SProfileName p;
        std::memcpy(p.m_ssid, ssid.data(), ssid.size());
        p.m_ssidLength = static_cast<uint32_t>(ssid.size());
        for (size_t k = 0; k < ssid.size(); ++k) p.m_name[k] = static_cast<unsigned char>(ssid[k]);
        p.m_nameLength = p.m_ssidLength;
        p.m_manual = (c.dwCtlFlags & WZC_NET_MANUAL) != 0;
        p.m_encType = EncTypeOf(c.Privacy);
        out.push_back(p);
    }
    return OK;
}

WORD CWZCClient::SetProfilesModes(const WCHAR* guid, const std::vector<SProfileName>& in) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    if (!list.Present()) return OK;
    std::vector<SProfileName> rest(in);
    for (ULONG i = 0; i < list.Count() && !rest.empty(); ++i) {
        WZC_WLAN_CONFIG c = list.Config(i);
        auto match = std::find_if(rest.begin(), rest.end(), [&](const SProfileName& p) {
            return p.m_ssidLength <= 32 && HasSsid(c, std::string(p.m_ssid, p.m_ssidLength));
        });
        if (match == rest.end()) continue;
        if (match->m_manual) c.dwCtlFlags |= WZC_NET_MANUAL;
        else c.dwCtlFlags &= ~WZC_NET_MANUAL;
        list.PutConfig(i, c);
        rest.erase(match);
    }
    return Set(r);
}

WORD CWZCClient::CheckProfile(const WCHAR* guid, const std::string& ssid, EEncType enc) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    long i = list.Present() ? Find(list, ssid) : -1;
    if (i < 0) return FAILED;
    if (EncTypeOf(list.Config(static_cast<ULONG>(i)).Privacy) == enc) return OK;
    return NStatusDefs::CS_PROFILE_CIPHER_MISMATCH;
}

WORD CWZCClient::DeleteProfile(const WCHAR* guid, const std::string& ssid) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    for (;;) {
        ListView list = r.Preferred();
        long i = list.Present() ? Find(list, ssid) : -1;
        if (i < 0) return OK;
        ULONG count = list.Count();
        ULONG index = list.Index();
        // Later entries move up one place.
        std::memmove(list.Entry(static_cast<ULONG>(i)), list.Entry(static_cast<ULONG>(i) + 1),
                     (count - 1 - static_cast<ULONG>(i)) * ENTRY_BYTES);
        list.SetHeader(count - 1, index - 1);
        r.working.preferredSize -= ENTRY_BYTES;
        r.ToService();
        if (WORD status = Set(r)) return status;
    }
}

bool CWZCClient::SetKey(WZC_WLAN_CONFIG& c, const std::string& key) {
    std::string material;
    bool hex = false;
    if (c.Privacy == 0) {  // WEP
        hex = IsWepHexLength(key.size());
        material = hex ? DecodeHex(key) : key;
    } else if (c.Privacy == 4 || c.Privacy == 6) {  // TKIP or AES
        hex = true;
        if (key.size() > 63) material = DecodeHex(key);
    }
    // A key that does not fit the key material is refused, not cut.
    if (material.size() > sizeof c.KeyMaterial) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_KEY_REFUSED, "%u|", static_cast<unsigned>(material.size()));
        return false;
    }
    WZC_WLAN_CONFIG out = c;
    out.dwCtlFlags |= WZC_NET_MANUAL;
    out.KeyIndex = 0;
    if (key.empty()) {
        out.dwCtlFlags &= ~WZC_NET_KEY_PRESENT;
        out.KeyLength = 0;
        c = out;
        return true;
    }
    out.dwCtlFlags = (out.dwCtlFlags | WZC_NET_KEY_PRESENT) & ~WZC_NET_KEY_HEX;
    if (hex) out.dwCtlFlags |= WZC_NET_KEY_HEX;
    if (c.Privacy == 0 || ((c.Privacy == 4 || c.Privacy == 6) && key.size() > 63)) {
        std::memset(out.KeyMaterial, 0, sizeof out.KeyMaterial);
        std::memcpy(out.KeyMaterial, material.data(), material.size());
        out.KeyLength = static_cast<ULONG>(material.size());
    } else if (c.Privacy == 4 || c.Privacy == 6) {
        // A pass phrase the service cannot turn into a key is refused.
        if (m_password2Key(&out, key.c_str()) != 0) {
            RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_KEY_REFUSED, "%u|", static_cast<unsigned>(key.size()));
            return false;
        }
    }
    c = out;
    return true;
}

WORD CWZCClient::WriteProfile(const WCHAR* guid, const SWiFiApInfo& request, const std::string& key) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_PREFERRED_LIST);
    if (WORD status = Query(r)) return status;
    ListView list = r.Preferred();
    std::string ssid(reinterpret_cast<const char*>(request.m_ssid), CSsid::Size(request.m_ssid));
    long found = list.Present() ? Find(list, ssid) : -1;
    WZC_WLAN_CONFIG c{};
    if (found >= 0) c = list.Config(static_cast<ULONG>(found));
    std::memset(c.Ssid.Ssid, 0, sizeof c.Ssid.Ssid);
    std::memcpy(c.Ssid.Ssid, ssid.data(), ssid.size());
    c.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    c.InfrastructureMode = InfrastructureModeOf(request.m_routerType);
    c.AuthenticationMode = static_cast<ULONG>(request.m_authMode);
    c.Privacy = PrivacyOf(request.m_encType);
    if (!SetKey(c, key)) return NStatusDefs::CS_SSID_OR_KEY_INVALID;
    if (found >= 0) {
        list.PutConfig(static_cast<ULONG>(found), c);
        return Set(r);
    }
    // A new network goes first in a list one entry larger.
    ULONG count = list.Present() ? list.Count() : 0;
    ULONG index = list.Present() ? list.Index() + 1 : 1;
    size_t bytes = WZC_CONFIG_LIST_HEADER + (static_cast<size_t>(count) + 1) * ENTRY_BYTES;
    auto* grown = static_cast<BYTE*>(m_allocate(bytes));
    if (!grown) {
        RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_LIST_NOT_ENLARGED, "%u|", static_cast<unsigned>(bytes));
        return NStatusDefs::CS_WZC_LIST_FULL;
    }
    std::memset(grown, 0, bytes);
    ListView next{grown, static_cast<DWORD>(bytes)};
    next.SetHeader(count + 1, index);
    c.Length = ENTRY_BYTES;
    next.PutConfig(0, c);
    for (ULONG i = 0; i < count; ++i) std::memcpy(next.Entry(i + 1), list.Entry(i), CONFIG_BYTES);
    if (r.working.p.preferred) m_free(r.working.p.preferred);
    r.working.p.preferred = grown;
    r.working.preferredSize = static_cast<DWORD>(bytes);
    r.ToService();
    if (WORD status = Set(r)) return status;
    return DisableDot1x(guid, c);
}

WORD CWZCClient::DisableDot1x(const WCHAR* guid, const WZC_WLAN_CONFIG& c) {
    // Pre-shared-key networks never use 802.1X.
    if (c.AuthenticationMode == AUTH_MODE_WPA_PSK || c.AuthenticationMode == AUTH_MODE_RSNA_PSK) return OK;
    EAPOL_INTF_PARAMS params{};
    params.dwSizeOfSSID = std::min<ULONG>(c.Ssid.SsidLength, 32);
    std::memcpy(params.bSSID, c.Ssid.Ssid, params.dwSizeOfSSID);
    WORD result = NStatusDefs::CS_WZC_8021X_FAILED;
    LPWSTR name = const_cast<LPWSTR>(guid);
    if (m_eapolGet(nullptr, name, &params) == 0) {
        params.dwEapFlags &= ~EAPOL_ENABLED;
        if (m_eapolSet(nullptr, name, &params) == 0) result = OK;
    }
    if (result) RC_TRACE(FILE_ID_OPS, LOG_LEVEL_ERROR, MSG_DOT1X, "");
    return result;
}

bool CWZCClient::IsManaged(const WCHAR* guid) {
    if (!m_loaded) return false;
    Request r(*this, guid, WZC_INTF_CTL_MANAGED);
    WORD status = Query(r);
    return (status == OK || status == NStatusDefs::CS_WZC_PARTIAL_QUERY) &&
           (r.ServiceCtlFlags() & WZC_INTF_CTL_MANAGED);
}

WORD CWZCClient::MakeManaged(const WCHAR* guid) {
    if (!m_loaded) return FAILED;
    Request r(*this, guid, WZC_INTF_ALL_CTL_FLAGS);
    WORD status = Query(r);
    if (status != OK && status != NStatusDefs::CS_WZC_PARTIAL_QUERY) return status;
    r.ServiceCtlFlags() |= WZC_INTF_CTL_MANAGED;
    r.inFlags = r.outFlags;
    return Set(r);
}

EEncType CWZCClient::EncTypeOf(ULONG privacy) {
    switch (privacy) {
    case 0: return ENC_TYPE_WEP;
    case 1: return ENC_TYPE_NONE;
    case 4: return ENC_TYPE_TKIP;
    case 6: return ENC_TYPE_AES;
    default: return ENC_TYPE_OTHER;
    }
}

ULONG CWZCClient::PrivacyOf(EEncType enc) {
    switch (enc) {
    case ENC_TYPE_WEP: return 0;
    case ENC_TYPE_TKIP: return 4;
    case ENC_TYPE_AES: return 6;
    default: return 1;
    }
}

ERouterType CWZCClient::RouterTypeOf(ULONG mode) {
    if (mode == 0) return ROUTER_TYPE_ADHOC;
    if (mode == 1) return ROUTER_TYPE_INFRASTRUCTURE;
    return ROUTER_TYPE_AUTO_UNKNOWN;
}

ULONG CWZCClient::InfrastructureModeOf(ERouterType router) {
    if (router == ROUTER_TYPE_INFRASTRUCTURE) return 1;
    if (router == ROUTER_TYPE_ADHOC) return 0;
    return 2;
}
