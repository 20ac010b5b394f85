// Pages the engine asks the desktop application to open come from outside
// (a provider list, a server reply): only a plain http or https address
// without control characters is handed on.
#pragma once

#include <string>

namespace NWebAddress {

inline bool IsPlainWebAddress(const std::u16string& url) {
    const auto startsWith = [&](const char16_t* prefix) {
        const std::u16string p(prefix);
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i) {
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != p[i]) return false;
        }
        return true;
    };
    if (!startsWith(u"http://") && !startsWith(u"https://")) return false;
    for (char16_t c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace NWebAddress
