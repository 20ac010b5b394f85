// The libcurl transport against the gateway: no redirect is followed,
// requests must be prepared, and certificates are checked against the CA
// the machine setting names, whatever characters its path holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "LibCURLTransport.h"

namespace zuvo::test {
namespace {

class Transport : public HotspotTest {};

TEST_F(Transport, RedirectIsReportedNotFollowed) {
    HotspotGatewayFixture gw({.page = "wispr302"});
    LibCURLTransport t;
    std::string headers, body;
    int32_t status = 0;
    ASSERT_TRUE(t.SetGet(gw.HttpUrl("/test.html")));
    ASSERT_TRUE(t.Perform(headers, body, &status));
    EXPECT_EQ(status, 302);
    EXPECT_NE(headers.find("Location: " + gw.HttpUrl("/portal")), std::string::npos);
    EXPECT_NE(body.find("<MessageType>100</MessageType>"), std::string::npos);
    ASSERT_EQ(gw.Requests().size(), 1u);
}

TEST_F(Transport, RequestsMustBePrepared) {
    HotspotGatewayFixture gw({});
    LibCURLTransport t;
    std::string headers, body;
    EXPECT_FALSE(t.AddHeader("X-A: 1"));
    EXPECT_FALSE(t.SetOption(HTTP_OPTION_FOLLOW_REDIRECTS, false));
    EXPECT_FALSE(t.Perform(headers, body, nullptr));
    ASSERT_TRUE(t.SetGet(gw.HttpUrl("/test.html")));
    ASSERT_TRUE(t.Perform(headers, body, nullptr));
    EXPECT_NE(body.find("Zuvo test page."), std::string::npos);
    // The handle is gone after a perform, whatever its outcome.
    std::string h2 = "kept", b2 = "kept";
    EXPECT_FALSE(t.Perform(h2, b2, nullptr));
    EXPECT_EQ(h2, "kept");
    EXPECT_EQ(b2, "kept");
}

TEST_F(Transport, EmptyBodyAndFailedRequests) {
    HotspotGatewayFixture gw({.page = "terms"});
    LibCURLTransport t;
    std::string headers, body = "old";
    int32_t status = 0;
    ASSERT_TRUE(t.SetGet(gw.HttpUrl("/test.html")));
    ASSERT_TRUE(t.Perform(headers, body, &status));
    EXPECT_EQ(status, 302);
    EXPECT_EQ(body, "");

    // Nothing listens on port 1: a failure with a reason,
    // the caller's strings untouched.
    std::string h2 = "kept", b2 = "kept";
    ASSERT_TRUE(t.SetGet("http://127.0.0.1:1/x"));
    EXPECT_FALSE(t.Perform(h2, b2, nullptr));
    EXPECT_EQ(b2, "kept");
    EXPECT_FALSE(t.GetErrorText().empty());

    // Only web schemes.
    ASSERT_TRUE(t.SetGet("file:///etc/passwd"));
    EXPECT_FALSE(t.Perform(h2, b2, nullptr));
}

// The transport keeps the body it was given: a caller's temporary may be
// gone, and its memory reused, before the request goes out.
TEST_F(Transport, APostSendsTheBodyItWasGivenEvenWhenTheCallersCopyIsGone) {
    HotspotGatewayFixture gw({});
    LibCURLTransport t;
    const std::string sent = std::string(3000, 'a') + "&end=1";
    ASSERT_TRUE(t.SetPost(gw.HttpUrl("/echo-post"), std::string(sent)));
    // The freed block of the temporary is likely taken by this one.
    std::string reuse(sent.size(), 'z');
    std::string headers, body;
    ASSERT_TRUE(t.Perform(headers, body, nullptr)) << t.GetErrorText();
    EXPECT_EQ(reuse.front(), 'z');
    const auto requests = gw.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_TRUE(requests[0].body == sent) << requests[0].body.substr(0, 40) << "...";
}

TEST_F(Transport, NoCookieOutlivesItsRequest) {
    HotspotGatewayFixture gw({});
    LibCURLTransport& t = LibCURLTransport::Instance();
    std::string headers, body;
    ASSERT_TRUE(t.SetGet(gw.HttpUrl("/set-cookie")));
    ASSERT_TRUE(t.Perform(headers, body, nullptr));
    EXPECT_NE(headers.find("Set-Cookie: session=s3cr3t"), std::string::npos);
    ASSERT_TRUE(t.SetGet(gw.HttpUrl("/echo-cookie")));
    ASSERT_TRUE(t.Perform(headers, body, nullptr));
    EXPECT_EQ(body, "");
}

TEST_F(Transport, CertificatesAreCheckedAgainstTheConfiguredCa) {
    HotspotGatewayFixture gw({.logoff = "150"});
    std::string headers, body;
    {
        LibCURLTransport t;
        ASSERT_TRUE(t.SetGet(gw.HttpsUrl("/logoff")));
        ASSERT_TRUE(t.Perform(headers, body, nullptr)) << t.GetErrorText();
        EXPECT_NE(body.find("<MessageType>130</MessageType>"), std::string::npos);
    }
    // Without the test CA the gateway's certificate is refused.
    SetMachineSetting(u"Captive CA File", "");
    LibCURLTransport t;
    ASSERT_TRUE(t.SetGet(gw.HttpsUrl("/logoff")));
    EXPECT_FALSE(t.Perform(headers, body, nullptr));
    // A host name the certificate does not name is refused too.
    SetMachineSetting(u"Captive CA File", HotspotGatewayFixture::CaFile());
    std::string url = gw.HttpsUrl("/logoff");
    url.replace(url.find("127.0.0.1"), 9, "127.0.0.2");
    ASSERT_TRUE(t.SetGet(url));
    EXPECT_FALSE(t.Perform(headers, body, nullptr));
}

// "Captive CA File" names its file as any path of the product, characters
// outside ASCII among them; a file that cannot be read is named once on
// stderr, and the gateway's certificate is then refused.
TEST_F(Transport, TheAuthorityFileIsReadUnderANameOutsideAsciiAndOneThatCannotBeReadIsNamedOnce) {
    HotspotGatewayFixture gw({.logoff = "150"});
    const std::string zurich = m_root.Path() + "/Z\xc3\xbcrich CA.pem";
    std::filesystem::copy_file(HotspotGatewayFixture::CaFile(), zurich);
    SetMachineSetting(u"Captive CA File", zurich);
    std::string headers, body;
    {
        LibCURLTransport t;
        ASSERT_TRUE(t.SetGet(gw.HttpsUrl("/logoff")));
        ASSERT_TRUE(t.Perform(headers, body, nullptr)) << t.GetErrorText();
        EXPECT_NE(body.find("<MessageType>130</MessageType>"), std::string::npos);
    }

    const std::string missing = m_root.Path() + "/gone/Z\xc3\xbcrich CA.pem";
    SetMachineSetting(u"Captive CA File", missing);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        LibCURLTransport t;
        ASSERT_TRUE(t.SetGet(gw.HttpsUrl("/logoff")));
        EXPECT_FALSE(t.Perform(headers, body, nullptr));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    const size_t first = said.find(missing);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("Captive CA File"), std::string::npos) << said;
    EXPECT_EQ(said.find(missing, first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace zuvo::test
