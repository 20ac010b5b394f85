#include "ProfileXml.h"

#include "platform/Text.h"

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

// The text of the first <tag> element at or after `from` that ends before
// `limit`; npos when none. A text wrapped as character data is taken as it
// stands, without entity decoding.
size_t Element(const std::string& xml, const std::string& tag, size_t from, std::string& text,
               size_t limit = std::string::npos) {
    std::string open = "<" + tag + ">", close = "</" + tag + ">";
    size_t a = xml.find(open, from);
    if (a == std::string::npos) return a;
    size_t b = xml.find(close, a + open.size());
    if (b == std::string::npos || (limit != std::string::npos && b + close.size() > limit)) return std::string::npos;
    std::string raw = xml.substr(a + open.size(), b - a - open.size());
    static const std::string cdataOpen = "<![CDATA[", cdataClose = "]]>";
    if (raw.size() >= cdataOpen.size() + cdataClose.size() && raw.compare(0, cdataOpen.size(), cdataOpen) == 0 &&
        raw.compare(raw.size() - cdataClose.size(), cdataClose.size(), cdataClose) == 0)
        text = raw.substr(cdataOpen.size(), raw.size() - cdataOpen.size() - cdataClose.size());
    else text = Decode(raw);
    return a;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An SSID's bytes from its hex form; false unless it is hex digits in pairs.
bool HexBytes(const std::string& hex, std::string& out) {
    if (hex.empty() || hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// The raw text of the first keyMaterial element: [begin, end) of its text.
bool KeySpan(const std::string& xml, size_t& begin, size_t& end) {
    static const std::string open = "<keyMaterial>", close = "</keyMaterial>";
    size_t a = xml.find(open);
    if (a == std::string::npos) return false;
    size_t b = xml.find(close, a + open.size());
    if (b == std::string::npos) return false;
    begin = a + open.size();
    end = b;
    return true;
}

}  // namespace

bool ParseProfile(const std::string& xml, ProfileFields& out) {
    ProfileFields f;
    if (Element(xml, "name", 0, f.name) == std::string::npos || f.name.empty()) return false;
    size_t ssid = xml.find("<SSID>");
    if (ssid == std::string::npos) return false;
    size_t ssidEnd = xml.find("</SSID>", ssid);
    if (ssidEnd == std::string::npos) return false;
    ssidEnd += 7;
    std::string hex, name;
    if (Element(xml, "hex", ssid, hex, ssidEnd) != std::string::npos) {
        if (!HexBytes(hex, f.ssid)) return false;
    } else if (Element(xml, "name", ssid, name, ssidEnd) != std::string::npos) {
        // Clients write each SSID byte as the character of that value; only a
        // name no byte-per-character form can hold is matched as UTF-8.
        if (!text::Narrow(text::FromUtf8(name), f.ssid)) f.ssid = name;
    } else {
        return false;
    }
    Element(xml, "authentication", 0, f.authentication);
    Element(xml, "encryption", 0, f.encryption);
    Element(xml, "keyMaterial", 0, f.keyMaterial);
    std::string flag;
    if (Element(xml, "protected", 0, flag) != std::string::npos) f.keyProtected = flag == "true";
    if (Element(xml, "nonBroadcast", 0, flag) != std::string::npos) f.nonBroadcast = flag == "true";
    if (Element(xml, "connectionMode", 0, flag) != std::string::npos) f.manual = flag == "manual";
    out = f;
    return true;
}

std::string ProtectKey(const std::string& xml) {
    std::string out = xml;
    size_t a, b;
    if (!KeySpan(out, a, b)) return out;
    // Not the key: a marker of the same kind a protected key carries.
    out.replace(a, b - a, std::string(64, '0'));
    size_t p = out.find("<protected>false</protected>");
    if (p != std::string::npos) out.replace(p, 28, "<protected>true</protected>");
    else if (out.find("<protected>true</protected>") == std::string::npos)
        out.insert(out.rfind("<keyMaterial>", a), "<protected>true</protected>");
    return out;
}

std::string TakeKey(const std::string& xml, const std::string& keyHolder) {
    size_t ha, hb, a, b;
    if (!KeySpan(keyHolder, ha, hb) || !KeySpan(xml, a, b)) return xml;
    std::string out = xml;
    out.replace(a, b - a, keyHolder, ha, hb - ha);
    size_t p = out.find("<protected>true</protected>");
    if (p != std::string::npos) out.replace(p, 27, "<protected>false</protected>");
    return out;
}

}  // namespace zuvo::sim
