#include <gtest/gtest.h>

#include <string>

#include "platform/ShellStrings.h"

namespace {

struct StrToIntCase {
    const char* name;
    std::u16string text;
    int expected;
};

class StrToInt : public ::testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToInt, ReadsTheLeadingSignedDecimalNumber) {
    EXPECT_EQ(StrToIntW(GetParam().text.c_str()), GetParam().expected);
}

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

}  // namespace
