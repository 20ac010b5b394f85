#include "platform/MachineModel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Uplink.h"

namespace zuvo::sim {

using json = nlohmann::json;

namespace {

// The reason a disconnection by the user's own action carries.
constexpr uint32_t kReasonUserDisconnected = 0x00038001u;

// Scenario files are small; anything larger is not one.
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;

std::string MachineDir() {
    std::string dir = machine::RootPath() + "/machine";
    // Made once per root: every read of the machine asks for the folder.
    static std::mutex lock;
    static std::string made;
    std::lock_guard<std::mutex> guard(lock);
    if (dir != made && (mkdir(dir.c_str(), 0750) == 0 || errno == EEXIST)) made = dir;
    return dir;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

bool Unhex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char c = hex[j];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v));
    }
    return true;
}

std::string U8(const std::u16string& s) { return text::ToUtf8(s); }
std::u16string U16(const std::string& s) { return text::FromUtf8(s); }

uint32_t AuthOf(const std::string& s) {
    if (s == "open") return 1;
    if (s == "shared") return 2;
    if (s == "wpa-psk") return 4;
    if (s == "wpa2-psk") return 7;
    throw std::runtime_error("unknown auth \"" + s + "\" (open, shared, wpa-psk, wpa2-psk)");
}

uint32_t CipherOf(const std::string& s) {
    if (s == "none") return 0;
    if (s == "wep40") return 1;
    if (s == "tkip") return 2;
    if (s == "ccmp") return 4;
    if (s == "wep104") return 5;
    if (s == "wep") return 0x101;
    throw std::runtime_error("unknown cipher \"" + s + "\" (none, wep, wep40, wep104, tkip, ccmp)");
}

Mac MacOf(const json& j, const char* field) {
    Mac m{};
    if (!ParseMac(j.at(field).get<std::string>(), m)) throw std::runtime_error(std::string("bad MAC in ") + field);
    return m;
}

// The state file: every field, SSIDs and texts that may hold any byte in hex.
json ToJson(const Model& m) {
    json j;
    j["nextSeq"] = m.nextSeq;
    j["delays"] = {{"scanMs", m.scanDelayMs}, {"associationMs", m.associationDelayMs}, {"dhcpMs", m.dhcpDelayMs}};
    j["registrationFails"] = m.registrationFails;
    j["adapters"] = json::array();
    for (auto& a : m.adapters) {
        j["adapters"].push_back({{"guid", a.guid},
                                 {"description", a.description},
                                 {"kind", a.kind},
                                 {"mac", MacText(a.mac)},
                                 {"index", a.index},
                                 {"speed", a.speed},
                                 {"rx", a.rxOctets},
                                 {"tx", a.txOctets},
                                 {"enabled", a.enabled},
                                 {"connected", a.connected},
                                 {"state", a.state},
                                 {"bssid", MacText(a.bssid)},
                                 {"ssidHex", Hex(a.ssid)},
                                 {"profile", U8(a.profile)},
                                 {"haveLease", a.haveLease},
                                 {"ip", a.lease.ip},
                                 {"mask", a.lease.mask},
                                 {"gateway", a.lease.gateway},
                                 {"dhcpServer", a.lease.dhcpServer},
                                 {"obtained", a.lease.obtained},
                                 {"expires", a.lease.expires}});
    }
    j["accessPoints"] = json::array();
    for (auto& p : m.accessPoints) {
        j["accessPoints"].push_back({{"ssidHex", Hex(p.ssid)},
                                     {"bssid", MacText(p.bssid)},
                                     {"rssi", p.rssi},
                                     {"frequencyKhz", p.frequencyKhz},
                                     {"infrastructure", p.infrastructure},
                                     {"authCode", p.auth},
                                     {"cipherCode", p.cipher},
                                     {"keyHex", Hex(p.key)},
                                     {"hidden", p.hidden},
                                     {"inRange", p.inRange},
                                     {"world", p.world},
                                     {"ip", p.ip},
                                     {"mask", p.mask},
                                     {"gateway", p.gateway},
                                     {"dhcpServer", p.dhcpServer}});
    }
    j["profiles"] = json::array();
    for (auto& p : m.profiles) j["profiles"].push_back({{"iface", p.iface}, {"name", U8(p.name)}, {"xml", p.xml}});
    j["arp"] = json::object();
    for (auto& [ip, mac] : m.arp) j["arp"][ip] = MacText(mac);
    j["processes"] = json::array();
    for (auto& p : m.processes) j["processes"].push_back({{"pid", p.pid}, {"path", p.path}});
    j["programs"] = m.programs;
    j["worlds"] = m.worlds;
    j["services"] = json::array();
    for (auto& s : m.services)
        j["services"].push_back(
            {{"name", s.name}, {"display", s.display}, {"startDelayMs", s.startDelayMs}, {"running", s.running}});
    j["faults"] = json::array();
    for (auto& f : m.faults) j["faults"].push_back({{"call", f.call}, {"error", f.error}, {"remaining", f.remaining}});
    j["wzc"] = {{"version", m.wzc.version}, {"timers", m.wzc.timers}, {"interfaces", json::array()}};
    for (auto& w : m.wzc.interfaces) {
        json eapol = json::object();
        for (auto& [ssid, flags] : w.eapolFlags) eapol[Hex(ssid)] = flags;
        j["wzc"]["interfaces"].push_back({{"iface", w.iface},
                                          {"managed", w.managed},
                                          {"index", w.index},
                                          {"preferredHex", Hex(w.preferred)},
                                          {"eapolBySsidHex", eapol}});
    }
    j["events"] = json::array();
    for (auto& e : m.events)
        j["events"].push_back({{"seq", e.seq},
                               {"iface", e.iface},
                               {"source", e.source},
                               {"code", e.code},
                               {"reason", e.reason},
                               {"ssidHex", Hex(e.ssid)},
                               {"bssid", MacText(e.bssid)},
                               {"profile", U8(e.profile)}});
    return j;
}

std::string BytesField(const json& j, const char* text, const char* hex) {
    std::string out;
    if (j.contains(hex)) {
        if (!Unhex(j.at(hex).get<std::string>(), out)) throw std::runtime_error(std::string("bad hex in ") + hex);
    } else if (j.contains(text)) {
        out = j.at(text).get<std::string>();
    }
    return out;
}

// Reads the state file's form and the scenario's form alike: a scenario may
// name auth and cipher ("wpa2-psk", "ccmp") and give SSIDs and keys as text.
Model FromJson(const json& j) {
    Model m;
    m.nextSeq = j.value("nextSeq", uint64_t{1});
    if (j.contains("delays")) {
        auto& d = j.at("delays");
        m.scanDelayMs = d.value("scanMs", m.scanDelayMs);
        m.associationDelayMs = d.value("associationMs", m.associationDelayMs);
        m.dhcpDelayMs = d.value("dhcpMs", m.dhcpDelayMs);
    }
    m.registrationFails = j.value("registrationFails", false);
    uint32_t nextIndex = 11;
    for (auto& ja : j.value("adapters", json::array())) {
        Adapter a;
        a.guid = ja.at("guid").get<std::string>();
        for (auto& c : a.guid) c = text::FoldUpper(c);
        if (a.guid.size() != 38 || a.guid.front() != '{' || a.guid.back() != '}')
            throw std::runtime_error("adapter GUID must be braced: " + a.guid);
        a.description = ja.value("description", std::string("Wireless Network Adapter"));
        a.kind = ja.value("kind", std::string("wifi"));
        if (a.kind != "wifi" && a.kind != "wired" && a.kind != "cellular" && a.kind != "virtual")
            throw std::runtime_error("adapter kind must be wifi, wired, cellular or virtual");
        a.mac = MacOf(ja, "mac");
        a.index = ja.value("index", nextIndex);
        nextIndex = a.index + 1;
        a.speed = ja.value("speed", a.speed);
        a.rxOctets = ja.value("rx", 0u);
        a.txOctets = ja.value("tx", 0u);
        a.enabled = ja.value("enabled", true);
        a.connected = ja.value("connected", true);
        a.state = ja.value("state", 0u);
        if (ja.contains("bssid")) a.bssid = MacOf(ja, "bssid");
        a.ssid = BytesField(ja, "ssid", "ssidHex");
        a.profile = U16(ja.value("profile", std::string()));
        a.haveLease = ja.value("haveLease", false);
        a.lease.ip = ja.value("ip", std::string());
        a.lease.mask = ja.value("mask", std::string());
        a.lease.gateway = ja.value("gateway", std::string());
        a.lease.dhcpServer = ja.value("dhcpServer", std::string());
        a.lease.obtained = ja.value("obtained", int64_t{0});
        a.lease.expires = ja.value("expires", int64_t{0});
        if (!a.lease.ip.empty() && !ja.contains("haveLease")) a.haveLease = true;
        m.adapters.push_back(a);
    }
    int n = 0;
    for (auto& jp : j.value("accessPoints", json::array())) {
        AccessPoint p;
        ++n;
        p.ssid = BytesField(jp, "ssid", "ssidHex");
        if (p.ssid.size() > 32) throw std::runtime_error("SSID longer than 32 bytes");
        p.bssid = MacOf(jp, "bssid");
        p.rssi = jp.value("rssi", p.rssi);
        p.frequencyKhz = jp.value("frequencyKhz", jp.value("band", std::string("2.4")) == "5" ? 5180000u : 2437000u);
        p.infrastructure = jp.value("infrastructure", true);
        p.auth = jp.contains("authCode") ? jp.at("authCode").get<uint32_t>()
                                         : AuthOf(jp.value("auth", std::string("open")));
        p.cipher = jp.contains("cipherCode") ? jp.at("cipherCode").get<uint32_t>()
                                             : CipherOf(jp.value("cipher", std::string(p.auth == 1 ? "none" : "ccmp")));
        p.key = BytesField(jp, "key", "keyHex");
        p.hidden = jp.value("hidden", false);
        p.inRange = jp.value("inRange", true);
        p.world = jp.value("world", std::string("internet"));
        std::string net = "10." + std::to_string(n % 250) + ".0.";
        p.ip = jp.value("ip", net + "100");
        p.mask = jp.value("mask", std::string("255.255.255.0"));
        p.gateway = jp.value("gateway", net + "1");
        p.dhcpServer = jp.value("dhcpServer", p.gateway);
        m.accessPoints.push_back(p);
    }
    for (auto& jp : j.value("profiles", json::array())) {
        Profile p;
        p.iface = jp.at("iface").get<std::string>();
        for (auto& c : p.iface) c = text::FoldUpper(c);
        p.name = U16(jp.at("name").get<std::string>());
        p.xml = jp.at("xml").get<std::string>();
        m.profiles.push_back(p);
    }
    const json arp = j.value("arp", json::object());
    for (auto& [ip, mac] : arp.items()) {
        Mac mm{};
        if (!ParseMac(mac.get<std::string>(), mm)) throw std::runtime_error("bad MAC in arp");
        m.arp[ip] = mm;
    }
    for (auto& jp : j.value("processes", json::array()))
        m.processes.push_back({jp.at("pid").get<uint32_t>(), jp.at("path").get<std::string>()});
    for (auto& jp : j.value("programs", json::array())) m.programs.push_back(jp.get<std::string>());
    for (auto& p : m.processes)
        if (std::find(m.programs.begin(), m.programs.end(), p.path) == m.programs.end()) m.programs.push_back(p.path);
    const json worlds = j.value("worlds", json::object());
    for (auto& [name, endpoint] : worlds.items()) {
        if (name == "none") throw std::runtime_error("the world \"none\" has no uplink and takes no server");
        std::string host;
        uint16_t port = 0;
        if (!ParseWorldEndpoint(endpoint.get<std::string>(), host, port))
            throw std::runtime_error("the world \"" + name + "\" needs a loopback server as host:port");
        m.worlds[name] = endpoint.get<std::string>();
    }
    for (auto& js : j.value("services", json::array())) {
        Service s;
        s.name = js.at("name").get<std::string>();
        s.display = js.value("display", s.name);
        s.startDelayMs = js.value("startDelayMs", 0u);
        s.running = js.value("running", true);
        m.services.push_back(s);
    }
    for (auto& jf : j.value("faults", json::array()))
        m.faults.push_back(
            {jf.at("call").get<std::string>(), jf.at("error").get<uint32_t>(), jf.value("remaining", 1u)});
    if (j.contains("wzc")) {
        const json& jw = j.at("wzc");
        m.wzc.version = jw.value("version", m.wzc.version);
        m.wzc.timers = jw.value("timers", std::vector<uint32_t>{});
        for (auto& ji : jw.value("interfaces", json::array())) {
            WzcInterface w;
            w.iface = ji.at("iface").get<std::string>();
            for (auto& c : w.iface) c = text::FoldUpper(c);
            w.managed = ji.value("managed", true);
            w.index = ji.value("index", 0u);
            w.preferred = BytesField(ji, "preferred", "preferredHex");
            if (w.preferred.size() % 712) throw std::runtime_error("preferred networks are 712-byte entries");
            const json eapol = ji.value("eapolBySsidHex", json::object());
            for (auto& [ssid, flags] : eapol.items()) {
                std::string raw;
                if (!Unhex(ssid, raw)) throw std::runtime_error("bad hex in eapolBySsidHex");
                w.eapolFlags[raw] = flags.get<uint32_t>();
            }
            m.wzc.interfaces.push_back(w);
        }
    }
    for (auto& je : j.value("events", json::array())) {
        Event e;
        e.seq = je.at("seq").get<uint64_t>();
        e.iface = je.value("iface", std::string());
        e.source = je.value("source", 0u);
        e.code = je.value("code", 0u);
        e.reason = je.value("reason", 0u);
        e.ssid = BytesField(je, "ssid", "ssidHex");
        if (je.contains("bssid")) e.bssid = MacOf(je, "bssid");
        e.profile = U16(je.value("profile", std::string()));
        m.events.push_back(e);
    }
    return m;
}

struct Cache {
    std::mutex lock;
    std::string path;
    ino_t ino = 0;
    timespec mtime{};
    off_t size = -1;
    std::shared_ptr<const Model> model;
};
Cache g_cache;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return out.size() <= kMaxScenarioBytes;
}

std::shared_ptr<const Model> SnapshotUnlocked() {
    std::string path = StatePath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::make_shared<const Model>();
    std::lock_guard<std::mutex> lock(g_cache.lock);
    if (g_cache.model && g_cache.path == path && g_cache.ino == st.st_ino && g_cache.size == st.st_size &&
        g_cache.mtime.tv_sec == st.st_mtim.tv_sec && g_cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return g_cache.model;
    std::string text;
    Model m;
    if (ReadFile(path, text)) {
        try {
            m = FromJson(json::parse(text));
        } catch (const std::exception&) {
            m = Model{};
        }
    }
    g_cache.path = path;
    g_cache.ino = st.st_ino;
    g_cache.size = st.st_size;
    g_cache.mtime = st.st_mtim;
    g_cache.model = std::make_shared<const Model>(std::move(m));
    return g_cache.model;
}

Model LoadUnlocked() { return *SnapshotUnlocked(); }

bool WriteState(const Model& m) {
    std::string path = StatePath();
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    std::string text = ToJson(m).dump(1);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

class MachineLock {
public:
    MachineLock() {
        m_fd = open((MachineDir() + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~MachineLock() {
        if (m_fd >= 0) close(m_fd);
    }

private:
    int m_fd = -1;
};

}  // namespace

std::string StatePath() { return MachineDir() + "/state.json"; }

Model Load() { return LoadUnlocked(); }
std::shared_ptr<const Model> Snapshot() { return SnapshotUnlocked(); }

bool Update(const std::function<bool(Model&)>& change) {
    MachineLock lock;
    Model m = LoadUnlocked();
    if (!change(m)) return false;
    return WriteState(m);
}

bool ParseScenario(const std::string& text, Model& model, std::string& error) {
    try {
        json j = json::parse(text);
        if (!j.is_object()) throw std::runtime_error("a scenario is one JSON object");
        model = FromJson(j);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool LoadScenario(const std::string& hostPath, std::string& error) {
    std::string text;
    if (!ReadFile(hostPath, text)) {
        error = "cannot read " + hostPath;
        return false;
    }
    Model m;
    if (!ParseScenario(text, m, error)) return false;
    if (m.services.empty()) {
        // Every machine has the services the Wi-Fi adapters start.
        m.services = {{"Dhcp", "DHCP Client", 0, true},
                      {"Wlansvc", "WLAN AutoConfig", 0, true},
                      {"WZCSVC", "Wireless Zero Configuration", 0, true}};
    }
    for (auto& s : m.services) {
        std::u16string name = U16(s.name), display = U16(s.display);
        if (!services::InstallSimulatedService(name.c_str(), display.c_str(), 2, s.startDelayMs, nullptr) ||
            !services::SetSimulatedServiceState(name.c_str(), s.running ? 4u : 1u)) {
            error = "cannot install the service " + s.name;
            return false;
        }
    }
    // Each adapter's connection key in the machine's registry; the medium
    // of a Wi-Fi adapter's connection reads as wireless (2).
    for (auto& a : m.adapters) {
        if (a.kind != "wifi") continue;
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                             U16(a.guid) + u"\\Connection";
        HKEY h = nullptr;
        DWORD wireless = 2;
        bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) ==
                  ERROR_SUCCESS;
        ok = ok && RegSetValueExW(h, u"MediaSubType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wireless),
                                  sizeof wireless) == ERROR_SUCCESS;
        if (h) RegCloseKey(h);
        if (!ok) {
            error = "cannot write the connection key of the adapter " + a.guid;
            return false;
        }
    }
    MachineLock lock;
    // Notification numbers go on from the machine's earlier state, so that
    // running clients tell the new machine's events too.
    m.nextSeq = std::max(m.nextSeq, LoadUnlocked().nextSeq);
    if (!WriteState(m)) {
        error = "cannot write " + StatePath();
        return false;
    }
    return true;
}

void AddEvent(Model& m, Event e) {
    e.seq = m.nextSeq++;
    m.events.push_back(e);
    if (m.events.size() > kMaxEvents) m.events.erase(m.events.begin(), m.events.end() - kMaxEvents);
}

uint32_t TakeFault(Model& m, const std::string& call) {
    for (auto it = m.faults.begin(); it != m.faults.end(); ++it) {
        if (it->call != call || it->remaining == 0) continue;
        uint32_t err = it->error;
        if (--it->remaining == 0) m.faults.erase(it);
        return err;
    }
    return 0;
}

uint32_t InjectedFault(const std::string& call) {
    if (Snapshot()->faults.empty()) return 0;
    uint32_t err = 0;
    Update([&](Model& m) {
        err = TakeFault(m, call);
        return err != 0;
    });
    return err;
}

bool ServiceRunning(const char16_t* name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS st{};
    bool running = svc && QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_RUNNING;
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return running;
}

void Disassociate(Model& m, Adapter& a, uint32_t reason) {
    if (a.state == 0) return;
    Event e;
    e.iface = a.guid;
    e.source = 8;  // ACM
    e.code = 21;   // disconnected
    e.reason = reason;
    e.ssid = a.ssid;
    e.bssid = a.bssid;
    e.profile = a.profile;
    a.state = 0;
    a.bssid = {};
    a.ssid.clear();
    a.profile.clear();
    a.haveLease = false;
    a.lease = Lease{};
    AddEvent(m, e);
}

bool EnableAdapter(Model& m, Adapter& a, bool enable) {
    if (a.enabled == enable) return false;
    a.enabled = enable;
    if (a.kind == "wifi") {
        if (!enable) Disassociate(m, a, kReasonUserDisconnected);
        Event e;
        e.iface = a.guid;
        e.source = 8;                 // ACM
        e.code = enable ? 13u : 14u;  // interface arrival, interface removal
        AddEvent(m, e);
    }
    // A wired or cellular adapter gets its lease back when enabled again, as
    // its DHCP server hands out the same address.
    return true;
}

Adapter* FindAdapter(Model& m, const std::string& guid) {
    for (auto& a : m.adapters)
        if (text::EqualsNoCase(text::Widen(a.guid), text::Widen(guid))) return &a;
    return nullptr;
}

AccessPoint* FindAp(Model& m, const Mac& bssid) {
    for (auto& p : m.accessPoints)
        if (p.bssid == bssid) return &p;
    return nullptr;
}

bool ParseMac(const std::string& t, Mac& mac) {
    unsigned v[6];
    char tail;
    if (std::sscanf(t.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6 &&
        std::sscanf(t.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) mac[static_cast<size_t>(i)] = static_cast<uint8_t>(v[i]);
    return true;
}

std::string MacText(const Mac& mac) {
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

Watcher::Watcher() {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, MachineDir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

Watcher::~Watcher() {
    if (m_fd >= 0) close(m_fd);
}

bool Watcher::Drain() {
    bool changed = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len && std::string(ev->name) == "state.json") changed = true;
            p += sizeof(inotify_event) + ev->len;
        }
    }
    return changed;
}

}  // namespace zuvo::sim
