/*
 * Exercises CZuvoString, a text of 16-bit units that also converts to and from 8-bit text. Results
 * are read through Str, which copies by the stored length and not up to the first zero, so
 * embedded zeros take part in the comparison. The tests share no state, but inside a test the
 * order matters, because many checks build on the text that an earlier call left behind.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CZuvoString.h"

namespace {

std::u16string Str(const CZuvoString& s) { return std::u16string(s.c_str(), s.Length()); }

TEST(CZuvoString, NullInputsGiveOrLeaveEmptyText) {
    // The casts choose the constructor: a bare nullptr would fit both pointer types and be
    // ambiguous.
    EXPECT_TRUE(CZuvoString(static_cast<const WCHAR*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CZuvoString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CZuvoString(static_cast<const char*>(nullptr), 5).IsEmpty());
    CZuvoString s(u"abc");
    s += static_cast<const WCHAR*>(nullptr);
    s += static_cast<const char*>(nullptr);
    s.Append(nullptr, 3);
    EXPECT_EQ(Str(s), u"abc");
    // A null format leaves the text alone, while the null assignment after it empties the string,
    // so this check has to come first.
    s.Format(static_cast<const WCHAR*>(nullptr));
    EXPECT_EQ(Str(s), u"abc");
    s = static_cast<const WCHAR*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    // Assigning null gives an empty string, yet an empty string does not compare equal to null.
    EXPECT_FALSE(s == static_cast<const WCHAR*>(nullptr));
}

TEST(CZuvoString, ConstructsFromPiecesAndBytes) {
    EXPECT_EQ(Str(CZuvoString(u'x')), u"x");
    EXPECT_EQ(Str(CZuvoString(u"abcdef", 3)), u"abc");
    // The narrow count is the text's byte length: an embedded zero is kept.
    EXPECT_EQ(Str(CZuvoString("a\0b", 3)), std::u16string(u"a\0b", 3));
    CZuvoString s;
    s.Assign("xyz", 2);
    EXPECT_EQ(Str(s), u"xy");
    s.Assign(u"pqr", 1);
    EXPECT_EQ(Str(s), u"p");
    // The byte 0xE9 becomes the unit 0x00E9. It is neither decoded as UTF-8 nor sign-extended to
    // 0xFFE9.
    s += "\xE9";
    EXPECT_EQ(Str(s), u"p\u00E9");
}

TEST(CZuvoString, EveryByteSurvivesTheEightBitRoundTrip) {
    std::string all;
    // Zero is left out because c_str() text ends at the first zero; 255 values remain.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    CZuvoString s(all.c_str());
    ASSERT_EQ(s.Length(), 255);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(s.c_str()[i], static_cast<WCHAR>(i + 1));
    char* back = nullptr;
    // The count includes the terminator, 255 + 1. The caller owns the array and frees it with
    // delete[].
    EXPECT_EQ(s.ToAnsi(&back), 256);
    EXPECT_EQ(std::string(back), all);
    delete[] back;
}

TEST(CZuvoString, CodeUnitAbove255GivesEmptyEightBitText) {
    CZuvoString s(u"ab\x4E2D");
    char* out = nullptr;
    // Three units plus the terminator give 4 although the text is empty, so the return value does
    // not reveal the failed conversion.
    EXPECT_EQ(s.ToAnsi(&out), 4);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "");
    delete[] out;
    EXPECT_EQ(s.ToAnsi(static_cast<char**>(nullptr)), 0);
}

TEST(CZuvoString, ToAnsiIntoABufferNeedsRoomForTheTerminator) {
    CZuvoString s(u"abcd");
    char buf[5] = {'#', '#', '#', '#', '#'};
    EXPECT_FALSE(s.ToAnsi(buf, 4));
    // The '#' still in place shows that the refused call did not start writing: four characters
    // need five bytes.
    EXPECT_EQ(buf[0], '#');
    EXPECT_TRUE(s.ToAnsi(buf, 5));
    EXPECT_STREQ(buf, "abcd");
}

TEST(CZuvoString, CaseFoldsAsciiOnly) {
    CZuvoString s(u"abc");
    // Against a raw pointer the comparison ignores ASCII case, but between two objects it is
    // exact. Wrapping a literal in CZuvoString therefore changes the answer.
    EXPECT_TRUE(s == u"ABC");
    EXPECT_FALSE(s == CZuvoString(u"ABC"));
    EXPECT_TRUE(s != CZuvoString(u"ABC"));
    CZuvoString e(u"\u00E9");
    EXPECT_FALSE(e == u"\u00C9");
    EXPECT_FALSE(e == CZuvoString(u"\u00C9"));
    CZuvoString word(u"stra\u00DFe-\u00E9");
    word.ToUpperCase();
    EXPECT_EQ(Str(word), u"STRA\u00DFE-\u00E9");
    word.ToLowerCase();
    EXPECT_EQ(Str(word), u"stra\u00DFe-\u00E9");
}

TEST(CZuvoString, OrdersByUnsignedCodeUnitsPrefixFirst) {
    std::map<CZuvoString, int> m;
    m[CZuvoString(u"b")] = 1;
    // Compared as a signed 16-bit value, 0xFFFF would be -1 and sort before every letter here.
    m[CZuvoString(u"\xFFFF")] = 2;
    m[CZuvoString(u"ab")] = 3;
    m[CZuvoString(u"a")] = 4;
    std::u16string order;
    for (auto& [k, v] : m) order += Str(k) + u"|";
    EXPECT_EQ(order, u"a|ab|b|\xFFFF|");
    EXPECT_TRUE(CZuvoString(u"a") <= CZuvoString(u"a"));
    EXPECT_TRUE(CZuvoString(u"b") > CZuvoString(u"a"));
    // The first differing unit decides before length does, so the shorter "b" is the greater.
    EXPECT_TRUE(CZuvoString(u"b") >= CZuvoString(u"ab"));
}

TEST(CZuvoString, NumberConversions) {
    // Numbers skip leading blanks, accept a sign, stop at the first non-digit and clamp on
    // overflow. A bool is true just for the exact text "1": "01" and " 1" both convert to 1 but
    // are false.
    struct {
        const char16_t* text;
        int asInt;
        bool asBool;
    } cases[] = {
        {u"12abc", 12, false},  {u"abc", 0, false}, {u"1", 1, true},
        {u"true", 0, false},    {u"01", 1, false},  {u" 1", 1, false},
        {u"  -42", -42, false}, {u"+7", 7, false},  {u"99999999999", 2147483647, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZuvoString::ToInt(CZuvoString(c.text)), c.asInt) << std::string(c.text, c.text + 3);
        EXPECT_EQ(CZuvoString::ToLong(CZuvoString(c.text)), c.asInt);
        EXPECT_EQ(CZuvoString::ToBool(CZuvoString(c.text)), c.asBool);
    }
    // The value is parsed as signed and carried in an unsigned type, so -1 arrives as all ones.
    // FromInt64 below reverses this and prints "-1".
    EXPECT_EQ(CZuvoString::ToInt64(CZuvoString(u"-1")), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(CZuvoString::ToInt64(CZuvoString(u"9000000000")), 9000000000ull);
    EXPECT_DOUBLE_EQ(CZuvoString::ToDouble(CZuvoString(u" 2.5e2x")), 250.0);
    EXPECT_DOUBLE_EQ(CZuvoString::ToDouble(CZuvoString(u"nope")), 0.0);
    EXPECT_FLOAT_EQ(CZuvoString::ToFloat(CZuvoString(u"-0.25")), -0.25f);
    EXPECT_EQ(Str(CZuvoString::FromDouble(1.5)), u"1.500000");
    EXPECT_EQ(Str(CZuvoString::FromFloat(0.25f)), u"0.250000");
    EXPECT_EQ(Str(CZuvoString::FromInt64(0xFFFFFFFFFFFFFFFFull)), u"-1");
    EXPECT_EQ(Str(CZuvoString::FromInt(-12)), u"-12");
    EXPECT_EQ(Str(CZuvoString::FromLong(2147483647)), u"2147483647");
    EXPECT_EQ(Str(CZuvoString::FromBool(true)), u"1");
    EXPECT_EQ(Str(CZuvoString::FromBool(false)), u"0");
}

TEST(CZuvoString, FormatKeepsUpTo1023Characters) {
    std::u16string exact(1023, u'x');
    CZuvoString s;
    s.Format(u"%s", exact.c_str());
    EXPECT_EQ(s.Length(), 1023);
    std::u16string longer(1500, u'y');
    s.Format(u"%s", longer.c_str());
    EXPECT_EQ(s.Length(), 1023);  // a longer result is cut
    s.Format(u"%d-%s", 5, u"a");
    // In these formats %s takes 16-bit text and %S takes 8-bit text.
    s.AppendFormat(u"|%S", "b");
    EXPECT_EQ(Str(s), u"5-a|b");
}

TEST(CZuvoString, SizedFormatLimitsTheResult) {
    CZuvoString s;
    s.Format(6, u"%d", 123456);
    EXPECT_EQ(Str(s), u"123456");
    // The size counts characters without the terminator: 6 holds all of 123456, 5 cuts it to
    // 12345.
    s.Format(5, u"%d", 123456);
    EXPECT_EQ(Str(s), u"12345");
    // The limit applies to the appended piece, not to the whole: "ab" joins the five characters
    // already there.
    s.AppendFormat(2, u"%s", u"abc");
    EXPECT_EQ(Str(s), u"12345ab");
    s.Format(5, static_cast<const WCHAR*>(nullptr));
    EXPECT_EQ(Str(s), u"12345ab");
    std::u16string big(3000, u'z');
    // An explicit size may exceed the 1023 characters at which the unsized form cuts.
    s.Format(3000, u"%s", big.c_str());
    EXPECT_EQ(s.Length(), 3000);
}

TEST(CZuvoString, CopiesAreIndependentAndSelfAssignmentIsHarmless) {
    CZuvoString a(u"one");
    CZuvoString b(a);
    b += u"two";
    EXPECT_EQ(Str(a), u"one");
    CZuvoString& ref = a;
    a = ref;
    EXPECT_EQ(Str(a), u"one");
    // The source lies in the string's own storage, so it must be copied before that storage is
    // freed or overwritten.
    a = a.c_str() + 1;  // text from inside the string itself
    EXPECT_EQ(Str(a), u"ne");
}

}  // namespace
