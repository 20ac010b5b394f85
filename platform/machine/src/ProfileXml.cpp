#include "ProfileXml.h"

#include <cstdlib>

namespace zuvo::sim {

namespace {

std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        static const std::pair<const char*, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool done = false;
        for (auto& [name, c] : entities) {
            std::string n = name;
            if (s.compare(i, n.size(), n) == 0) {
                out.push_back(c);
                i += n.size() - 1;
                done = true;
                break;
            }
        }
        if (!done) out.push_back('&');
    }
    return out;
}

// The text of the first <tag> element at or after `from`; npos when none.
size_t Element(const std::string& xml, const std::string& tag, size_t from, std::string& text) {
    std::string open = "<" + tag + ">", close = "</" + tag + ">";
    size_t a = xml.find(open, from);
    if (a == std::string::npos) return a;
    size_t b = xml.find(close, a + open.size());
    if (b == std::string::npos) return std::string::npos;
    text = Decode(xml.substr(a + open.size(), b - a - open.size()));
    return a;
}

}  // namespace

bool ParseProfile(const std::string& xml, ProfileFields& out) {
    ProfileFields f;
    if (Element(xml, "name", 0, f.name) == std::string::npos || f.name.empty()) return false;
    size_t ssid = xml.find("<SSID>");
    std::string hex;
    if (ssid == std::string::npos) return false;
    if (Element(xml, "name", ssid, f.ssid) == std::string::npos) {
        if (Element(xml, "hex", ssid, hex) == std::string::npos) return false;
        f.ssid.clear();
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            char pair[3] = {hex[i], hex[i + 1], 0};
            char* end = nullptr;
            long v = std::strtol(pair, &end, 16);
            if (*end) return false;
            f.ssid.push_back(static_cast<char>(v));
        }
    }
    Element(xml, "authentication", 0, f.authentication);
    Element(xml, "encryption", 0, f.encryption);
    Element(xml, "keyMaterial", 0, f.keyMaterial);
    std::string flag;
    if (Element(xml, "nonBroadcast", 0, flag) != std::string::npos) f.nonBroadcast = flag == "true";
    if (Element(xml, "connectionMode", 0, flag) != std::string::npos) f.manual = flag == "manual";
    out = f;
    return true;
}

std::string ProtectKey(const std::string& xml) {
    std::string out = xml;
    size_t a = out.find("<keyMaterial>");
    if (a == std::string::npos) return out;
    a += 13;
    size_t b = out.find("</keyMaterial>", a);
    if (b == std::string::npos) return out;
    // Not the key: a marker of the same kind a protected key carries.
    out.replace(a, b - a, std::string(64, '0'));
    size_t p = out.find("<protected>false</protected>");
    if (p != std::string::npos) out.replace(p, 28, "<protected>true</protected>");
    return out;
}

}  // namespace zuvo::sim
