#include "platform/MachineModel.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "ProfileXml.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/TimeScale.h"
#include "platform/Uplink.h"

namespace zuvo::sim {

using json = nlohmann::json;

namespace {

// The WLAN API's notification sources, codes and reasons the machine raises.
constexpr uint32_t kSourceAcm = 8, kSourceMsm = 16;
constexpr uint32_t kAcmConnectionComplete = 10, kAcmDisconnected = 21;
constexpr uint32_t kMsmAssociated = 2, kMsmRoamingStart = 5, kMsmRoamingEnd = 6;
// A disconnection by the user's own action.
constexpr uint32_t kReasonUserDisconnected = 0x00038001u;
// The network is not in range any more (or never was), or its signal is too weak.
constexpr uint32_t kReasonNetworkNotAvailable = 0x00028002u;
// The key was refused during the handshake.
constexpr uint32_t kReasonPskMismatch = 0x00048009u;

// Scenario files are small; anything larger is not one.
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;

// The settings that choose the machine root.
constexpr const char* kRootSettings[] = {"ZUVO_ROOT", "XDG_STATE_HOME", "HOME"};
struct RootKey {
    std::string values[3];
    bool set[3] = {};

    static RootKey Now() {
        RootKey k;
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kRootSettings[i]);
            k.set[i] = v != nullptr;
            if (v) k.values[i] = v;
        }
        return k;
    }
    // Whether the settings are still these, without copying them.
    bool Current() const {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kRootSettings[i]);
            if ((v != nullptr) != set[i] || (v && values[i] != v)) return false;
        }
        return true;
    }
};

std::string MachineDir() {
    // Every call of the machine asks for its folder: the root is found and
    // checked, and the folder made, once for the settings that choose it. A
    // folder removed afterwards reads as an empty machine, and a change
    // makes it again (MachineLock).
    // Made once and never freed: threads of the process may still use the
    // machine while its statics are destroyed at exit.
    struct Made {
        std::mutex lock;
        RootKey key;
        std::string dir;
    };
    static Made& made = *new Made;
    std::lock_guard<std::mutex> guard(made.lock);
    if (!made.dir.empty() && made.key.Current()) return made.dir;
    RootKey now = RootKey::Now();
    std::string root = machine::RootPath();
    std::string dir = root + "/machine";
    if (!root.empty() && (mkdir(dir.c_str(), 0750) == 0 || errno == EEXIST)) {
        made.key = std::move(now);
        made.dir = dir;
    }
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

// A refusal of a scenario or state file: the message names the field.
std::runtime_error Bad(const std::string& where, const std::string& what) {
    return std::runtime_error(where + ": " + what);
}

std::string Shown(const json& v) {
    std::string text = v.dump();
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// One JSON object of the scenario or the state file, read field by field:
// an unknown key, a value of the wrong type and a number out of its range
// are refused with the field's name, so nothing is stored unchecked.
class Fields {
public:
    Fields(const json& j, std::string where, std::initializer_list<const char*> known)
        : m_j(j), m_where(std::move(where)) {
        if (!j.is_object()) throw Bad(m_where, "must be an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) throw Bad(Name(it.key().c_str()), "unknown key");
        }
    }
    bool Has(const char* k) const { return m_j.contains(k); }
    std::string Name(const char* k) const { return m_where.empty() ? k : m_where + "." + k; }
    const json& At(const char* k) const { return m_j.at(k); }

    int64_t Int(const char* k, int64_t min, int64_t max, int64_t def) const {
        if (!Has(k)) return def;
        const json& v = m_j.at(k);
        int64_t out = 0;
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(max)) throw Range(k, v, min, max);
            out = static_cast<int64_t>(u);
        } else if (v.is_number_integer()) {
            out = v.get<int64_t>();
        } else {
            throw Bad(Name(k), Shown(v) + " is not a whole number");
        }
        if (out < min || out > max) throw Range(k, v, min, max);
        return out;
    }
    uint64_t U64(const char* k, uint64_t def) const {
        if (!Has(k)) return def;
        const json& v = m_j.at(k);
        if (!v.is_number_unsigned()) throw Bad(Name(k), Shown(v) + " is out of range (0 to 18446744073709551615)");
        return v.get<uint64_t>();
    }
    uint32_t U32(const char* k, uint32_t max, uint32_t def) const { return static_cast<uint32_t>(Int(k, 0, max, def)); }
    bool Bool(const char* k, bool def) const {
        if (!Has(k)) return def;
        if (!m_j.at(k).is_boolean()) throw Bad(Name(k), Shown(m_j.at(k)) + " is not true or false");
        return m_j.at(k).get<bool>();
    }
    std::string Str(const char* k, const std::string& def) const {
        if (!Has(k)) return def;
        if (!m_j.at(k).is_string()) throw Bad(Name(k), Shown(m_j.at(k)) + " is not a text");
        return m_j.at(k).get<std::string>();
    }
    std::string Need(const char* k) const {
        if (!Has(k)) throw Bad(Name(k), "missing");
        return Str(k, "");
    }
    // An array field (empty when absent).
    const json& List(const char* k) const {
        static const json& empty = *new json(json::array());  // never freed, like the cache
        if (!Has(k)) return empty;
        if (!m_j.at(k).is_array()) throw Bad(Name(k), "must be a list");
        return m_j.at(k);
    }
    Mac MacOf(const char* k) const {
        Mac mac{};
        std::string text = Need(k);
        if (!ParseMac(text, mac)) throw Bad(Name(k), "bad MAC \"" + text + "\"");
        return mac;
    }
    // Bytes given as text or, under the hex key, as hex digits.
    std::string Bytes(const char* text, const char* hex) const {
        std::string out;
        if (Has(hex)) {
            if (!Unhex(Str(hex, ""), out)) throw Bad(Name(hex), "bad hex");
        } else {
            out = Str(text, "");
        }
        return out;
    }
    // A dotted IPv4 address (empty allowed when `optional`).
    std::string Address(const char* k, const std::string& def) const {
        std::string text = Str(k, def);
        in_addr a{};
        if (!text.empty() && inet_pton(AF_INET, text.c_str(), &a) != 1)
            throw Bad(Name(k), "\"" + text + "\" is not an IPv4 address");
        return text;
    }

private:
    std::runtime_error Range(const char* k, const json& v, int64_t min, int64_t max) const {
        return Bad(Name(k), Shown(v) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    }
    const json& m_j;
    std::string m_where;
};

std::string Item(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

uint32_t Ipv4(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

// Delays are product milliseconds; an hour is far beyond any real step.
constexpr int64_t kMaxDelayMs = 3600000;
constexpr uint32_t kMaxCount = 1000000;

std::string FoldedGuid(std::string guid, const std::string& where) {
    for (auto& c : guid) c = text::FoldUpper(c);
    if (guid.empty() || guid.front() != '{' || guid.back() != '}')
        throw Bad(where, "adapter GUID must be braced: " + guid);
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: hex digits with dashes after
    // the 8th, 12th, 16th and 20th.
    bool shaped = guid.size() == 38;
    for (size_t i = 1; shaped && i < 37; ++i)
        shaped = (i == 9 || i == 14 || i == 19 || i == 24) ? guid[i] == '-'
                                                           : std::isxdigit(static_cast<unsigned char>(guid[i])) != 0;
    if (!shaped)
        throw Bad(where, "adapter GUID " + guid + " is not a GUID (8-4-4-4-12 hexadecimal digits between braces)");
    return guid;
}

// Writes JSON text straight into a string: the state file is written on
// every change of the machine, and building a document tree first costs
// several times the writing. Texts that are not valid UTF-8 get U+FFFD for
// each bad byte, so the file always parses.
class JsonText {
public:
    // Writes into `out` (emptied first; its capacity is kept).
    explicit JsonText(std::string& out) : m_out(out) { m_out.clear(); }
    std::string& Text() { return m_out; }

    JsonText& Begin(char bracket) {
        Separate();
        m_out.push_back(bracket);
        m_first = true;
        return *this;
    }
    JsonText& End(char bracket) {
        m_out.push_back(bracket);
        m_first = false;
        return *this;
    }
    // A value written before, as it stands.
    JsonText& Raw(const std::string& text) {
        Separate();
        m_out.append(text);
        return *this;
    }
    JsonText& Key(const char* k) {
        Separate();
        m_out.push_back('"');
        m_out.append(k);
        m_out.append("\":");
        m_first = true;  // the value follows without a comma
        return *this;
    }
    // A key of any text (a map's).
    JsonText& Name(const std::string& k) {
        Separate();
        Quote(k);
        m_out.push_back(':');
        m_first = true;
        return *this;
    }
    JsonText& Str(const std::string& v) {
        Separate();
        Quote(v);
        return *this;
    }
    JsonText& Num(int64_t v) {
        Separate();
        char buf[24];
        m_out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
        return *this;
    }
    JsonText& Unsigned(uint64_t v) {
        Separate();
        char buf[24];
        m_out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
        return *this;
    }
    JsonText& Bool(bool v) {
        Separate();
        m_out.append(v ? "true" : "false");
        return *this;
    }
    JsonText& Null() {
        Separate();
        m_out.append("null");
        return *this;
    }
    // Shorthands for an object's fields.
    JsonText& Field(const char* k, const std::string& v) { return Key(k).Str(v); }
    JsonText& Field(const char* k, bool v) { return Key(k).Bool(v); }
    JsonText& Field(const char* k, int32_t v) { return Key(k).Num(v); }
    JsonText& Field(const char* k, int64_t v) { return Key(k).Num(v); }
    JsonText& Field(const char* k, uint32_t v) { return Key(k).Unsigned(v); }
    JsonText& Field(const char* k, uint64_t v) { return Key(k).Unsigned(v); }

private:
    void Separate() {
        if (!m_first) m_out.push_back(',');
        m_first = false;
    }
    // The length of a valid UTF-8 sequence at `i`, or 0.
    static size_t Utf8Length(const std::string& v, size_t i) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(v[k]); };
        unsigned char c = byte(i);
        size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (n == 0 || i + n > v.size()) return 0;
        for (size_t k = 1; k < n; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return 0;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3Fu);
        bool shortest = (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000) || n == 2;
        if (!shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
        return n;
    }
    void Quote(const std::string& v) {
        m_out.push_back('"');
        for (size_t i = 0; i < v.size();) {
            // Plain ASCII goes over in one piece.
            size_t plain = i;
            while (plain < v.size()) {
                unsigned char p = static_cast<unsigned char>(v[plain]);
                if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
                ++plain;
            }
            if (plain > i) {
                m_out.append(v, i, plain - i);
                i = plain;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(v[i]);
            if (c == '"' || c == '\\') {
                m_out.push_back('\\');
                m_out.push_back(static_cast<char>(c));
                ++i;
            } else if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                m_out.append(esc);
                ++i;
            } else if (c < 0x80) {
                m_out.push_back(static_cast<char>(c));
                ++i;
            } else if (size_t n = Utf8Length(v, i)) {
                m_out.append(v, i, n);
                i += n;
            } else {
                m_out.append("\xEF\xBF\xBD");
                ++i;
            }
        }
        m_out.push_back('"');
    }

    std::string& m_out;
    bool m_first = true;
};

// The largest machine whose access points' texts a write keeps.
constexpr size_t kMostKeptTexts = 1000;

// One access point's object of the state file.
void ApText(const AccessPoint& p, std::string& out) {
    JsonText j(out);
    j.Begin('{')
        .Field("ssidHex", Hex(p.ssid))
        .Field("bssid", MacText(p.bssid))
        .Field("rssi", p.rssi)
        .Field("frequencyKhz", p.frequencyKhz)
        .Field("infrastructure", p.infrastructure)
        .Field("authCode", p.auth)
        .Field("cipherCode", p.cipher)
        // The key is kept apart, in the keys file (SecretsText).
        .Field("keyHex", std::string())
        .Field("hidden", p.hidden)
        .Field("inRange", p.inRange)
        .Field("world", p.world)
        .Field("ip", p.ip)
        .Field("mask", p.mask)
        .Field("gateway", p.gateway)
        .Field("dhcpServer", p.dhcpServer);
    if (p.associationMs != kMachineDelay) j.Field("associationMs", p.associationMs);
    j.Key("dhcp").Begin('{').Field("never", p.dhcpNever);
    if (p.dhcpDelayMs != kMachineDelay) j.Field("delayMs", p.dhcpDelayMs);
    j.End('}').Field("leaseSeconds", p.leaseSeconds).Field("proxyArp", p.proxyArp);
    j.Key("neighbours").Begin('[');
    for (auto& n : p.neighbours) j.Begin('{').Field("ip", n.ip).Field("mac", MacText(n.mac)).End('}');
    j.End(']').End('}');
}

// One event's object of the state file.
void EventText(const Event& e, std::string& out) {
    JsonText j(out);
    j.Begin('{')
        .Field("seq", e.seq)
        .Field("iface", e.iface)
        .Field("source", e.source)
        .Field("code", e.code)
        .Field("reason", e.reason)
        .Field("ssidHex", Hex(e.ssid))
        .Field("bssid", MacText(e.bssid))
        .Field("profile", U8(e.profile))
        .End('}');
}

// The texts of a list's items as the last write made them, with the items
// they were made from: an item still equal to the one its text was made
// from is not formatted again. Formatting every item was most of the time
// of a change; most changes alter one access point or none, and add an
// event at the end (dropping the oldest).
template <class T>
class KeptTexts {
public:
    template <class Format>
    void Write(const std::vector<T>& items, JsonText& j, Format format) {
        // Items dropped from the front (the oldest events, or a removed
        // first access point) move the kept ones along.
        size_t from = 0;
        if (!items.empty()) {
            for (size_t k = 0; k < Size(); ++k) {
                if (At(k).item == items[0]) {
                    from = k;
                    break;
                }
            }
        }
        DropFront(from);
        if (Size() > items.size()) m_kept.resize(m_first + items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (i < Size() && At(i).item == items[i]) {
                j.Raw(At(i).text);
                continue;
            }
            if (i == Size()) m_kept.emplace_back();
            Entry& e = At(i);
            format(items[i], e.text);
            e.item = items[i];
            j.Raw(e.text);
        }
    }
    void Clear() {
        std::vector<Entry>().swap(m_kept);
        m_first = 0;
    }

private:
    struct Entry {
        T item;
        std::string text;
    };
    size_t Size() const { return m_kept.size() - m_first; }
    Entry& At(size_t i) { return m_kept[m_first + i]; }
    // Drops the first `n`: their slots are emptied at once and removed
    // together once they outnumber the kept ones, so that dropping the
    // oldest event on every change moves the others only now and then.
    void DropFront(size_t n) {
        for (size_t k = 0; k < n; ++k) m_kept[m_first + k] = Entry{};
        m_first += n;
        if (m_first > Size()) {
            m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<ptrdiff_t>(m_first));
            m_first = 0;
        }
    }

    std::vector<Entry> m_kept;
    size_t m_first = 0;  // the slots before it are dropped ones
};

// What the process's writes keep between them. Made once and never freed:
// a thread of the process may still change the machine while statics go.
struct Kept {
    std::mutex lock;
    KeptTexts<AccessPoint> accessPoints;
    KeptTexts<Event> events;
};
Kept& g_kept = *new Kept;

// The state file: every field, SSIDs and texts that may hold any byte in hex.
void StateText(const Model& m, std::string& out) {
    JsonText j(out);
    j.Begin('{').Field("nextSeq", m.nextSeq);
    j.Key("delays")
        .Begin('{')
        .Field("scanMs", m.scanDelayMs)
        .Field("associationMs", m.associationDelayMs)
        .Field("dhcpMs", m.dhcpDelayMs)
        .Field("arpMs", m.arpDelayMs)
        .End('}');
    if (m.dropBelowRssi != kNoDropThreshold) j.Field("dropBelowRssi", m.dropBelowRssi);
    j.Field("registrationFails", m.registrationFails);
    j.Key("adapters").Begin('[');
    for (auto& a : m.adapters) {
        j.Begin('{')
            .Field("guid", a.guid)
            .Field("description", a.description)
            .Field("pnp", a.pnp)
            .Field("kind", a.kind);
        if (a.hasMac) j.Field("mac", MacText(a.mac));
        else j.Key("mac").Null();
        j.Field("index", a.index)
            .Field("speed", a.speed)
            .Field("rx", a.rxOctets)
            .Field("tx", a.txOctets)
            .Field("enabled", a.enabled)
            .Field("connected", a.connected)
            .Field("state", a.state)
            .Field("bssid", MacText(a.bssid))
            .Field("ssidHex", Hex(a.ssid))
            .Field("profile", U8(a.profile))
            .Field("haveLease", a.haveLease)
            .Field("ip", a.lease.ip)
            .Field("mask", a.lease.mask)
            .Field("gateway", a.lease.gateway)
            .Field("dhcpServer", a.lease.dhcpServer)
            .Field("obtained", a.lease.obtained)
            .Field("expires", a.lease.expires)
            .Field("step", a.step)
            .Field("stepDueMs", a.stepDueMs)
            .Field("leaseEndsMs", a.leaseEndsMs)
            .End('}');
    }
    j.End(']');
    // Most changes touch one access point or none and add an event or
    // none: the other items' texts are the ones the last write made (see
    // KeptTexts). A machine of more access points is written whole:
    // keeping its texts would double what it takes in every process that
    // changes it.
    std::lock_guard<std::mutex> keptGuard(g_kept.lock);
    j.Key("accessPoints").Begin('[');
    if (m.accessPoints.size() > kMostKeptTexts) {
        g_kept.accessPoints.Clear();
        std::string text;
        for (const AccessPoint& p : m.accessPoints) {
            ApText(p, text);
            j.Raw(text);
        }
    } else {
        g_kept.accessPoints.Write(m.accessPoints, j, ApText);
    }
    j.End(']');
    j.Key("profiles").Begin('[');
    for (auto& p : m.profiles)
        j.Begin('{').Field("iface", p.iface).Field("name", U8(p.name)).Field("xml", ProtectKey(p.xml)).End('}');
    j.End(']');
    j.Key("arp").Begin('{');
    for (auto& [ip, mac] : m.arp) j.Name(ip).Str(MacText(mac));
    j.End('}');
    j.Key("processes").Begin('[');
    for (auto& p : m.processes) j.Begin('{').Field("pid", p.pid).Field("path", p.path).End('}');
    j.End(']');
    j.Key("programs").Begin('[');
    for (auto& p : m.programs) j.Str(p);
    j.End(']');
    j.Key("worlds").Begin('{');
    // A world with one server keeps the plain "host:port" form.
    for (auto& [name, servers] : m.worlds) {
        if (servers.https.empty()) j.Name(name).Str(servers.http);
        else j.Name(name).Begin('{').Field("http", servers.http).Field("https", servers.https).End('}');
    }
    j.End('}');
    j.Key("services").Begin('[');
    for (auto& s : m.services) {
        j.Begin('{')
            .Field("name", s.name)
            .Field("display", s.display)
            .Field("startDelayMs", s.startDelayMs)
            .Field("running", s.running);
        if (!s.process.empty()) j.Field("process", s.process);
        j.End('}');
    }
    j.End(']');
    j.Key("faults").Begin('[');
    for (auto& f : m.faults) {
        j.Begin('{').Field("call", f.call).Field("error", f.error).Field("remaining", f.remaining);
        if (!f.adapter.empty()) j.Field("adapter", f.adapter);
        if (!f.accessPoint.empty()) j.Field("accessPoint", f.accessPoint);
        j.End('}');
    }
    j.End(']');
    j.Key("wzc").Begin('{').Field("version", m.wzc.version).Key("timers").Begin('[');
    for (uint32_t t : m.wzc.timers) j.Unsigned(t);
    j.End(']').Key("interfaces").Begin('[');
    for (auto& w : m.wzc.interfaces) {
        j.Begin('{')
            .Field("iface", w.iface)
            .Field("managed", w.managed)
            .Field("index", w.index)
            .Field("preferredHex", Hex(w.preferred))
            .Key("eapolBySsidHex")
            .Begin('{');
        for (auto& [ssid, flags] : w.eapolFlags) j.Name(Hex(ssid)).Unsigned(flags);
        j.End('}').End('}');
    }
    j.End(']').End('}');
    j.Key("events").Begin('[');
    g_kept.events.Write(m.events, j, EventText);
    j.End(']').End('}');
}

void ReadAccessPoint(const json& jp, size_t i, AccessPoint& p) {
    const std::string where = Item("accessPoints", i);
    Fields f(jp, where,
             {"ssid",    "ssidHex",      "bssid",      "rssi",       "band",    "frequencyKhz", "infrastructure",
              "auth",    "authCode",     "cipher",     "cipherCode", "key",     "keyHex",       "hidden",
              "inRange", "world",        "ip",         "mask",       "gateway", "dhcpServer",   "associationMs",
              "dhcp",    "leaseSeconds", "neighbours", "proxyArp"});
    p.ssid = f.Bytes("ssid", "ssidHex");
    if (p.ssid.size() > 32) throw Bad(f.Name("ssid"), "SSID longer than 32 bytes");
    p.bssid = f.MacOf("bssid");
    // Wider than any adapter reports, so that a scenario can test how the
    // product corrects readings out of the usual range.
    p.rssi = static_cast<int32_t>(f.Int("rssi", -255, 255, p.rssi));
    std::string band = f.Str("band", "2.4");
    if (band != "2.4" && band != "5") throw Bad(f.Name("band"), "\"" + band + "\" is not \"2.4\" or \"5\"");
    p.frequencyKhz = static_cast<uint32_t>(f.Int("frequencyKhz", 2400000, 6000000, band == "5" ? 5180000 : 2437000));
    p.infrastructure = f.Bool("infrastructure", true);
    try {
        p.auth = f.Has("authCode") ? f.U32("authCode", 0xFFFF, 1) : AuthOf(f.Str("auth", "open"));
        p.cipher = f.Has("cipherCode") ? f.U32("cipherCode", 0xFFFF, 0)
                                       : CipherOf(f.Str("cipher", p.auth == 1 ? "none" : "ccmp"));
    } catch (const std::runtime_error& e) {
        throw Bad(where, e.what());
    }
    p.key = f.Bytes("key", "keyHex");
    p.hidden = f.Bool("hidden", false);
    p.inRange = f.Bool("inRange", true);
    p.world = f.Str("world", "internet");
    std::string net = "10." + std::to_string((i + 1) % 250) + ".0.";
    p.ip = f.Address("ip", net + "100");
    p.mask = f.Address("mask", "255.255.255.0");
    p.gateway = f.Address("gateway", net + "1");
    p.dhcpServer = f.Address("dhcpServer", p.gateway);
    p.associationMs = f.Int("associationMs", 0, kMaxDelayMs, kMachineDelay);
    if (f.Has("dhcp")) {
        Fields d(f.At("dhcp"), f.Name("dhcp"), {"delayMs", "never"});
        p.dhcpDelayMs = d.Int("delayMs", 0, kMaxDelayMs, kMachineDelay);
        p.dhcpNever = d.Bool("never", false);
    }
    // Up to a year; scaled like every delay.
    p.leaseSeconds = f.U32("leaseSeconds", 366u * 86400u, p.leaseSeconds);
    if (p.leaseSeconds == 0) throw Bad(f.Name("leaseSeconds"), "0 is out of range (1 to 31622400)");
    p.proxyArp = f.Bool("proxyArp", false);
    const uint32_t mask = Ipv4(p.mask), subnet = Ipv4(p.ip) & mask;
    const json& neighbours = f.List("neighbours");
    for (size_t k = 0; k < neighbours.size(); ++k) {
        Fields n(neighbours[k], f.Name("neighbours") + "[" + std::to_string(k) + "]", {"ip", "mac"});
        Neighbour nb;
        nb.ip = n.Address("ip", "");
        if (nb.ip.empty()) throw Bad(n.Name("ip"), "missing");
        if ((Ipv4(nb.ip) & mask) != subnet)
            throw Bad(n.Name("ip"), "\"" + nb.ip + "\" is outside the access point's subnet " + p.ip + "/" + p.mask);
        nb.mac = n.MacOf("mac");
        p.neighbours.push_back(nb);
    }
}

// Reads the state file's form and the scenario's form alike: a scenario may
// name auth and cipher ("wpa2-psk", "ccmp") and give SSIDs and keys as text.
Model FromJson(const json& j) {
    Model m;
    Fields top(j, "",
               {"nextSeq", "delays", "registrationFails", "dropBelowRssi", "adapters", "accessPoints", "profiles",
                "arp", "processes", "programs", "worlds", "services", "faults", "wzc", "events"});
    m.nextSeq = static_cast<uint64_t>(top.Int("nextSeq", 1, INT64_MAX, 1));
    if (top.Has("delays")) {
        Fields d(top.At("delays"), "delays", {"scanMs", "associationMs", "dhcpMs", "arpMs"});
        m.scanDelayMs = static_cast<uint32_t>(d.Int("scanMs", 0, kMaxDelayMs, m.scanDelayMs));
        m.associationDelayMs = static_cast<uint32_t>(d.Int("associationMs", 0, kMaxDelayMs, m.associationDelayMs));
        m.dhcpDelayMs = static_cast<uint32_t>(d.Int("dhcpMs", 0, kMaxDelayMs, m.dhcpDelayMs));
        m.arpDelayMs = static_cast<uint32_t>(d.Int("arpMs", 0, kMaxDelayMs, m.arpDelayMs));
    }
    m.dropBelowRssi = static_cast<int32_t>(top.Int("dropBelowRssi", -127, 0, kNoDropThreshold));
    m.registrationFails = top.Bool("registrationFails", false);
    uint32_t nextIndex = 11;
    const json& adapters = top.List("adapters");
    for (size_t i = 0; i < adapters.size(); ++i) {
        Fields f(
            adapters[i], Item("adapters", i),
            {"guid",    "description", "pnp",        "kind",     "mac",     "index",   "speed",     "rx",         "tx",
             "enabled", "connected",   "state",      "bssid",    "ssid",    "ssidHex", "profile",   "haveLease",  "ip",
             "mask",    "gateway",     "dhcpServer", "obtained", "expires", "step",    "stepDueMs", "leaseEndsMs"});
        Adapter a;
        a.guid = FoldedGuid(f.Need("guid"), f.Name("guid"));
        a.description = f.Str("description", "Wireless Network Adapter");
        a.pnp = f.Str("pnp", "ROOT\\NET\\" + a.guid.substr(1, a.guid.size() - 2));
        a.kind = f.Str("kind", "wifi");
        if (a.kind != "wifi" && a.kind != "wired" && a.kind != "cellular" && a.kind != "virtual")
            throw Bad(f.Name("kind"), "adapter kind must be wifi, wired, cellular or virtual");
        if (f.Has("mac") && f.At("mac").is_null()) a.hasMac = false;
        else a.mac = f.MacOf("mac");
        a.index = f.U32("index", 0xFFFFFFFE, nextIndex);
        nextIndex = a.index + 1;
        a.speed = f.U64("speed", a.speed);
        a.rxOctets = f.U32("rx", 0xFFFFFFFF, 0);
        a.txOctets = f.U32("tx", 0xFFFFFFFF, 0);
        a.enabled = f.Bool("enabled", true);
        a.connected = f.Bool("connected", true);
        a.state = f.U32("state", 3, 0);
        if (f.Has("bssid")) a.bssid = f.MacOf("bssid");
        a.ssid = f.Bytes("ssid", "ssidHex");
        if (a.ssid.size() > 32) throw Bad(f.Name("ssid"), "SSID longer than 32 bytes");
        a.profile = U16(f.Str("profile", ""));
        a.lease.ip = f.Address("ip", "");
        a.lease.mask = f.Address("mask", "");
        a.lease.gateway = f.Address("gateway", "");
        a.lease.dhcpServer = f.Address("dhcpServer", "");
        a.lease.obtained = f.Int("obtained", 0, INT64_MAX, 0);
        a.lease.expires = f.Int("expires", 0, INT64_MAX, 0);
        a.haveLease = f.Bool("haveLease", !a.lease.ip.empty());
        a.step = f.U32("step", kStepDhcp, kStepNone);
        a.stepDueMs = f.Int("stepDueMs", 0, INT64_MAX, 0);
        a.leaseEndsMs = f.Int("leaseEndsMs", 0, INT64_MAX, 0);
        m.adapters.push_back(a);
    }
    const json& aps = top.List("accessPoints");
    for (size_t i = 0; i < aps.size(); ++i) {
        AccessPoint p;
        ReadAccessPoint(aps[i], i, p);
        m.accessPoints.push_back(p);
    }
    const json& profiles = top.List("profiles");
    for (size_t i = 0; i < profiles.size(); ++i) {
        Fields f(profiles[i], Item("profiles", i), {"iface", "name", "xml"});
        Profile p;
        p.iface = FoldedGuid(f.Need("iface"), f.Name("iface"));
        p.name = U16(f.Need("name"));
        p.xml = f.Need("xml");
        m.profiles.push_back(p);
    }
    if (top.Has("arp")) {
        const json& arp = top.At("arp");
        if (!arp.is_object()) throw Bad("arp", "must be an object of address: MAC");
        for (auto it = arp.begin(); it != arp.end(); ++it) {
            Mac mm{};
            in_addr addr{};
            if (inet_pton(AF_INET, it.key().c_str(), &addr) != 1)
                throw Bad("arp", "\"" + it.key() + "\" is not an IPv4 address");
            if (!it.value().is_string() || !ParseMac(it.value().get<std::string>(), mm))
                throw Bad("arp." + it.key(), "bad MAC in arp");
            m.arp[it.key()] = mm;
        }
    }
    const json& processes = top.List("processes");
    for (size_t i = 0; i < processes.size(); ++i) {
        Fields f(processes[i], Item("processes", i), {"pid", "path"});
        m.processes.push_back({f.U32("pid", 0xFFFFFFFF, 0), f.Need("path")});
        if (!f.Has("pid")) throw Bad(f.Name("pid"), "missing");
    }
    const json& programs = top.List("programs");
    for (size_t i = 0; i < programs.size(); ++i) {
        if (!programs[i].is_string()) throw Bad(Item("programs", i), "is not a text");
        m.programs.push_back(programs[i].get<std::string>());
    }
    for (auto& p : m.processes)
        if (std::find(m.programs.begin(), m.programs.end(), p.path) == m.programs.end()) m.programs.push_back(p.path);
    if (top.Has("worlds")) {
        const json& worlds = top.At("worlds");
        if (!worlds.is_object()) throw Bad("worlds", "must be an object of world: host:port");
        for (auto it = worlds.begin(); it != worlds.end(); ++it) {
            const std::string& name = it.key();
            const std::string where = "worlds." + name;
            if (name == "none") throw Bad("worlds", "the world \"none\" has no uplink and takes no server");
            WorldServers servers;
            if (it.value().is_object()) {
                // {"http": ..., "https": ...}: https connections have a server of their own.
                Fields f(it.value(), where, {"http", "https"});
                servers.http = f.Need("http");
                servers.https = f.Need("https");
            } else if (it.value().is_string()) {
                servers.http = it.value().get<std::string>();
            } else {
                throw Bad(where, "must be host:port or an object of http and https");
            }
            std::string host;
            uint16_t port = 0;
            if (!ParseWorldEndpoint(servers.http, host, port))
                throw Bad(where, "the world \"" + name + "\" needs a loopback server as host:port");
            if (it.value().is_object() && !ParseWorldEndpoint(servers.https, host, port))
                throw Bad(where + ".https", "the world \"" + name + "\" needs a loopback https server as host:port");
            m.worlds[name] = servers;
        }
    }
    const json& services = top.List("services");
    for (size_t i = 0; i < services.size(); ++i) {
        Fields f(services[i], Item("services", i), {"name", "display", "startDelayMs", "running", "process"});
        Service s;
        s.name = f.Need("name");
        s.display = f.Str("display", s.name);
        s.startDelayMs = static_cast<uint32_t>(f.Int("startDelayMs", 0, kMaxDelayMs, 0));
        s.running = f.Bool("running", true);
        s.process = f.Str("process", "");
        if (!s.process.empty() &&
            std::none_of(m.processes.begin(), m.processes.end(), [&](const Process& p) { return p.path == s.process; }))
            throw Bad(f.Name("process"), "\"" + s.process + "\" is not among the processes");
        m.services.push_back(s);
    }
    const json& faults = top.List("faults");
    for (size_t i = 0; i < faults.size(); ++i) {
        Fields f(faults[i], Item("faults", i), {"call", "error", "remaining", "adapter", "accessPoint"});
        Fault fault;
        fault.call = f.Need("call");
        if (!IsFaultName(fault.call)) throw Bad(f.Name("call"), "unknown call \"" + fault.call + "\"");
        fault.error = static_cast<uint32_t>(f.Int("error", 1, 0xFFFFFFFF, 0));
        if (!f.Has("error")) throw Bad(f.Name("error"), "missing");
        fault.remaining = static_cast<uint32_t>(f.Int("remaining", 1, kMaxCount, 1));
        if (f.Has("adapter")) fault.adapter = FoldedGuid(f.Str("adapter", ""), f.Name("adapter"));
        if (f.Has("accessPoint")) fault.accessPoint = MacText(f.MacOf("accessPoint"));
        m.faults.push_back(fault);
    }
    if (top.Has("wzc")) {
        Fields jw(top.At("wzc"), "wzc", {"version", "timers", "interfaces"});
        m.wzc.version = jw.Str("version", m.wzc.version);
        const json& timers = jw.List("timers");
        for (size_t i = 0; i < timers.size(); ++i) {
            if (!timers[i].is_number_unsigned() || timers[i].get<uint64_t>() > 0xFFFFFFFFu)
                throw Bad(Item("wzc.timers", i), Shown(timers[i]) + " is out of range (0 to 4294967295)");
            m.wzc.timers.push_back(timers[i].get<uint32_t>());
        }
        const json& interfaces = jw.List("interfaces");
        for (size_t i = 0; i < interfaces.size(); ++i) {
            Fields f(interfaces[i], Item("wzc.interfaces", i),
                     {"iface", "managed", "index", "preferred", "preferredHex", "eapolBySsidHex"});
            WzcInterface w;
            w.iface = FoldedGuid(f.Need("iface"), f.Name("iface"));
            w.managed = f.Bool("managed", true);
            w.index = f.U32("index", 0xFFFFFFFF, 0);
            w.preferred = f.Bytes("preferred", "preferredHex");
            if (w.preferred.size() % 712) throw Bad(f.Name("preferred"), "preferred networks are 712-byte entries");
            if (f.Has("eapolBySsidHex")) {
                const json& eapol = f.At("eapolBySsidHex");
                if (!eapol.is_object()) throw Bad(f.Name("eapolBySsidHex"), "must be an object");
                for (auto it = eapol.begin(); it != eapol.end(); ++it) {
                    std::string raw;
                    if (!Unhex(it.key(), raw)) throw Bad(f.Name("eapolBySsidHex"), "bad hex in eapolBySsidHex");
                    if (!it.value().is_number_unsigned() || it.value().get<uint64_t>() > 0xFFFFFFFFu)
                        throw Bad(f.Name("eapolBySsidHex"), Shown(it.value()) + " is out of range");
                    w.eapolFlags[raw] = it.value().get<uint32_t>();
                }
            }
            m.wzc.interfaces.push_back(w);
        }
    }
    const json& events = top.List("events");
    for (size_t i = 0; i < events.size(); ++i) {
        Fields f(events[i], Item("events", i),
                 {"seq", "iface", "source", "code", "reason", "ssid", "ssidHex", "bssid", "profile"});
        Event e;
        e.seq = static_cast<uint64_t>(f.Int("seq", 0, INT64_MAX, 0));
        e.iface = f.Str("iface", "");
        e.source = f.U32("source", 0xFFFFFFFF, 0);
        e.code = f.U32("code", 0xFFFFFFFF, 0);
        e.reason = f.U32("reason", 0xFFFFFFFF, 0);
        e.ssid = f.Bytes("ssid", "ssidHex");
        if (f.Has("bssid")) e.bssid = f.MacOf("bssid");
        e.profile = U16(f.Str("profile", ""));
        m.events.push_back(e);
    }
    return m;
}

// A change counter no change has given: odd, so never trusted.
constexpr uint64_t kNoCount = 1;

// The machine's change counter: one word in a file of the machine folder
// ("state.seq"), mapped by every process that reads the machine and bumped
// by every writer around its rename of the state file, so that a reader
// learns whether another process changed the machine from one load instead
// of a look at the state file. A writer makes it odd before its rename and
// even after: a writer that dies in between leaves it odd, and an odd
// counter is never trusted (the state file is looked at, as without one).
// A counter file removed with its folder is noticed by its link count,
// looked at every kCheckMs: until then a reader of a folder removed and
// made again by another process may see the removed machine.
class ChangeCounter {
public:
    ChangeCounter() = default;
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;
    // Nothing is unmapped at exit: a thread of the process may still read
    // the machine while the statics go (the mapping ends with the process).
    ~ChangeCounter() = default;

    // The counter of the machine folder `dir` as it is now; kNoCount when
    // there is none to read.
    uint64_t Read(const std::string& dir) {
        const int64_t now = CoarseMs();
        if (m_word && now - m_checkedMs >= kCheckMs) {
            m_checkedMs = now;
            struct stat st {};
            if (fstat(m_fd, &st) != 0 || st.st_nlink == 0) Forget();
        }
        if (!m_word && now - m_triedMs >= kCheckMs) {
            m_triedMs = now;
            Open(dir, false);
        }
        return m_word ? std::atomic_ref<uint64_t>(*m_word).load(std::memory_order_acquire) : kNoCount;
    }

    // A change of `dir`'s machine begins: the counter, made if it is not
    // there, turns odd. False when it cannot be written (the change must
    // then not be made: other processes would not learn of it).
    bool Begin(const std::string& dir) {
        if (!Current(dir) && !Open(dir, true)) return false;
        std::atomic_ref<uint64_t> word(*m_word);
        const uint64_t count = word.load(std::memory_order_relaxed);
        // After a writer that died mid-change it is odd already: it moves
        // on anyway, so a reader that looked while it was odd looks again.
        word.store(count + ((count & 1) ? 2 : 1), std::memory_order_seq_cst);
        return true;
    }

    // The change is in place (or failed): the counter turns even; returns it.
    uint64_t End() {
        std::atomic_ref<uint64_t> word(*m_word);
        const uint64_t count = word.load(std::memory_order_relaxed) + 1;
        word.store(count, std::memory_order_seq_cst);
        return count;
    }

    // Unmaps the counter; the next read looks for one at once.
    void Forget() {
        Drop();
        m_triedMs = INT64_MIN / 2;
    }

    // Which mapping is held: it changes whenever the counter is unmapped.
    uint64_t Mapping() const { return m_mapping; }

    // Ends the change of `dir`'s machine begun by another counter of the
    // process whose mapping has gone since (it served another folder
    // meanwhile): the folder's counter turns even all the same.
    static void EndFor(const std::string& dir) {
        ChangeCounter own;
        if (own.Open(dir, true)) own.End();
        own.Drop();
    }

private:
    static constexpr int64_t kCheckMs = 100;

    static int64_t CoarseMs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

    // Whether the mapped counter is the writable one the folder holds now
    // (the mapped file's identity was taken when it was mapped).
    bool Current(const std::string& dir) const {
        struct stat there {};
        return m_word && m_writable && lstat((dir + "/state.seq").c_str(), &there) == 0 && m_ino == there.st_ino &&
               m_dev == there.st_dev;
    }

    // Maps the folder's counter; a writer makes it when it is missing, never
    // replacing one that others may have mapped.
    bool Open(const std::string& dir, bool write) {
        Drop();
        const std::string path = dir + "/state.seq";
        int fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && write) fd = Make(path);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size < static_cast<off_t>(sizeof(uint64_t))) {
            if (fd >= 0) close(fd);
            return false;
        }
        void* p = mmap(nullptr, sizeof(uint64_t), write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            return false;
        }
        m_fd = fd;
        m_ino = st.st_ino;
        m_dev = st.st_dev;
        m_word = static_cast<uint64_t*>(p);
        m_writable = write;
        m_checkedMs = CoarseMs();
        return true;
    }

    // A new counter of zero, linked into place whole (a reader never finds
    // it empty); one made meanwhile by another writer is opened instead.
    static int Make(const std::string& path) {
        const std::string tmp = path + ".tmp." + std::to_string(getpid());
        unlink(tmp.c_str());
        int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        if (fd < 0) return -1;
        bool ok = ftruncate(fd, sizeof(uint64_t)) == 0;
        if (ok && link(tmp.c_str(), path.c_str()) != 0) {
            close(fd);
            fd = errno == EEXIST ? open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
            ok = fd >= 0;
        }
        unlink(tmp.c_str());
        if (!ok && fd >= 0) {
            close(fd);
            fd = -1;
        }
        return fd;
    }

    void Drop() {
        if (m_word) munmap(m_word, sizeof(uint64_t));
        if (m_fd >= 0) close(m_fd);
        m_word = nullptr;
        m_fd = -1;
        m_writable = false;
        ++m_mapping;
    }

    uint64_t m_mapping = 0;
    int m_fd = -1;
    ino_t m_ino = 0;
    dev_t m_dev = 0;
    uint64_t* m_word = nullptr;
    bool m_writable = false;
    int64_t m_checkedMs = 0, m_triedMs = INT64_MIN / 2;
};

// What identifies one state file: a replacement is a new inode.
struct FileId {
    ino_t ino = 0;
    timespec mtime{};
    off_t size = -1;

    static FileId Of(const struct stat& st) { return {st.st_ino, st.st_mtim, st.st_size}; }
    bool Is(const struct stat& st) const {
        return ino == st.st_ino && size == st.st_size && mtime.tv_sec == st.st_mtim.tv_sec &&
               mtime.tv_nsec == st.st_mtim.tv_nsec;
    }
};

struct Cache {
    std::mutex lock;
    std::string dir, path;  // the machine folder read last and its state file
    FileId file;            // the state file `model` was read from (or written as)
    std::shared_ptr<const Model> model;
    bool unreadable = false;  // the state file exists but is not a machine's
    // The change counter when the model was read (or written); the model
    // stands while the counter is this, even.
    uint64_t count = kNoCount;
    ChangeCounter counter;
    // A change of this process being put in place: its file and model. The
    // swap happens without the lock, so a reader of this process woken by
    // it (a watcher) never waits for the writer; one that finds the new
    // file takes its model instead of parsing it.
    FileId pendingFile;
    std::shared_ptr<const Model> pending;
};
Cache& TheCache() {
    // Made once and never freed: threads of the process may still read the
    // machine while its statics are destroyed at exit.
    static Cache& cache = *new Cache;
    return cache;
}

// Reads at most `cap` bytes of an open file: a larger one is refused before
// the rest is read (a device or a pipe may never end).
bool ReadCapped(int fd, std::string& out, size_t cap) {
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<size_t>(n) > cap) return false;
        out.append(buf, static_cast<size_t>(n));
    }
}

// The state file: a regular file of the machine folder, never a link.
bool ReadState(const std::string& path, std::string& out, struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadCapped(fd, out, kMaxScenarioBytes);
    close(fd);
    return ok;
}

// The machine's keys (the access points' keys and the stored profiles' key
// material) are kept in "keys.json" beside the state file, readable by root
// and the machine root's owner only; the state file, which members read,
// holds every profile with its key protected and no access point's key.
constexpr const char* kKeysFile = "/keys.json";

bool WriteAll(int fd, const std::string& text);

void SecretsText(const Model& m, std::string& out) {
    out.clear();
    JsonText j(out);
    j.Begin('{').Key("accessPoints").Begin('[');
    for (auto& ap : m.accessPoints)
        if (!ap.key.empty()) j.Begin('{').Field("bssid", MacText(ap.bssid)).Field("keyHex", Hex(ap.key)).End('}');
    j.End(']').Key("profiles").Begin('[');
    for (auto& p : m.profiles)
        j.Begin('{').Field("iface", p.iface).Field("name", U8(p.name)).Field("xml", p.xml).End('}');
    j.End(']').End('}');
}

// The keys of the keys file into a model read from the state file; nothing
// when this user may not read it (a member) or there is none (a state file
// of an earlier machine holds its keys itself).
void ApplySecrets(const std::string& dir, Model& m) {
    std::string text;
    struct stat st {};
    if (!ReadState(dir + kKeysFile, text, st)) return;
    try {
        const json keys = json::parse(text);
        for (auto& entry : keys.at("accessPoints")) {
            std::string key;
            if (!Unhex(entry.at("keyHex").get<std::string>(), key)) continue;
            const std::string bssid = entry.at("bssid").get<std::string>();
            for (auto& ap : m.accessPoints)
                if (MacText(ap.bssid) == bssid) ap.key = key;
        }
        for (auto& entry : keys.at("profiles")) {
            const std::string iface = entry.at("iface").get<std::string>();
            const std::u16string name = zuvo::text::FromUtf8(entry.at("name").get<std::string>());
            for (auto& p : m.profiles)
                if (p.iface == iface && p.name == name) p.xml = entry.at("xml").get<std::string>();
        }
    } catch (const std::exception&) {
        // A damaged keys file: the machine runs without its keys.
    }
}

// Writes the keys file when its content changed: a fresh temporary (0600,
// given to the machine root's owner when root writes it) renamed over it.
bool WriteSecrets(const std::string& dir, const Model& m) {
    thread_local std::string text;
    thread_local std::string lastText, lastDir;
    SecretsText(m, text);
    struct stat existing {};
    const std::string path = dir + kKeysFile;
    if (text == lastText && dir == lastDir && stat(path.c_str(), &existing) == 0) return true;
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    if (geteuid() == 0) {
        struct stat root {};
        if (stat(zuvo::machine::RootPath().c_str(), &root) == 0) ok = fchown(fd, root.st_uid, root.st_gid) == 0 && ok;
    }
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    lastText = text;
    lastDir = dir;
    return true;
}

// The model as the state file holds it now, without doing due work. A
// writer (`verify`) looks at the state file itself: it must not build on a
// model its counter may not tell it is old (a folder made again).
std::shared_ptr<const Model> ReadSnapshot(const std::string& dir, bool verify = false) {
    Cache& cache = TheCache();
    struct stat st {};
    std::lock_guard<std::mutex> lock(cache.lock);
    // The folder read last keeps its file's name: no new one per call.
    if (cache.dir != dir) {
        cache.dir = dir;
        cache.path = dir + "/state.json";
        cache.model.reset();
        cache.pending.reset();
        cache.counter.Forget();
        cache.count = kNoCount;
    }
    // Read before the state file is looked at: a change after this moves it.
    const uint64_t count = cache.counter.Read(dir);
    if (!verify && cache.model && count == cache.count && (count & 1) == 0) return cache.model;
    const std::string& path = cache.path;
    if (stat(path.c_str(), &st) != 0) {
        // No machine loaded yet: the empty one.
        cache.model.reset();
        cache.unreadable = false;
        return std::make_shared<const Model>();
    }
    if (cache.model && cache.file.Is(st)) {
        cache.count = count;
        return cache.model;
    }
    // The change of this process being put in place is: its model stands
    // (the counter, odd until the writer is done, is not trusted meanwhile).
    if (cache.pending && cache.pendingFile.Is(st)) {
        cache.model = cache.pending;
        cache.file = cache.pendingFile;
        cache.unreadable = false;
        cache.count = count;
        return cache.model;
    }
    std::string text;
    Model m;
    bool unreadable = true;
    if (ReadState(path, text, st)) {
        try {
            m = FromJson(json::parse(text));
            ApplySecrets(dir, m);
            unreadable = false;
        } catch (const std::exception&) {
            m = Model{};
        }
    }
    cache.unreadable = unreadable;
    cache.file = FileId::Of(st);
    cache.model = std::make_shared<Model>(std::move(m));
    cache.count = count;
    return cache.model;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Puts the temporary `tmp` in the place of the state file `path` at once: a
// reader opens either the old file or the new one, whole. The two are
// swapped and the old one, now under the temporary's name, removed: a
// rename over the old file would make ext4 write the new file back then and
// there (its guard for programs that replace a file without syncing it),
// and removing the old file would wait for its own write-back, started by
// the change before: most of the time of a change. Without that guard a
// machine crash may leave an empty state file (the machine then refuses
// changes until a scenario is loaded); a process that dies leaves the old
// or the new state whole, as before.
// Returns whether the new file is in place; `swapped` says whether the old
// one is left under the temporary's name, for the caller to remove.
bool Replace(const std::string& tmp, const std::string& path, bool& swapped) {
    swapped = renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
    // No state file yet, or a file system that cannot swap: a rename.
    return swapped || rename(tmp.c_str(), path.c_str()) == 0;
}

// Replaces the state file atomically: a fresh temporary (never an existing
// file or a link planted under its name), then a swap. No fsync: the state
// is a test double's, and a crash loses nothing a test relies on.
bool WriteState(const std::string& dir, Model&& m) {
    Cache& cache = TheCache();
    std::string path = dir + "/state.json";
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    // One buffer per thread, kept between writes: a state file of a few
    // hundred access points is larger than what the allocator keeps, and
    // mapping and unmapping it on every change costs more than writing it.
    // The keys first: a reader that finds the new state finds its keys.
    if (!WriteSecrets(dir, m)) return false;
    thread_local std::string text;
    StateText(m, text);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0 && errno == EEXIST) {
        // Our own leftover (the previous writer with this id is gone).
        unlink(tmp.c_str());
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    struct stat st {};
    ok = fstat(fd, &st) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    // This process knows what it wrote: its readers need not parse it again.
    // The swap keeps the inode, size and times the temporary had: a reader
    // of this process that finds the new file in place before the writer is
    // done takes the pending model, one that finds the old file the old
    // model (see ReadSnapshot).
    std::shared_ptr<const Model> written = std::make_shared<Model>(std::move(m));
    uint64_t mapping = 0;
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        if (cache.dir != dir) {
            cache.counter.Forget();
            cache.model.reset();
        }
        cache.dir = dir;
        cache.path = path;
        // Other processes learn of the change from the counter only.
        if (!cache.counter.Begin(dir)) {
            unlink(tmp.c_str());
            cache.model.reset();
            return false;
        }
        cache.pendingFile = FileId::Of(st);
        cache.pending = written;
        mapping = cache.counter.Mapping();
    }
    bool swapped = false;
    const bool replaced = Replace(tmp, path, swapped);
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        // A reader of another folder may have taken the cache meanwhile:
        // the counter is ended all the same, and this model stays out of a
        // cache that serves another machine.
        const bool same = cache.dir == dir;
        if (same && cache.counter.Mapping() == mapping) {
            cache.count = cache.counter.End();
        } else {
            ChangeCounter::EndFor(dir);
            cache.count = kNoCount;
        }
        if (same) cache.pending.reset();
        if (!replaced) {
            unlink(tmp.c_str());
            if (same) cache.model.reset();
            return false;
        }
        if (same) {
            cache.file = FileId::Of(st);
            cache.model = std::move(written);
            cache.unreadable = false;
        }
    }
    // The old state, which a reader may still hold open; its removal waits
    // for nobody of this process.
    if (swapped) unlink(tmp.c_str());
    return true;
}

// How long a change waits for another process's change before it fails: a
// holder that never lets go stalls nobody for longer.
constexpr int kLockDeadlineMs = 5000;

// The machine's change lock: a file only the root's owner can open (so no
// member can hold it), taken without blocking and retried up to a deadline.
class MachineLock {
public:
    explicit MachineLock(const std::string& dir) {
        std::string path = dir + "/state.lock";
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The folder was removed since it was made (MachineDir makes it once).
        if (fd < 0 && errno == ENOENT && mkdir(dir.c_str(), 0750) == 0)
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            if (fd >= 0) close(fd);
            return;
        }
        // A lock file of an older machine was readable by the group.
        if ((st.st_mode & 077) != 0) fchmod(fd, 0600);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockDeadlineMs);
        for (;;) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = fd;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(fd);
    }
    ~MachineLock() {
        if (m_fd >= 0) close(m_fd);
    }
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Removes the temporaries of writers that died between writing and
// renaming; once per machine folder and process, by the first writer.
void SweepLeftovers(const std::string& dir) {
    struct Swept {
        std::mutex lock;
        std::set<std::string> dirs;
    };
    static Swept& swept = *new Swept;  // never freed, like the cache
    {
        std::lock_guard<std::mutex> guard(swept.lock);
        if (!swept.dirs.insert(dir).second) return;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = "state.json.tmp.";
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end || pid == getpid()) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
}

bool UpdateIn(const std::string& dir, const std::function<bool(Model&)>& change);

// Runs the machine's due work for a process that has scheduled some, so
// that it is done on time even when nobody of this process watches; other
// processes' readers catch up with due work too (Snapshot).
class AirThread {
public:
    ~AirThread() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    // Work is due in the machine folder `dir`: the thread serves the folder
    // kicked last (never the environment, which tests change between roots).
    void Kick(const std::string& dir) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_kicked = true;
            m_dir = dir;
            if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        }
        m_cv.notify_all();
    }

private:
    void Run() {
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_stop) {
            m_kicked = false;
            const std::string dir = m_dir;
            guard.unlock();
            int64_t due = NextDueMs(*ReadSnapshot(dir));
            int64_t now = NowMs();
            if (due != 0 && due <= now) {
                UpdateIn(dir, [](Model&) { return false; });
                due = NextDueMs(*ReadSnapshot(dir));
                now = NowMs();
            }
            guard.lock();
            if (m_stop || m_kicked) continue;
            // Due work that could not be done (the machine's lock was held
            // past its deadline, or cannot be taken) is retried after a
            // short pause.
            int64_t wait = due == 0 ? 60000 : due <= now ? 20 : std::min<int64_t>(due - now, 60000);
            m_cv.wait_for(guard, std::chrono::milliseconds(wait), [&] { return m_stop || m_kicked; });
        }
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_stop = false, m_kicked = false;
    std::string m_dir;
    std::thread m_thread;
};

AirThread& Air() {
    // Made on first use, after the machine's other statics, so it stops
    // before they go.
    static AirThread air;
    return air;
}

}  // namespace

std::string StatePath() { return MachineDir() + "/state.json"; }

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Model Load() { return *Snapshot(); }

std::shared_ptr<const Model> Snapshot() {
    const std::string dir = MachineDir();
    auto snap = ReadSnapshot(dir);
    int64_t due = NextDueMs(*snap);
    // Work that fell due while nobody watched is done before anyone reads.
    if (due != 0 && due <= NowMs()) {
        UpdateIn(dir, [](Model&) { return false; });
        snap = ReadSnapshot(dir);
    }
    return snap;
}

bool Update(const std::function<bool(Model&)>& change) { return UpdateIn(MachineDir(), change); }

namespace {

bool UpdateIn(const std::string& dir, const std::function<bool(Model&)>& change) {
    Cache& cache = TheCache();
    MachineLock lock(dir);
    if (!lock.Held()) return false;
    SweepLeftovers(dir);
    auto snap = ReadSnapshot(dir, true);
    Model m;
    bool taken = false;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        // A state file that cannot be read is never replaced by a change of
        // the empty machine read in its place.
        if (cache.unreadable) return false;
        // Under the machine's lock nobody else changes the model: when no
        // reader holds the cached one, it is taken instead of copied (it was
        // made as a modifiable Model), and put back if nothing changes.
        if (snap == cache.model && snap.use_count() == 2) {
            cache.model.reset();
            m = std::move(const_cast<Model&>(*snap));
            taken = true;
        } else {
            m = *snap;
        }
    }
    int64_t now = NowMs();
    bool advanced = Advance(m, now);
    bool changed = change(m);
    // What the change brings about at once (a signal now below the
    // threshold) happens in the same write.
    if (changed) Advance(m, now);
    if (!advanced && !changed) {
        if (taken) {
            std::lock_guard<std::mutex> guard(cache.lock);
            const_cast<Model&>(*snap) = std::move(m);
            if (!cache.model && cache.dir == dir) cache.model = snap;
        }
        return false;
    }
    bool pending = NextDueMs(m) != 0;
    bool written = WriteState(dir, std::move(m));
    if (written && pending) Air().Kick(dir);
    return changed && written;
}

}  // namespace

std::string StateFileText(const Model& model) {
    std::string text;
    StateText(model, text);
    return text;
}

// The JSON reader's message without its own "[json.exception...] " tag.
static std::string WithoutReadersTag(std::string raw) {
    if (const size_t close = raw.find("] "); raw.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        raw = raw.substr(close + 2);
    return raw;
}

bool ParseScenario(const std::string& text, Model& model, std::string& error) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // The reader's own text names its exception and its grammar's terms;
        // a scenario's author needs where the text stops being JSON and what
        // was found there.
        const std::string raw = e.what();
        std::string where = "at byte " + std::to_string(e.byte), found;
        if (const size_t at = raw.find(" at line "), colon = raw.find(": ", at);
            at != std::string::npos && colon != std::string::npos)
            where = raw.substr(at + 1, colon - at - 1);
        if (const size_t dash = raw.find(" - "); dash != std::string::npos) found = raw.substr(dash + 3);
        if (found.rfind("unexpected end of input", 0) == 0) found = "the file ends before the scenario does";
        else if (const size_t semi = found.find("; expected"); semi != std::string::npos) found.resize(semi);
        error = "not a scenario: the file is not JSON " + where + (found.empty() ? std::string() : ": " + found);
        return false;
    } catch (const json::exception& e) {
        // Well-formed text the reader still refuses: a number beyond a
        // double's range (1e999), told without the reader's own tag.
        error = "not a scenario: " + WithoutReadersTag(e.what());
        return false;
    }
    try {
        if (!j.is_object()) throw std::runtime_error("not a scenario: a scenario is one JSON object");
        model = FromJson(j);
        return true;
    } catch (const json::exception& e) {
        // A value of another JSON type than its key takes.
        error = "not a scenario: " + WithoutReadersTag(e.what());
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool WriteAdapterRecord(const Adapter& a) {
    const std::u16string key = std::u16string(kAdapterRecordsKey) + u"\\" + U16(a.guid);
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD type = 1, live = a.enabled ? 1 : 0, installed = 1;
    const std::u16string name = U16(a.description);
    bool ok = RegSetValueExW(h, u"Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), 4) == ERROR_SUCCESS &&
              RegSetValueExW(h, u"Live", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&live), 4) == ERROR_SUCCESS &&
              RegSetValueExW(h, u"Ins", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed), 4) == ERROR_SUCCESS &&
              RegSetValueExW(h, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

bool LoadScenario(const std::string& hostPath, std::string& error) {
    std::string text;
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + hostPath + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ReadCapped(fd, text, kMaxScenarioBytes);
    int readError = errno;
    close(fd);
    if (!ok) {
        error = text.size() > 0 || readError == 0 || readError == EINTR
                    ? hostPath + " is larger than 4 MiB: not a scenario"
                    : "cannot read " + hostPath + ": " + std::strerror(readError);
        return false;
    }
    Model m;
    if (!ParseScenario(text, m, error)) return false;
    if (m.services.empty()) {
        // Every machine has the services the Wi-Fi adapters start.
        m.services = {{"Dhcp", "DHCP Client", 0, true, {}},
                      {"Wlansvc", "WLAN AutoConfig", 0, true, {}},
                      {"WZCSVC", "Wireless Zero Configuration", 0, true, {}}};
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
    // of a Wi-Fi adapter's connection reads as wireless (2). The product's
    // network driver keeps a record of each Wi-Fi adapter it serves.
    for (auto& a : m.adapters) {
        if (a.kind != "wifi") continue;
        if (!WriteAdapterRecord(a)) {
            error = "cannot write the adapter record of " + a.guid;
            return false;
        }
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                             U16(a.guid) + u"\\Connection";
        HKEY h = nullptr;
        DWORD wireless = 2;
        bool keyOk = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) ==
                     ERROR_SUCCESS;
        keyOk = keyOk && RegSetValueExW(h, u"MediaSubType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wireless),
                                        sizeof wireless) == ERROR_SUCCESS;
        const std::u16string pnp = U16(a.pnp);
        keyOk = keyOk && RegSetValueExW(h, u"PnpInstanceID", 0, REG_SZ, reinterpret_cast<const BYTE*>(pnp.c_str()),
                                        static_cast<DWORD>((pnp.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
        if (h) RegCloseKey(h);
        if (!keyOk) {
            error = "cannot write the connection key of the adapter " + a.guid;
            return false;
        }
    }
    // The scenario's associations are complete; a lease it gives runs out
    // after its access point's lease time.
    int64_t now = NowMs();
    for (auto& a : m.adapters) {
        a.step = kStepNone;
        a.stepDueMs = 0;
        a.leaseEndsMs = 0;
        const AccessPoint* ap = a.kind == "wifi" && a.state == 3 ? FindAp(m, a.bssid) : nullptr;
        if (ap && a.haveLease) a.leaseEndsMs = now + LeaseRealMs(*ap);
    }
    const std::string dir = MachineDir();
    MachineLock lock(dir);
    if (!lock.Held()) {
        error = "cannot take the machine's lock (" + dir + "/state.lock)";
        return false;
    }
    // Notification numbers go on from the machine's earlier state, so that
    // running clients tell the new machine's events too.
    m.nextSeq = std::max(m.nextSeq, ReadSnapshot(dir, true)->nextSeq);
    bool pending = NextDueMs(m) != 0;
    if (!WriteState(dir, std::move(m))) {
        error = "cannot write " + dir + "/state.json";
        return false;
    }
    if (pending) Air().Kick(dir);
    return true;
}

void AddEvent(Model& m, Event e) {
    e.seq = m.nextSeq++;
    m.events.push_back(e);
    if (m.events.size() > kMaxEvents) m.events.erase(m.events.begin(), m.events.end() - kMaxEvents);
}

namespace {

// The calls of the machine's facades that a fault can make fail.
const std::set<std::string>& FaultNames() {
    // Never freed, like the cache: a reader may check a state file's
    // faults while the statics are destroyed at exit.
    static const std::set<std::string>& names = *[] {
        auto* made = new std::set<std::string>;
        std::set<std::string>& n = *made;
        n = {// WLAN API
             "WlanOpenHandle", "WlanEnumInterfaces", "WlanScan", "WlanGetAvailableNetworkList", "WlanGetNetworkBssList",
             "WlanConnect", "WlanDisconnect", "WlanQueryInterface", "WlanGetProfileList", "WlanGetProfile",
             "WlanSetProfile", "WlanDeleteProfile", "WlanRegisterNotification",
             // Wireless Zero Configuration and the adapter's driver
             "LoadLibraryW(wzcsapi.dll)", "DeviceIoControl", "CreateFileW(device)",
             // IP Helper
             "GetAdaptersInfo", "GetInterfaceInfo", "IpReleaseAddress", "IpRenewAddress", "GetIfEntry", "GetIfEntry2",
             "SendARP",
             // Network Connections
             "INetConnectionManager::EnumConnections", "INetConnection::Connect", "INetConnection::Disconnect",
             "INetConnection::GetProperties",
             // processes
             "EnumProcesses", "OpenProcess", "GetModuleBaseNameW", "GetModuleFileNameExW", "TerminateProcess",
             "CreateProcessW", "GetExitCodeProcess",
             // the service calls
             "OpenSCManagerW", "OpenServiceW", "StartServiceW", "ControlService", "QueryServiceStatus",
             "QueryServiceConfigW", "ChangeServiceConfigW"};
        for (const char* e :
             {"MIDL_user_allocate", "MIDL_user_free", "WZCEnumInterfaces", "WZCQueryInterface", "WZCSetInterface",
              "WZCRefreshInterface", "WZCDeleteIntfObj", "WZCPassword2Key", "WZCEapolGetInterfaceParams",
              "WZCEapolSetInterfaceParams", "WZCQueryContext", "WZCSetContext"}) {
            n.insert(e);
            n.insert(std::string("wzcsapi.dll!") + e);
        }
        return made;
    }();
    return names;
}

int64_t AssociationRealMs(const Model& m, const AccessPoint* ap) {
    int64_t ms = ap && ap->associationMs != kMachineDelay ? ap->associationMs : m.associationDelayMs;
    return static_cast<int64_t>(timescale::ToReal(static_cast<uint64_t>(ms)));
}

int64_t DhcpRealMs(const Model& m, const AccessPoint& ap) {
    int64_t ms = ap.dhcpDelayMs != kMachineDelay ? ap.dhcpDelayMs : m.dhcpDelayMs;
    return static_cast<int64_t>(timescale::ToReal(static_cast<uint64_t>(ms)));
}

// Whether a profile's security lets it join the access point.
bool KeyAccepted(const AccessPoint& ap, const ProfileFields& f) {
    if (ap.cipher == 0) return f.encryption.empty() || text::EqualsNoCase(text::Widen(f.encryption), u"none");
    std::u16string enc = text::Widen(f.encryption);
    bool cipherOk = (ap.cipher == 4 && text::EqualsNoCase(enc, u"AES")) ||
                    (ap.cipher == 2 && text::EqualsNoCase(enc, u"TKIP")) ||
                    ((ap.cipher == 1 || ap.cipher == 5 || ap.cipher == 0x101) && text::EqualsNoCase(enc, u"WEP"));
    return cipherOk && f.keyMaterial == ap.key;
}

Event EventOf(const Adapter& a, uint32_t source, uint32_t code, uint32_t reason = 0) {
    Event e;
    e.iface = a.guid;
    e.source = source;
    e.code = code;
    e.reason = reason;
    e.ssid = a.ssid;
    e.bssid = a.bssid;
    e.profile = a.profile;
    return e;
}

// The association and key check, due now.
void CompleteAssociation(Model& m, Adapter& a) {
    AccessPoint* ap = FindAp(m, a.bssid);
    const Profile* p = FindProfile(m, a.guid, a.profile);
    ProfileFields f;
    a.step = kStepNone;
    if (!ap || !ap->inRange || !p || !ParseProfile(p->xml, f) ||
        (m.dropBelowRssi != kNoDropThreshold && ap->rssi < m.dropBelowRssi)) {
        Event e = EventOf(a, kSourceAcm, kAcmConnectionComplete, kReasonNetworkNotAvailable);
        a.state = 0;
        a.bssid = {};
        AddEvent(m, e);
        return;
    }
    // The key is checked during the join, before the association is told:
    // a refused key ends the attempt as not associated, so that whoever
    // waits for the association learns of it within its own time-out
    // rather than waiting for an address that cannot come.
    if (!KeyAccepted(*ap, f)) {
        Event e = EventOf(a, kSourceAcm, kAcmConnectionComplete, kReasonPskMismatch);
        a.state = 0;
        a.bssid = {};
        AddEvent(m, e);
        return;
    }
    AddEvent(m, EventOf(a, kSourceMsm, kMsmAssociated));
    a.state = 3;
    AddEvent(m, EventOf(a, kSourceAcm, kAcmConnectionComplete, 0));
    // A DHCP server that never answers leaves the adapter joined without an
    // address.
    if (ap->dhcpNever) return;
    a.step = kStepDhcp;
    a.stepDueMs += DhcpRealMs(m, *ap);
}

}  // namespace

int64_t LeaseRealMs(const AccessPoint& ap) {
    return static_cast<int64_t>(timescale::ToReal(uint64_t{ap.leaseSeconds} * 1000));
}

bool IsFaultName(const std::string& call) { return FaultNames().count(call) != 0; }

uint32_t TakeFault(Model& m, const std::string& call, const std::string& adapter, const std::string& accessPoint) {
    for (auto it = m.faults.begin(); it != m.faults.end(); ++it) {
        if (it->call != call || it->remaining == 0) continue;
        if (!it->adapter.empty() && !text::EqualsNoCase(text::Widen(it->adapter), text::Widen(adapter))) continue;
        if (!it->accessPoint.empty() && it->accessPoint != accessPoint) continue;
        uint32_t err = it->error;
        if (--it->remaining == 0) m.faults.erase(it);
        return err;
    }
    return 0;
}

uint32_t InjectedFault(const std::string& call, const std::string& adapter, const std::string& accessPoint) {
    if (ReadSnapshot(MachineDir())->faults.empty()) return 0;
    uint32_t err = 0;
    Update([&](Model& m) {
        err = TakeFault(m, call, adapter, accessPoint);
        return err != 0;
    });
    return err;
}

namespace {
// Set while the machine asks the service manager about its own services: its
// own bookkeeping is not a caller that an injected fault is meant for.
thread_local bool t_ownServiceQuery = false;

DWORD ServiceCallFault(const char* call) { return t_ownServiceQuery ? 0 : InjectedFault(call); }

// The service manager sits under the machine; the machine hands it its fault
// check as soon as the machine is in the process.
const bool g_serviceFaultsHooked = (services::SetServiceFaultHook(ServiceCallFault), true);
}  // namespace

bool ServiceRunning(const char16_t* name) {
    struct OwnQuery {
        bool was = t_ownServiceQuery;
        OwnQuery() { t_ownServiceQuery = true; }
        ~OwnQuery() { t_ownServiceQuery = was; }
    } own;
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS st{};
    bool running = svc && QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_RUNNING;
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return running;
}

bool ProcessRunning(const Model& m, const Process& p) {
    for (auto& s : m.services)
        if (s.process == p.path) return ServiceRunning(U16(s.name).c_str());
    return true;
}

void Disassociate(Model& m, Adapter& a, uint32_t reason) {
    if (a.state == 0) return;
    Event e = EventOf(a, kSourceAcm, kAcmDisconnected, reason);
    a.state = 0;
    a.bssid = {};
    a.ssid.clear();
    a.profile.clear();
    a.haveLease = false;
    a.lease = Lease{};
    a.step = kStepNone;
    a.stepDueMs = 0;
    a.leaseEndsMs = 0;
    AddEvent(m, e);
}

void GrantLease(Adapter& a, const AccessPoint& ap, int64_t nowMs) {
    a.haveLease = true;
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    a.lease = {ap.ip, ap.mask, ap.gateway, ap.dhcpServer, now, now + ap.leaseSeconds};
    a.leaseEndsMs = nowMs + LeaseRealMs(ap);
}

void BeginAssociation(Model& m, Adapter& a, const AccessPoint* ap) {
    a.state = 1;
    a.bssid = ap ? ap->bssid : Mac{};
    a.step = kStepAssociate;
    a.stepDueMs = NowMs() + AssociationRealMs(m, ap);
}

bool Roam(Model& m, Adapter& a, const Mac& bssid, std::string& error) {
    if (a.kind != "wifi" || !a.enabled || a.state != 3) {
        error = "the adapter " + a.guid + " is not joined to a network";
        return false;
    }
    const AccessPoint* ap = FindAp(m, bssid);
    if (!ap) {
        error = "no access point " + MacText(bssid);
        return false;
    }
    if (bssid == a.bssid) {
        error = "the adapter is joined to " + MacText(bssid) + " already";
        return false;
    }
    if (ap->ssid != a.ssid || !ap->infrastructure) {
        error = "the access point " + MacText(bssid) + " is of another network";
        return false;
    }
    if (!ap->inRange || (m.dropBelowRssi != kNoDropThreshold && ap->rssi < m.dropBelowRssi)) {
        error = "the access point " + MacText(bssid) + " is out of range";
        return false;
    }
    AddEvent(m, EventOf(a, kSourceMsm, kMsmRoamingStart));
    a.bssid = bssid;
    AddEvent(m, EventOf(a, kSourceMsm, kMsmRoamingEnd));
    return true;
}

int64_t NextDueMs(const Model& m) {
    int64_t next = 0;
    auto consider = [&](int64_t due) {
        if (due > 0 && (next == 0 || due < next)) next = due;
    };
    for (auto& a : m.adapters) {
        if (a.step != kStepNone) consider(a.stepDueMs);
        if (a.haveLease && a.leaseEndsMs) consider(a.leaseEndsMs);
    }
    return next;
}

bool Advance(Model& m, int64_t nowMs) {
    bool changed = false;
    for (;;) {
        // The earliest due work first; ties go to the adapter listed first,
        // and an adapter's association step before its lease's end.
        Adapter* next = nullptr;
        int64_t due = 0;
        bool lease = false;
        for (auto& a : m.adapters) {
            if (a.step != kStepNone && a.stepDueMs <= nowMs && (!next || a.stepDueMs < due)) {
                next = &a;
                due = a.stepDueMs;
                lease = false;
            }
            if (a.haveLease && a.leaseEndsMs && a.leaseEndsMs <= nowMs && (!next || a.leaseEndsMs < due)) {
                next = &a;
                due = a.leaseEndsMs;
                lease = true;
            }
        }
        if (!next) break;
        changed = true;
        Adapter& a = *next;
        if (lease) {
            // Not renewed in time: the address goes.
            a.haveLease = false;
            a.lease = Lease{};
            a.leaseEndsMs = 0;
        } else if (a.step == kStepAssociate) {
            if (a.state == 1) CompleteAssociation(m, a);
            else a.step = kStepNone;
        } else {
            a.step = kStepNone;
            AccessPoint* ap = FindAp(m, a.bssid);
            if (a.state == 3 && ap && ap->inRange) GrantLease(a, *ap, due);
        }
    }
    // A signal below the machine's threshold drops the association.
    if (m.dropBelowRssi != kNoDropThreshold) {
        for (auto& a : m.adapters) {
            if (a.kind != "wifi" || a.state == 0 || a.state == 1) continue;
            const AccessPoint* ap = FindAp(m, a.bssid);
            if (ap && ap->rssi < m.dropBelowRssi) {
                Disassociate(m, a, kReasonNetworkNotAvailable);
                changed = true;
            }
        }
    }
    return changed;
}

bool EnableAdapter(Model& m, Adapter& a, bool enable) {
    if (a.enabled == enable) return false;
    a.enabled = enable;
    if (a.kind == "wifi") {
        if (!enable) Disassociate(m, a, kReasonUserDisconnected);
        Event e;
        e.iface = a.guid;
        e.source = kSourceAcm;
        e.code = enable ? 13u : 14u;  // interface arrival, interface removal
        AddEvent(m, e);
    }
    // A wired or cellular adapter gets its lease back when enabled again, as
    // its DHCP server hands out the same address.
    return true;
}

const Adapter* FindAdapterByPnp(const Model& m, const std::string& pnp) {
    for (auto& a : m.adapters) {
        if (a.pnp.size() != pnp.size()) continue;
        bool same = true;
        for (size_t i = 0; i < pnp.size() && same; ++i) same = text::FoldLower(a.pnp[i]) == text::FoldLower(pnp[i]);
        if (same) return &a;
    }
    return nullptr;
}

Adapter* FindAdapter(Model& m, const std::string& guid) {
    // Byte by byte, ASCII letters folded: what EqualsNoCase does to the
    // widened names, without making them.
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (text::FoldLower(a[i]) != text::FoldLower(b[i])) return false;
        return true;
    };
    for (auto& a : m.adapters)
        if (same(a.guid, guid)) return &a;
    return nullptr;
}

AccessPoint* FindAp(Model& m, const Mac& bssid) {
    for (auto& p : m.accessPoints)
        if (p.bssid == bssid) return &p;
    return nullptr;
}

const AccessPoint* FindAp(const Model& m, const Mac& bssid) { return FindAp(const_cast<Model&>(m), bssid); }

const Profile* FindProfile(const Model& m, const std::string& iface, const std::u16string& name) {
    for (auto& p : m.profiles)
        if (text::EqualsNoCase(text::Widen(p.iface), text::Widen(iface)) && text::EqualsNoCase(p.name, name)) return &p;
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
    // Written by hand: the state file holds one for every access point.
    static const char digits[] = "0123456789abcdef";
    std::string out(17, ':');
    for (size_t i = 0; i < 6; ++i) {
        out[i * 3] = digits[mac[i] >> 4];
        out[i * 3 + 1] = digits[mac[i] & 15];
    }
    return out;
}

// The state file is only ever replaced by a rename: a temporary being
// written wakes nobody.
Watcher::Watcher() {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, MachineDir().c_str(), IN_MOVED_TO) < 0) {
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
            if (ev->len && std::strcmp(ev->name, "state.json") == 0) changed = true;
            p += sizeof(inotify_event) + ev->len;
        }
        // A read that left room for another event took all there were: no
        // second read to learn so. One that came after keeps the
        // descriptor readable, and wakes its poller again.
        if (static_cast<size_t>(n) <= sizeof buf - (sizeof(inotify_event) + NAME_MAX + 1)) break;
    }
    return changed;
}

}  // namespace zuvo::sim
