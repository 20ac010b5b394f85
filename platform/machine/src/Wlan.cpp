// The WLAN API over the simulated machine's model. Every process keeps its
// own client handles; what happens on the air (association, key check,
// lease, loss of an access point) is written to the model, and each client
// with registered notifications delivers the model's events on a thread of
// its own, so a change made by another process (the machine's tool) reaches
// the callback too.
#include "platform/Wlan.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ProfileXml.h"
#include "platform/MachineModel.h"
#include "platform/MachineRoot.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/TimeScale.h"
#include "platform/WinError.h"

#define ERROR_BAD_PROFILE 1206u
#define ERROR_SERVICE_NOT_ACTIVE_WLAN 1062u

// Reasons given with a refused profile document.
constexpr DWORD kReasonProfileInvalid = 0x00080002u;  // the document is not a valid profile
// The document carries a protected key the service has no key for: a marker
// is only taken back for the profile it was handed out with.
constexpr DWORD kReasonProtectedKeyUnknown = 0x00048010u;

namespace zuvo::sim {

namespace {

struct Client {
    std::mutex lock;
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    PVOID context = nullptr;
    DWORD sources = 0;
    uint64_t lastSeq = 0;
    int stopFd = -1;
    std::thread notifier;
    // Threads of pending scans and associations; finished ones are joined
    // when the next one starts, the rest when the handle closes.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers;
    std::set<std::string> scansPending;  // interfaces with a scan under way: a new request joins it
};

// Starts a worker of the client (its lock held).
void StartWorker(Client* c, std::function<void()> work) {
    for (auto it = c->workers.begin(); it != c->workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = c->workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    c->workers.push_back({std::thread([work = std::move(work), done] {
                              work();
                              done->store(true);
                          }),
                          done});
}

std::mutex g_clientsLock;
std::set<Client*> g_clients;

Client* Lookup(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_clientsLock);
    auto* c = static_cast<Client*>(h);
    return g_clients.count(c) ? c : nullptr;
}

// Sleeps `productMs` (scaled by the time scale) unless the client is closing.
bool Pause(int stopFd, uint32_t productMs) {
    pollfd p{stopFd, POLLIN, 0};
    int ms = static_cast<int>(productMs ? timescale::ToReal(productMs) : 0);
    return poll(&p, 1, ms) == 0;
}

Adapter* WifiAdapter(Model& m, const GUID* iface) {
    if (!iface) return nullptr;
    Adapter* a = FindAdapter(m, GuidText(*iface));
    return a && a->kind == "wifi" && a->enabled ? a : nullptr;
}

// The same on the shared model: FindAdapter only searches.
const Adapter* WifiAdapter(const Model& m, const GUID* iface) { return WifiAdapter(const_cast<Model&>(m), iface); }

// The fault check of a call that has just read the model: the state file
// is read again (and the fault taken) only when the model holds any fault.
uint32_t FaultSeen(const Model& seen, const char* call, const GUID* iface = nullptr) {
    if (seen.faults.empty()) return 0;
    return InjectedFault(call, iface ? GuidText(*iface) : std::string());
}

ULONG Quality(int32_t rssi) { return static_cast<ULONG>(std::clamp(2 * (rssi + 100), 0, 100)); }

void CopySsid(DOT11_SSID& out, const std::string& ssid) {
    out.uSSIDLength = static_cast<ULONG>(std::min<size_t>(ssid.size(), 32));
    std::memcpy(out.ucSSID, ssid.data(), out.uSSIDLength);
}

std::string SsidOf(const DOT11_SSID& s) {
    return std::string(reinterpret_cast<const char*>(s.ucSSID), std::min<ULONG>(s.uSSIDLength, 32));
}

void CopyName(WCHAR* out, const std::u16string& name) {
    size_t n = std::min<size_t>(name.size(), WLAN_MAX_NAME_LENGTH - 1);
    std::memcpy(out, name.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

void Deliver(Client* c, const Event& e) {
    WLAN_NOTIFICATION_CALLBACK cb;
    PVOID ctx;
    DWORD sources;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        cb = c->callback;
        ctx = c->context;
        sources = c->sources;
    }
    if (!cb || !(sources & e.source)) return;
    WLAN_NOTIFICATION_DATA data{};
    data.NotificationSource = e.source;
    data.NotificationCode = e.code;
    ParseGuid(e.iface, data.InterfaceGuid);
    WLAN_CONNECTION_NOTIFICATION_DATA conn{};
    WLAN_MSM_NOTIFICATION_DATA msm{};
    if (e.source == WLAN_NOTIFICATION_SOURCE_ACM &&
        (e.code == wlan_notification_acm_connection_complete || e.code == wlan_notification_acm_disconnected ||
         e.code == wlan_notification_acm_connection_start || e.code == wlan_notification_acm_connection_attempt_fail)) {
        conn.wlanConnectionMode = wlan_connection_mode_profile;
        CopyName(conn.strProfileName, e.profile);
        CopySsid(conn.dot11Ssid, e.ssid);
        conn.dot11BssType = dot11_BSS_type_infrastructure;
        conn.wlanReasonCode = e.reason;
        data.dwDataSize = sizeof conn;
        data.pData = &conn;
    } else if (e.source == WLAN_NOTIFICATION_SOURCE_MSM) {
        msm.wlanConnectionMode = wlan_connection_mode_profile;
        CopyName(msm.strProfileName, e.profile);
        CopySsid(msm.dot11Ssid, e.ssid);
        msm.dot11BssType = dot11_BSS_type_infrastructure;
        std::memcpy(msm.dot11MacAddr, e.bssid.data(), 6);
        msm.wlanReasonCode = e.reason;
        data.dwDataSize = sizeof msm;
        data.pData = &msm;
    }
    cb(&data, ctx);
}

void NotifierLoop(Client* c) {
    Watcher watcher;
    int timeout = 0;
    for (;;) {
        pollfd fds[2] = {{c->stopFd, POLLIN, 0}, {watcher.Fd(), POLLIN, 0}};
        // The watcher wakes at once on a change; the period only covers a
        // watcher that could not be set up, and the machine's next due work
        // (done by whoever reads the machine first once it is due).
        int r = poll(fds, watcher.Fd() >= 0 ? 2 : 1, timeout);
        if (r > 0 && fds[0].revents) return;
        if (watcher.Fd() >= 0 && r > 0) watcher.Drain();
        auto snap = Snapshot();
        const Model& m = *snap;
        int64_t due = NextDueMs(m);
        // Work still due after the read could not be done here (a member
        // of the root's group reads but never changes the machine): look
        // again a little later instead of spinning.
        int64_t wait = due == 0 ? 500 : due - NowMs();
        timeout = static_cast<int>(wait <= 0 ? 50 : std::min<int64_t>(wait, 500));
        uint64_t last;
        {
            std::lock_guard<std::mutex> lock(c->lock);
            last = c->lastSeq;
        }
        for (auto& e : m.events) {
            if (e.seq <= last) continue;
            Deliver(c, e);
            last = e.seq;
        }
        std::lock_guard<std::mutex> lock(c->lock);
        c->lastSeq = std::max(c->lastSeq, last);
    }
}

template <class List, class Item>
List* AllocList(size_t count, size_t headerBytes) {
    size_t bytes = headerBytes + std::max<size_t>(count, 1) * sizeof(Item);
    return static_cast<List*>(std::calloc(1, bytes));
}

}  // namespace

namespace {

// The GUID of the canonical form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (hex digits of either case), as GuidText writes it: read without a
// formatted scan, since every notification names its interface so.
bool ParseCanonicalGuid(const std::string& t, GUID& g) {
    if (t.size() != 38 || t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-' || t[37] != '}')
        return false;
    size_t at = 1;
    bool ok = true;
    auto take = [&](int nibbles) {
        uint32_t v = 0;
        for (int i = 0; i < nibbles; ++i) {
            const char c = t[at++];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            ok = ok && d >= 0;
            v = v << 4 | static_cast<uint32_t>(d & 15);
        }
        return v;
    };
    GUID out{};
    out.Data1 = take(8);
    ++at;
    out.Data2 = static_cast<uint16_t>(take(4));
    ++at;
    out.Data3 = static_cast<uint16_t>(take(4));
    ++at;
    out.Data4[0] = static_cast<uint8_t>(take(2));
    out.Data4[1] = static_cast<uint8_t>(take(2));
    ++at;
    for (int i = 2; i < 8; ++i) out.Data4[i] = static_cast<uint8_t>(take(2));
    if (ok) g = out;
    return ok;
}

}  // namespace

bool ParseGuid(const std::string& t, GUID& g) {
    if (ParseCanonicalGuid(t, g)) return true;
    unsigned d1, d2, d3, b[8];
    char tail;
    if (std::sscanf(t.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7], &tail) != 11)
        return false;
    g.Data1 = d1;
    g.Data2 = static_cast<uint16_t>(d2);
    g.Data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(b[i]);
    return true;
}

std::string GuidText(const GUID& g) {
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; every call of the
    // machine names its adapter so, hence no formatted print.
    static const char digits[] = "0123456789ABCDEF";
    std::string out(38, '-');
    size_t at = 0;
    auto put = [&](uint64_t v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) out[at++] = digits[(v >> (4 * i)) & 15];
    };
    out[at++] = '{';
    put(g.Data1, 8);
    ++at;
    put(g.Data2, 4);
    ++at;
    put(g.Data3, 4);
    ++at;
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    ++at;
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    out[at] = '}';
    return out;
}

}  // namespace zuvo::sim

using namespace zuvo::sim;
using zuvo::text::EqualsNoCase;

DWORD WlanOpenHandle(DWORD clientVersion, PVOID reserved, DWORD* negotiatedVersion, HANDLE* client) {
    if (reserved || !negotiatedVersion || !client || clientVersion < 1 || clientVersion > 2)
        return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WlanOpenHandle")) return err;
    if (!ServiceRunning(u"Wlansvc")) return ERROR_SERVICE_NOT_ACTIVE_WLAN;
    auto* c = new Client;
    c->stopFd = eventfd(0, EFD_CLOEXEC);
    {
        std::lock_guard<std::mutex> lock(g_clientsLock);
        g_clients.insert(c);
    }
    *negotiatedVersion = clientVersion;
    *client = c;
    return ERROR_SUCCESS;
}

DWORD WlanCloseHandle(HANDLE client, PVOID reserved) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    Client* c;
    {
        std::lock_guard<std::mutex> lock(g_clientsLock);
        c = static_cast<Client*>(client);
        if (!g_clients.erase(c)) return ERROR_INVALID_HANDLE;
    }
    uint64_t one = 1;
    if (write(c->stopFd, &one, sizeof one) < 0) {
        // An eventfd write of 1 cannot fail short of a closed descriptor.
    }
    if (c->notifier.joinable()) c->notifier.join();
    for (auto& w : c->workers)
        if (w.thread.joinable()) w.thread.join();
    close(c->stopFd);
    delete c;
    return ERROR_SUCCESS;
}

void WlanFreeMemory(PVOID memory) { std::free(memory); }

DWORD WlanEnumInterfaces(HANDLE client, PVOID reserved, WLAN_INTERFACE_INFO_LIST** list) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !list) return ERROR_INVALID_PARAMETER;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanEnumInterfaces")) return err;
    const Model& m = *snap;
    std::vector<const Adapter*> wifi;
    for (auto& a : m.adapters)
        if (a.kind == "wifi" && a.enabled) wifi.push_back(&a);
    auto* out = AllocList<WLAN_INTERFACE_INFO_LIST, WLAN_INTERFACE_INFO>(wifi.size(), 8);
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(wifi.size());
    for (size_t i = 0; i < wifi.size(); ++i) {
        WLAN_INTERFACE_INFO& info = out->InterfaceInfo[i];
        ParseGuid(wifi[i]->guid, info.InterfaceGuid);
        CopyName(info.strInterfaceDescription, zuvo::text::Widen(wifi[i]->description));
        info.isState = wifi[i]->state == 3   ? wlan_interface_state_connected
                       : wifi[i]->state == 0 ? wlan_interface_state_disconnected
                                             : wlan_interface_state_associating;
    }
    *list = out;
    return ERROR_SUCCESS;
}

DWORD WlanScan(HANDLE client, const GUID* iface, const DOT11_SSID*, const void*, PVOID reserved) {
    Client* c = Lookup(client);
    if (!c) return ERROR_INVALID_HANDLE;
    if (reserved || !iface) return ERROR_INVALID_PARAMETER;
    auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanScan", iface)) return err;
    const Adapter* adapter = FindAdapter(const_cast<Model&>(*snap), GuidText(*iface));
    if (!adapter || adapter->kind != "wifi" || !adapter->enabled) return ERROR_INVALID_PARAMETER;
    std::string guid = GuidText(*iface);
    uint32_t delay = snap->scanDelayMs;
    int stopFd = c->stopFd;
    std::lock_guard<std::mutex> lock(c->lock);
    if (!c->scansPending.insert(guid).second) return ERROR_SUCCESS;
    StartWorker(c, [c, stopFd, guid, delay] {
        bool finished = Pause(stopFd, delay);
        {
            std::lock_guard<std::mutex> guard(c->lock);
            c->scansPending.erase(guid);
        }
        if (!finished) return;
        // A scan changes nothing on the machine: its completion is told to
        // the client that asked, without a change of the machine's state.
        Event e;
        e.iface = guid;
        e.source = WLAN_NOTIFICATION_SOURCE_ACM;
        e.code = wlan_notification_acm_scan_complete;
        Deliver(c, e);
    });
    return ERROR_SUCCESS;
}

DWORD WlanGetAvailableNetworkList(HANDLE client, const GUID* iface, DWORD flags, PVOID reserved,
                                  WLAN_AVAILABLE_NETWORK_LIST** list) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !list || flags > 3) return ERROR_INVALID_PARAMETER;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanGetAvailableNetworkList", iface)) return err;
    const Model& m = *snap;
    const Adapter* a = WifiAdapter(m, iface);
    if (!a) return ERROR_INVALID_PARAMETER;
    std::vector<WLAN_AVAILABLE_NETWORK> nets;
    auto add = [&](const AccessPoint& ap, const std::string& ssid, const std::u16string& profile) {
        bool secured = ap.cipher != 0;
        DOT11_BSS_TYPE type = ap.infrastructure ? dot11_BSS_type_infrastructure : dot11_BSS_type_independent;
        for (auto& n : nets) {
            if (SsidOf(n.dot11Ssid) == ssid && n.dot11BssType == type && (n.bSecurityEnabled != 0) == secured &&
                std::u16string(n.strProfileName) == profile) {
                ++n.uNumberOfBssids;
                n.wlanSignalQuality = std::max(n.wlanSignalQuality, Quality(ap.rssi));
                return;
            }
        }
        WLAN_AVAILABLE_NETWORK n{};
        CopyName(n.strProfileName, profile);
        CopySsid(n.dot11Ssid, ssid);
        n.dot11BssType = type;
        n.uNumberOfBssids = 1;
        n.bNetworkConnectable = TRUE;
        n.uNumberOfPhyTypes = 1;
        n.dot11PhyTypes[0] = ap.frequencyKhz >= 5000000 ? 4 : 6;  // OFDM (a) or ERP (g)
        n.wlanSignalQuality = Quality(ap.rssi);
        n.bSecurityEnabled = secured;
        n.dot11DefaultAuthAlgorithm = ap.auth;
        n.dot11DefaultCipherAlgorithm = ap.cipher;
        if (!profile.empty()) n.dwFlags |= WLAN_AVAILABLE_NETWORK_HAS_PROFILE;
        if (a->state == 3 && a->ssid == ssid && !profile.empty() && EqualsNoCase(profile, a->profile))
            n.dwFlags |= WLAN_AVAILABLE_NETWORK_CONNECTED;
        nets.push_back(n);
    };
    for (auto& ap : m.accessPoints) {
        if (!ap.inRange) continue;
        // A hidden network shows without its name, unless a stored profile
        // for it is asked for: then under the profile's name and SSID.
        std::u16string profileName;
        for (auto& p : m.profiles) {
            ProfileFields f;
            if (!EqualsNoCase(zuvo::text::Widen(p.iface), zuvo::text::Widen(a->guid)) || !ParseProfile(p.xml, f))
                continue;
            if (f.ssid == ap.ssid &&
                (!ap.hidden || (flags & WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES))) {
                profileName = p.name;
                break;
            }
        }
        if (ap.hidden && profileName.empty()) add(ap, std::string(), u"");
        else add(ap, ap.ssid, profileName);
    }
    auto* out = AllocList<WLAN_AVAILABLE_NETWORK_LIST, WLAN_AVAILABLE_NETWORK>(nets.size(), 8);
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(nets.size());
    std::copy(nets.begin(), nets.end(), out->Network);
    *list = out;
    return ERROR_SUCCESS;
}

DWORD WlanGetNetworkBssList(HANDLE client, const GUID* iface, const DOT11_SSID* ssid, DOT11_BSS_TYPE bssType,
                            BOOL securityEnabled, PVOID reserved, WLAN_BSS_LIST** list) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !list || bssType < 1 || bssType > 3 || (ssid && ssid->uSSIDLength > 32))
        return ERROR_INVALID_PARAMETER;
    auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanGetNetworkBssList", iface)) return err;
    const Model& m = *snap;
    const Adapter* adapter = FindAdapter(const_cast<Model&>(m), GuidText(*iface));
    if (!adapter || adapter->kind != "wifi" || !adapter->enabled) return ERROR_INVALID_PARAMETER;
    std::vector<const AccessPoint*> hits;
    hits.reserve(m.accessPoints.size());
    for (auto& ap : m.accessPoints) {
        if (!ap.inRange) continue;
        DOT11_BSS_TYPE type = ap.infrastructure ? dot11_BSS_type_infrastructure : dot11_BSS_type_independent;
        if (bssType != dot11_BSS_type_any && bssType != type) continue;
        // The security flag filters only together with an SSID.
        if (ssid && (SsidOf(*ssid) != ap.ssid || (ap.cipher != 0) != (securityEnabled != 0))) continue;
        hits.push_back(&ap);
    }
    auto* out = AllocList<WLAN_BSS_LIST, WLAN_BSS_ENTRY>(hits.size(), 8);
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(hits.size());
    out->dwTotalSize = static_cast<DWORD>(8 + std::max<size_t>(hits.size(), 1) * sizeof(WLAN_BSS_ENTRY));
    for (size_t i = 0; i < hits.size(); ++i) {
        const AccessPoint& ap = *hits[i];
        WLAN_BSS_ENTRY& e = out->wlanBssEntries[i];
        CopySsid(e.dot11Ssid, ap.ssid);
        // A hidden network's beacon carries the name's length but zero bytes.
        if (ap.hidden) std::memset(e.dot11Ssid.ucSSID, 0, sizeof e.dot11Ssid.ucSSID);
        std::memcpy(e.dot11Bssid, ap.bssid.data(), 6);
        e.dot11BssType = ap.infrastructure ? dot11_BSS_type_infrastructure : dot11_BSS_type_independent;
        e.dot11BssPhyType = ap.frequencyKhz >= 5000000 ? 4 : 6;
        e.lRssi = ap.rssi;
        e.uLinkQuality = Quality(ap.rssi);
        e.bInRegDomain = 1;
        e.usBeaconPeriod = 100;
        e.usCapabilityInformation = static_cast<USHORT>((ap.infrastructure ? 0x1 : 0x2) | (ap.cipher ? 0x10 : 0));
        e.ulChCenterFrequency = ap.frequencyKhz;
    }
    *list = out;
    return ERROR_SUCCESS;
}

DWORD WlanConnect(HANDLE client, const GUID* iface, const WLAN_CONNECTION_PARAMETERS* params, PVOID reserved) {
    Client* c = Lookup(client);
    if (!c) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !params || params->wlanConnectionMode != wlan_connection_mode_profile ||
        !params->strProfile || (params->pDot11Ssid && params->pDot11Ssid->uSSIDLength > 32))
        return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WlanConnect", GuidText(*iface))) return err;
    DWORD result = ERROR_SUCCESS;
    Update([&](Model& m) {
        Adapter* a = WifiAdapter(m, iface);
        const Profile* p = a ? FindProfile(m, a->guid, params->strProfile) : nullptr;
        ProfileFields f;
        if (!a) result = ERROR_INVALID_PARAMETER;
        else if (!p || !ParseProfile(p->xml, f)) result = ERROR_NOT_FOUND;
        if (result) return false;
        std::string ssid = params->pDot11Ssid ? SsidOf(*params->pDot11Ssid) : f.ssid;
        bool adhoc = params->dot11BssType == dot11_BSS_type_independent;
        Disassociate(m, *a, WLAN_REASON_CODE_USER_DISCONNECTED);
        // The strongest access point of the network in range; ties keep the
        // one listed first.
        const AccessPoint* best = nullptr;
        for (auto& ap : m.accessPoints)
            if (ap.inRange && ap.ssid == ssid && ap.infrastructure != adhoc && (!best || ap.rssi > best->rssi))
                best = &ap;
        a->ssid = ssid;
        a->profile = p->name;
        // The machine associates on its own from here: the request does
        // not belong to this client, whose handle may close at once.
        BeginAssociation(m, *a, best);
        Event e;
        e.iface = a->guid;
        e.source = WLAN_NOTIFICATION_SOURCE_ACM;
        e.code = wlan_notification_acm_connection_start;
        e.ssid = ssid;
        e.profile = p->name;
        AddEvent(m, e);
        return true;
    });
    return result;
}

DWORD WlanDisconnect(HANDLE client, const GUID* iface, PVOID reserved) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WlanDisconnect", GuidText(*iface))) return err;
    DWORD result = ERROR_SUCCESS;
    Update([&](Model& m) {
        Adapter* a = WifiAdapter(m, iface);
        if (!a) {
            result = ERROR_INVALID_PARAMETER;
            return false;
        }
        if (a->state == 0) return false;
        Disassociate(m, *a, WLAN_REASON_CODE_USER_DISCONNECTED);
        return true;
    });
    return result;
}

DWORD WlanQueryInterface(HANDLE client, const GUID* iface, DWORD opcode, PVOID reserved, DWORD* dataSize, PVOID* data,
                         DWORD* valueType) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !dataSize || !data) return ERROR_INVALID_PARAMETER;
    if (opcode != wlan_intf_opcode_current_connection) return ERROR_NOT_SUPPORTED;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanQueryInterface", iface)) return err;
    const Model& m = *snap;
    const Adapter* a = WifiAdapter(m, iface);
    if (!a) return ERROR_INVALID_PARAMETER;
    if (a->state == 0) return ERROR_INVALID_STATE;
    auto* out = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(std::calloc(1, sizeof(WLAN_CONNECTION_ATTRIBUTES)));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->isState = a->state == 3   ? wlan_interface_state_connected
                   : a->state == 2 ? wlan_interface_state_authenticating
                                   : wlan_interface_state_associating;
    out->wlanConnectionMode = wlan_connection_mode_profile;
    CopyName(out->strProfileName, a->profile);
    CopySsid(out->wlanAssociationAttributes.dot11Ssid, a->ssid);
    out->wlanAssociationAttributes.dot11BssType = dot11_BSS_type_infrastructure;
    std::memcpy(out->wlanAssociationAttributes.dot11Bssid, a->bssid.data(), 6);
    if (const AccessPoint* ap = FindAp(m, a->bssid)) {
        out->wlanAssociationAttributes.wlanSignalQuality = Quality(ap->rssi);
        out->wlanSecurityAttributes.bSecurityEnabled = ap->cipher != 0;
        out->wlanSecurityAttributes.dot11AuthAlgorithm = ap->auth;
        out->wlanSecurityAttributes.dot11CipherAlgorithm = ap->cipher;
    }
    *dataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
    *data = out;
    if (valueType) *valueType = 0;
    return ERROR_SUCCESS;
}

DWORD WlanGetProfileList(HANDLE client, const GUID* iface, PVOID reserved, WLAN_PROFILE_INFO_LIST** list) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !list) return ERROR_INVALID_PARAMETER;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanGetProfileList", iface)) return err;
    const Model& m = *snap;
    const Adapter* a = WifiAdapter(m, iface);
    if (!a) return ERROR_INVALID_PARAMETER;
    std::vector<const Profile*> mine;
    for (auto& p : m.profiles)
        if (EqualsNoCase(zuvo::text::Widen(p.iface), zuvo::text::Widen(a->guid))) mine.push_back(&p);
    auto* out = AllocList<WLAN_PROFILE_INFO_LIST, WLAN_PROFILE_INFO>(mine.size(), 8);
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    out->dwNumberOfItems = static_cast<DWORD>(mine.size());
    for (size_t i = 0; i < mine.size(); ++i) CopyName(out->ProfileInfo[i].strProfileName, mine[i]->name);
    *list = out;
    return ERROR_SUCCESS;
}

namespace {
// Whether the caller gets a profile's key in clear when it asks for it: the
// system gives it to its administrators only (everyone else gets the
// protected form); here they are root and the machine root's owner, who run
// the service.
bool MayReadPlainKeys() {
    if (geteuid() == 0) return true;
    struct stat st {};
    return stat(zuvo::machine::RootPath().c_str(), &st) == 0 && st.st_uid == geteuid();
}
}  // namespace

DWORD WlanGetProfile(HANDLE client, const GUID* iface, LPCWSTR name, PVOID reserved, LPWSTR* xml, DWORD* flags,
                     DWORD* access) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !name || !xml) return ERROR_INVALID_PARAMETER;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanGetProfile", iface)) return err;
    const Model& m = *snap;
    const Adapter* a = WifiAdapter(m, iface);
    if (!a) return ERROR_INVALID_PARAMETER;
    const Profile* p = FindProfile(m, a->guid, name);
    if (!p) return ERROR_NOT_FOUND;
    bool plain = flags && (*flags & WLAN_PROFILE_GET_PLAINTEXT_KEY) && MayReadPlainKeys();
    std::u16string text = zuvo::text::FromUtf8(plain ? p->xml : ProtectKey(p->xml));
    auto* out = static_cast<WCHAR*>(std::calloc(text.size() + 1, sizeof(WCHAR)));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    *xml = out;
    if (flags) *flags = 0;
    if (access) *access = 0x7;  // read, execute, write
    return ERROR_SUCCESS;
}

DWORD WlanSetProfile(HANDLE client, const GUID* iface, DWORD, LPCWSTR xml, LPCWSTR, BOOL overwrite, PVOID reserved,
                     DWORD* reasonCode) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !xml || !reasonCode) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WlanSetProfile", GuidText(*iface))) return err;
    *reasonCode = 0;
    std::string doc = zuvo::text::ToUtf8(xml);
    ProfileFields f;
    if (!ParseProfile(doc, f) || f.name.size() >= WLAN_MAX_NAME_LENGTH) {
        *reasonCode = kReasonProfileInvalid;
        return ERROR_BAD_PROFILE;
    }
    DWORD result = ERROR_SUCCESS;
    Update([&](Model& m) {
        Adapter* a = WifiAdapter(m, iface);
        if (!a) {
            result = ERROR_INVALID_PARAMETER;
            return false;
        }
        std::u16string name = zuvo::text::FromUtf8(f.name);
        for (auto& p : m.profiles) {
            if (!EqualsNoCase(zuvo::text::Widen(p.iface), zuvo::text::Widen(a->guid)) || !EqualsNoCase(p.name, name))
                continue;
            if (!overwrite) {
                result = ERROR_ALREADY_EXISTS;
                return false;
            }
            // A document read back without the plain key carries a marker
            // in place of the key: the stored key material stays.
            if (f.keyProtected) {
                ProfileFields stored;
                if (!ParseProfile(p.xml, stored) || stored.keyProtected || stored.keyMaterial.empty()) break;
                doc = TakeKey(doc, p.xml);
            }
            p.name = name;
            p.xml = doc;
            return true;
        }
        if (f.keyProtected) {
            result = ERROR_BAD_PROFILE;
            *reasonCode = kReasonProtectedKeyUnknown;
            return false;
        }
        m.profiles.push_back({a->guid, name, doc});
        return true;
    });
    return result;
}

DWORD WlanDeleteProfile(HANDLE client, const GUID* iface, LPCWSTR name, PVOID reserved) {
    if (!Lookup(client)) return ERROR_INVALID_HANDLE;
    if (reserved || !iface || !name) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("WlanDeleteProfile", GuidText(*iface))) return err;
    DWORD result = ERROR_NOT_FOUND;
    Update([&](Model& m) {
        Adapter* a = WifiAdapter(m, iface);
        if (!a) {
            result = ERROR_INVALID_PARAMETER;
            return false;
        }
        for (auto it = m.profiles.begin(); it != m.profiles.end(); ++it) {
            if (EqualsNoCase(zuvo::text::Widen(it->iface), zuvo::text::Widen(a->guid)) &&
                EqualsNoCase(it->name, name)) {
                m.profiles.erase(it);
                result = ERROR_SUCCESS;
                return true;
            }
        }
        return false;
    });
    return result;
}

DWORD WlanRegisterNotification(HANDLE client, DWORD sources, BOOL, WLAN_NOTIFICATION_CALLBACK callback, PVOID context,
                               PVOID reserved, DWORD* previousSources) {
    Client* c = Lookup(client);
    if (!c) return ERROR_INVALID_HANDLE;
    if (reserved || (sources != WLAN_NOTIFICATION_SOURCE_NONE && !callback)) return ERROR_INVALID_PARAMETER;
    const auto snap = Snapshot();
    if (uint32_t err = FaultSeen(*snap, "WlanRegisterNotification")) return err;
    if (sources != WLAN_NOTIFICATION_SOURCE_NONE && snap->registrationFails) return ERROR_NOT_SUPPORTED;
    uint64_t next = snap->nextSeq;
    bool start;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (previousSources) *previousSources = c->sources;
        c->sources = sources;
        c->callback = sources ? callback : nullptr;
        c->context = context;
        // Only what happens from now on is told.
        if (c->lastSeq < next - 1) c->lastSeq = next - 1;
        start = sources && !c->notifier.joinable();
    }
    if (start) c->notifier = std::thread(NotifierLoop, c);
    return ERROR_SUCCESS;
}
