#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MachineRootFixture.h"
#include "platform/PrivateProfile.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

class PrivateProfile : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/c/ini"); }
    void Put(const std::string& text) { std::ofstream(m_root.Path() + "/c/ini/t.ini", std::ios::binary) << text; }
    std::string Get() {
        std::ifstream in(m_root.Path() + "/c/ini/t.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt", DWORD size = 64,
                        DWORD* count = nullptr) {
        WCHAR buf[512];
        DWORD n = GetPrivateProfileStringW(section, key, def, buf, size, kFile);
        if (count) *count = n;
        return std::u16string(buf, n);
    }
    static constexpr const char16_t* kFile = u"C:\\ini\\t.ini";
};

TEST_F(PrivateProfile, ReadsFollowWindowsRules) {
    Put("top=ignored\r\n[General]\r\nName = Zuvo \r\nQuoted=\"  padded  \"\r\nEmpty=\r\nNumber=42abc\r\n"
        "Name=second\r\n[ Other ]\nname=other\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        std::u16string expected;
    } cases[] = {
        {u"General", u"Name", u"Zuvo"},          // blanks around names and values dropped
        {u"GENERAL", u"nAME", u"Zuvo"},          // case-insensitive; the first occurrence wins
        {u"General", u"Quoted", u"  padded  "},  // one pair of quotes dropped
        {u"General", u"Empty", u""},
        {u"General", u"Missing", u"dflt"},
        {u"Missing", u"Name", u"dflt"},
        {u"other", u"NAME", u"other"},  // blanks inside the brackets dropped, bare line ends
        {u"General", u"top", u"dflt"},  // lines before the first section belong to none
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected)
            << zuvo::text::ToUtf8(c.section) << "/" << zuvo::text::ToUtf8(c.key);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Number", 7, kFile), 42u);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Empty", 7, kFile), 7u);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Name", 7, kFile), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Missing", 7, kFile), 7u);
    // A default's trailing blanks go; a missing file gives the default.
    EXPECT_EQ(Read(u"General", u"Missing", u"d  "), u"d");
    WCHAR buf[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"def", buf, 8, u"C:\\ini\\none.ini"), 3u);
}

TEST_F(PrivateProfile, ContentParsedOnceReadsAsTheFileFunctionsDo) {
    const std::string wide = "\xFF\xFE[\0w\0]\0\r\0\n\0k\0=\0\xE5\x65\r\0\n\0";
    const std::string files[] = {
        "top=ignored\r\n[General]\r\nName = Zuvo \r\nQuoted=\"  padded  \"\r\nEmpty=\r\nNumber=-42abc\r\n"
        "Name=second\r\n[ Other ]\nname=other\n[general]\r\nLate=1\r\n",
        std::string(wide.data(), wide.size()),
        "",
    };
    const std::pair<const char16_t*, const char16_t*> queries[] = {
        {u"General", u"Name"},  {u"GENERAL", u"nAME"},   {u" General ", u" Name "}, {u"General", u"Quoted"},
        {u"General", u"Empty"}, {u"General", u"Number"}, {u"General", u"Missing"},  {u"Missing", u"Name"},
        {u"other", u"NAME"},    {u"General", u"top"},    {u"General", u"Late"},     {u"w", u"k"},
    };
    for (const std::string& file : files) {
        Put(file);
        zuvo::fs::ProfileContent content(file);
        zuvo::fs::ProfileContent read;
        ASSERT_TRUE(zuvo::fs::ProfileContent::Read(kFile, read));
        for (const auto& [section, key] : queries) {
            SCOPED_TRACE(zuvo::text::ToUtf8(section) + "/" + zuvo::text::ToUtf8(key));
            std::u16string value = u"\u0001", fromFile = u"\u0001";
            bool present = content.Value(section, key, value);
            EXPECT_EQ(read.Value(section, key, fromFile), present);
            EXPECT_EQ(fromFile, value);
            EXPECT_EQ(present ? value : u"dflt", Read(section, key, u"dflt", 512));
            EXPECT_EQ(content.Int(section, key, 7), GetPrivateProfileIntW(section, key, 7, kFile));
        }
    }
    zuvo::fs::ProfileContent none;
    EXPECT_FALSE(zuvo::fs::ProfileContent::Read(u"C:\\ini\\none.ini", none));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PrivateProfile, NumbersAreReadSigned) {
    Put("[N]\r\nminus=-5\r\nplus=+7\r\nminusOne=-1\r\nblanks=\"   -12x\"\r\nsignOnly=-\r\n"
        "twoSigns=--3\r\nsignBlank=- 4\r\nbig=4294967295\r\nminInt=-2147483648\r\n");
    struct Case {
        const char16_t* key;
        INT expected;
    } cases[] = {
        {u"minus", -5},         {u"plus", 7},
        {u"minusOne", -1},      {u"blanks", -12},  // blanks skipped, digits end at the first other character
        {u"signOnly", 0},       {u"twoSigns", 0},
        {u"signBlank", 0},      {u"big", -1},  // the 32-bit result wraps
        {u"minInt", INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"N", c.key, 99, kFile)), c.expected)
            << zuvo::text::ToUtf8(c.key);
}

TEST_F(PrivateProfile, LongValuesAreCutToTheBuffer) {
    Put("[s]\r\nk=" + std::string(300, 'v') + "\r\n");
    DWORD n = 0;
    std::u16string got = Read(u"s", u"k", nullptr, 256, &n);
    EXPECT_EQ(n, 255u);
    EXPECT_EQ(got, std::u16string(255, u'v'));
    EXPECT_EQ(Read(u"s", u"k", nullptr, 1, &n), u"");
    EXPECT_EQ(n, 0u);
}

TEST_F(PrivateProfile, NullSectionOrKeyListsNames) {
    Put("[one]\r\na=1\r\nb=2\r\n[two]\r\n");
    DWORD n = 0;
    std::u16string sections = Read(nullptr, nullptr, nullptr, 64, &n);
    EXPECT_EQ(sections, std::u16string(u"one\0two\0", 8));
    std::u16string keys = Read(u"ONE", nullptr, nullptr, 64, &n);
    EXPECT_EQ(keys, std::u16string(u"a\0b\0", 4));
    // A list that does not fit is cut and still double-terminated.
    WCHAR buf[6];
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 6, kFile), 4u);
    EXPECT_EQ(std::u16string(buf, 6), std::u16string(u"one\0t\0", 6).substr(0, 4) + std::u16string(u"\0\0", 2));
}

TEST_F(PrivateProfile, WritesChangeOnlyWhatTheyName) {
    Put("; kept\r\n[Main]\r\nA=1\r\n\r\n[Next]\r\nC=3\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"main", u"a", u"10", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"B", u"2", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"D", u"4", kFile));
    EXPECT_EQ(Get(), "; kept\r\n[Main]\r\na=10\r\nB=2\r\n\r\n[Next]\r\nC=3\r\n\r\n[New]\r\nD=4\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Main", u"B", nullptr, kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Next", nullptr, nullptr, kFile));
    EXPECT_EQ(Get(), "; kept\r\n[Main]\r\na=10\r\n\r\n[New]\r\nD=4\r\n");
    // A new file is created; a missing folder is an error.
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\ini\\fresh.ini"));
    EXPECT_EQ(Read(u"s", u"k"), u"dflt");
    WCHAR buf[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, u"C:\\ini\\fresh.ini"), 1u);
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\nofolder\\x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(PrivateProfile, TextBeyondEightBitsIsKept) {
    Put("[s]\r\nbyte=\xE9t\xE9\r\n");
    EXPECT_EQ(Read(u"s", u"byte"), u"\u00e9t\u00e9");
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"wide", u"\u65e5\u672c", kFile));
    EXPECT_EQ(Read(u"s", u"wide"), u"\u65e5\u672c");
    EXPECT_EQ(Read(u"s", u"byte"), u"\u00e9t\u00e9");
    EXPECT_EQ(Get().substr(0, 2), "\xFF\xFE");
}

}  // namespace
