// The campaign cookies' scanners: what counts as the maker's cookie, how a
// value's parameters are read, and cookie files that are not what they
// should be.
#include <gtest/gtest.h>

#include <string>

#include "CookieScan.h"

namespace {

using helper::CampaignParameters;

TEST(CampaignCookie, ParametersFollowTheFirstTextAndEndAtTheirSeparators) {
    const std::string long1023(1023, 'a');
    struct Case {
        const char* what;
        std::string value;
        CampaignParameters want;
    } cases[] = {
        {"pairs", "x|ch=12|cm=345|ky=abc", {{"ch", "12"}, {"cm", "345"}, {"ky", "abc"}}},
        {"the first text is no parameter", "ch=5|cm=6", {{"cm", "6"}}},
        {"no separator", "ch=5", {}},
        {"'||' ends the list", "x|ch=1||cm=2", {{"ch", "1"}}},
        {"'||' at the very end", "x|ch=1||", {{"ch", "1"}}},
        {"a text ending at '|'", "x|ch=|cm=2|", {{"ch", ""}, {"cm", "2"}}},
        {"a '.' before a digit stays", "x|dt=1.5|ch=2", {{"dt", "1.5"}, {"ch", "2"}}},
        {"a '.' before the domain ends it all", "x|rl=www.zuvo.example|ch=1", {{"rl", "www"}}},
        {"a key without '='", "x|ch", {}},
        {"the first text found wins", "x|ch=1|ch=2", {{"ch", "1"}}},
        {"a text held to one block", "x|rl=" + long1023 + "b|ch=3", {{"rl", long1023}, {"ch", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CampaignParameters got;
        helper::ReadCampaignValue(c.value, got);
        EXPECT_EQ(got, c.want);
    }
}

TEST(CampaignCookie, OnlyTheMakersDomainAndItsHostsCount) {
    for (const char* domain : {"zuvo.example", ".zuvo.example", "www.zuvo.example", "WWW.Zuvo.Example"})
        EXPECT_TRUE(helper::IsMakerDomain(domain)) << domain;
    for (const char* domain : {"evilzuvo.example", "zuvo.example.evil", "example", "", ".", "zuvo.examples"})
        EXPECT_FALSE(helper::IsMakerDomain(domain)) << domain;
}

// A cookies.txt of the maker's campaign cookie among others: the same
// parameters whatever the pieces it arrives in.
TEST(CookiesTxt, TheMakersCampaignCookieIsFoundAcrossAnyPieces) {
    const std::string file =
        "# Netscape HTTP Cookie File\n"
        ".evilzuvo.example\tTRUE\t/\tFALSE\t2000000000\tUSER_CAMPAIGN_INITIAL\tx|ch=666|cm=666\n"
        "no tabs on this line at all\n"
        ".zuvo.example\tTRUE\t/\tFALSE\t2000000000\tsession\tx|ch=1\n"
        "#.zuvo.example\tTRUE\t/\tFALSE\t2000000000\tUSER_URL_INITIAL\tx|ai=commented\n"
        ".zuvo.example\tTRUE\t/\tFALSE\t2000000000\tUSER_CAMPAIGN_INITIAL\tv1|ch=12|cm=345|ky=word|cr=7\r\n"
        "#HttpOnly_www.zuvo.example\tFALSE\t/\tFALSE\t2000000000\tUSER_URL_INITIAL\tv2|lp=9|dt=2009.5.1|ai=3\n"
        "www.zuvo.example\tFALSE\t/\tFALSE\t2000000000\tUSER_URL_INITIAL\tv3|rl=last";  // no line end
    const CampaignParameters want{{"ch", "12"}, {"cm", "345"},      {"ky", "word"}, {"cr", "7"},
                                  {"lp", "9"},  {"dt", "2009.5.1"}, {"ai", "3"},    {"rl", "last"}};
    for (size_t piece : {1u, 7u, 1024u, 100000u}) {
        SCOPED_TRACE(piece);
        helper::CookiesTxtScanner scanner;
        for (size_t at = 0; at < file.size(); at += piece) scanner.Feed(std::string_view(file).substr(at, piece));
        scanner.Finish();
        EXPECT_EQ(scanner.Parameters(), want);
    }
    // 10 MB of other cookies and an overlong line before it change nothing.
    helper::CookiesTxtScanner big;
    const std::string other = ".other.example\tTRUE\t/\tFALSE\t0\tid\t" + std::string(60, 'z') + "\n";
    for (size_t written = 0; written < 10u * 1024 * 1024; written += other.size()) big.Feed(other);
    big.Feed(std::string(100000, 'q'));
    big.Feed("\n");
    big.Feed(file);
    big.Finish();
    EXPECT_EQ(big.Parameters(), want);
}

TEST(BrowserCookieFile, OnlyAFileWhoseFirstCookieIsTheCampaignsCounts) {
    const std::string campaign = "USER_CAMPAIGN_INITIAL\nx|ch=4|cm=5\nzuvo.example/\n1024\n1\n2\n3\n4\n*\n";
    const std::string other = "visits\n12\nwww.zuvo.example/\n1024\n1\n2\n3\n4\n*\n";
    const std::string lookalike = "USER_CAMPAIGN_INITIAL\nx|ch=9\nevilzuvo.example/\n1024\n1\n2\n3\n4\n*\n";
    const std::string second = "USER_URL_INITIAL\r\nx|ai=8|ch=7\r\nwww.zuvo.example/\r\n0\r\n1\r\n2\r\n3\r\n4\r\n*\r\n";
    struct Case {
        const char* what;
        std::string content;
        bool counts;
        CampaignParameters want;
    } cases[] = {
        {"campaign first", campaign + other + second, true, {{"ch", "4"}, {"cm", "5"}, {"ai", "8"}}},
        {"campaign second", other + campaign, false, {}},
        {"a look-alike domain", lookalike + campaign, false, {}},
        {"no '*' line", "USER_CAMPAIGN_INITIAL\nx|ch=4\nzuvo.example/\n", false, {}},
        {"garbage", std::string("\x01\x02*\n\xff", 6), false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CampaignParameters got;
        EXPECT_EQ(helper::ReadBrowserCookieFile(c.content, got), c.counts);
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
