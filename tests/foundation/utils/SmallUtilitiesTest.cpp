#include <gtest/gtest.h>

#include <string>

#include "CHTTPUtils.h"
#include "NGlobalUtils.h"
#include "NStringUtils.h"

namespace {

TEST(NGlobalUtils, VersionsBecomeFourFieldsOfFourPlaces) {
    struct {
        int version;
        INT64 expected;
    } cases[] = {{3930, 3000900030000LL}, {4005, 4000000000005LL}, {0, 0}, {12345, 12000300040005LL}};
    for (const auto& c : cases) EXPECT_EQ(NGlobalUtils::converVersionTo64bit(c.version), c.expected) << c.version;
}

TEST(CHTTPUtils, HeaderValues) {
    const char16_t* headers = u"HTTP/1.1 302 Found\r\nLocation: /b\r\nServer:x\r\nEmpty:";
    struct {
        const char16_t* name;
        bool found;
        std::u16string value;
    } cases[] = {
        {u"Location", true, u"/b"}, {u"location", false, u""},  // case-sensitive
        {u"Server", true, u""},                                 // no blank after the colon: the first character is lost
        {u"Empty", true, u""},      {u"Missing", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string value;
        EXPECT_EQ(CHTTPUtils::GetHttpHeaderValue(headers, c.name, value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
    std::u16string value;
    EXPECT_FALSE(CHTTPUtils::GetHttpHeaderValue(nullptr, u"Location", value));
    EXPECT_FALSE(CHTTPUtils::GetHttpHeaderValue(headers, nullptr, value));
}

TEST(NStringUtils, FormattingNeverLetsAFaultOut) {
    char buf[32];
    EXPECT_EQ(NStringUtils::StrUtils_sprintf(buf, "%d-%s", 12, "ab"), 5);
    EXPECT_EQ(std::string(buf), "12-ab");
    WCHAR wbuf[32];
    EXPECT_EQ(NStringUtils::StrUtils_wsprintf(wbuf, u"%s=%S", u"k", "v"), 3);
    EXPECT_EQ(std::u16string(wbuf), u"k=v");
    EXPECT_EQ(NStringUtils::StrUtils_sprintf(nullptr, "%d", 1), -1);
    EXPECT_EQ(NStringUtils::StrUtils_sprintf_s(buf, 8, "%s", "1234567"), 7);
    EXPECT_EQ(NStringUtils::StrUtils_sprintf_s(buf, 8, "%s", "12345678"), -1);  // does not fit
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(NStringUtils::StrUtils_sprintf_s(nullptr, 8, "x"), -1);
    EXPECT_EQ(NStringUtils::StrUtils_strlen("abc"), 3u);
    EXPECT_EQ(NStringUtils::StrUtils_strlen(nullptr), 0u);
}

}  // namespace
