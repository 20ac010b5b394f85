#include "platform/OutsideHosts.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "OutsideRoutes.h"
#include "platform/MachineRoot.h"

namespace zuvo::net {

namespace {

struct Entry {
    std::string_view name;
    std::string_view host;
    uint16_t port;
    const char* variable;  // the environment's override: ZUVO_HOST_<name>
};

// The product's defaults. They sit under the reserved .example domain, so a
// process that was not pointed elsewhere can never reach a public host.
constexpr Entry kTable[] = {
    {hosts::kWeb, "www.zuvo.example", 80, "ZUVO_HOST_WEB"},
    {hosts::kServer, "gk.zuvo.example", 80, "ZUVO_HOST_SERVER"},
    {hosts::kSite, "site.zuvo.example", 80, "ZUVO_HOST_SITE"},
    {hosts::kDownload, "download.zuvo.example", 80, "ZUVO_HOST_DOWNLOAD"},
    {hosts::kFtp, "ftp.zuvo.example", 21, "ZUVO_HOST_FTP"},
    {hosts::kProbeOne, "probe1.zuvo.example", 80, "ZUVO_HOST_PROBE1"},
    {hosts::kProbeTwo, "probe2.zuvo.example", 80, "ZUVO_HOST_PROBE2"},
    {hosts::kChat, "chat.zuvo.example", 5222, "ZUVO_HOST_CHAT"},
    {hosts::kApp, "app.zuvo.example", 80, "ZUVO_HOST_APP"},
    {hosts::kNetCheck, "test.zuvo.example", 80, "ZUVO_HOST_NETCHECK"},
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const Entry* Find(std::string_view name) {
    for (const Entry& e : kTable)
        if (SameNoCase(e.name, name)) return &e;
    return nullptr;
}

bool ValidName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return host.front() != '.' && host.front() != '-';
}

bool ValidIpv6(std::string_view inner) {
    if (inner.size() < 2 || inner.size() > 45) return false;
    for (char c : inner) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        if (!ok) return false;
    }
    return inner.find(':') != std::string_view::npos;
}

// The machine's hosts file as last read: its lines by name (upper case, the
// last line of a name wins), kept while the file is unchanged, so that the
// routing of every connection does not open and parse it again.
struct HostsFile {
    std::mutex lock;
    std::string path;
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    // When the file was read: a file changed within the same tick of the
    // file system's clock as that read keeps its time stamp, so it is
    // trusted only once its time stamp is older than the read by a margin.
    timespec readAt{};
    std::map<std::string, std::string, std::less<>> lines;
};

HostsFile& TheHostsFile() {
    static auto* file = new HostsFile;  // never destroyed: connections are routed during exit
    return *file;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t Nanos(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The margin past a file's time stamp after which a read of it is known to
// have seen every change made in that tick (the coarse clock's tick is a few
// milliseconds).
constexpr int64_t kStampMarginNs = 100 * 1000000;

std::string UpperText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Under the file's lock: brings the lines in line with the file at `path`.
void Refresh(HostsFile& f, const std::string& path) {
    struct stat st {};
    const bool present = stat(path.c_str(), &st) == 0;
    if (f.path == path && f.present == present &&
        (!present ||
         (f.dev == st.st_dev && f.ino == st.st_ino && f.size == st.st_size && SameTime(f.mtime, st.st_mtim) &&
          SameTime(f.ctime, st.st_ctim) && Nanos(f.readAt) - Nanos(st.st_mtim) > kStampMarginNs)))
        return;
    f.lines.clear();
    f.path = path;
    f.present = present;
    if (!present) return;
    clock_gettime(CLOCK_REALTIME, &f.readAt);
    std::ifstream in(path);
    // A file that vanished or cannot be opened now is read again next time.
    if (!in) {
        f.present = false;
        return;
    }
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
    f.ctime = st.st_ctim;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == ';' || l.front() == '#' || l.front() == '[') continue;
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        f.lines[UpperText(Trim(l.substr(0, eq)))] = std::string(Trim(l.substr(eq + 1)));
    }
}

// The machine's hosts file, named once for the settings that choose the
// machine root: the root's own lookup checks (and may make) the root, and
// asking it for every entry of every connection was most of the cost of
// routing one. Empty while the root is refused (asked again next time). A
// root removed afterwards leaves the file missing: the defaults apply.
std::string HostsPath() {
    static constexpr const char* kSettings[] = {"ZUVO_ROOT", "XDG_STATE_HOME", "HOME"};
    struct Named {
        std::mutex lock;
        std::string values[3];
        bool set[3] = {};
        std::string path;
    };
    static Named& named = *new Named;  // never destroyed: connections are routed during exit
    std::lock_guard<std::mutex> hold(named.lock);
    bool same = !named.path.empty();
    for (int i = 0; same && i < 3; ++i) {
        const char* v = std::getenv(kSettings[i]);
        same = (v != nullptr) == named.set[i] && (!v || named.values[i] == v);
    }
    if (same) return named.path;
    // A refused root has no hosts file: its empty path must not turn into
    // the host's own "/machine/hosts.ini".
    std::string root = zuvo::machine::RootPath();
    if (root.empty()) return {};
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(kSettings[i]);
        named.set[i] = v != nullptr;
        named.values[i] = v ? v : "";
    }
    named.path = root + "/machine/hosts.ini";
    return named.path;
}

bool EnvironmentOverride(const Entry& e, std::string& text, std::string& source) {
    const char* v = std::getenv(e.variable);
    if (!v || !*v) return false;
    text = v;
    source = e.variable;
    return true;
}

// From the hosts file, locked and brought up to date by the caller.
bool FileOverride(const Entry& e, const HostsFile& f, std::string& text, std::string& source) {
    if (!f.present) return false;
    auto it = f.lines.find(e.name);
    if (it == f.lines.end()) return false;
    text = it->second;
    source = f.path;
    return true;
}

// The entry as the override found (if any) makes it.
bool FromOverride(const Entry& e, bool found, const std::string& text, const std::string& source, HostPort& out,
                  std::string* error) {
    if (!found) {
        out = HostPort{std::string(e.host), e.port};
        return true;
    }
    HostPort hp;
    if (!ParseHostPort(text, e.port, hp)) {
        if (error) *error = source + ": \"" + text + "\" is not host[:port]";
        return false;
    }
    out = std::move(hp);
    return true;
}

// The entry as this process must use it: the environment's override, else
// the machine's hosts file's, else the default.
bool Effective(const Entry& e, HostPort& out, std::string* error) {
    std::string text, source;
    bool found = EnvironmentOverride(e, text, source);
    if (!found) {
        const std::string path = HostsPath();
        if (!path.empty()) {
            HostsFile& f = TheHostsFile();
            std::lock_guard<std::mutex> hold(f.lock);
            Refresh(f, path);
            found = FileOverride(e, f, text, source);
        }
    }
    return FromOverride(e, found, text, source, out, error);
}

}  // namespace

bool ParseHostPort(std::string_view text, uint16_t defaultPort, HostPort& out) {
    text = Trim(text);
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || !ValidIpv6(text.substr(1, close - 1))) return false;
        host = text.substr(0, close + 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (!ValidName(host)) return false;
    }
    uint32_t p = defaultPort;
    if (!port.empty()) {
        if (port.size() > 5) return false;
        p = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            p = p * 10 + static_cast<uint32_t>(c - '0');
        }
        if (p == 0 || p > 65535) return false;
    }
    out = HostPort{std::string(host), static_cast<uint16_t>(p)};
    return true;
}

bool OutsideHostDefault(std::string_view name, HostPort& out) {
    const Entry* e = Find(name);
    if (!e) return false;
    out = HostPort{std::string(e->host), e->port};
    return true;
}

bool OutsideHost(std::string_view name, HostPort& out, std::string* error) {
    const Entry* e = Find(name);
    if (!e) {
        if (error) *error = "no outside host named " + std::string(name);
        return false;
    }
    return Effective(*e, out, error);
}

bool RouteOutsideEndpoint(std::string_view host, uint16_t port, HostPort& out, std::string* error) {
    for (const Entry& e : kTable) {
        if (e.port == port && SameNoCase(e.host, host)) return Effective(e, out, error);
    }
    out = HostPort{std::string(host), port};
    return true;
}

void WalkOutsideEntries(const OutsideEntryVisit& visit) {
    // The hosts file is looked at once for the whole walk, and only when an
    // entry without an environment override is asked for.
    std::string path;
    bool looked = false;
    HostsFile& f = TheHostsFile();
    std::unique_lock<std::mutex> hold(f.lock, std::defer_lock);
    for (const Entry& e : kTable) {
        auto effective = [&](HostPort& out) {
            std::string text, source;
            bool found = EnvironmentOverride(e, text, source);
            if (!found && !looked) {
                looked = true;
                path = HostsPath();
                if (!path.empty()) {
                    hold.lock();
                    Refresh(f, path);
                }
            }
            if (!found && hold.owns_lock()) found = FileOverride(e, f, text, source);
            return FromOverride(e, found, text, source, out, nullptr);
        };
        if (visit(OutsideEntryView{e.name, e.host, e.port}, effective)) return;
    }
}

std::vector<std::string> OutsideHostNames() {
    std::vector<std::string> names;
    for (const Entry& e : kTable) names.emplace_back(e.name);
    return names;
}

}  // namespace zuvo::net
