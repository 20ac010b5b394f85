// The run time's and Windows' wide-string calls of the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CrtStrings.h"
#include "platform/WinError.h"

namespace {

struct Utf8Row {
    std::string bytes;
    std::u16string wide;  // with U+FFFD per bad sequence
    bool valid;
};

class MultiByteUtf8 : public ::testing::TestWithParam<Utf8Row> {};

// Each row is converted three times: a size query, a lenient pass into a buffer of exactly that
// size, and a strict pass. The size query and the conversion must agree, since callers measure
// first and then allocate.
TEST_P(MultiByteUtf8, DecodesEachSequenceAndReplacesOrRefusesBadOnes) {
    const Utf8Row& row = GetParam();
    // The input is copied to a buffer of exactly its size, so a read past
    // it is seen by the sanitizers.
    std::vector<char> in(row.bytes.begin(), row.bytes.end());
    // The vector has no terminator, so its length is passed rather than -1. A row with no bytes
    // would not fit here, as a length of 0 is refused as a bad argument.
    const int len = static_cast<int>(in.size());
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, in.data(), len, nullptr, 0), static_cast<int>(row.wide.size()));
    std::u16string out(row.wide.size(), u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, in.data(), len, out.data(), static_cast<int>(out.size())),
              static_cast<int>(row.wide.size()));
    EXPECT_EQ(out, row.wide);
    SetLastError(0);
    const int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), len, out.data(),
                                           static_cast<int>(out.size()));
    if (row.valid) {
        EXPECT_EQ(strict, static_cast<int>(row.wide.size()));
    } else {
        EXPECT_EQ(strict, 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

// The number of U+FFFD depends on how far a sequence could still have been good. E0 80 AF gives
// three, because 80 cannot follow E0 and each byte is then bad by itself; E2 82 at the end gives
// one, because it is a correct start cut short. U+1F600 takes four bytes and becomes two UTF-16
// units.
INSTANTIATE_TEST_SUITE_P(Rows, MultiByteUtf8,
                         ::testing::Values(Utf8Row{"abc", u"abc", true},
                                           Utf8Row{"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
                                           Utf8Row{"\xE2\x82\xAC", u"\u20AC", true},
                                           Utf8Row{"\xF0\x9F\x98\x80", u"\U0001F600", true},
                                           Utf8Row{"a\x80z", u"a\uFFFDz", false},        // stray continuation
                                           Utf8Row{"\xC0\xAF", u"\uFFFD\uFFFD", false},  // overlong lead
                                           Utf8Row{"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
                                           Utf8Row{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},  // a surrogate
                                           Utf8Row{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
                                           Utf8Row{"ab\xE2\x82", u"ab\uFFFD", false},  // cut by the end
                                           Utf8Row{"\xE2\x82z", u"\uFFFDz", false}, Utf8Row{"\xFF", u"\uFFFD", false}));

TEST(MultiByte, AnsiIsLatinOneAndTheTerminatorCountsWithMinusOne) {
    const char text[] = "caf\xE9";
    WCHAR out[8];
    // Four characters and the terminator make 5. Byte E9 becomes U+00E9 directly, where UTF-8
    // would see an unfinished sequence.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 8), 5);
    EXPECT_EQ(std::u16string(out), u"caf\u00E9");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ok", -1, nullptr, 0), 3);
}

TEST(MultiByte, SmallBuffersAndBadArgumentsFailWithTheirCodes) {
    WCHAR out[4];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "hello", 5, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "hello", 5, nullptr, 0), 5);
    // Each row breaks one rule: null input with a length, a negative length other than -1, a
    // length of 0, an unsupported code page number, and a flag that is refused with UTF-8.
    struct {
        UINT cp;
        DWORD flags;
        const char* in;
        int len;
    } bad[] = {{CP_UTF8, 0, nullptr, 3},
               {CP_UTF8, 0, "a", -2},
               {CP_UTF8, 0, "a", 0},
               {1252, 0, "a", 1},
               {CP_UTF8, MB_PRECOMPOSED, "a", 1}};
    for (auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.cp, b.flags, b.in, b.len, out, 4), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(WideCompare, FoldsAsciiLettersOnly) {
    EXPECT_EQ(_wcsicmp(u"Friend", u"fRIEND"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    EXPECT_GT(_wcsicmp(u"abcd", u"ABC"), 0);
    EXPECT_NE(_wcsicmp(u"\u00E9", u"\u00C9"), 0);
    // Underscore is 0x5F, above 'A' (0x41) and below 'a' (0x61), so folding to upper case would
    // turn this result around.
    EXPECT_LT(_wcsicmp(u"_", u"a"), 0);  // letters fold to lower case before comparing
}

int FormatInto(WCHAR* buf, size_t n, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int r = vswprintf_s(buf, n, fmt, args);
    va_end(args);
    return r;
}

TEST(WideFormatSafe, FormatsWithTheProjectRulesAndEmptiesOnOverflow) {
    WCHAR buf[16];
    EXPECT_EQ(FormatInto(buf, 16, u"[%s] %d %S", u"ab", 42, "n"), 9);
    EXPECT_EQ(std::u16string(buf), u"[ab] 42 n");
    EXPECT_EQ(FormatInto(buf, 10, u"%s", u"123456789"), 9);
    // One more character than fits: empty text and -1, nothing past the end.
    WCHAR guard[12];
    // The call is told of 10 of the 12 elements, so the last two show a write past the stated
    // size.
    std::fill(std::begin(guard), std::end(guard), u'#');
    errno = 0;
    EXPECT_EQ(FormatInto(guard, 10, u"%s", u"1234567890"), -1);
    EXPECT_EQ(guard[0], 0);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(guard[10], u'#');
    EXPECT_EQ(guard[11], u'#');
    EXPECT_EQ(FormatInto(buf, 0, u"x"), -1);
    // buf still held the nine digits before these failing calls, so the zero found at its start is
    // new.
    EXPECT_EQ(FormatInto(buf, 16, nullptr), -1);
    EXPECT_EQ(buf[0], 0);
}

}  // namespace
