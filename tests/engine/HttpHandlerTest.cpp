// The HTTP handler's pieces on their own: how one answer is judged (the
// verified site's rule, a redirect's "Location" split at its first "?"),
// how report lines show an SSID, how a pass fills the check table, and the
// bad input a check thread refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CHotspotHandling.h"
#include "CHttpHandler.h"
#include "CVerifiedSite.h"
#include "CVerifiedSitesList.h"
#include "EngineHold.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "SVerifiedSiteItem.h"

namespace {

using zuvo::test::TraceKey;

// The handler's trace records: an empty list, too many sites, a bad entry index.
const TraceKey kNoSitesHandler{5, 49, 8644, std::nullopt};
const TraceKey kTooManySitesHandler{5, 49, 8645, std::vector<std::string>{"10", "9"}};
const TraceKey kBadIndexHandler{5, 49, 8650, std::nullopt};

const CVerifiedSiteByBody kHomeHandler(u"Home", u"home.example", u"/test.html", u"Zuvo test page!");
const CVerifiedSiteByHeader kIconHandler(u"Icon", u"icon.example", u"/favicon.ico", u"Content-Type", u"image/x-icon");

using J = CHttpHandler::SJudgement;

TEST(HttpHandlerJudge, EachAnswerGetsItsResultReportAndRedirect) {
    struct Case {
        const char* name;
        const CVerifiedSite* site;
        EZuvoHTTPReturnCode rc;
        const char16_t* headers;  // null: none
        const char* body;         // null: none
        int32_t result;
        J::EReport report;
        const char16_t* url;  // null: not redirected
        const char16_t* params;
        bool noLocation;
    };
    const Case cases[] = {
        {"home page found anywhere in the body", &kHomeHandler, eHTTPSuccess, u"HTTP/1.1 200 OK\r\n\r\n",
         "<html>.. Zuvo test page! ..</html>", 1, J::REPORT_VERIFIED, nullptr, nullptr, false},
        {"home site answering another page", &kHomeHandler, eHTTPSuccess, u"HTTP/1.1 200 OK\r\n\r\n",
         "<html>Pay at the desk</html>", 2, J::REPORT_CAPTIVE, nullptr, nullptr, false},
        {"home site without a body", &kHomeHandler, eHTTPSuccess, u"HTTP/1.1 200 OK\r\n\r\n", nullptr, 2,
         J::REPORT_CAPTIVE, nullptr, nullptr, false},
        {"redirect split at the first ?", &kHomeHandler, eHTTPRedirect,
         u"HTTP/1.1 302 Found\r\nLocation: http://portal.example/login?ap=1&next=/a?b\r\nServer: x\r\n\r\n", "", 2,
         J::REPORT_CAPTIVE, u"http://portal.example/login", u"ap=1&next=/a?b", false},
        {"redirect without ?", &kHomeHandler, eHTTPRedirect, u"HTTP/1.1 307 Temporary\r\nLocation: /captive\r\n\r\n",
         "", 2, J::REPORT_CAPTIVE, u"/captive", u"", false},
        {"redirect to parameters only", &kHomeHandler, eHTTPRedirect, u"HTTP/1.1 302 Found\r\nLocation: ?x=1\r\n\r\n",
         "", 2, J::REPORT_CAPTIVE, u"", u"x=1", false},
        {"redirect without Location", &kHomeHandler, eHTTPRedirect, u"HTTP/1.1 302 Found\r\n\r\n", "", 2,
         J::REPORT_CAPTIVE, nullptr, nullptr, true},
        {"redirect with the name in lower case", &kHomeHandler, eHTTPRedirect,
         u"HTTP/1.1 302 Found\r\nlocation: /captive?a\r\n\r\n", "", 2, J::REPORT_CAPTIVE, nullptr, nullptr, true},
        {"redirect without headers", &kHomeHandler, eHTTPRedirect, nullptr, "", 2, J::REPORT_CAPTIVE, nullptr, nullptr,
         true},
        {"home site not found", &kHomeHandler, eHTTPNotFound, u"HTTP/1.1 404 Not Found\r\n\r\n", "nf", 3,
         J::REPORT_FAILED, nullptr, nullptr, false},
        {"home site timed out", &kHomeHandler, eHTTPTimeout, nullptr, nullptr, 3, J::REPORT_FAILED, nullptr, nullptr,
         false},
        {"icon with parameters after the value", &kIconHandler, eHTTPSuccess,
         u"HTTP/1.1 200 OK\r\nContent-Type: image/x-icon; charset=binary\r\n\r\n", "ico", 1, J::REPORT_VERIFIED,
         nullptr, nullptr, false},
        {"header name in lower case", &kIconHandler, eHTTPSuccess,
         u"HTTP/1.1 200 OK\r\ncontent-type: image/x-icon\r\n\r\n", "ico", 3, J::REPORT_NONE, nullptr, nullptr, false},
        {"header without the space", &kIconHandler, eHTTPSuccess,
         u"HTTP/1.1 200 OK\r\nContent-Type:image/x-icon\r\n\r\n", "ico", 3, J::REPORT_NONE, nullptr, nullptr, false},
        {"header without headers", &kIconHandler, eHTTPSuccess, nullptr, "ico", 3, J::REPORT_NONE, nullptr, nullptr,
         false},
        {"a header site redirected is no portal", &kIconHandler, eHTTPRedirect,
         u"HTTP/1.1 302 Found\r\nLocation: /captive?a\r\n\r\n", "", 3, J::REPORT_NONE, nullptr, nullptr, false},
        {"a header site that failed", &kIconHandler, eHTTPOtherFailure, nullptr, nullptr, 3, J::REPORT_FAILED, nullptr,
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the web client gives it: a terminated copy, the length one beyond.
        std::vector<BYTE> body;
        if (c.body) body.assign(c.body, c.body + std::strlen(c.body) + 1);
        const J j = CHttpHandler::Judge(*c.site, c.rc, reinterpret_cast<const WCHAR*>(c.headers),
                                        c.body ? body.data() : nullptr, static_cast<DWORD>(body.size()));
        EXPECT_EQ(j.result, c.result);
        EXPECT_EQ(j.report, c.report);
        EXPECT_EQ(j.redirected, c.url != nullptr);
        EXPECT_EQ(j.noLocation, c.noLocation);
        if (c.url) {
            EXPECT_EQ(j.redirectURL, c.url);
            EXPECT_EQ(j.redirectParams, c.params);
        } else {
            EXPECT_TRUE(j.redirectURL.empty());
            EXPECT_TRUE(j.redirectParams.empty());
        }
    }
}

TEST(HttpHandlerJudge, ReportLinesShowAtMostThirtyTwoBytesOfAnSsid) {
    EXPECT_EQ(CHttpHandler::ReportSsid("Cafe"), "Cafe");
    EXPECT_EQ(CHttpHandler::ReportSsid(std::string(40, 'x')), std::string(32, 'x'));
    EXPECT_EQ(CHttpHandler::ReportSsid(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(CHttpHandler::ReportSsid(""), "");
}

// A name in a report line reads as the spots list shows it: UTF-8 as its
// characters, other bytes one character each, cut as the bytes are.
TEST(HttpHandlerJudge, ReportLinesShowAnSsidAsTheSpotsListDoes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"ASCII", "Cafe", u"Cafe"},
        {"UTF-8 with a sign and an emoji", "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80 Wi-Fi", u"Café ☕ 😀 Wi-Fi"},
        {"8-bit bytes that are no UTF-8", "Caf\xE9", u"Caf\u00E9"},
        {"a lone continuation byte", "A\x80Z", u"A\u0080Z"},
        {"up to a NUL", std::string("N\xC3\xA4h\0rest", 8), u"Näh"},
        {"32 bytes of 33", std::string(31, 'x') + "\xC3\xA9", std::u16string(31, u'x') + u"\u00C3"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(CHttpHandler::ReportSsidText(c.bytes), c.shown) << c.what;
}

zuvo_data_layer::SVerifiedSiteItem HomeItemHandler(int n) {
    const std::u16string i(1, static_cast<char16_t>(u'0' + n));
    return {u"Home" + i, u"home" + i + u".example", u"/test.html", u"phrase", u"", u""};
}

zuvo_data_layer::SVerifiedSiteItem IconItemHandler(int n) {
    const std::u16string i = n < 10 ? std::u16string(1, static_cast<char16_t>(u'0' + n))
                                    : u"1" + std::u16string(1, static_cast<char16_t>(u'0' + n - 10));
    return {u"Icon" + i, u"icon" + i + u".example", u"/favicon.ico", u"", u"Content-Type", u"image/x-icon"};
}

TEST(HttpHandlerChecks, APassUsesItsOwnSitesBehindTheQuickPassesHomeSitesAndNeverMoreThanNine) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    struct Case {
        const char* name;
        int homes;
        int icons;
        int quick;  // entries in use after each pass
        int full;
        bool tooMany;
    };
    const Case cases[] = {
        {"the built-in shape", 1, 2, 1, 3, false},
        {"two home sites stay in entries 0 and 1", 2, 3, 2, 5, false},
        {"one header site only: the quick pass checks it", 0, 1, 1, 1, false},
        {"one home site only: the full pass checks it again", 1, 0, 1, 2, false},
        {"twelve header sites: nine entries", 0, 12, 1, 9, true},
        {"home sites and eleven header sites: nine entries", 2, 11, 2, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<zuvo_data_layer::SVerifiedSiteItem> items;
        for (int i = 0; i < c.homes; ++i) items.push_back(HomeItemHandler(i));
        for (int i = 0; i < c.icons; ++i) items.push_back(IconItemHandler(i));
        CVerifiedSitesList::GetInstance().SetSites(items);
        engine.Traces().Clear();
        EXPECT_EQ(CHttpHandler::StartChecks(true), c.quick);
        EXPECT_EQ(CHttpHandler::StartChecks(false), c.full);
        EXPECT_EQ(engine.Traces().Seen(kTooManySitesHandler), c.tooMany);
    }
    // An empty list: no entries, traced.
    CVerifiedSitesList::GetInstance().SetSites({});
    EXPECT_EQ(CHttpHandler::StartChecks(true), 0);
    EXPECT_FALSE(CHttpHandler::CheckPass(false));
    EXPECT_TRUE(engine.Traces().Seen(kNoSitesHandler));
    // A check thread of an entry beyond the table ends with a trace.
    for (uintptr_t index : {10u, 15u}) {
        engine.Traces().Clear();
        CHttpHandler::PerformHTTPConnect(reinterpret_cast<void*>(index));
        EXPECT_EQ(engine.Traces().Count(kBadIndexHandler), 1u) << index;
    }
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerActions, WithoutAnAccessPointTheActionsAreTracedAndTellNobody) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    zuvo::test::HoldHttpHandler();
    engine.Traces().Clear();
    CHotspotHandling::OpenBrowser(nullptr);
    CHotspotHandling::CheckDisclaimer(nullptr);
    for (const char* action : {"2", "3"})
        EXPECT_TRUE(engine.Traces().Seen(TraceKey{5, 51, 8680, std::vector<std::string>{action}})) << action;
    // Neither the browser (C2A 5) nor the disclaimer (C2A 23) was asked for.
    for (const char* type : {"5", "23"})
        EXPECT_FALSE(engine.Traces().Seen(TraceKey{6, 39, 431, std::vector<std::string>{type, "0"}})) << type;
    EXPECT_TRUE(engine.Stop());
}

}  // namespace
