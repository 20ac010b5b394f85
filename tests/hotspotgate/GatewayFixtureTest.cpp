// The hotspot gateway fixture's own behaviour that the engine's scenarios
// rely on: the header sites' icon, the test page held back on request, and
// login pages named by a host of their own that its certificate covers.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "LibCURLTransport.h"

namespace zuvo::test {
namespace gateway_fixture_test {

struct Answer {
    bool done = false;
    int32_t status = 0;
    std::string headers;
    std::string body;
};

Answer GetFromGateway(const std::string& url) {
    LibCURLTransport t;
    Answer a;
    a.done = t.SetGet(url) && t.Perform(a.headers, a.body, &a.status);
    return a;
}

class GatewayFixture : public HotspotTest {};

TEST_F(GatewayFixture, TheIconAnswersOnceOpenAndIsRedirectedLikeAnyPathBefore) {
    struct Case {
        const char* page;
        int32_t status;
        const char* header;  // a header line of the answer
    } cases[] = {
        {"open", 200, "Content-Type: image/x-icon\r\n"},
        {"plain", 302, "/captive\r\n"},
        {"wispr302", 302, "/portal\r\n"},
        {"terms", 302, "/terms\r\n"},
    };
    HotspotGatewayFixture gw({});
    for (const Case& c : cases) {
        gw.SetScenario({.page = c.page});
        Answer icon = GetFromGateway(gw.HttpUrl("/favicon.ico"));
        Answer page = GetFromGateway(gw.HttpUrl("/test.html"));
        ASSERT_TRUE(icon.done && page.done) << c.page;
        EXPECT_EQ(icon.status, c.status) << c.page;
        EXPECT_NE(icon.headers.find(c.header), std::string::npos) << c.page << ": " << icon.headers;
        if (c.status == 302) {
            // Closed, the icon is answered as the test page is.
            EXPECT_EQ(icon.status, page.status) << c.page;
            EXPECT_EQ(icon.body, page.body) << c.page;
        } else {
            EXPECT_FALSE(icon.body.empty());
        }
    }

    // A login opens the icon as well, with the content type the scenario gives.
    gw.SetScenario({.page = "wispr302", .faviconType = "image/x-icon; charset=binary"});
    Answer login;
    {
        LibCURLTransport t;
        // The transport reads the body when it performs: it lives until then.
        const std::string form = "UserName=u&Password=p";
        ASSERT_TRUE(t.SetPost(gw.HttpsUrl("/login"), form));
        ASSERT_TRUE(t.Perform(login.headers, login.body, &login.status)) << t.GetErrorText();
    }
    ASSERT_NE(login.body.find("<ResponseCode>50</ResponseCode>"), std::string::npos);
    Answer icon = GetFromGateway(gw.HttpUrl("/favicon.ico"));
    EXPECT_EQ(icon.status, 200);
    EXPECT_NE(icon.headers.find("Content-Type: image/x-icon; charset=binary\r\n"), std::string::npos) << icon.headers;
}

TEST_F(GatewayFixture, AHeldTestPageAnswersOnReleaseOrAtTheStop) {
    for (bool releaseByStop : {false, true}) {
        auto gw = std::make_unique<HotspotGatewayFixture>(GatewayScenario{});
        gw->HoldTestPage();
        Answer held;
        std::atomic<bool> answered{false};
        std::thread client([&, url = gw->HttpUrl("/test.html")] {
            held = GetFromGateway(url);
            answered = true;
        });
        // The request is recorded when it comes; its answer waits.
        ASSERT_TRUE(gw->WaitForRequest("/test.html")) << releaseByStop;
        EXPECT_FALSE(answered) << releaseByStop;
        // Other paths are not held.
        EXPECT_EQ(GetFromGateway(gw->HttpUrl("/favicon.ico")).status, 200) << releaseByStop;
        EXPECT_FALSE(answered) << releaseByStop;
        if (releaseByStop) gw.reset();
        else gw->ReleaseTestPage();
        client.join();
        EXPECT_EQ(held.status, 200) << releaseByStop;
        EXPECT_NE(held.body.find("Zuvo test page."), std::string::npos) << releaseByStop;
        if (gw) {
            // Released, later requests answer at once.
            EXPECT_EQ(GetFromGateway(gw->HttpUrl("/test.html")).status, 200);
        }
    }
}

// POSTs to an https URL through connect-to (as a world reaches the
// gateway), with the test CA trusted and verification on; the curl result
// and the body.
CURLcode PostThrough(const std::string& url, const std::string& connectTo, std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;
    curl_slist* route = curl_slist_append(nullptr, connectTo.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, route);
    curl_easy_setopt(curl, CURLOPT_CAINFO, HotspotGatewayFixture::CaFile().c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "UserName=u&Password=p");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(route);
    return rc;
}

TEST_F(GatewayFixture, TheLoginHostNamesTheLoginUrlsAndItsCertificateCoversIt) {
    const std::string host = "login.trustive.example";
    HotspotGatewayFixture gw({.page = "wispr302", .loginHost = host});
    Answer page = GetFromGateway(gw.HttpUrl("/test.html"));
    ASSERT_EQ(page.status, 302);
    const std::string loginUrl = "https://" + host + "/login?res=notyet";
    EXPECT_NE(page.body.find("<LoginURL>" + loginUrl), std::string::npos) << page.body;

    // Reached for that name at the gateway's https port, the certificate
    // verifies and the login succeeds, its logoff URL under the same name.
    std::string body;
    const std::string port = std::to_string(gw.HttpsPort());
    ASSERT_EQ(PostThrough(loginUrl, host + ":443:127.0.0.1:" + port, body), CURLE_OK);
    EXPECT_NE(body.find("<ResponseCode>50</ResponseCode>"), std::string::npos) << body;
    EXPECT_NE(body.find("<LogoffURL>https://" + host + "/logoff</LogoffURL>"), std::string::npos) << body;
    EXPECT_EQ(gw.Requests().back().target.rfind("/login?", 0), 0u);

    // A name the certificate does not cover is refused.
    body.clear();
    EXPECT_EQ(PostThrough("https://login.other.example/login", "login.other.example:443:127.0.0.1:" + port, body),
              CURLE_PEER_FAILED_VERIFICATION);

    // A login host that is no host name starts no gateway.
    EXPECT_THROW(HotspotGatewayFixture({.loginHost = "bad host/"}), std::runtime_error);
}

}  // namespace gateway_fixture_test
}  // namespace zuvo::test
