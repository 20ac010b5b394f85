#include "ChatText.h"

#include <cstring>

#include "platform/Text.h"

namespace NChatText {

namespace {

// XML 1.0's Char production over UTF-16 code units: surrogates are judged
// in pairs by the UTF-8 conversion that follows.
bool XmlMayCarry(WCHAR c) {
    if (c == u'\t' || c == u'\n' || c == u'\r') return true;
    if (c < 0x20) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

bool ForbiddenInAddress(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
}

}  // namespace

std::string ToStreamText(const WCHAR* text) {
    std::u16string wide;
    if (text) {
        size_t n = zuvo::text::WLen(text);
        wide.reserve(n);
        for (size_t i = 0; i < n; ++i) wide.push_back(XmlMayCarry(text[i]) ? text[i] : static_cast<WCHAR>(0xFFFD));
    }
    return zuvo::text::ToUtf8(wide);
}

WCHAR* NewOwnerText(const char* utf8) {
    std::u16string wide = utf8 ? zuvo::text::FromUtf8(std::string_view(utf8, std::strlen(utf8))) : std::u16string();
    WCHAR* out = new WCHAR[wide.size() + 1];
    if (!wide.empty()) std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    out[wide.size()] = 0;
    return out;
}

bool IsContactJid(const std::string& jid) {
    size_t at = jid.find('@');
    size_t slash = jid.find('/');
    if (at == std::string::npos || at == 0 || (slash != std::string::npos && slash < at)) return false;
    size_t domainEnd = slash == std::string::npos ? jid.size() : slash;
    if (domainEnd == at + 1) return false;
    if (slash != std::string::npos && slash + 1 == jid.size()) return false;
    for (size_t i = 0; i < jid.size(); ++i) {
        char c = jid[i];
        if (ForbiddenInAddress(c)) return false;
        if (i < domainEnd && i != at && (c == '@' || c == ':')) return false;
    }
    return true;
}

std::string BareJid(const std::string& jid) { return jid.substr(0, jid.find('/')); }

}  // namespace NChatText
