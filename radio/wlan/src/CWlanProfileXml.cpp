#include "CWlanProfileXml.h"
#include "platform/Wlan.h"

namespace {

// The root element with the schema namespace the WLAN service requires of
// every profile it stores.
constexpr const char16_t* kRootStart = u"<WLANProfile xmlns=\"" WLAN_PROFILE_SCHEMA_V1 "\">\r\n";

constexpr const char16_t* kManual = u"<connectionMode>manual</connectionMode>";
constexpr const char16_t* kAuto = u"<connectionMode>auto</connectionMode>";
constexpr const char16_t* kEss = u"<connectionType>ESS</connectionType>";
constexpr const char16_t* kIbss = u"<connectionType>IBSS</connectionType>";

const char16_t* AuthenticationElement(EAuthMode auth) {
    switch (static_cast<int32_t>(auth)) {
    case 1: return u"<authentication>open</authentication>";
    case 2: return u"<authentication>shared</authentication>";
    case 3: return u"<authentication>WPA</authentication>";
    case 4: return u"<authentication>WPAPSK</authentication>";
    case 5: return u"<authentication>none</authentication>";
    case 6: return u"<authentication>WPA2</authentication>";
    case 7: return u"<authentication>WPA2PSK</authentication>";
    default: return u"<authentication>unknown</authentication>";
    }
}

const char16_t* EncryptionElement(EEncType enc) {
    switch (static_cast<uint8_t>(enc)) {
    case 2: return u"<encryption>WEP</encryption>";
    case 3: return u"<encryption>TKIP</encryption>";
    case 4: return u"<encryption>AES</encryption>";
    default: return u"<encryption>none</encryption>";
    }
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

constexpr const char16_t* kCdataOpen = u"<![CDATA[";
constexpr const char16_t* kCdataClose = u"]]>";

// The name as it stands in the document. A name that begins or ends with
// white space, which a reader would otherwise trim, goes into a CDATA
// section as it stands: text there is literal, so an escape inside it would
// become part of the name. A "]]>" in such a name ends one section and
// starts the next between its "]]" and ">". Any other name is escaped.
std::u16string NameText(const std::u16string& name) {
    if (name.empty() || !(IsBlank(name.front()) || IsBlank(name.back()))) return CWlanProfileXml::Escape(name);
    std::u16string out = kCdataOpen;
    size_t start = 0;
    for (size_t at = name.find(kCdataClose); at != std::u16string::npos; at = name.find(kCdataClose, at + 1)) {
        out.append(name, start, at + 2 - start);
        out += kCdataClose;
        out += kCdataOpen;
        start = at + 2;
    }
    out.append(name, start, std::u16string::npos);
    out += kCdataClose;
    return out;
}

// The characters of the first name element at or after `from`: CDATA
// sections taken as they stand (a "</name>" inside one is part of the
// name), the text around them unescaped. Empty when the element is missing
// or never closed.
std::u16string NameElement(const std::u16string& doc, size_t from) {
    static const std::u16string open = u"<name>", close = u"</name>", cdataOpen = kCdataOpen, cdataClose = kCdataClose;
    size_t at = doc.find(open, from);
    if (at == std::u16string::npos) return {};
    at += open.size();
    std::u16string out, plain;
    while (at < doc.size()) {
        if (doc.compare(at, close.size(), close) == 0) return out + CWlanProfileXml::Unescape(plain);
        if (doc.compare(at, cdataOpen.size(), cdataOpen) == 0) {
            size_t end = doc.find(cdataClose, at + cdataOpen.size());
            if (end == std::u16string::npos) return {};
            out += CWlanProfileXml::Unescape(plain);
            plain.clear();
            out.append(doc, at + cdataOpen.size(), end - at - cdataOpen.size());
            at = end + cdataClose.size();
            continue;
        }
        plain += doc[at++];
    }
    return {};
}

// Replaces every occurrence; the count of replacements.
size_t ReplaceAll(std::u16string& doc, const std::u16string& what, const std::u16string& with) {
    size_t count = 0;
    for (size_t at = doc.find(what); at != std::u16string::npos; at = doc.find(what, at + with.size())) {
        doc.replace(at, what.size(), with);
        ++count;
    }
    return count;
}

bool StartsNoCase(const std::u16string& text, size_t at, const char16_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.size()) return false;
        char16_t a = text[at + i], b = prefix[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

std::u16string CWlanProfileXml::Escape(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::u16string CWlanProfileXml::Unescape(const std::u16string& text) {
    static const struct {
        const char16_t* reference;
        size_t length;
        char16_t character;
    } kReferences[] = {{u"&amp;", 5, u'&'}, {u"&lt;", 4, u'<'}, {u"&gt;", 4, u'>'}};
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text[i] == u'&') {
            for (const auto& r : kReferences) {
                if (text.compare(i, r.length, r.reference) == 0) {
                    out += r.character;
                    i += r.length - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i];
    }
    return out;
}

std::u16string CWlanProfileXml::Compose(const std::u16string& name, EEncType enc, ERouterType router, EAuthMode auth,
                                        const std::string& key, bool hidden) {
    const std::u16string nameText = NameText(name);
    std::u16string doc = kRootStart;
    doc += u"<name>" + nameText + u"</name>\r\n";
    doc += u"<SSIDConfig>\r\n<SSID>\r\n";
    doc += u"<name>" + nameText + u"</name>\r\n";
    doc += u"</SSID>\r\n";
    if (hidden) doc += u"<nonBroadcast>true</nonBroadcast>\r\n";
    doc += u"</SSIDConfig>\r\n";
    doc += router == ROUTER_TYPE_ADHOC ? kIbss : kEss;
    doc += u"\r\n";
    doc += kManual;
    doc += u"\r\n";
    doc += u"<autoSwitch>false</autoSwitch>\r\n";
    doc += u"<MSM>\r\n<security>\r\n<authEncryption>\r\n";
    doc += AuthenticationElement(auth);
    doc += u"\r\n";
    doc += EncryptionElement(enc);
    doc += u"\r\n";
    doc += u"<useOneX>false</useOneX>\r\n";
    doc += u"</authEncryption>\r\n";
    if (enc != ENC_TYPE_NONE) {
        // The key's bytes become code units of the same values.
        std::u16string wideKey(key.begin(), key.end());
        for (char16_t& c : wideKey) c = static_cast<char16_t>(static_cast<unsigned char>(c));
        doc += u"<sharedKey>\r\n<keyType>";
        doc += enc == ENC_TYPE_WEP ? u"networkKey" : u"passPhrase";
        doc += u"</keyType>\r\n<protected>false</protected>\r\n<keyMaterial>";
        doc += Escape(wideKey);
        doc += u"</keyMaterial>\r\n</sharedKey>\r\n";
    }
    doc += u"</security>\r\n</MSM>\r\n</WLANProfile>\r\n";
    return doc;
}

std::u16string CWlanProfileXml::ReadProfileName(const std::u16string& doc) { return NameElement(doc, 0); }

std::u16string CWlanProfileXml::ReadNetworkName(const std::u16string& doc) {
    size_t ssid = doc.find(u"<SSID>");
    if (ssid == std::u16string::npos) return {};
    return NameElement(doc, ssid);
}

bool CWlanProfileXml::IsManual(const std::u16string& doc) { return doc.find(kManual) != std::u16string::npos; }

EEncType CWlanProfileXml::ReadCipher(const std::u16string& doc) {
    static const std::u16string kOpen = u"<encryption>";
    size_t at = doc.find(kOpen);
    if (at == std::u16string::npos) return ENC_TYPE_OTHER;
    at += kOpen.size();
    if (StartsNoCase(doc, at, u"none")) return ENC_TYPE_NONE;
    if (StartsNoCase(doc, at, u"WEP")) return ENC_TYPE_WEP;
    if (StartsNoCase(doc, at, u"TKIP")) return ENC_TYPE_TKIP;
    if (StartsNoCase(doc, at, u"AES")) return ENC_TYPE_AES;
    return ENC_TYPE_OTHER;
}

std::u16string CWlanProfileXml::ToManual(const std::u16string& doc) {
    std::u16string out = doc;
    // A document that is manual already stays as it is: a second mode
    // element would make it one the service refuses.
    if (ReplaceAll(out, kAuto, kManual) == 0 && out.find(kManual) == std::u16string::npos) {
        ReplaceAll(out, kEss, std::u16string(kEss) + u"\r\n" + kManual);
        ReplaceAll(out, kIbss, std::u16string(kIbss) + u"\r\n" + kManual);
    }
    return out;
}

std::u16string CWlanProfileXml::ToAutomatic(const std::u16string& doc) {
    std::u16string out = doc;
    ReplaceAll(out, kManual, u"");
    return out;
}
