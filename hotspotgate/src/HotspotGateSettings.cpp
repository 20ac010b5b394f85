#include "HotspotGateSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "CClassFactory.h"
#include "HotspotGateTrace.h"
#include "IProperty.h"
#include "NRegEntries.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace NHotspotGateSettings {

namespace {

const WCHAR* const kCaFile = u"Captive CA File";
const WCHAR* const kPlainHosts = u"Captive Plain Http Hosts";

std::string ReadMachineString(const WCHAR* name) {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) return {};
    WCHAR buffer[1024] = {0};
    if (!prop->ReadS(NRegEntries::APP_PROP_PATH, name, buffer, 1024, nullptr)) return {};
    std::string out;
    for (const WCHAR* p = buffer; *p; ++p) {
        if (*p > 0xFF) return {};  // no 8-bit form: not a usable path or host
        out.push_back(static_cast<char>(*p));
    }
    return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string LowerText(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

bool StartsNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && LowerText(s.substr(0, n)) == prefix;
}

}  // namespace

std::string CaFile() {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) return {};
    WCHAR buffer[1024] = {0};
    if (!prop->ReadS(NRegEntries::APP_PROP_PATH, kCaFile, buffer, 1024, nullptr) || !buffer[0]) return {};
    // A path of the product, as every other: any character, drive letters
    // and "\" separators mapped onto the host where the platform maps them.
    std::string host;
    std::string why;
    if (!zuvo::fs::ToHostPath(buffer, host)) {
        why = "not a usable path";
    } else {
        const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return host;
        }
        why = std::strerror(errno);
    }
    // Without its file an https login's certificate fails: traced at every
    // use, said on stderr once per path.
    const std::string path = zuvo::text::ToUtf8(buffer);
    HGTRACE(LOG_LEVEL_ERROR, 5004, "%hs|%hs|", path.c_str(), why.c_str());
    static std::mutex reportedLock;
    static std::set<std::string>* reported = new std::set<std::string>;
    std::lock_guard<std::mutex> hold(reportedLock);
    if (reported->insert(path).second)
        std::fprintf(stderr, "zuvo: the captive portal's authority file \"%s\" (Captive CA File) cannot be read: %s\n",
                     path.c_str(), why.c_str());
    return {};
}

std::string UrlHost(const std::string& url) {
    size_t start;
    if (StartsNoCase(url, "http://")) start = 7;
    else if (StartsNoCase(url, "https://")) start = 8;
    else return {};
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : LowerText(authority.substr(0, close + 1));
    }
    size_t colon = authority.find(':');
    if (colon != std::string::npos) authority.erase(colon);
    return LowerText(authority);
}

bool MaySendCredentials(const std::string& loginUrl) {
    if (StartsNoCase(loginUrl, "https://")) return true;
    if (!StartsNoCase(loginUrl, "http://")) return false;
    std::string host = UrlHost(loginUrl);
    if (host.empty()) return false;
    std::string list = ReadMachineString(kPlainHosts);
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(';', pos);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(pos, end - pos);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty() && LowerText(item) == host) return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace NHotspotGateSettings

#include "platform/OutsideHosts.h"

namespace NHotspotGateSettings {

// The web site as the product addresses it; the transport routes it.
std::string TestPageUrl() {
    zuvo::net::HostPort site;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kSite, site)) return {};
    std::string url = "http://" + site.host;
    if (site.port != 80) url += ":" + std::to_string(site.port);
    return url + "/test.html";
}

std::string WebSiteHost() {
    zuvo::net::HostPort site;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kSite, site);
    return site.host;
}

}  // namespace NHotspotGateSettings
