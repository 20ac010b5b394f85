#include <gtest/gtest.h>
#include <sys/stat.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CWhiteList.h"
#include "CZuvoWiFiProvider.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "StoreFiles.h"
#include "UsageHelpers.h"
#include "platform/Paths.h"

class CZuvoWiFiProviderProbe {
public:
    static std::unique_ptr<CZuvoWiFiProvider> Make(const std::u16string& folder) {
        return std::unique_ptr<CZuvoWiFiProvider>(new CZuvoWiFiProvider(folder));
    }
};

class CWhiteListProbe {
public:
    static std::unique_ptr<CWhiteList> Make(const std::u16string& folder) {
        return std::unique_ptr<CWhiteList>(new CWhiteList(folder));
    }
};

namespace {

using zuvo::test::DataPath;
using zuvo::test::WriteDataFile;

class ProviderLists : public zuvo::test::MachineRootTest {
protected:
    std::u16string Folder() { return NFileOpers::GetInstallPath(); }
    std::u16string Exe() { return NFileOpers::GetInstallExecutablePath(); }
    // The shipped encrypted list copied into the test's folder.
    void CopyShipped(const char16_t* name) {
        std::u16string from = Exe() + u"\\" + name;
        ASSERT_TRUE(NFileOpers::CloneFile(from.c_str(), DataPath(name).c_str()));
    }
    void Chmod(const char16_t* name, mode_t mode) {
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(DataPath(name).c_str(), host));
        ASSERT_EQ(chmod(host.c_str(), mode), 0);
    }
};

const char* const kCustom =
    "[WiFiProviders]\n"
    "Count=4\n"
    "Provider0=Alpha\n"
    "Provider1=Trustive\n"
    "Provider2=trustive\n"
    "Provider3=Beta\n"
    "[Alpha]\n"
    "DefaultSpotPrefix=ALPHA/\n"
    "NumSpots=3\n"
    "Spot0=Shared\n"
    "Spot1=Own Suffix\n"
    "SpotSuffix1=@own\n"
    "Spot2=Plain\n"
    "[Beta]\n"
    "NumSpots=2\n"
    "Spot0=Shared\n"
    "Spot1=Bare\n"
    "[Trustive]\n"
    "BalanceTag=b\n"
    "BalancePrefix=Credit:\n"
    "BalanceSuffix=min\n"
    "CreateAccountLink=https://custom.example/signup\n"
    "[trustive]\n"
    "BalanceTag=b\n"
    "BalancePrefix=Credit:\n"
    "BalanceSuffix=min\n"
    "[WhiteList]\n"
    "Count=5\n"
    "WhiteList0=Cafe\n"
    "WhiteList2=Hotspot\n";

TEST_F(ProviderLists, ShippedListsDecryptAndCustomFileReplacesAProvider) {
    CopyShipped(u"WiFiProviders.inf");
    auto shipped = CZuvoWiFiProviderProbe::Make(Folder());
    IWiFiProviderData* trustive = shipped->GetProviderData(CWiFiProviderFactory::GetDefaultProvider());
    ASSERT_NE(trustive, nullptr);
    EXPECT_FALSE(trustive->GetCreateAccountLink().empty());
    EXPECT_TRUE(trustive->IsSpotExist(u"Trustive Spot"));
    EXPECT_FALSE(NFileOpers::FileExists(DataPath(u"WiFiProviders.inf.enc").c_str()));  // plain copy removed

    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf", kCustom));
    auto merged = CZuvoWiFiProviderProbe::Make(Folder());
    trustive = merged->GetProviderData(u"Trustive");
    ASSERT_NE(trustive, nullptr);
    EXPECT_EQ(trustive->GetCreateAccountLink(), u"https://custom.example/signup");
    EXPECT_FALSE(trustive->IsSpotExist(u"Trustive Spot"));  // the whole provider is replaced
    EXPECT_NE(merged->GetProviderData(u"Harbour Connect"), nullptr);
}

TEST_F(ProviderLists, ShippedProvidersNameTheirLoginHostsAndAReplacementWithoutThemHasNone) {
    CopyShipped(u"WiFiProviders.inf");
    auto shipped = CZuvoWiFiProviderProbe::Make(Folder());
    EXPECT_TRUE(shipped->IsLoginHost(u"Trustive", "login.trustive.example"));
    EXPECT_FALSE(shipped->IsLoginHost(u"Trustive", "login.harbour.example"));
    EXPECT_TRUE(shipped->IsLoginHost(u"Harbour Connect", "login.harbour.example"));

    // The custom file's "Trustive" has no "LoginHosts": its credentials go nowhere.
    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf", kCustom));
    auto merged = CZuvoWiFiProviderProbe::Make(Folder());
    ASSERT_NE(merged->GetProviderData(u"Trustive"), nullptr);
    EXPECT_FALSE(merged->IsLoginHost(u"Trustive", "login.trustive.example"));
    EXPECT_TRUE(merged->IsLoginHost(u"Harbour Connect", "login.harbour.example"));
}

TEST_F(ProviderLists, LoginHostsAdmitListedNamesAndSubdomainsOfSuffixesOnly) {
    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf",
                              "[WiFiProviders]\n"
                              "Count=3\n"
                              "Provider0=Gamma\n"
                              "Provider1=Delta\n"
                              "Provider2=Epsilon\n"
                              "[Gamma]\n"
                              "LoginHosts= Login.Gamma.example ,.Roam.example,,bad host,gw.example:443,"
                              "user@gw.example,.,a..example\n"
                              "[Delta]\n"
                              "NumSpots=1\n"
                              "Spot0=Delta Spot\n"
                              "[Epsilon]\n"
                              "LoginHosts=\n"));
    auto providers = CZuvoWiFiProviderProbe::Make(Folder());
    struct Case {
        const char16_t* provider;
        const char* host;
        bool listed;
    } cases[] = {
        {u"Gamma", "login.gamma.example", true},
        {u"Gamma", "LOGIN.GAMMA.EXAMPLE", true},     // ASCII case ignored
        {u"Gamma", "x.login.gamma.example", false},  // a whole name admits no subdomain
        {u"Gamma", "gamma.example", false},
        {u"Gamma", "a.roam.example", true},
        {u"Gamma", "deep.a.Roam.Example", true},
        {u"Gamma", "roam.example", false},  // the suffix form admits subdomains only
        {u"Gamma", "evilroam.example", false},
        {u"Gamma", "login.gamma.example.evil.example", false},
        // Entries that are not host names list nothing.
        {u"Gamma", "bad host", false},
        {u"Gamma", "gw.example", false},
        {u"Gamma", "gw.example:443", false},
        {u"Gamma", "user@gw.example", false},
        {u"Gamma", "anything.example", false},
        {u"Gamma", "", false},
        // Without the key, or with it empty, and for an unknown provider: none.
        {u"Delta", "login.gamma.example", false},
        {u"Epsilon", "login.gamma.example", false},
        {u"Nobody", "login.gamma.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(providers->IsLoginHost(c.provider, c.host), c.listed)
            << std::string(c.provider, c.provider + std::char_traits<char16_t>::length(c.provider)) << " " << c.host;
    // The list without the key still loads the provider as before.
    ASSERT_NE(providers->GetProviderData(u"Delta"), nullptr);
    EXPECT_TRUE(providers->GetProviderData(u"Delta")->IsSpotExist(u"Delta Spot"));
}

TEST_F(ProviderLists, LoginNamesAndBalances) {
    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf", kCustom));
    auto providers = CZuvoWiFiProviderProbe::Make(Folder());
    IWiFiProviderData* alpha = providers->GetProviderData(u"Alpha");
    ASSERT_NE(alpha, nullptr);
    struct Login {
        const char* spot;
        const char* user;
        const char* login;
    };
    for (const Login& c : {Login{"Shared", "ann", "ALPHA/ann"}, Login{"Own Suffix", "ann", "ann@own"},
                           Login{"Shared", "xALPHA/ann", "xALPHA/ann"}, Login{"Unknown", "ann", "ann"},
                           Login{"Plain", "ann", "ALPHA/ann"}})
        EXPECT_EQ(alpha->GetLoginUser(c.spot, c.user), c.login) << c.spot << " " << c.user;
    EXPECT_EQ(providers->GetProviderData(u"Beta")->GetLoginUser("Bare", "bob"), "bob");

    std::u16string name;
    ASSERT_TRUE(providers->GetProvider(u"Shared", name));
    EXPECT_EQ(name, u"Alpha");  // first by name
    EXPECT_FALSE(providers->GetProvider(u"shared", name));

    struct Balance {
        const char16_t* page;
        const char16_t* balance;
    };
    IWiFiProviderData* trustive = providers->GetProviderData(u"Trustive");
    for (const Balance& c : {Balance{u"<html><b>Credit: 42 min</b></html>", u" 42 "}, Balance{u"<b>Credit:17 min", u""},
                             Balance{u"<b></b>", u""}, Balance{u"<b>no prefix 5 min</b>", u""}})
        EXPECT_EQ(trustive->GetBalanceData(c.page), c.balance);
    // Only the exact default name has the balance parser.
    EXPECT_EQ(providers->GetProviderData(u"trustive")->GetBalanceData(u"<b>Credit: 42 min</b>"), u"");
}

TEST_F(ProviderLists, WhiteListMatchesFragmentsInTheirCase) {
    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf", kCustom));
    auto list = CWhiteListProbe::Make(Folder());
    struct Case {
        const char16_t* ssid;
        bool listed;
    };
    for (const Case& c : {Case{u"Cafe", true}, Case{u"Big Cafe Net", true}, Case{u"MyHotspot", true},
                          Case{u"cafe", false}, Case{u"Library", false}})
        EXPECT_EQ(list->InWhiteList(c.ssid), c.listed);
}

TEST_F(ProviderLists, ManagersList) {
    ASSERT_TRUE(WriteDataFile(u"ZuvoManagersCustom.inf",
                              "[OtherWifiManagers]\nNum=4\n"
                              "OtherWifiManager0=a.exe\nOtherWifiManagerDesc0=A\nOtherWifiManagerService0=ASvc\n"
                              "OtherWifiManager1=b.exe\n"
                              "OtherWifiManager2=c.exe\nOtherWifiManagerDesc2=C\n"
                              "OtherWifiManager3=a.exe\nOtherWifiManagerDesc3=A\n"));
    CWifiFile file(Folder());
    std::list<SOtherWifiManager> managers{SOtherWifiManager{}};
    file.GetOtherWifiManagers(&managers);
    ASSERT_EQ(managers.size(), 3u);  // b.exe has no description
    EXPECT_EQ(managers.front().m_serviceName, u"ASvc");
    EXPECT_EQ((++managers.begin())->m_exeName, u"c.exe");
    EXPECT_EQ((++managers.begin())->m_serviceName, u"");
    CWifiFile copy = file;
    copy.GetOtherWifiManagers(&managers);
    EXPECT_EQ(managers.size(), 3u);

    // The shipped list beside the executable decrypts.
    CWifiFile shipped;
    shipped.GetOtherWifiManagers(&managers);
    EXPECT_FALSE(managers.empty());
}

TEST_F(ProviderLists, CustomFilesWritableByOthersAreIgnored) {
    ASSERT_TRUE(WriteDataFile(u"WiFiProvidersCustom.inf", kCustom));
    ASSERT_TRUE(WriteDataFile(u"ZuvoManagersCustom.inf",
                              "[OtherWifiManagers]\nNum=1\nOtherWifiManager0=a.exe\nOtherWifiManagerDesc0=A\n"));
    Chmod(u"WiFiProvidersCustom.inf", 0646);
    Chmod(u"ZuvoManagersCustom.inf", 0666);
    EXPECT_EQ(CZuvoWiFiProviderProbe::Make(Folder())->GetProviderData(u"Alpha"), nullptr);
    EXPECT_FALSE(CWhiteListProbe::Make(Folder())->InWhiteList(u"Cafe"));
    std::list<SOtherWifiManager> managers;
    CWifiFile(Folder()).GetOtherWifiManagers(&managers);
    EXPECT_TRUE(managers.empty());
    Chmod(u"WiFiProvidersCustom.inf", 0640);
    EXPECT_NE(CZuvoWiFiProviderProbe::Make(Folder())->GetProviderData(u"Alpha"), nullptr);
}

// A provider list of n providers "P0".."P<n-1>" with a few spots each.
std::string ManyProviders(int n) {
    std::string text = "[WiFiProviders]\r\nCount=" + std::to_string(n) + "\r\n";
    for (int i = 0; i < n; ++i) text += "Provider" + std::to_string(i) + "=P" + std::to_string(i) + "\r\n";
    for (int i = 0; i < n; ++i) {
        text += "[P" + std::to_string(i) + "]\r\nNumSpots=3\r\n";
        for (int j = 0; j < 3; ++j) text += "Spot" + std::to_string(j) + "=Spot " + std::to_string(i * 3 + j) + "\r\n";
    }
    return text;
}

// Loads the list of the data folder again and again; 1 when a load missed
// one of the providers.
ZUVO_CHILD_ROLE(provider_list_loads) {
    const int n = std::stoi(args.at(0));
    for (int round = 0; round < 25; ++round) {
        auto list = CZuvoWiFiProviderProbe::Make(NFileOpers::GetInstallPath());
        for (int i = 0; i < n; ++i) {
            std::u16string name = u"P";
            for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
            if (!list->GetProviderData(name)) return 1;
        }
    }
    return 0;
}

TEST_F(ProviderLists, TwoProcessesLoadingTheListAtOnceBothGetEveryEntry) {
    const int n = 400;
    const std::string text = ManyProviders(n);
    zuvo::test::EncryptedDataFile list(DataPath(u"WiFiProviders.inf").c_str(), NPassPhrases::PASS_PHRASE_COMMON);
    ASSERT_TRUE(list.Write(std::vector<BYTE>(text.begin(), text.end())));
    zuvo::test::ChildProcess a("provider_list_loads", {std::to_string(n)});
    zuvo::test::ChildProcess b("provider_list_loads", {std::to_string(n)});
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    // The list never lay on disk in the clear.
    EXPECT_FALSE(NFileOpers::FileExists(DataPath(u"WiFiProviders.inf.enc").c_str()));
}

}  // namespace
