// The text rules applied to gateway bytes: header lookup, tag values, the
// login query split, form encoding and the page judgements.
#include <gtest/gtest.h>

#include "CPageClassifier.h"
#include "CWISPrUtils.h"
#include "HotspotTestBase.h"

namespace zuvo::test {
namespace {

// Feeds fixed strings to the text helpers of CWISPrUtils and the judgements of CPageClassifier and
// compares the results; no gateway runs here. The helpers cover the steps of a login: find the
// Location header, resolve it against the request, read tag values from the page, split the login
// URL's query and encode the form. The header, URL and tag helpers return an empty string for
// anything absent or refused, so a caller cannot tell the reasons apart. Each table prints its
// input on failure to show which row broke.
TEST(WISPrText, HeaderLookup) {
    struct Case {
        const char* headers;
        const char* name;
        // The value starts after the colon and any blanks and ends at CR LF, a bare LF or the end
        // of the text. The first of two equal headers wins, and the name must be followed directly
        // by the colon, so "Locations" does not match.
        const char* expected;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation:    http://gw/x\r\nServer: s\r\n", "Location", "http://gw/x"},
        {"HTTP/1.1 302 Found\r\nLocation:http://gw/y\n", "Location", "http://gw/y"},
        {"HTTP/1.1 302 Found\r\nLocation: http://gw/z", "Location", "http://gw/z"},
        // Header names are case-insensitive (an HTTP/2 gateway sends them in lower case).
        {"HTTP/1.1 302 Found\r\nlocation: http://gw/\r\n", "Location", "http://gw/"},
        {"HTTP/1.1 302 Found\r\nLOCATION: http://gw/u\r\n", "Location", "http://gw/u"},
        {"HTTP/1.1 200 OK\r\n\r\n", "Location", ""},
        // Only a name at the start of a line: never inside another header's
        // name or value.
        {"X-Location-Hint: 1\r\nLocation: a\r\n", "Location", "a"},
        {"HTTP/1.1 302 Found\r\nContent-Location: /captive\r\nLocation: /terms\r\n", "Location", "/terms"},
        {"HTTP/1.1 302 Found\r\nX-Note: see Location: /x\r\n", "Location", ""},
        {"Location: first\r\nLocation: second\r\n", "Location", "first"},
        {"HTTP/1.1 302 Found\r\nLocations: /no\r\n", "Location", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CWISPrUtils::GetHttpHeader(c.headers, c.name), c.expected) << c.headers;
}

TEST(WISPrText, LocationsResolveAgainstTheRequest) {
    // The examples of RFC 3986 section 5.4, and the schemes that are followed.
    const std::string base = "http://a/b/c/d;p?q";
    struct Case {
        const char* reference;
        // A relative path replaces what follows the base's last '/': "g" joins "/b/c/" to give
        // "/b/c/g". Each ".." drops one segment and stops at the root, so "../../../g" gives "/g".
        // Fragments are cut off, and a scheme other than http or https, in any case, gives an
        // empty result.
        const char* expected;
    } cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"},
        {"g#s", "http://a/b/c/g"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"https://gw.example:8443/terms?x=1", "https://gw.example:8443/terms?x=1"},
        {"HTTP://gw/T", "HTTP://gw/T"},
        {"g:h", ""},
        {"ftp://gw/file", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CWISPrUtils::ResolveUrl(base, c.reference), c.expected) << c.reference;
    // A base without a path still needs a '/' between the port and the relative name.
    EXPECT_EQ(CWISPrUtils::ResolveUrl("http://gw:8080", "terms"), "http://gw:8080/terms");
    EXPECT_EQ(CWISPrUtils::ResolveUrl("not a url", "/terms"), "");
}

TEST(WISPrText, TagValues) {
    struct Case {
        const char* text;
        const char* tag;
        // Entities stay undecoded, so "&amp;" comes back as it was. The closing tag is looked for
        // after the opening one, which is why a stray closing tag in front does no harm.
        const char* expected;
    } cases[] = {
        {"<MessageType>100</MessageType>", "MessageType", "100"},
        {"<a><LoginURL>https://g/l?x=1&amp;y=2</LoginURL></a>", "LoginURL", "https://g/l?x=1&amp;y=2"},
        {"<MessageType>100", "MessageType", ""},
        {"</MessageType><MessageType>7</MessageType>", "MessageType", "7"},
        {"<MessageType></MessageType>", "MessageType", ""},
        {"no tags at all", "Delay", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CWISPrUtils::GetTagValue(c.text, c.tag), c.expected) << c.text;
}

TEST(WISPrText, QuerySplitKeepsEveryParameter) {
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"a=1&b=2", {"a=1", "b=2"}},
        {"a=1&amp;b=2", {"a=1", "b=2"}},
        // A ';' later in the query is part of a parameter, never a separator.
        {"a=1&b=2&c=3;d", {"a=1", "b=2", "c=3;d"}},
        {"res=x&amp;ip=1.2.3.4;x&amp;port=3990", {"res=x", "ip=1.2.3.4;x", "port=3990"}},
        {"a=1&", {"a=1"}},
        {"", {}},
        {"single", {"single"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> params;
        CWISPrUtils::SplitParams(c.query, params);
        EXPECT_EQ(params, c.expected) << c.query;
    }
}

TEST(WISPrText, FormEncoding) {
    EXPECT_EQ(CWISPrUtils::FormEncode("user name"), "user+name");
    EXPECT_EQ(CWISPrUtils::FormEncode("a-b_c.d*e"), "a-b_c.d*e");
    // The byte E9 is negative where char is signed; it must be encoded as an unsigned value to
    // give "%E9".
    EXPECT_EQ(CWISPrUtils::FormEncode("p&s=w%\xE9"), "p%26s%3Dw%25%E9");
}

// Unlike the plain tests above, these need the fixture, which restarts the dump collector around
// each test.
class PageJudgement : public HotspotTest {};

TEST_F(PageJudgement, AcceptTermsForms) {
    struct Case {
        const char* page;
        // A submit or button input is required, with or without a form around it. One text field
        // beside it is still accepted, but two are not, as such a page may be asking for
        // credentials.
        bool acceptTerms;
    } cases[] = {
        {"<html><body><form><input type=\"text\"/><input type=\"submit\"/></form></body></html>", true},
        {"<html><body><div><form><input type=\"button\" value=\"OK\"/></form></div></body></html>", true},
        {"<input type=\"submit\"/>", true},
        {"<html><body><input type=\"text\"/><input type=\"text\"/><input type=\"submit\"/></body></html>", false},
        {"<html><body><input type=\"text\"/></body></html>", false},
        {"<html><body><p>Pay at the desk<br></body></html>", false},  // not well-formed
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CPageClassifier::IsAcceptTermsPortal(c.page), c.acceptTerms) << c.page;
}

TEST_F(PageJudgement, WISPrPages) {
    struct Case {
        const char* page;
        // Both MessageType and ResponseCode are needed, and they count even inside an HTML
        // comment. LoginURL is optional, so a page can be accepted with an empty URL.
        bool wispr;
        const char* loginURL;
    } cases[] = {
        {"<!--<MessageType>100</MessageType><ResponseCode>0</ResponseCode>"
         "<LoginURL>https://g/login?a=1&amp;b=2</LoginURL>-->",
         true, "https://g/login"},
        {"<MessageType>100</MessageType><ResponseCode>0</ResponseCode>", true, ""},
        {"<MessageType>100</MessageType>", false, ""},
        {"<ResponseCode>0</ResponseCode>", false, ""},
    };
    for (const auto& c : cases) {
        std::string url;
        EXPECT_EQ(CPageClassifier::IsWISPrPage(c.page, url), c.wispr) << c.page;
        EXPECT_EQ(url, c.loginURL) << c.page;
    }
}

}  // namespace
}  // namespace zuvo::test
