// The Wireless Zero Configuration service over the simulated machine's model.
// The service keeps each Wi-Fi adapter's preferred-network list and whether
// it manages the adapter; what the radio sees comes from the access points.
// Setting the preferred list carries the service's connect and disconnect
// marks: the network at the list's index marked to connect is joined (its
// key checked against the access point's), the current network marked to
// disconnect is left. Both happen at once (with the network's lease), so a
// caller polling the adapter's SSID sees the outcome on its next read.
#include "platform/Wzc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/MachineModel.h"
#include "platform/Module.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::sim {

namespace {

constexpr uint32_t kWepCiphers[] = {1, 5, 0x101};

// The library's file version from its text "a.b.c.d".
bool VersionParts(const std::string& text, DWORD& ms, DWORD& ls) {
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 0xFFFF || b > 0xFFFF ||
        c > 0xFFFF || d > 0xFFFF)
        return false;
    ms = (a << 16) | b;
    ls = (c << 16) | d;
    return true;
}

bool NewLayout() {
    DWORD ms = 0, ls = 0;
    if (!VersionParts(Snapshot()->wzc.version, ms, ls)) return false;
    return static_cast<int32_t>(ls) > WZC_NEW_LAYOUT_ABOVE_BUILD;
}

// What every service call checks first.
DWORD Begin(const char* call, LPWSTR server) {
    if (uint32_t err = InjectedFault(call)) return err;
    if (server && *server) return RPC_S_SERVER_UNAVAILABLE;  // only this machine's service is reachable
    return ServiceRunning(u"WZCSVC") ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
}

// The fields of an interface record, whichever layout it has.
struct View {
    DWORD* ctl;
    DWORD* ssidLength;
    DWORD* visibleSize;
    DWORD* preferredSize;
    WZC_INTF_POINTERS* p;
};

View ViewOf(INTF_ENTRY* e) {
    if (NewLayout()) return {&e->dwCtlFlags, &e->ssidLength, &e->visibleSize, &e->preferredSize, &e->p};
    auto* o = reinterpret_cast<INTF_ENTRY_OLD*>(e);
    return {&o->dwCtlFlags, &o->ssidLength, &o->visibleSize, &o->preferredSize, &o->p};
}

// The adapter a record names: a Wi-Fi adapter in use.
Adapter* AdapterOf(Model& m, LPCWSTR guid) {
    if (!guid) return nullptr;
    std::string narrow;
    if (!text::Narrow(guid, narrow)) return nullptr;
    Adapter* a = FindAdapter(m, narrow);
    return a && a->kind == "wifi" && a->enabled ? a : nullptr;
}

WzcInterface& StateOf(Model& m, const std::string& guid) {
    for (auto& w : m.wzc.interfaces)
        if (text::EqualsNoCase(text::Widen(w.iface), text::Widen(guid))) return w;
    m.wzc.interfaces.push_back({});
    m.wzc.interfaces.back().iface = guid;
    return m.wzc.interfaces.back();
}

const WzcInterface* FindState(const Model& m, const std::string& guid) {
    for (auto& w : m.wzc.interfaces)
        if (text::EqualsNoCase(text::Widen(w.iface), text::Widen(guid))) return &w;
    return nullptr;
}

ULONG PrivacyOf(uint32_t cipher) {
    if (cipher == 0) return 1;
    if (cipher == 2) return 4;
    if (cipher == 4) return 6;
    return 0;  // WEP
}

// The 802.11 authentication numbering of the machine to the NDIS one.
ULONG NdisAuthOf(uint32_t auth) {
    switch (auth) {
    case 2: return 1;   // shared key
    case 3: return 3;   // WPA
    case 4: return 4;   // WPA-PSK
    case 6: return 6;   // WPA2
    case 7: return 7;   // WPA2-PSK
    default: return 0;  // open
    }
}

bool Hex(const std::string& s, std::string& out) {
    if (s.size() % 2) return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

std::string PassphraseKey(const std::string& passphrase, const std::string& ssid) {
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                           reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()), 4096,
                           sizeof key, key);
    return std::string(reinterpret_cast<char*>(key), sizeof key);
}

// The key material an access point accepts, from the key it was given.
std::string ExpectedKey(const AccessPoint& ap) {
    std::string bytes;
    if (ap.cipher == 2 || ap.cipher == 4) {
        if (ap.key.size() == 64 && Hex(ap.key, bytes)) return bytes;
        return PassphraseKey(ap.key, ap.ssid);
    }
    size_t n = ap.key.size();
    if ((n == 10 || n == 26 || n == 58) && Hex(ap.key, bytes)) return bytes;
    return ap.key;
}

bool Joins(const AccessPoint& ap, const WZC_WLAN_CONFIG& c) {
    if (c.Privacy != PrivacyOf(ap.cipher)) return false;
    bool wep = std::find(std::begin(kWepCiphers), std::end(kWepCiphers), ap.cipher) != std::end(kWepCiphers);
    if (ap.cipher != 0 && !wep && ap.cipher != 2 && ap.cipher != 4) return false;
    if (ap.cipher == 0) return true;
    std::string expected = ExpectedKey(ap);
    return (c.dwCtlFlags & WZC_NET_KEY_PRESENT) && c.KeyLength <= sizeof c.KeyMaterial &&
           expected.size() == c.KeyLength && std::memcmp(expected.data(), c.KeyMaterial, c.KeyLength) == 0;
}

std::string SsidOf(const NDIS_802_11_SSID& s) {
    return std::string(reinterpret_cast<const char*>(s.Ssid), std::min<ULONG>(s.SsidLength, 32));
}

// Joins the network of a preferred entry: the strongest access point of its
// SSID and kind in range (ties keep the one listed first).
void Join(Model& m, Adapter& a, const WZC_WLAN_CONFIG& c) {
    Disassociate(m, a, 0);
    std::string ssid = SsidOf(c.Ssid);
    const AccessPoint* best = nullptr;
    for (auto& ap : m.accessPoints) {
        bool kindOk = c.InfrastructureMode == 2 || ap.infrastructure == (c.InfrastructureMode == 1);
        if (ap.inRange && ap.ssid == ssid && kindOk && (!best || ap.rssi > best->rssi)) best = &ap;
    }
    if (!best || !Joins(*best, c)) return;
    a.state = 3;
    a.bssid = best->bssid;
    a.ssid = ssid;
    a.profile.clear();
    // The adapter's DHCP client gets its lease from the network at once,
    // unless its server never answers.
    if (!best->dhcpNever) GrantLease(a, *best, NowMs());
}

// The service's reaction to a new preferred list: leave, then join.
void ApplyMarks(Model& m, Adapter& a, const WzcInterface& w) {
    size_t count = w.preferred.size() / sizeof(WZC_WLAN_CONFIG);
    auto entry = [&](size_t i) {
        WZC_WLAN_CONFIG c;
        std::memcpy(&c, w.preferred.data() + i * sizeof c, sizeof c);
        return c;
    };
    for (size_t i = 0; i < count && a.state != 0; ++i) {
        WZC_WLAN_CONFIG c = entry(i);
        if (SsidOf(c.Ssid) == a.ssid && (c.dwCtlFlags & WZC_NET_DISCONNECT) && !(c.dwCtlFlags & WZC_NET_CONNECT))
            Disassociate(m, a, 0);
    }
    if (!w.managed || w.index >= count) return;
    WZC_WLAN_CONFIG c = entry(w.index);
    if (!(c.dwCtlFlags & WZC_NET_CONNECT) || (c.dwCtlFlags & WZC_NET_DISCONNECT)) return;
    if (a.state == 3 && a.ssid == SsidOf(c.Ssid)) return;
    Join(m, a, c);
}

BYTE* Copy(const void* data, size_t bytes) {
    auto* out = static_cast<BYTE*>(std::malloc(std::max<size_t>(bytes, 1)));
    if (out) std::memcpy(out, data, bytes);
    return out;
}

// --- the entry points ---

void* MidlAllocate(size_t bytes) { return std::malloc(bytes); }
void MidlFree(void* memory) { std::free(memory); }

DWORD EnumInterfaces(LPWSTR server, INTFS_KEY_TABLE* table) {
    if (!table) return ERROR_INVALID_PARAMETER;
    if (DWORD err = Begin("WZCEnumInterfaces", server)) return err;
    auto snap = Snapshot();
    std::vector<std::u16string> keys;
    for (auto& a : snap->adapters)
        if (a.kind == "wifi" && a.enabled) keys.push_back(text::Widen(a.guid));
    table->dwNumIntfs = 0;
    table->pIntfs = nullptr;
    if (keys.empty()) return ERROR_SUCCESS;
    auto* entries = static_cast<INTF_KEY_ENTRY*>(std::calloc(keys.size(), sizeof(INTF_KEY_ENTRY)));
    if (!entries) return ERROR_NOT_ENOUGH_MEMORY;
    for (size_t i = 0; i < keys.size(); ++i)
        entries[i].wszGuid = reinterpret_cast<LPWSTR>(Copy(keys[i].c_str(), (keys[i].size() + 1) * sizeof(WCHAR)));
    table->dwNumIntfs = static_cast<DWORD>(keys.size());
    table->pIntfs = entries;
    return ERROR_SUCCESS;
}

DWORD QueryInterface(LPWSTR server, DWORD in, INTF_ENTRY* intf, LPDWORD out) {
    if (!intf || !out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    if (DWORD err = Begin("WZCQueryInterface", server)) return err;
    View v = ViewOf(intf);
    Model m = *Snapshot();
    Adapter* a = AdapterOf(m, v.p->wszGuid);
    if (!a) return ERROR_FILE_NOT_FOUND;
    const WzcInterface* w = FindState(m, a->guid);
    DWORD answered = 0;
    if (in & WZC_INTF_ALL_CTL_FLAGS) {
        *v.ctl = (!w || w->managed) ? WZC_INTF_CTL_MANAGED : 0;
        answered |= in & WZC_INTF_ALL_CTL_FLAGS;
    }
    if (in & WZC_INTF_PREFERRED_LIST) {
        if (w && !w->preferred.empty()) {
            std::string list(WZC_CONFIG_LIST_HEADER, '\0');
            ULONG count = static_cast<ULONG>(w->preferred.size() / sizeof(WZC_WLAN_CONFIG));
            std::memcpy(list.data(), &count, 4);
            std::memcpy(list.data() + 4, &w->index, 4);
            list += w->preferred;
            v.p->preferred = Copy(list.data(), list.size());
            *v.preferredSize = static_cast<DWORD>(list.size());
        }
        answered |= WZC_INTF_PREFERRED_LIST;
    }
    if (in & WZC_INTF_VISIBLE_LIST) {
        std::vector<WZC_WLAN_CONFIG> seen;
        for (auto& ap : m.accessPoints) {
            if (!ap.inRange) continue;
            WZC_WLAN_CONFIG c{};
            c.Length = sizeof c;
            std::memcpy(c.MacAddress, ap.bssid.data(), 6);
            if (!ap.hidden) {
                c.Ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
                std::memcpy(c.Ssid.Ssid, ap.ssid.data(), c.Ssid.SsidLength);
            }
            c.Privacy = PrivacyOf(ap.cipher);
            c.Rssi = ap.rssi;
            c.Configuration.Length = sizeof c.Configuration;
            c.Configuration.DSConfig = ap.frequencyKhz;
            c.InfrastructureMode = ap.infrastructure ? 1 : 0;
            c.AuthenticationMode = NdisAuthOf(ap.auth);
            seen.push_back(c);
        }
        if (!seen.empty()) {
            std::string list(WZC_CONFIG_LIST_HEADER, '\0');
            ULONG count = static_cast<ULONG>(seen.size());
            std::memcpy(list.data(), &count, 4);
            list.append(reinterpret_cast<const char*>(seen.data()), seen.size() * sizeof(WZC_WLAN_CONFIG));
            v.p->visible = Copy(list.data(), list.size());
            *v.visibleSize = static_cast<DWORD>(list.size());
        }
        answered |= WZC_INTF_VISIBLE_LIST;
    }
    if (in & WZC_INTF_ENCRYPTION) answered |= WZC_INTF_ENCRYPTION;
    if ((in & WZC_INTF_SSID) && a->state == 3) {
        v.p->ssid = Copy(a->ssid.data(), a->ssid.size());
        *v.ssidLength = static_cast<DWORD>(a->ssid.size());
        answered |= WZC_INTF_SSID;
    }
    *out = answered;
    return ERROR_SUCCESS;
}

DWORD SetInterface(LPWSTR server, DWORD in, INTF_ENTRY* intf, LPDWORD out) {
    if (!intf || !out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    if (DWORD err = Begin("WZCSetInterface", server)) return err;
    View v = ViewOf(intf);
    std::string preferred;
    ULONG index = 0;
    if (in & WZC_INTF_PREFERRED_LIST) {
        // The list's count is checked against the bytes the record says it has.
        DWORD size = *v.preferredSize;
        if (size || v.p->preferred) {
            if (!v.p->preferred || size < WZC_CONFIG_LIST_HEADER) return ERROR_INVALID_PARAMETER;
            ULONG count;
            std::memcpy(&count, v.p->preferred, 4);
            std::memcpy(&index, v.p->preferred + 4, 4);
            if (count > (size - WZC_CONFIG_LIST_HEADER) / sizeof(WZC_WLAN_CONFIG)) return ERROR_INVALID_PARAMETER;
            preferred.assign(reinterpret_cast<const char*>(v.p->preferred) + WZC_CONFIG_LIST_HEADER,
                             count * sizeof(WZC_WLAN_CONFIG));
        }
    }
    DWORD result = ERROR_SUCCESS, answered = 0;
    Update([&](Model& m) {
        Adapter* a = AdapterOf(m, v.p->wszGuid);
        if (!a) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        WzcInterface& w = StateOf(m, a->guid);
        if (in & WZC_INTF_ALL_CTL_FLAGS) {
            w.managed = (*v.ctl & WZC_INTF_CTL_MANAGED) != 0;
            answered |= in & WZC_INTF_ALL_CTL_FLAGS;
        }
        if (in & WZC_INTF_PREFERRED_LIST) {
            w.preferred = preferred;
            w.index = index;
            answered |= WZC_INTF_PREFERRED_LIST;
        }
        ApplyMarks(m, *a, w);
        return true;
    });
    *out = answered;
    return result;
}

DWORD RefreshInterface(LPWSTR server, DWORD in, INTF_ENTRY* intf, LPDWORD out) {
    if (!intf || !out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    if (DWORD err = Begin("WZCRefreshInterface", server)) return err;
    View v = ViewOf(intf);
    auto snap = Snapshot();
    if (!AdapterOf(const_cast<Model&>(*snap), v.p->wszGuid)) return ERROR_FILE_NOT_FOUND;
    // A scan changes nothing here: the visible list is read from the air.
    *out = in & WZC_INTF_SCAN;
    return ERROR_SUCCESS;
}

void DeleteIntfObj(INTF_ENTRY* intf) {
    if (!intf) return;
    View v = ViewOf(intf);
    std::free(v.p->wszDescr);
    std::free(v.p->ssid);
    std::free(v.p->visible);
    std::free(v.p->preferred);
    v.p->wszDescr = nullptr;
    v.p->ssid = v.p->visible = v.p->preferred = nullptr;
    *v.ssidLength = *v.visibleSize = *v.preferredSize = 0;
}

DWORD Password2Key(WZC_WLAN_CONFIG* config, LPCSTR passphrase) {
    if (!config || !passphrase) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WZCPassword2Key")) return err;
    size_t n = std::strlen(passphrase);
    if (n < 8 || n > 63 || config->Ssid.SsidLength > 32) return ERROR_INVALID_PARAMETER;
    std::string key = PassphraseKey(passphrase, SsidOf(config->Ssid));
    std::memcpy(config->KeyMaterial, key.data(), key.size());
    config->KeyLength = static_cast<ULONG>(key.size());
    return ERROR_SUCCESS;
}

DWORD EapolGet(LPWSTR server, LPWSTR guid, EAPOL_INTF_PARAMS* params) {
    if (!params || !guid || params->dwSizeOfSSID > 32) return ERROR_INVALID_PARAMETER;
    if (DWORD err = Begin("WZCEapolGetInterfaceParams", server)) return err;
    Model m = *Snapshot();
    Adapter* a = AdapterOf(m, guid);
    if (!a) return ERROR_FILE_NOT_FOUND;
    std::string ssid(reinterpret_cast<const char*>(params->bSSID), params->dwSizeOfSSID);
    const WzcInterface* w = FindState(m, a->guid);
    auto it = w ? w->eapolFlags.find(ssid) : decltype(w->eapolFlags.end()){};
    params->dwEapFlags = w && it != w->eapolFlags.end() ? it->second : EAPOL_ENABLED;
    params->dwEapType = 13;  // certificates, the service's default method
    return ERROR_SUCCESS;
}

DWORD EapolSet(LPWSTR server, LPWSTR guid, EAPOL_INTF_PARAMS* params) {
    if (!params || !guid || params->dwSizeOfSSID > 32) return ERROR_INVALID_PARAMETER;
    if (DWORD err = Begin("WZCEapolSetInterfaceParams", server)) return err;
    DWORD result = ERROR_SUCCESS;
    Update([&](Model& m) {
        Adapter* a = AdapterOf(m, guid);
        if (!a) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        std::string ssid(reinterpret_cast<const char*>(params->bSSID), params->dwSizeOfSSID);
        StateOf(m, a->guid).eapolFlags[ssid] = params->dwEapFlags;
        return true;
    });
    return result;
}

// The service's timers when nobody changed them.
const std::vector<uint32_t> kDefaultTimers = {3000, 60000, 2000, 60000, 5000};

DWORD QueryContext(LPWSTR server, DWORD in, WZC_CONTEXT* context, LPDWORD out) {
    if (!context || !out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    if (DWORD err = Begin("WZCQueryContext", server)) return err;
    auto timers = Snapshot()->wzc.timers;
    if (timers.size() != 5) timers = kDefaultTimers;
    DWORD* fields[] = {&context->tmTr, &context->tmTp, &context->tmTc, &context->tmTf, &context->tmTd};
    for (int i = 0; i < 5; ++i)
        if (in & (0x2u << i)) *fields[i] = timers[i];
    *out = in & WZC_CONTEXT_ALL_TIMERS;
    return ERROR_SUCCESS;
}

DWORD SetContext(LPWSTR server, DWORD in, WZC_CONTEXT* context, LPDWORD out) {
    if (!context || !out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    if (DWORD err = Begin("WZCSetContext", server)) return err;
    Update([&](Model& m) {
        if (m.wzc.timers.size() != 5) m.wzc.timers = kDefaultTimers;
        const DWORD fields[] = {context->tmTr, context->tmTp, context->tmTc, context->tmTf, context->tmTd};
        for (int i = 0; i < 5; ++i)
            if (in & (0x2u << i)) m.wzc.timers[i] = fields[i];
        return true;
    });
    *out = in & WZC_CONTEXT_ALL_TIMERS;
    return ERROR_SUCCESS;
}

// --- the library ---

struct EntryPoint {
    const char* name;
    void* address;
};

const EntryPoint kEntryPoints[] = {
    {"MIDL_user_allocate", reinterpret_cast<void*>(&MidlAllocate)},
    {"MIDL_user_free", reinterpret_cast<void*>(&MidlFree)},
    {"WZCEnumInterfaces", reinterpret_cast<void*>(&EnumInterfaces)},
    {"WZCQueryInterface", reinterpret_cast<void*>(&QueryInterface)},
    {"WZCSetInterface", reinterpret_cast<void*>(&SetInterface)},
    {"WZCRefreshInterface", reinterpret_cast<void*>(&RefreshInterface)},
    {"WZCDeleteIntfObj", reinterpret_cast<void*>(&DeleteIntfObj)},
    {"WZCPassword2Key", reinterpret_cast<void*>(&Password2Key)},
    {"WZCEapolGetInterfaceParams", reinterpret_cast<void*>(&EapolGet)},
    {"WZCEapolSetInterfaceParams", reinterpret_cast<void*>(&EapolSet)},
    {"WZCQueryContext", reinterpret_cast<void*>(&QueryContext)},
    {"WZCSetContext", reinterpret_cast<void*>(&SetContext)},
};

// A load fails with a fault injected under "LoadLibraryW(wzcsapi.dll)".
DWORD LoadLibraryCheck() { return InjectedFault("LoadLibraryW(wzcsapi.dll)"); }

// An entry point is missing while a fault is injected under "wzcsapi.dll!<name>".
void* FindEntryPoint(const char* name) {
    for (auto& e : kEntryPoints) {
        if (std::strcmp(e.name, name) != 0) continue;
        return InjectedFault(std::string("wzcsapi.dll!") + name) ? nullptr : e.address;
    }
    return nullptr;
}

bool LibraryVersion(DWORD& ms, DWORD& ls) { return VersionParts(Snapshot()->wzc.version, ms, ls); }

[[maybe_unused]] const bool g_registered = [] {
    zuvo::modules::Register({WZC_LIBRARY_NAME, &LoadLibraryCheck, &FindEntryPoint, &LibraryVersion});
    return true;
}();

}  // namespace

}  // namespace zuvo::sim
