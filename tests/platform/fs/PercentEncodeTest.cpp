// The percent-encoding every address is built with: what stays as it is,
// what a caller keeps on top, and what becomes "%XX".
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/PercentEncode.h"
#include "platform/Text.h"

namespace {

TEST(PercentEncode, KeepsTheUnreservedAndWhatTheCallerKeepsAndEncodesEveryOtherByte) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::string_view alsoKept;
        const char16_t* encoded;
    } cases[] = {
        {"", "", u""},
        {"AZaz09-._~", "", u"AZaz09-._~"},
        // The separators of an address, a blank and the escape itself.
        {"a b/c?d#e&f=g%h+i", "", u"a%20b%2Fc%3Fd%23e%26f%3Dg%25h%2Bi"},
        {"a b/c?d#e", "/", u"a%20b/c%3Fd%23e"},
        // Bytes beyond ASCII (UTF-8 of U+00E9), a control byte and a NUL.
        {"caf\xC3\xA9\x01\x00z"sv, "/", u"caf%C3%A9%01%00z"},
        {"\xFF\x7F", "", u"%FF%7F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zuvo::fs::PercentEncode(c.bytes, c.alsoKept), c.encoded)
            << zuvo::text::ToUtf8(c.encoded) << " kept \"" << c.alsoKept << "\"";
}

}  // namespace
