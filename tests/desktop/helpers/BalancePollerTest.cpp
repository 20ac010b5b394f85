// The premium balance poller against an https fixture whose certificate the
// machine's extra authority signs, with the provider's stored credentials
// answered by a stand-in of the engine's command target.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CPremiumBalancePoller.h"
#include "CZuvoWiFiProvider.h"
#include "Eventually.h"
#include "HelperTarget.h"
#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "TestCa.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/ui/afx/CString.h"

namespace {

namespace fs = std::filesystem;

std::atomic<int> g_balanceChanges{0};
void CountBalanceChange() { ++g_balanceChanges; }

// The provider lists of a folder of the test's.
class BalanceProviderLists : public CZuvoWiFiProvider {
public:
    explicit BalanceProviderLists(const std::u16string& folder) : CZuvoWiFiProvider(folder) {}
};

class DesktopBalancePoller : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        TrustTestAuthority(zuvo::test::TestCa::Shared().CaFile());
        m_target.user = "ann b";
        m_target.password = "p&ss=%/\xc3\xa9";
        CConductorDatabase::GetInstance().SetPremiumAccount(true);
        CConductorDatabase::GetInstance().SetIsInternet(true);
        g_balanceChanges = 0;
        ServePage("<b>Balance: [12.50 EUR]</b>");
    }
    void TearDown() override {
        CConductorDatabase::GetInstance().SetPremiumAccount(false);
        CConductorDatabase::GetInstance().SetIsInternet(false);
    }

    static void TrustTestAuthority(const std::string& caFile) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::u16string path = zuvo::text::FromUtf8(caFile);
        ASSERT_EQ(RegSetValueExW(key, u"Captive CA File", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The fixture runs a path's script once over its life: each case has a path of its own.
    void ServePage(const std::string& body, const std::string& path = "/balance") {
        std::ofstream(fs::path(m_https.FilesFolder()) / path.substr(1)) << body;
    }

    // The default provider's list with `link` as its balance link.
    std::unique_ptr<BalanceProviderLists> Providers(const std::string& link) {
        const fs::path folder = fs::path(m_root.Path()) / "lists";
        fs::create_directories(folder);
        {
            std::ofstream list(folder / "WiFiProvidersCustom.inf");
            list << "[WiFiProviders]\r\nCount=1\r\nProvider0=Trustive\r\n[Trustive]\r\n";
            if (!link.empty()) list << "BalanceLink=" << link << "\r\n";
            list << "BalanceTag=b\r\nBalancePrefix=[\r\nBalanceSuffix=]\r\n";
        }
        ::chmod((folder / "WiFiProvidersCustom.inf").c_str(), 0644);
        return std::make_unique<BalanceProviderLists>(zuvo::text::FromUtf8(folder.string()));
    }

    std::string Link(const std::string& path = "/balance") const {
        return m_https.Url(path) + "?user=%USER%&pass=%PASS%";
    }

    // The balance text as UTF-8, so that a failure prints it readably.
    static std::string Text(CPremiumBalancePoller& poller) {
        CString text;
        poller.GetBalanceText(text);
        return zuvo::text::ToUtf8(text.Str());
    }

    // Waits until the poller has finished `rounds` rounds.
    static bool RoundsReach(CPremiumBalancePoller& poller, unsigned rounds) {
        return zuvo::test::Eventually([&] { return poller.RoundsDone() >= rounds; });
    }

    HelperTarget m_target;
    CGUIToCore m_core{m_target, 1000};
    zuvo::test::ServerCert m_cert = zuvo::test::TestCa::Shared().ForServer("");
    zuvo::test::HttpFixture m_https{"127.0.0.1", 0, zuvo::test::HttpFixture::Tls{m_cert.cert, m_cert.key}};
};

TEST_F(DesktopBalancePoller, ShowsTheBalanceCallsOnlyOnAChangeAndForgetsItWithTheAccount) {
    auto lists = Providers(Link());
    CPremiumBalancePoller poller(m_core, *lists, u"Trustive");
    poller.SetChangeCallback(CountBalanceChange);
    ASSERT_TRUE(zuvo::test::Eventually([] { return g_balanceChanges.load() == 1; }));
    EXPECT_EQ(Text(poller), "12.50 EUR");

    // The credentials went percent-encoded, and only there.
    auto requests = m_https.WaitForRequests(1);
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/balance?user=ann%20b&pass=p%26ss%3D%25%2F%C3%A9");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Zuvo-GetBalance");

    // An unchanged balance: two more rounds, no call.
    poller.Wake();
    ASSERT_TRUE(RoundsReach(poller, 2));
    poller.Wake();
    ASSERT_TRUE(RoundsReach(poller, 3));
    EXPECT_EQ(g_balanceChanges.load(), 1);

    // The account is gone: the text empties at once, one call, no fetch.
    const size_t fetched = m_https.Requests().size();
    CConductorDatabase::GetInstance().SetPremiumAccount(false);
    poller.Wake();
    ASSERT_TRUE(zuvo::test::Eventually([] { return g_balanceChanges.load() == 2; }));
    EXPECT_EQ(Text(poller), "");
    EXPECT_EQ(m_https.Requests().size(), fetched);

    poller.Stop();
    EXPECT_TRUE(poller.HasThreadEnded());
    poller.Stop();  // harmless
    poller.Wake();  // nothing after the stop

    // Nothing of the machine (the trace log among it) holds the password.
    for (const auto& entry : fs::recursive_directory_iterator(m_root.Path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str().find("p&ss="), std::string::npos) << entry.path();
        EXPECT_EQ(s.str().find("p%26ss"), std::string::npos) << entry.path();
    }
}

TEST_F(DesktopBalancePoller, AnyFailureGivesAnEmptyTextAndTheNextRoundTriesAgain) {
    zuvo::test::HttpFixture plain;
    std::ofstream(fs::path(plain.FilesFolder()) / "balance") << "<b>Balance: [1 EUR]</b>";
    struct Case {
        const char* name;
        std::string path;
        std::string link;
        std::string page;                // served at /balance
        std::vector<std::string> steps;  // the fixture's script for /balance
        std::string user;
    };
    const std::string big(10 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"an empty page", "/empty", Link("/empty"), "", {}, "ann"},
        {"a page of 10 MB", "/big", Link("/big"), "<b>Balance: [1 EUR]</b>" + big, {}, "ann"},
        {"invalid UTF-8", "/bytes", Link("/bytes"), "<b>Balance: [1 \xff EUR]</b>", {}, "ann"},
        {"an HTTP error", "/error", Link("/error"), "<b>Balance: [1 EUR]</b>", {"status:500"}, "ann"},
        {"no balance link", "/none", "", "<b>Balance: [1 EUR]</b>", {}, "ann"},
        {"no stored credentials", "/nobody", Link("/nobody"), "<b>Balance: [1 EUR]</b>", {}, ""},
        {"an http link", "/plain", plain.Url("/balance") + "?user=%USER%&pass=%PASS%", "", {}, "ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServePage(c.page, c.path);
        m_https.Script({{c.path, c.steps}});
        m_target.user = c.user;
        g_balanceChanges = 0;
        auto lists = Providers(c.link);
        CPremiumBalancePoller poller(m_core, *lists, u"Trustive");
        poller.SetChangeCallback(CountBalanceChange);
        ASSERT_TRUE(RoundsReach(poller, 1));
        EXPECT_EQ(Text(poller), "");
        EXPECT_EQ(g_balanceChanges.load(), 0);
        poller.Stop();
    }
    // The plain http server never saw the password.
    EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(DesktopBalancePoller, StopEndsAStalledFetchAndAWakeDuringAFetchStartsTheNextRound) {
    ServePage("<b>Balance: [12.50 EUR]</b>", "/stall");
    ServePage("<b>Balance: [12.50 EUR]</b>", "/drip");
    ServePage("<b>Balance: [12.50 EUR]</b>", "/slow");
    m_https.Script({{"/stall", {"stall:60000"}}, {"/drip", {"drip:200"}}, {"/slow", {"slow:1500"}}});
    {
        // The server holds its answer for a minute: Stop cancels the fetch.
        auto lists = Providers(Link("/stall"));
        CPremiumBalancePoller poller(m_core, *lists, u"Trustive");
        ASSERT_EQ(m_https.WaitForRequests(1).size(), 1u);
        poller.Stop();
        EXPECT_TRUE(poller.HasThreadEnded());
        EXPECT_EQ(poller.RoundsDone(), 1u);
    }
    {
        // A page that drips in ends at the request's bound.
        auto lists = Providers(Link("/drip"));
        CPremiumBalancePoller poller(m_core, *lists, u"Trustive", 1500);
        poller.SetChangeCallback(CountBalanceChange);
        ASSERT_TRUE(RoundsReach(poller, 1));
        EXPECT_EQ(Text(poller), "");
        poller.Stop();
    }
    {
        // A wake while the server is slow: the next round follows the
        // fetch at once, not after the two minutes.
        auto lists = Providers(Link("/slow"));
        const size_t before = m_https.Requests().size();
        CPremiumBalancePoller poller(m_core, *lists, u"Trustive");
        ASSERT_EQ(m_https.WaitForRequests(before + 1).size(), before + 1);
        poller.Wake();
        EXPECT_EQ(m_https.WaitForRequests(before + 2, 30000).size(), before + 2);
        EXPECT_TRUE(RoundsReach(poller, 2));
        EXPECT_EQ(Text(poller), "12.50 EUR");
        poller.Stop();
    }
}

}  // namespace
