/*
 * Turns bytes into URL text, keeping ASCII letters, digits, "-._~" and the caller's extra
 * characters, and writing each other byte as '%' and two uppercase hex digits.
 */
#include "platform/PercentEncode.h"

namespace zuvo::fs {

std::u16string PercentEncode(std::string_view bytes, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    out.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || alsoKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char16_t>(c);
        } else {
            // A space, 0x20, becomes "%20"; a two-byte UTF-8 character becomes two escapes.
            out += u'%';
            out += static_cast<char16_t>(kHex[c >> 4]);
            out += static_cast<char16_t>(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace zuvo::fs
