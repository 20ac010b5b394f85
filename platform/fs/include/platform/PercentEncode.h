// Percent-encoding of bytes for an address (a file address's path, a query's
// value): the one rule every address the product builds follows.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::fs {

// `bytes` with every byte outside the unreserved characters (letters, digits,
// '-', '.', '_', '~') and outside `alsoKept` written as "%XX" in upper-case
// hex. Text goes in as its UTF-8 bytes.
std::u16string PercentEncode(std::string_view bytes, std::string_view alsoKept = {});

}  // namespace zuvo::fs
