#include "platform/UrlMon.h"

#include <string>

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

HRESULT CoInternetParseUrl(LPCWSTR url, PARSEACTION action, DWORD flags, LPWSTR result, DWORD resultChars,
                           DWORD* resultLength, DWORD) {
    if (!url || !result || !resultLength) return E_POINTER;
    if (action != PARSE_CANONICALIZE) return INET_E_DEFAULT_ACTION;
    std::u16string out;
    for (const char16_t* p = url; *p; ++p) {
        if ((flags & URL_UNESCAPE) && *p == u'%') {
            int high = HexValue(p[1]);
            int low = high < 0 ? -1 : HexValue(p[2]);
            if (low >= 0) {
                out.push_back(static_cast<char16_t>(high * 16 + low));
                p += 2;
                continue;
            }
        }
        out.push_back(*p);
    }
    if (out.size() + 1 > resultChars) {
        *resultLength = static_cast<DWORD>(out.size() + 1);
        return E_POINTER;
    }
    out.copy(result, out.size());
    result[out.size()] = 0;
    *resultLength = static_cast<DWORD>(out.size());
    return S_OK;
}
