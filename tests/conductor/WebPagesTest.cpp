// The web pages: addresses built from the base, the page and the client's
// ids, the checks before the browser is given one, and what the browser
// (a recording opener) was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "NZuvoWeb.h"
#include "ScopedEnv.h"
#include "platform/Text.h"

namespace {

constexpr DWORD kWebClient = 4000000000u;  // above 2^31: written as a signed number
constexpr DWORD kWebUser = 41;
constexpr DWORD kWebSession = 0x5E55;
const std::string kWebBase = "http://www.zuvo.example/client?page=";
const std::string kWebQuery = "&c=-294967296&u=41&t=24149";

class WebPages : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_log = m_root.Path() + "/opened.log";
        const std::string script = m_root.Path() + "/opener.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_log << "'\n";
        ::chmod(script.c_str(), 0755);
        m_opener = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", script);
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetClientId(kWebClient);
        model.SetSessionId(kWebSession);
        CUserPrefs::GetInstance().SetUserID(kWebUser);
        SetState(true, false, true, false);
        NZuvoWeb::ReloadBaseAddress();
    }
    void TearDown() override { NZuvoWeb::ReloadBaseAddress(); }

    static void SetState(bool internet, bool lan, bool loggedIn, bool loggingIn) {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetIsInternet(internet);
        model.SetLanConnected(lan);
        model.SetClientLoggedIn(loggedIn);
        model.SetLoggingIn(loggingIn);
    }
    void SetBase(const std::string& base) {
        std::filesystem::create_directories(m_root.Path() + "/c/ProgramData/Zuvo");
        std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Web]\r\nWeb Page=" << base << "\r\n";
        NZuvoWeb::ReloadBaseAddress();
    }
    std::vector<std::string> Opened() const {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Opens one more address after everything else and waits until the
    // opener was given that many, then answers them (without the last one)
    // sorted: the openers run side by side, in no set order. One opened
    // where nothing should be shows in place of an expected one.
    std::vector<std::string> OpenedWhenAll(size_t expected) const {
        const std::string sentinel = "http://sentinel.example/";
        SetState(true, false, true, false);
        EXPECT_EQ(NZuvoWeb::OpenURL(u"http://sentinel.example/"), NZuvoWeb::WEB_ERR_OK);
        EXPECT_TRUE(zuvo::test::Eventually([&] { return Opened().size() >= expected + 1; }));
        std::vector<std::string> lines = Opened();
        lines.erase(std::remove(lines.begin(), lines.end(), sentinel), lines.end());
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::string ProgramFolder() {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        return self.substr(0, self.rfind('/'));
    }

    std::string m_log;
    std::unique_ptr<zuvo::test::ScopedEnv> m_opener;
};

struct SWebCase {
    const char* what;
    std::function<NZuvoWeb::EWebErr()> open;
    bool internet;
    bool lan;
    bool loggedIn;
    bool loggingIn;
    NZuvoWeb::EWebErr expected;
    std::string address;  // what the opener is given; empty: nothing
};

TEST_F(WebPages, EachFunctionOpensItsAddressOrSaysWhyNot) {
    using NZuvoWeb::EWebPagesId;
    auto page = [](int id) { return [id] { return NZuvoWeb::GoToWebPage(static_cast<EWebPagesId>(id)); }; };
    const std::string help = ProgramFolder() + "/Help/WifiHelp/";
    const SWebCase cases[] = {
        {"page 60 carries no query", page(60), true, false, true, false, NZuvoWeb::WEB_ERR_OK, kWebBase + "60"},
        {"page 30 carries no query", page(30), false, true, true, false, NZuvoWeb::WEB_ERR_OK, kWebBase + "30"},
        {"another page carries the query", page(14), false, true, false, false, NZuvoWeb::WEB_ERR_OK,
         kWebBase + "14" + kWebQuery},
        {"a page the logic does not name", page(12345), true, false, true, false, NZuvoWeb::WEB_ERR_OK,
         kWebBase + "12345" + kWebQuery},
        {"page 14 without network", page(14), false, false, true, false, NZuvoWeb::WEB_ERR_NO_NETWORK, ""},
        {"page 45 without a user, without network", page(45), false, false, false, false,
         NZuvoWeb::WEB_ERR_NOT_LOGGED_IN, ""},
        {"page 5 while a login runs", page(5), true, false, true, true, NZuvoWeb::WEB_ERR_NOT_LOGGED_IN, ""},
        {"page 44 logged in", page(44), true, false, true, false, NZuvoWeb::WEB_ERR_OK, kWebBase + "44" + kWebQuery},
        {"page 18 is a help file, no network needed", page(18), false, false, false, false, NZuvoWeb::WEB_ERR_OK,
         help + "disabled/index.html"},
        {"page 80 is a help file", page(80), true, false, true, false, NZuvoWeb::WEB_ERR_OK,
         help + "premium/premium.html"},
        {"a spot id of 2^32 whole", [] { return NZuvoWeb::GoToSpotPage(1ull << 32); }, true, false, true, false,
         NZuvoWeb::WEB_ERR_OK, kWebBase + "9" + kWebQuery + "&r=4294967296"},
        {"the map spot needs no login", [] { return NZuvoWeb::GoToMapSpotPage(7); }, true, false, false, false,
         NZuvoWeb::WEB_ERR_OK, kWebBase + "26" + kWebQuery + "&r=7"},
        {"the spot editor", [] { return NZuvoWeb::GoToEditSpotPage(18446744073709551615ull); }, true, false, true,
         false, NZuvoWeb::WEB_ERR_OK, kWebBase + "25" + kWebQuery + "&r=18446744073709551615"},
        {"the notes without network", [] { return NZuvoWeb::GoToNotesPage(3); }, false, false, true, false,
         NZuvoWeb::WEB_ERR_NO_NETWORK, ""},
        {"the user's own profile", [] { return NZuvoWeb::GoToProfilePage(kWebUser); }, true, false, true, false,
         NZuvoWeb::WEB_ERR_OK, kWebBase + "7" + kWebQuery + "&userid=41"},
        {"another user's profile", [] { return NZuvoWeb::GoToProfilePage(42); }, true, false, true, false,
         NZuvoWeb::WEB_ERR_OK, kWebBase + "6" + kWebQuery + "&userid=42"},
        {"a user's spots", [] { return NZuvoWeb::GoToSpotPageUser(43); }, false, true, true, false,
         NZuvoWeb::WEB_ERR_OK, kWebBase + "23" + kWebQuery + "&userid=43"},
        {"an address of the caller", [] { return NZuvoWeb::OpenURL(u"https://www.example/x?y=1"); }, true, false, false,
         false, NZuvoWeb::WEB_ERR_OK, "https://www.example/x?y=1"},
        {"a file address", [] { return NZuvoWeb::OpenURL(u"file:///etc/passwd"); }, true, false, true, false,
         NZuvoWeb::WEB_ERR_BAD_URL, ""},
        {"an address without network", [] { return NZuvoWeb::OpenURL(u"http://www.example/"); }, false, false, true,
         false, NZuvoWeb::WEB_ERR_NO_NETWORK, ""},
    };
    std::vector<std::string> expected;
    for (const SWebCase& c : cases) {
        SetState(c.internet, c.lan, c.loggedIn, c.loggingIn);
        EXPECT_EQ(c.open(), c.expected) << c.what;
        if (!c.address.empty()) expected.push_back(c.address);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(OpenedWhenAll(expected.size()), expected);
}

TEST_F(WebPages, ABaseWithoutSchemeRefusesEveryPageButTheHelpPages) {
    SetBase("www.zuvo.example/client?page=");
    const std::function<NZuvoWeb::EWebErr()> refused[] = {
        [] { return NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(60)); },
        [] { return NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(45)); },
        [] { return NZuvoWeb::GoToSpotPage(1); },
        [] { return NZuvoWeb::GoToMapSpotPage(1); },
        [] { return NZuvoWeb::GoToEditSpotPage(1); },
        [] { return NZuvoWeb::GoToNotesPage(1); },
        [] { return NZuvoWeb::GoToProfilePage(kWebUser); },
        [] { return NZuvoWeb::GoToSpotPageUser(2); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i](), NZuvoWeb::WEB_ERR_BAD_URL) << i;
    EXPECT_EQ(NZuvoWeb::GoToWebPage(NZuvoWeb::WEB_PAGE_HELP_COMMUNITY), NZuvoWeb::WEB_ERR_OK);
    EXPECT_EQ(zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(NZuvoWeb::WEB_PAGE_SPOT).c_str()),
              "www.zuvo.example/client?page=9");
    EXPECT_EQ(OpenedWhenAll(1), std::vector<std::string>{ProgramFolder() + "/Help/WifiHelp/Community/index.html"});
}

TEST_F(WebPages, TheAddressesAreBuiltWithoutChecksAndTheIniBaseIsReadOnce) {
    SetState(false, false, false, true);
    EXPECT_EQ(zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(-3)).c_str()),
              kWebBase + "-3");
    SetBase("https://site.example:8443/p?id=");
    EXPECT_EQ(zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(NZuvoWeb::WEB_PAGE_SPOT, 1ull << 32).c_str()),
              "https://site.example:8443/p?id=9" + kWebQuery + "&r=4294967296");
    // A later change of the file is not seen: the base is read once.
    std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Web]\r\nWeb Page=http://other.example/\r\n";
    EXPECT_EQ(zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(NZuvoWeb::WEB_PAGE_NOTES).c_str()),
              "https://site.example:8443/p?id=8");
}

TEST(WebAddressCheck, OnlyWebAddressesWithAHostAndAUsablePortPass) {
    struct SUrlCase {
        const char16_t* url;
        bool valid;
    };
    const SUrlCase cases[] = {
        {u"http://www.example/", true},
        {u"https://www.example/a/b?c=d&e=f#g", true},
        {u"http://www.example", true},
        {u"HTTP://WWW.EXAMPLE:1/", true},
        {u"https://127.0.0.1:65535/x", true},
        {u"http://[::1]:8080/", true},
        {nullptr, false},
        {u"", false},
        {u"www.example/page", false},
        {u"file:///etc/passwd", false},
        {u"ftp://ftp.example/file", false},
        {u"javascript:alert(1)", false},
        {u"mailto:someone@example.org", false},
        {u"http://www.example:0/", false},
        {u"http://www.example:65536/", false},
        {u"http://www.example:/", false},
        {u"http://www.example:8o/", false},
        {u"http://www.example/a b", false},
        {u"http://www.example/\"x\"", false},
        {u"http://www.example/'x'", false},
        {u"http://www.example/\x01", false},
        {u"http://www.example/\n", false},
        {u"http://www.example/\x7f", false},
        {u"http:///path", false},
        {u"http://", false},
        {u"http://:80/", false},
        {u"http://user@www.example/", false},
        {u"http://[::1/", false},
        // Controls, separators, direction overrides and lone surrogates,
        // after the host and in it.
        {u"http://www.example/\u0085", false},
        {u"http://www.example/\u009f", false},
        {u"http://www.example/a\u2028b", false},
        {u"http://www.example/a\u2029b", false},
        {u"http://www.example/\u202Egnp.exe", false},
        {u"http://www.example/\u202Ax", false},
        {u"http://www.example/\u2066x\u2069", false},
        {u"http://www.example/\u200Fx", false},
        {u"http://www.example/\u2003x", false},
        {u"http://www\u202E.example/", false},
        {u"http://www.example/\xD800", false},
        {u"http://www.example/\xDC00x", false},
        {u"http://www.example/\xDC00\xD800", false},
        {u"http://www.example/caf\u00e9/\U0001F600", true},
    };
    for (const SUrlCase& c : cases)
        EXPECT_EQ(NZuvoWeb::ValidateURL(c.url), c.valid) << (c.url ? zuvo::text::ToUtf8(c.url) : "null");
}

}  // namespace
