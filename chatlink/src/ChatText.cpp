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
    std::string out;
    if (!text) return out;
    // One pass from UTF-16 to UTF-8: a message may be megabytes long. What
    // XML cannot carry and unpaired surrogates become U+FFFD.
    const size_t n = zuvo::text::WLen(text);
    out.resize(n * 3);
    char* at = out.data();
    auto put3 = [&at](unsigned c) {
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    };
    for (size_t i = 0; i < n; ++i) {
        const unsigned c = text[i];
        if (c < 0x80) {
            if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') *at++ = static_cast<char>(c);
            else put3(0xFFFD);
        } else if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A pair: four bytes, no more than its two units' six.
            const unsigned code = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
            *at++ = static_cast<char>(0xF0 | (code >> 18));
            *at++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if ((c >= 0xD800 && c <= 0xDFFF) || !XmlMayCarry(static_cast<WCHAR>(c))) {
            put3(0xFFFD);
        } else {
            put3(c);
        }
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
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
