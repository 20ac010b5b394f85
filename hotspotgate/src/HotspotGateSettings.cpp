#include "HotspotGateSettings.h"

#include <memory>

#include "CClassFactory.h"
#include "IProperty.h"
#include "NRegEntries.h"

namespace NHotspotGateSettings {

namespace {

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
