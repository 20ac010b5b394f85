#include "DownloadFileUrl.h"

#include "CPartitionsDatabase.h"
#include "CZuvoString.h"

namespace NDownloadFileUrl {

namespace {

constexpr size_t NO_POS = std::u16string::npos;
// A port has at most five digits (65535).
constexpr size_t MAX_PORT_DIGITS = 5;
constexpr unsigned MAX_PORT = 65535;
constexpr WORD HTTP_PORT = 80;
// Far below MAX_PATH, so that a folder and the name always fit together.
constexpr size_t MAX_NAME_CHARS = 128;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

bool EndsWithNoCase(const std::u16string& text, const std::u16string& suffix) {
    if (text.size() < suffix.size()) return false;
    const size_t from = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (LowerAscii(text[from + i]) != suffix[i]) return false;
    return true;
}

}  // namespace

EUrlRefusal Parse(const std::u16string& url, SUrlParts& out) {
    const size_t start = url.find(u"http://") != NO_POS ? 7 : 0;
    if (start > url.size()) return URL_NO_PATH;
    const size_t firstSlash = url.find(u'/', start);
    if (firstSlash == NO_POS) return URL_NO_PATH;
    // A ":" inside the path is no port separator.
    size_t colon = url.find(u':', start);
    if (colon != NO_POS && colon > firstSlash) colon = NO_POS;
    const size_t slash = firstSlash;

    SUrlParts parts;
    if (colon != NO_POS) {
        parts.host = url.substr(start, colon - start);
        size_t digits = 0;
        unsigned value = 0;
        for (size_t i = colon + 1; i < slash && IsDigit(url[i]); ++i) {
            if (++digits > MAX_PORT_DIGITS) return URL_BAD_PORT;
            value = value * 10 + static_cast<unsigned>(url[i] - u'0');
        }
        if (value > MAX_PORT) return URL_BAD_PORT;
        parts.port = static_cast<WORD>(value);
    } else {
        parts.host = url.substr(start, slash - start);
        parts.port = HTTP_PORT;
    }
    if (parts.host.empty()) return URL_NO_HOST;
    parts.path = url.substr(slash);
    parts.fileName = url.substr(url.rfind(u'/') + 1);
    out = parts;
    return URL_OK;
}

const WCHAR* RefusalText(EUrlRefusal why) {
    switch (why) {
    case URL_OK: return u"none";
    case URL_NO_PATH: return u"no path after the host";
    case URL_BAD_PORT: return u"the port is not a number from 0 to 65535";
    case URL_NO_HOST: return u"no host";
    }
    return u"unknown";
}

bool IsPlainFileName(const std::u16string& name) {
    if (name.empty() || name.size() > MAX_NAME_CHARS) return false;
    for (char16_t c : name) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsDigit(c) || c == u'.' ||
                             c == u'_' || c == u'-';
        if (!allowed) return false;
    }
    return name.find(u"..") == NO_POS;
}

bool IsPartitionDownloadName(const std::u16string& name) {
    return IsPlainFileName(name) && CPartitionsDatabase::IsPartitionFileName(CZuvoString(name.c_str()));
}

bool IsInstallerFileName(const std::u16string& name) {
    static const std::u16string prefix = u"zuvosetup";
    static const std::u16string suffix = u".exe";
    return IsPlainFileName(name) && name.size() >= prefix.size() + suffix.size() && StartsWithNoCase(name, prefix) &&
           EndsWithNoCase(name, suffix);
}

}  // namespace NDownloadFileUrl
