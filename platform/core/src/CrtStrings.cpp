#include "platform/CrtStrings.h"

#include <cerrno>
#include <string>

#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/WinError.h"

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;  // the run time's _NLSCMPERROR
    }
    for (;; ++a, ++b) {
        const WCHAR x = zuvo::text::FoldLower(*a), y = zuvo::text::FoldLower(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

int vswprintf_s(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
    if (!buffer || count == 0) {
        errno = EINVAL;
        return -1;
    }
    if (!format) {
        buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    va_list copy;
    va_copy(copy, args);
    const int n = ZuvoVFormatW(buffer, count, format, copy);
    va_end(copy);
    if (n < 0 || static_cast<size_t>(n) >= count) {
        buffer[0] = 0;
        errno = ERANGE;
        return -1;
    }
    return n;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at bytes[i] (i < n). Returns the code point, or
// -1 for a malformed sequence; `used` is the bytes it takes (a malformed
// sequence takes its lead byte and the continuation bytes that fit it).
long DecodeOne(const unsigned char* b, size_t n, size_t i, size_t& used) {
    const unsigned char lead = b[i];
    used = 1;
    if (lead < 0x80) return lead;
    size_t extra;
    long cp;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's allowed range
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return -1;  // a stray continuation, C0, C1 or F5-FF
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (i + k >= n) return -1;  // cut by the end of the input
        const unsigned char c = b[i + k];
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) return -1;
        cp = (cp << 6) | (c & 0x3F);
        used = k + 1;
    }
    return cp;
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int length, WCHAR* wide, int wideCount) {
    if (!bytes || length < -1 || length == 0 || wideCount < 0 || (wideCount > 0 && !wide))
        return Fail(ERROR_INVALID_PARAMETER);
    const bool utf8 = codePage == CP_UTF8;
    if (!utf8 && codePage != CP_ACP && codePage != CP_THREAD_ACP) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~(MB_ERR_INVALID_CHARS | (utf8 ? 0u : MB_PRECOMPOSED))) return Fail(ERROR_INVALID_PARAMETER);
    const size_t n = length == -1 ? std::char_traits<char>::length(bytes) + 1 : static_cast<size_t>(length);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);

    std::u16string out;
    out.reserve(n);
    if (!utf8) {
        for (size_t i = 0; i < n; ++i) out.push_back(b[i]);
    } else {
        for (size_t i = 0; i < n;) {
            size_t used = 1;
            const long cp = DecodeOne(b, n, i, used);
            i += used;
            if (cp < 0) {
                if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                out.push_back(kReplacement);
            } else if (cp >= 0x10000) {
                out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(cp));
            }
        }
    }
    if (out.size() > 0x7fffffffu) return Fail(ERROR_INVALID_PARAMETER);
    if (wideCount == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(wideCount)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::char_traits<char16_t>::copy(wide, out.data(), out.size());
    return static_cast<int>(out.size());
}
