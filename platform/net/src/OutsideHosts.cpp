#include "platform/OutsideHosts.h"

#include <cstdlib>
#include <fstream>

#include "platform/MachineRoot.h"

namespace zuvo::net {

namespace {

struct Entry {
    std::string_view name;
    std::string_view host;
    uint16_t port;
};

// The product's defaults. They sit under the reserved .example domain, so a
// process that was not pointed elsewhere can never reach a public host.
constexpr Entry kTable[] = {
    {hosts::kWeb, "www.zuvo.example", 80},         {hosts::kServer, "gk.zuvo.example", 80},
    {hosts::kSite, "site.zuvo.example", 80},       {hosts::kDownload, "download.zuvo.example", 80},
    {hosts::kFtp, "ftp.zuvo.example", 21},         {hosts::kProbeOne, "probe1.zuvo.example", 80},
    {hosts::kProbeTwo, "probe2.zuvo.example", 80}, {hosts::kChat, "chat.zuvo.example", 5222},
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

// The override text of an entry: from the environment, else from the
// machine's hosts file; false when there is none.
bool OverrideOf(const Entry& e, std::string& text, std::string& source) {
    std::string var = "ZUVO_HOST_" + std::string(e.name);
    if (const char* v = std::getenv(var.c_str()); v && *v) {
        text = v;
        source = var;
        return true;
    }
    // A refused root has no hosts file: its empty path must not turn into
    // the host's own "/machine/hosts.ini".
    std::string root = zuvo::machine::RootPath();
    if (root.empty()) return false;
    std::string path = root + "/machine/hosts.ini";
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == ';' || l.front() == '#' || l.front() == '[') continue;
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameNoCase(Trim(l.substr(0, eq)), e.name)) {
            text = std::string(Trim(l.substr(eq + 1)));  // the last line of a name wins
            found = true;
        }
    }
    if (found) source = path;
    return found;
}

bool Effective(const Entry& e, HostPort& out, std::string* error) {
    std::string text, source;
    if (!OverrideOf(e, text, source)) {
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

std::vector<std::string> OutsideHostNames() {
    std::vector<std::string> names;
    for (const Entry& e : kTable) names.emplace_back(e.name);
    return names;
}

}  // namespace zuvo::net
