/*
 * Checks two string helpers against tables of inputs: one reads a leading decimal integer, the
 * other orders two strings. The integer cases become separately named tests, while the comparison
 * cases run in one loop. Null input is covered for both.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ShellStrings.h"

namespace {

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
struct StrToIntCase {
    const char* name;
    std::u16string text;
    int expected;
};

class StrToInt : public ::testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToInt, ReadsTheLeadingSignedDecimalNumber) {
    EXPECT_EQ(StrToIntW(GetParam().text.c_str()), GetParam().expected);
}

// Reading stops at the first character that is not a digit, so "0x1F" gives 0, and a leading space
// is not skipped. The smallest int is written as a subtraction because 2147483648 does not fit an
// int before it is negated.
INSTANTIATE_TEST_SUITE_P(
    ShellStrings, StrToInt,
    ::testing::Values(StrToIntCase{"digits", u"12", 12}, StrToIntCase{"digitsThenLetters", u"12abc", 12},
                      StrToIntCase{"negative", u"-7", -7}, StrToIntCase{"plus", u"+5", 5},
                      StrToIntCase{"empty", u"", 0}, StrToIntCase{"letter", u"x", 0}, StrToIntCase{"signOnly", u"-", 0},
                      StrToIntCase{"leadingSpace", u" 4", 0}, StrToIntCase{"hexIsNotRead", u"0x1F", 0},
                      StrToIntCase{"largestInt", u"2147483647", 2147483647},
                      StrToIntCase{"smallestInt", u"-2147483648", -2147483647 - 1}),
    [](const ::testing::TestParamInfo<StrToIntCase>& info) { return std::string(info.param.name); });

TEST(ShellStrings, ANullTextIsZero) { EXPECT_EQ(StrToIntW(nullptr), 0); }

struct StrCmpCase {
    const char16_t* a;
    const char16_t* b;
    int sign;
};

// Order follows code unit values: 'B' (0x42) sorts before 'a' (0x61), and U+00E9 after 'z' (0x7A).
// Null sorts before text and equals null.
TEST(ShellStrings, StrCmpComparesCodeUnitsCaseSensitively) {
    const StrCmpCase cases[] = {
        {u"abc", u"abc", 0}, {u"abc", u"abd", -1}, {u"b", u"a", 1},       {u"ab", u"abc", -1}, {u"abc", u"ab", 1},
        {u"", u"", 0},       {u"", u"a", -1},      {u"B", u"a", -1},      {u"a", u"B", 1},     {u"\u00e9", u"z", 1},
        {nullptr, u"a", -1}, {u"a", nullptr, 1},   {nullptr, nullptr, 0},
    };
    for (const StrCmpCase& c : cases) {
        const int got = StrCmpW(c.a, c.b);
        // Only the sign counts, so a result of 5 becomes 1 - 0 = 1 and -5 becomes 0 - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << (c.a ? "a" : "null") << " vs " << (c.b ? "b" : "null");
    }
}

}  // namespace
