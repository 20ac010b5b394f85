// Whether a running program is the one a name of the product's list means.
#pragma once

#include <string_view>

#include "platform/Text.h"

namespace helper {

// The product's programs carry no extension here ("warden.exe" is the file
// `warden`): a name matches a program file that equals it or equals it
// without ".exe", case ignored. Nothing else matches, so "zuvo.exe" never
// takes `zuvo-sc` or `zuvo-webhost`.
inline bool ProgramNameMatches(std::u16string_view file, std::u16string_view name) {
    if (zuvo::text::EqualsNoCase(file, name)) return true;
    constexpr std::u16string_view kExe = u".exe";
    if (name.size() <= kExe.size() || !zuvo::text::EqualsNoCase(name.substr(name.size() - kExe.size()), kExe))
        return false;
    return zuvo::text::EqualsNoCase(file, name.substr(0, name.size() - kExe.size()));
}

}  // namespace helper
