/*
 * Checks the printf-like formatter through its two pairs of entry points: ZuvoStrFormatW and
 * ZuvoStrFormatA return the whole text as a string, while ZuvoFormatW and ZuvoFormatA write into a
 * caller's buffer and return the length the text needs. The string forms are used for the
 * conversion rules, the buffer forms for cutting, measuring and the cap on widths.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/Format.h"

namespace {

// Makes a narrow string for the comparison. Units from 0x80 up all become '#', so two different
// ones would compare equal; use it for ASCII results only.
std::string Utf16ToBytes(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '#');
    return out;
}

// Formats through both the wide and the narrow formatter where the case has
// no string argument, so the two stay in agreement.
struct NumberCase {
    const char* format;
    std::string expected;
    std::u16string wide;
};

TEST(Formatter, NumbersFollowTheCompilerRules) {
    // fmt holds the finished output of the call, not a format. Short sizes keep the low bits:
    // 70000 under %hd is 70000 - 65536 = 4464, and 300 under %hhd is 300 - 256 = 44. A zero with
    // precision 0 prints no digits, and a zero under %#x gets no prefix.
    struct {
        std::u16string fmt;
        std::u16string out;
    } cases[] = {
        {ZuvoStrFormatW(u"%d|%i|%u", -5, 7, 4000000000u), u"-5|7|4000000000"},
        {ZuvoStrFormatW(u"%I64x|%x|%X", 0x1234567890abcdefull, 255u, 255u), u"1234567890abcdef|ff|FF"},
        {ZuvoStrFormatW(u"%I64d|%I64u", -9000000000ll, 18446744073709551615ull), u"-9000000000|18446744073709551615"},
        {ZuvoStrFormatW(u"%lld|%llu", LLONG_MIN, 1ull), u"-9223372036854775808|1"},
        // %l is 32-bit as on the product's compiler.
        {ZuvoStrFormatW(u"%ld|%lu|%lx", static_cast<int32_t>(-1), static_cast<uint32_t>(4294967295u), 0xdeadbeefu),
         u"-1|4294967295|deadbeef"},
        {ZuvoStrFormatW(u"%I32d", -2), u"-2"},
        {ZuvoStrFormatW(u"%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 42, 42), u"   42|42   |-0042|+42| 42"},
        {ZuvoStrFormatW(u"%.3d|%.0d|%#x|%#o|%#x", 7, 0, 255u, 8u, 0u), u"007||0xff|010|0"},
        {ZuvoStrFormatW(u"%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 5), u"   1|2  |005"},
        {ZuvoStrFormatW(u"%hd|%hu|%hhd", 70000, 70000, 300), u"4464|4464|44"},
        {ZuvoStrFormatW(u"%f|%.2f|%8.3f|%-8.1f|%08.2f", 1.5, 2.345, 3.14159, 2.0, -1.5),
         u"1.500000|2.35|   3.142|2.0     |-0001.50"},
        {ZuvoStrFormatW(u"%lf", 1.5), u"1.500000"},
        // Exponents always have three digits.
        {ZuvoStrFormatW(u"%e|%E|%g", 1500.0, 0.00015, 1e-20), u"1.500000e+003|1.500000E-004|1e-020"},
        {ZuvoStrFormatW(u"%.18g", 0.1), u"0.100000000000000006"},
        {ZuvoStrFormatW(u"%.18g", 123456.0), u"123456"},
        {ZuvoStrFormatW(u"%%|%c|%5.1s|", u'x', u"abc"), u"%|x|    a|"},
        {ZuvoStrFormatW(u"100%"), u"100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToBytes(c.fmt), Utf16ToBytes(c.out));
}

TEST(Formatter, WideFormatTakesWideSAndNarrowCapitalS) {
    EXPECT_EQ(ZuvoStrFormatW(u"[%s][%S][%hs][%ls][%ws]", u"wide", "narrow", "h", u"l", u"w"),
              u"[wide][narrow][h][l][w]");
    EXPECT_EQ(ZuvoStrFormatW(u"[%c][%C][%hc][%lc]", u'\x4E2D', 'n', 'h', u'l'), u"[\x4E2D][n][h][l]");
    // A byte above 127 widens to the code unit of the same value.
    EXPECT_EQ(ZuvoStrFormatW(u"%S", "\xE9"), u"\u00E9");
    // A null string of either width prints a placeholder instead of being read.
    EXPECT_EQ(ZuvoStrFormatW(u"%s|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
              u"(null)|(null)");
}

TEST(Formatter, NarrowFormatTakesNarrowSAndWideCapitalS) {
    EXPECT_EQ(ZuvoStrFormatA("[%s][%S][%hs][%ls]", "narrow", u"wide", "h", u"l"), "[narrow][wide][h][l]");
    // A code unit with no 8-bit form prints as '?'.
    EXPECT_EQ(ZuvoStrFormatA("%S",
                             u"a\x4E2D"
                             u"b\u00E9"),
              "a?b\xE9");
    EXPECT_EQ(ZuvoStrFormatA("%I64x|%x|%x|", 0x18C2A3B4C5Dull, 1u, 0xACu), "18c2a3b4c5d|1|ac|");
}

TEST(Formatter, CutsToTheBufferAndReportsTheWholeLength) {
    char16_t buf[8];
    // Seven characters and the terminator fill the 8 units. The result is the uncut length, so a
    // value of the buffer size or more tells the caller that text was lost.
    int n = ZuvoFormatW(buf, 8, u"%s", u"0123456789");
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::u16string(buf), u"0123456");
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ZuvoFormatA(small, 4, "%d", 12), 2);
    EXPECT_STREQ(small, "12");
    // With no buffer and a size of 0 the call only measures.
    EXPECT_EQ(ZuvoFormatA(nullptr, 0, "%d", 12345), 5);
}

TEST(Formatter, NeverWritesThroughPercentN) {
    int target = 17;
    EXPECT_EQ(ZuvoStrFormatA("ab%nc", &target), "abc");
    EXPECT_EQ(target, 17);
}

}  // namespace

namespace {

TEST(Formatter, AbsurdWidthsAndPrecisionsAreCapped) {
    char buf[8];
    // A width that overflows an int is held at the cap rather than wrapping.
    EXPECT_EQ(ZuvoFormatA(buf, sizeof buf, "%99999999999d", 1), 1 << 16);
    EXPECT_STREQ(buf, "       ");
    // A negative width from an argument means left alignment by its magnitude, which for INT_MIN
    // does not fit an int. It is capped at 65536 too, so the digit comes first here, while above
    // it lies beyond the cut.
    EXPECT_EQ(ZuvoFormatA(buf, sizeof buf, "%*d", INT_MIN, 1), 1 << 16);
    EXPECT_STREQ(buf, "1      ");
    EXPECT_EQ(ZuvoFormatA(buf, sizeof buf, "%.99999999999d", 1), 1 << 16);
}

}  // namespace
