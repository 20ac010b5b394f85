#include "NStrOpers.h"

#include <string>

#include "platform/Text.h"

void NStrOpers::UnicodeToAnsi(const WCHAR* source, int size, char* destination) {
    if (!source || !destination || size <= 0) return;
    size_t len = zuvo::text::WLen(source);
    std::string narrow;
    bool ok = zuvo::text::Narrow(std::u16string_view(source, len), narrow);
    if (static_cast<size_t>(size) == len) {
        // Exactly the text's bytes, no terminator (fixed-width fields).
        if (ok) narrow.copy(destination, len);
        else destination[0] = 0;
        return;
    }
    if (!ok || narrow.size() + 1 > static_cast<size_t>(size)) {
        destination[0] = 0;
        return;
    }
    narrow.copy(destination, narrow.size());
    destination[narrow.size()] = 0;
}

void NStrOpers::AnsiToUnicode(const char* source, int size, WCHAR* destination) {
    if (!source || !destination || size <= 0) return;
    std::u16string wide = zuvo::text::Widen(source);
    if (wide.size() + 1 > static_cast<size_t>(size)) {
        destination[0] = 0;
        return;
    }
    wide.copy(destination, wide.size());
    destination[wide.size()] = 0;
}

void NStrOpers::StrCpySec(WCHAR* destination, int size, const WCHAR* source) {
    if (!source || !destination || size <= 0) return;
    size_t len = zuvo::text::WLen(source);
    if (len + 1 > static_cast<size_t>(size)) {
        destination[0] = 0;
        return;
    }
    std::char_traits<char16_t>::move(destination, source, len);
    destination[len] = 0;
}

void NStrOpers::StrCpySec(char* destination, int size, const char* source) {
    if (!source || !destination || size <= 0) return;
    size_t len = std::char_traits<char>::length(source);
    if (len + 1 > static_cast<size_t>(size)) {
        destination[0] = 0;
        return;
    }
    std::char_traits<char>::move(destination, source, len);
    destination[len] = 0;
}

void NStrOpers::StrCatSec(WCHAR* destination, int size, const WCHAR* source) {
    if (!source || !destination || size <= 0) return;
    size_t have = 0;
    while (have < static_cast<size_t>(size) && destination[have]) ++have;
    if (have == static_cast<size_t>(size)) return;  // not terminated: leave it
    size_t len = zuvo::text::WLen(source);
    if (have + len + 1 > static_cast<size_t>(size)) return;
    std::char_traits<char16_t>::move(destination + have, source, len);
    destination[have + len] = 0;
}
