// Classification of the network behind the gateway, and the page dumps it
// writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CCaptiveDump.h"
#include "CHotspotGateClient.h"
#include "CPortalDumpCollector.h"
#include "CSendCaptiveInfo.h"
#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

namespace zuvo::test {
namespace {

class Classification : public HotspotTest {
protected:
    static std::string DumpValue(const char16_t* section, const char16_t* key) {
        std::u16string buffer(300000, u'\0');
        DWORD n = GetPrivateProfileStringW(section, key, u"", buffer.data(), static_cast<DWORD>(buffer.size()),
                                           CSendCaptiveInfo::GetCaptiveDumpFile());
        return CPortalDumpCollector::DecodeValue(std::string(buffer.begin(), buffer.begin() + n));
    }
};

TEST_F(Classification, EachKindOfNetwork) {
    struct Case {
        const char* page;
        bool wispr;
        bool acceptTerms;
        const char* loginPath;  // of the expected login URL; empty: none
        size_t requests;
        bool stageTwo;
    } cases[] = {
        {"wispr200", true, false, "/login", 1, false},
        {"wispr302", true, false, "/login", 1, false},
        {"terms", false, true, "", 2, true},
        {"twofields", false, false, "", 2, true},
        {"redirect", true, false, "/login", 2, true},
        {"plain", false, false, "", 2, true},
        {"nolocation", false, false, "", 1, false},
        {"open", false, false, "", 1, false},
        // A relative Location is followed; "Content-Location" is another header.
        {"relterms", false, true, "", 2, true},
        {"contentloc", false, true, "", 2, true},
        // An XHTML form whose DOCTYPE names a DTD that is never fetched.
        {"doctype", false, true, "", 2, true},
    };
    int n = 0;
    HotspotGatewayFixture gw({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        gw.SetScenario({.page = c.page});
        std::string bssid = "00:11:22:33:44:" + std::to_string(10 + n++);
        CHotspotGateClient client;
        SCaptiveInfo info = client.GetCaptiveInfo(bssid.c_str(), "Spot");
        EXPECT_EQ(info.m_bWISPr, c.wispr);
        EXPECT_EQ(info.m_bAcceptTerms, c.acceptTerms);
        EXPECT_EQ(info.m_loginURL, *c.loginPath ? gw.HttpsUrl(c.loginPath) : "");
        EXPECT_EQ(gw.Requests().size(), c.requests);
        EXPECT_EQ(CPortalDumpCollector::Instance().DumpedStage(bssid), c.stageTwo ? 2 : 1);
    }
}

TEST_F(Classification, XmlDeclarationInsideTheComment) {
    HotspotGatewayFixture gw({.page = "wispr200", .xmlDeclaration = true});
    CHotspotGateClient client;
    SCaptiveInfo info = client.GetCaptiveInfo("00:aa:bb:cc:dd:ee", "Spot");
    EXPECT_TRUE(info.m_bWISPr);
    EXPECT_EQ(info.m_loginURL, gw.HttpsUrl("/login"));
}

TEST_F(Classification, UnreachableTestPageLeavesBothFlagsFalse) {
    ScopedEnv site("ZUVO_HOST_SITE", "127.0.0.1:1");
    CHotspotGateClient client;
    SCaptiveInfo info = client.GetCaptiveInfo("00:aa:bb:cc:dd:01", "Spot");
    EXPECT_FALSE(info.m_bWISPr);
    EXPECT_FALSE(info.m_bAcceptTerms);
    EXPECT_EQ(CPortalDumpCollector::Instance().DumpedStage("00:aa:bb:cc:dd:01"), 0);
}

TEST_F(Classification, DumpStagesAreWrittenOncePerAccessPoint) {
    {
        HotspotGatewayFixture gw({.page = "terms"});
        CHotspotGateClient client;
        client.GetCaptiveInfo("00:11:22:33:44:55", "Cafe");
    }
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:55", u"Ssid"), "Cafe");
    EXPECT_NE(DumpValue(u"00:11:22:33:44:55", u"Header1").find("302"), std::string::npos);
    // Pages are written as received, each on its line.
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(CSendCaptiveInfo::GetCaptiveDumpFile(), host));
    std::ifstream in(host, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t body2 = raw.find("Body2=");
    ASSERT_NE(body2, std::string::npos);
    EXPECT_NE(raw.find("Terms of use.", body2), std::string::npos);
    {
        // The same access point again, now behind an open network: stage 1
        // was dumped already and is not written again.
        HotspotGatewayFixture gw({.page = "open"});
        CHotspotGateClient client;
        client.GetCaptiveInfo("00:11:22:33:44:55", "Cafe2");
    }
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:55", u"Ssid"), "Cafe");
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:55", u"Body1"), "");
}

// The list of dumped access points lives in the data store's encrypted
// file, written as soon as a page is dumped: a new process (here: a new
// collector) knows the access point and does not dump it again.
TEST_F(Classification, DumpedAccessPointsAreRememberedAcrossRestarts) {
    CPortalDumpCollector::Instance().Dump(1, "00:11:22:33:44:66", "Cafe", "HTTP/1.1 302 Found", "page");
    EXPECT_EQ(CPortalDumpCollector::Instance().DumpedStage("00:11:22:33:44:66"), 1);
    EXPECT_TRUE(CCaptiveDump().IsFileExist());
    CPortalDumpCollector::Restart();
    EXPECT_EQ(CPortalDumpCollector::Instance().DumpedStage("00:11:22:33:44:66"), 1);
}

// A page, its headers or an SSID holding line breaks cannot write into the
// dump file's structure: each value stays on its line and reads back whole.
TEST_F(Classification, DumpValuesKeepTheirLineBreaksInsideTheirLine) {
    const std::string injected = "\r\n[00:99:99:99:99:99]\r\nSsid=Evil\r\nBody1=forged\r\n";
    const std::string ssid = "Cafe" + injected;
    const std::string headers = "HTTP/1.1 200 OK\r\nServer: gw\\x\r\nX-A: " + injected;
    const std::string body = "<html>\\n is not a line feed" + injected + std::string(1, '\0') + "after a zero</html>";
    CPortalDumpCollector::Instance().Dump(1, "00:11:22:33:44:88", ssid, headers, body);
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:88", u"Ssid"), ssid);
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:88", u"Header1"), headers);
    EXPECT_EQ(DumpValue(u"00:11:22:33:44:88", u"Body1"), body);
    EXPECT_EQ(DumpValue(u"00:99:99:99:99:99", u"Ssid"), "");
    EXPECT_EQ(DumpValue(u"00:99:99:99:99:99", u"Body1"), "");
    std::u16string names(1000, u'\0');
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", names.data(), static_cast<DWORD>(names.size()),
                                       CSendCaptiveInfo::GetCaptiveDumpFile());
    EXPECT_EQ(names.substr(0, n), std::u16string(u"00:11:22:33:44:88") + u'\0');
}

TEST(DumpValues, EncodingIsUndoneAndNeverCutInsideAnEscape) {
    struct Case {
        std::string text;
        size_t room;
        const char16_t* encoded;
    } cases[] = {
        {"a\r\nb", 100, u"a\\r\\nb"},
        {"C:\\dir\\n", 100, u"C:\\\\dir\\\\n"},
        {std::string("x\0y", 3), 100, u"x\\0y"},
        {"ab\ncd", 3, u"ab"},  // the escape would not fit whole
        {"ab\ncd", 4, u"ab\\n"},
        {"", 10, u""},
    };
    for (const auto& c : cases) {
        size_t room = c.room;
        std::u16string encoded = CPortalDumpCollector::EncodeValue(c.text, room);
        EXPECT_EQ(encoded, c.encoded);
        EXPECT_EQ(room, c.room - encoded.size());
        std::string narrow(encoded.begin(), encoded.end());
        if (c.room >= c.text.size() * 2) {
            EXPECT_EQ(CPortalDumpCollector::DecodeValue(narrow), c.text);
        }
    }
}

TEST_F(Classification, DumpFileSizeLimit) {
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(CSendCaptiveInfo::GetCaptiveDumpFile(), host));
    struct Case {
        size_t size;
        bool written;
    } cases[] = {{CPortalDumpCollector::MAX_DUMP_FILE_BYTES, true},
                 {CPortalDumpCollector::MAX_DUMP_FILE_BYTES + 1, false}};
    HotspotGatewayFixture gw({.page = "wispr200"});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A comment section fills the file to the size wanted.
        std::string filler = "[filler]\r\n;";
        filler.append(c.size - filler.size() - 2, 'x');
        filler += "\r\n";
        {
            std::ofstream out(host, std::ios::binary | std::ios::trunc);
            out << filler;
        }
        ASSERT_EQ(std::filesystem::file_size(host), c.size);
        std::string bssid = "00:00:00:00:00:0" + std::to_string(n++);
        CHotspotGateClient client;
        EXPECT_TRUE(client.GetCaptiveInfo(bssid.c_str(), "Spot").m_bWISPr);
        EXPECT_EQ(CPortalDumpCollector::Instance().DumpedStage(bssid), c.written ? 1 : 0);
        std::u16string section(bssid.begin(), bssid.end());
        EXPECT_EQ(DumpValue(section.c_str(), u"Ssid"), c.written ? "Spot" : "");
        // A page is never let to push the file far beyond its limit.
        EXPECT_LE(std::filesystem::file_size(host), CPortalDumpCollector::MAX_DUMP_FILE_BYTES + 200);
    }
}

TEST_F(Classification, LargePagesAreCutToTheRoomLeft) {
    CPortalDumpCollector& dumps = CPortalDumpCollector::Instance();
    std::string big(300000, 'p');
    dumps.Dump(1, "00:00:00:00:00:aa", "Big", "HTTP/1.1 200 OK", big);
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(CSendCaptiveInfo::GetCaptiveDumpFile(), host));
    EXPECT_LE(std::filesystem::file_size(host), CPortalDumpCollector::MAX_DUMP_FILE_BYTES + 200);
    EXPECT_GT(std::filesystem::file_size(host), CPortalDumpCollector::MAX_DUMP_FILE_BYTES - 200);
    // Names from the page never reach a path, and a BSSID text that would
    // break out of its section is not dumped.
    dumps.Dump(1, "00:11]\r\n[x", "Evil", "h", "b");
    EXPECT_EQ(dumps.DumpedStage("00:11]\r\n[x"), 0);
}

}  // namespace
}  // namespace zuvo::test
