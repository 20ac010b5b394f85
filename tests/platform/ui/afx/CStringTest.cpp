#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Text.h"
#include "platform/ui/afx/CString.h"

namespace {

std::string U8(const CString& s) { return zuvo::text::ToUtf8(s.Str()); }

TEST(CString, FormatFollowsTheProductCompilerRules) {
    CString name(u"Caf\u00E9");
    struct Case {
        CString out;
        const char* expected;
    } cases[] = {
        {[&] {
             CString s;
             s.Format(u"[%s][%S][%ls][%hs]", u"wide", "narrow", u"long", "short");
             return s;
         }(),
         "[wide][narrow][long][short]"},
        // A CString goes to %s as its text.
        {[&] {
             CString s;
             s.Format(u"<%s>", name);
             return s;
         }(),
         "<Caf\xC3\xA9>"},
        {[&] {
             CString s;
             s.Format(u"%5s|%-5s|%.2s", u"ab", u"ab", u"abcd");
             return s;
         }(),
         "   ab|ab   |ab"},
        {[&] {
             CString s;
             s.Format(u"%I64d|%I64u|%I64x", -9000000000ll, 18000000000000000000ull, 0x1234567890ull);
             return s;
         }(),
         "-9000000000|18000000000000000000|1234567890"},
        {[&] {
             CString s;
             s.Format(u"%x|%X|%08x|%#x", 0xbeefu, 0xbeefu, 0x2au, 255u);
             return s;
         }(),
         "beef|BEEF|0000002a|0xff"},
        {[&] {
             CString s;
             s.Format(u"%d%%|%u|%ld", -3, 7u, static_cast<int32_t>(-1));
             return s;
         }(),
         "-3%|7|-1"},
        {[&] {
             CString s;
             s.Format(u"%d|%s|", 12, static_cast<const WCHAR*>(nullptr));
             return s;
         }(),
         "12|(null)|"},
        {[&] {
             CString s(u"x=");
             s.AppendFormat(u"%d,%s", 5, CString(u"y"));
             return s;
         }(),
         "x=5,y"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(c.out), c.expected);
}

TEST(CString, FindAndExtractClampToTheText) {
    CString s(u"Hello, World");
    EXPECT_EQ(s.Find(u'o'), 4);
    EXPECT_EQ(s.Find(u'o', 5), 8);
    EXPECT_EQ(s.Find(u'o', 100), -1);
    EXPECT_EQ(s.Find(u"World"), 7);
    EXPECT_EQ(s.Find(u"world"), -1);
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_EQ(s.ReverseFind(u'o'), 8);
    EXPECT_EQ(s.FindOneOf(u",W"), 5);
    struct {
        CString got;
        const char* expected;
    } cases[] = {
        {s.Mid(7), "World"},
        {s.Mid(7, 2), "Wo"},
        {s.Mid(-3, 2), "He"},
        {s.Mid(20), ""},
        {s.Mid(10, 50), "ld"},
        {s.Left(5), "Hello"},
        {s.Left(-1), ""},
        {s.Left(99), "Hello, World"},
        {s.Right(5), "World"},
        {s.Right(0), ""},
        {s.Right(99), "Hello, World"},
        {s.SpanIncluding(u"leH"), "Hell"},
        {s.SpanExcluding(u" ,"), "Hello"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(c.got), c.expected);
    EXPECT_THROW(s.GetAt(12), std::out_of_range);
    EXPECT_EQ(s[0], u'H');
}

TEST(CString, EditingChangesWhatItReports) {
    CString s(u"a-b-c");
    EXPECT_EQ(s.Replace(u'-', u'+'), 2);
    EXPECT_EQ(s, u"a+b+c");
    EXPECT_EQ(s.Replace(u"+", u"--"), 2);
    EXPECT_EQ(s, u"a--b--c");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Replace(u"zz", u"x"), 0);
    EXPECT_EQ(s.Replace(u"--", u""), 2);
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(s.Remove(u'b'), 1);
    EXPECT_EQ(s.Insert(1, u"XY"), 4);
    EXPECT_EQ(s.Insert(99, u'!'), 5);
    EXPECT_EQ(s, u"aXYc!");
    EXPECT_EQ(s.Delete(1, 2), 3);
    EXPECT_EQ(s.Delete(2, 10), 2);
    EXPECT_EQ(s, u"ac");

    // Case folding is ASCII only: accented letters stay as they are.
    CString mixed(u"MiXeD \u00C9t\u00E9");
    EXPECT_EQ(U8(CString(mixed).MakeLower()), "mixed \xC3\x89t\xC3\xA9");
    EXPECT_EQ(U8(CString(mixed).MakeUpper()), "MIXED \xC3\x89T\xC3\xA9");
    EXPECT_EQ(CString(u"  \t pad \r\n").Trim(), u"pad");
    EXPECT_EQ(CString(u"xxpadxx").TrimLeft(u'x'), u"padxx");
    EXPECT_EQ(CString(u"-=pad=-").TrimRight(u"=-"), u"-=pad");

    WCHAR* buf = s.GetBuffer(10);
    buf[0] = u'Z';
    buf[1] = u'\0';
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"Z");
    s.GetBufferSetLength(3)[2] = u'q';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(2), u'q');
}

TEST(CString, ComparesOrdinallyOrIgnoringAsciiCase) {
    CString a(u"Apple"), b(u"apple");
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);  // 'A' sorts before 'a'
    EXPECT_EQ(a.Compare(u"Apple"), 0);
    EXPECT_LT(a.Compare(u"Applf"), 0);
    EXPECT_GT(a.Compare(u"App"), 0);
    EXPECT_EQ(a.CompareNoCase(b), 0);
    EXPECT_NE(CString(u"\u00C9").CompareNoCase(u"\u00E9"), 0);
    EXPECT_TRUE(CString("bytes\xE9") == u"bytes\u00E9");  // 8-bit text widens byte for code unit
    EXPECT_EQ(CString(u"ab") + u'c' + CString(u"d") + u"e", u"abcde");
    EXPECT_EQ(CString(u'-', 3), u"---");
}

TEST(CString, TokenizeSkipsRunsOfDelimiters) {
    CString s(u"  one, two,,three ");
    int pos = 0;
    std::vector<std::string> tokens;
    for (CString t = s.Tokenize(u" ,", pos); pos != -1; t = s.Tokenize(u" ,", pos)) tokens.push_back(U8(t));
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
