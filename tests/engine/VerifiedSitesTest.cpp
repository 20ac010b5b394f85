// The verified sites' judgement rules and the process-wide list that the
// internet verification copies and the server side replaces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CVerifiedSite.h"
#include "CVerifiedSitesList.h"
#include "SVerifiedSiteItem.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace verified_sites_test {

using zuvo_data_layer::SVerifiedSiteItem;

struct RuleCase {
    const char* what;
    SVerifiedSiteItem item;
    const char* headers;  // nullptr: no headers
    const char* body;     // nullptr: no body
    bool verified;
};

std::unique_ptr<CVerifiedSite> SiteOf(const SVerifiedSiteItem& item) {
    if (item.isHomeSite()) return std::make_unique<CVerifiedSiteByBody>(item.name, item.host, item.path, item.body);
    return std::make_unique<CVerifiedSiteByHeader>(item.name, item.host, item.path, item.headerName, item.headerValue);
}

const SVerifiedSiteItem kHomeItem(u"Home", u"site.example", u"/test.html", u"Zuvo test page.", u"", u"");
const SVerifiedSiteItem kIconItem(u"Probe", u"probe.example", u"/favicon.ico", u"", u"Content-Type", u"image/x-icon");

TEST(VerifiedSites, EachSiteJudgesAnAnswerByItsOwnRule) {
    const std::vector<RuleCase> cases = {
        {"body text in the middle", kHomeItem, "", "<html><p>Zuvo test page.</p></html>", true},
        {"body text at the very end", kHomeItem, "", "xxZuvo test page.", true},
        {"body text in another case", kHomeItem, "", "zuvo TEST page.", false},
        {"body text cut short", kHomeItem, "", "Zuvo test page", false},
        {"no body", kHomeItem, "Content-Type: text/html\r\n", nullptr, false},
        {"header with its value", kIconItem, "HTTP/1.1 200 OK\r\nContent-Type: image/x-icon\r\n", "", true},
        {"header value with parameters", kIconItem, "Content-Type: image/x-icon; charset=binary\r\n", "", true},
        {"header without the space after the colon", kIconItem, "Content-Type:image/x-icon\r\n", "", false},
        {"header name in lower case", kIconItem, "content-type: image/x-icon\r\n", "", false},
        {"header with another value", kIconItem, "Content-Type: image/png\r\n", "", false},
        {"header value cut by the text's end", kIconItem, "Content-Type: image/x-", "", false},
        {"only the first occurrence counts", kIconItem, "Content-Type: text/html\r\nContent-Type: image/x-icon\r\n", "",
         false},
        {"header name at the text's end", kIconItem, "Content-Type", "", false},
        {"no headers", kIconItem, nullptr, "Content-Type: image/x-icon", false},
        {"empty texts make a header site that never verifies", SVerifiedSiteItem(u"", u"", u"", u"", u"", u""),
         ": \r\n", ": ", false},
        {"an empty body text with a header makes a header site",
         SVerifiedSiteItem(u"X", u"x.example", u"/", u"", u"Server", u"gate"), "Server: gate\r\n", "", true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CVerifiedSite> site = SiteOf(c.item);
        EXPECT_EQ(site->IsHomeSite(), c.item.isHomeSite());
        const size_t length = c.body ? std::string(c.body).size() : 0;
        EXPECT_EQ(site->IsVerified(c.headers, c.body, length), c.verified);
    }
}

TEST(VerifiedSites, ABodyIsSearchedAsBytesPastEmbeddedZeros) {
    const CVerifiedSiteByBody site(u"Home", u"h", u"/test.html", u"Zuvo test page.");
    const std::string body = std::string("\0\0binary\0", 9) + "Zuvo test page.";
    EXPECT_TRUE(site.IsVerified(nullptr, body.data(), body.size()));
    EXPECT_FALSE(site.IsVerified(nullptr, body.data(), body.size() - 1));
}

std::vector<std::u16string> Describe(const std::vector<CVerifiedSite*>& sites) {
    std::vector<std::u16string> out;
    for (const CVerifiedSite* s : sites)
        out.push_back((s->IsHomeSite() ? u"body:" : u"header:") + s->GetName() + u"@" + s->GetHost() + s->GetPath());
    return out;
}

void Free(std::vector<CVerifiedSite*>& sites) {
    for (CVerifiedSite* s : sites) delete s;
    sites.clear();
}

TEST(VerifiedSites, TheListStartsBuiltInAndSetSitesReplacesItInOrder) {
    CVerifiedSitesList& list = CVerifiedSitesList::GetInstance();
    // Whatever an earlier test left: back to the built-in sites.
    list.SetSites(CVerifiedSitesList::DefaultSites());

    zuvo::net::HostPort site, one, two;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kSite, site));
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kProbeOne, one));
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kProbeTwo, two));
    std::vector<CVerifiedSite*> copies;
    list.CopySites(copies);
    ASSERT_EQ(copies.size(), 3u);
    auto* home = dynamic_cast<CVerifiedSiteByBody*>(copies[0]);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetHost(), zuvo::text::Widen(site.host));
    EXPECT_EQ(home->GetPath(), u"/test.html");
    EXPECT_EQ(home->GetBody(), u"Zuvo test page.");
    EXPECT_EQ(home->GetBody().size(), 15u);
    for (size_t i = 1; i < 3; ++i) {
        auto* icon = dynamic_cast<CVerifiedSiteByHeader*>(copies[i]);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetHost(), zuvo::text::Widen(i == 1 ? one.host : two.host));
        EXPECT_EQ(icon->GetPath(), u"/favicon.ico");
        EXPECT_EQ(icon->GetHeaderName(), u"Content-Type");
        EXPECT_EQ(icon->GetHeaderValue(), u"image/x-icon");
    }

    // Replaced entirely, in the items' order; earlier copies stay as they were.
    list.SetSites({kIconItem, kHomeItem});
    std::vector<CVerifiedSite*> after;
    list.CopySites(after);
    EXPECT_EQ(Describe(after), (std::vector<std::u16string>{u"header:Probe@probe.example/favicon.ico",
                                                            u"body:Home@site.example/test.html"}));
    EXPECT_EQ(copies[0]->GetPath(), u"/test.html");

    // CopySites appends to what the caller holds.
    list.CopySites(after);
    EXPECT_EQ(after.size(), 4u);

    list.Clear();
    std::vector<CVerifiedSite*> none;
    list.CopySites(none);
    EXPECT_TRUE(none.empty());

    list.SetSites(CVerifiedSitesList::DefaultSites());
    Free(copies);
    Free(after);
}

}  // namespace verified_sites_test
