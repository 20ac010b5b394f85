// The internal settings, credential and report operations on a running
// engine, called as the service's COM object calls them with an internal
// session: credentials of access points and providers, the machine's
// profiles, the preferences in the registry, the engine's questions, the
// technician window's reports, and the refusal of a public session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CAutoLoginData.h"
#include "CClientSessions.h"
#include "CC2AHTTPReportMsg.h"
#include "CMacAddr.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "NucleusEngine.h"
#include "SAPInfo.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"

namespace internal_settings_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

std::string SettingsProfile(const std::string& name) {
    return sc::StoredProfile(
        name,
        R"(<security><authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption></security>)");
}

// Two access points of one network and a third; two stored profiles of
// networks out of range.
std::string SettingsMachine() {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Lobby", "bssid": "02:00:00:00:0b:01", "rssi": -50, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Lobby", "bssid": "02:00:00:00:0b:02", "rssi": -60, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Garden", "bssid": "02:00:00:00:0b:03", "rssi": -55, "auth": "open", "cipher": "none", "world": "internet"}
  ],
  "profiles": [)" +
           SettingsProfile("Alpha") + ", " + SettingsProfile("Gamma") + R"(],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

bool MachineHasProfile(const std::u16string& name) {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& p : model->profiles)
        if (p.name == name) return true;
    return false;
}

size_t MachineProfileCount() { return zuvo::sim::Snapshot()->profiles.size(); }

DWORD Setting(const char16_t* name) { return static_cast<DWORD>(CMachineProperty(name, NRegEntries::APP_PROP_PATH)); }

// An access point's run-time flags, read under the knowledge base's lock.
template <class Read>
bool ApFlag(const std::string& bssid, Read read) {
    CAPInfoMapLocker locker;
    CMacAddr mac;
    mac.FromStdString(bssid);
    const SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(mac, false);
    return ap && read(*ap);
}

void AddWebReport(const char16_t* description) {
    auto* report = new CC2AHTTPReportMsg();
    report->m_report.SetDescription(description);
    CTechWinDatabase::GetInstance().AddBaseReport(report);
}

std::vector<std::string> WebDescriptions(const ze::CTechWinReport& report) {
    std::vector<std::string> out;
    for (const auto& r : report.GetHttpReportVec()) out.push_back(r.GetDescription());
    return out;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(InternalSettingsOperations, CredentialsProfilesPreferencesAndReports) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(SettingsMachine());
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    ze::CZuvoEngInt& core = sc::Core();
    const std::string pub = sc::OpenSession("sdk-client", false);
    const std::string own = sc::OpenInternalSession();
    ASSERT_TRUE(zuvo::test::Eventually([] { return CAPDatabase::GetInstance().GetApNum() >= 3; }));

    // A public session passes no internal operation, and changes nothing.
    {
        const ze::EOperationAccess internal = ze::EOperationAccess::Internal;
        const size_t profiles = MachineProfileCount();
        for (const sc::SOutcome& o : sc::CallEvery(pub, true, &internal)) {
            EXPECT_FALSE(o.result) << o.name;
            EXPECT_EQ(o.code, ze::ERROR_CODE_KEY_NOT_VALID) << o.name;
        }
        EXPECT_EQ(MachineProfileCount(), profiles);
    }

    // Credentials of an access point, of a provider, and of an unknown BSSID.
    {
        SAutoLoginElement known;
        known.SetBssid("020000000b01");
        known.SetSsid("Lobby");
        CAutoLoginData::GetInstance().SetElement(known);
        ze::CAutoLoginCred set;
        set.SetIntKey(own);
        set.SetBssid("020000000b01");
        set.SetUser("guest-41");
        set.SetPassword("room-key");
        set.SetShared(true);
        ze::CErrorCode done;
        EXPECT_TRUE(core.IntSetAutoLoginCred(set, &done));

        ze::CAutoLoginGetCred ask;
        ask.SetIntKey(own);
        ask.SetBssid("020000000b01");
        ze::CAutoLoginCred got;
        ASSERT_TRUE(core.IntGetAutoLoginCred(ask, &got));
        EXPECT_EQ(got.GetUser(), "guest-41");
        EXPECT_EQ(got.GetPassword(), "room-key");
        EXPECT_TRUE(got.IsExistShared() && got.GetShared());
        ze::CBssid isSet;
        isSet.SetIntKey(own);
        isSet.SetBssid("020000000b01");
        ze::CState state;
        ASSERT_TRUE(core.IntGetIsAutoLoginCredSet(isSet, &state));
        EXPECT_TRUE(state.GetState());

        // The provider's premium spot, to see its credentials status follow.
        {
            CAPInfoMapLocker locker;
            CMacAddr mac;
            mac.FromStdString("020000000b03");
            SAPInfo* spot = CAPDatabase::GetInstance().GetAPByMacAddr(mac, false);
            ASSERT_NE(spot, nullptr);
            spot->m_runtime.SetProvider(u"Skyline");
        }
        ze::CAutoLoginCred provider;
        provider.SetIntKey(own);
        provider.SetProvider(u"Skyline");
        provider.SetBssid("020000000b03");  // not used for a provider
        provider.SetUser("sky-user");
        provider.SetPassword("sky-pass");
        EXPECT_TRUE(core.IntSetAutoLoginCred(provider, &done));
        ze::CAutoLoginGetCred askProvider;
        askProvider.SetIntKey(own);
        askProvider.SetProvider(u"Skyline");
        ze::CAutoLoginCred gotProvider;
        ASSERT_TRUE(core.IntGetAutoLoginCred(askProvider, &gotProvider));
        EXPECT_EQ(gotProvider.GetUser(), "sky-user");
        EXPECT_EQ(gotProvider.GetPassword(), "sky-pass");
        EXPECT_FALSE(gotProvider.IsExistShared());
        {
            // A member's product session: the user names, never the passwords.
            ze::CClientSessions::CallerScope member(0, 4242);
            ze::CAutoLoginCred membersProvider, membersAp;
            ASSERT_TRUE(core.IntGetAutoLoginCred(askProvider, &membersProvider));
            EXPECT_EQ(membersProvider.GetUser(), "sky-user");
            EXPECT_EQ(membersProvider.GetPassword(), "");
            ASSERT_TRUE(core.IntGetAutoLoginCred(ask, &membersAp));
            EXPECT_EQ(membersAp.GetUser(), "guest-41");
            EXPECT_EQ(membersAp.GetPassword(), "");
        }
        EXPECT_TRUE(ApFlag("020000000b03", [](const SAPInfo& ap) {
            return ap.m_runtime.GetPremiumCredentialsStatus() == AP_CREDENTIALS_STORED;
        }));
        EXPECT_FALSE(CAutoLoginData::GetInstance().AreCredentialsSet("020000000b03"));

        // Asking about an unknown BSSID leaves no element behind.
        const size_t elements = CAutoLoginData::GetInstance().GetElementCount();
        ze::CAutoLoginGetCred unknown;
        unknown.SetIntKey(own);
        unknown.SetBssid("0200000000ff");
        ze::CAutoLoginCred none;
        ASSERT_TRUE(core.IntGetAutoLoginCred(unknown, &none));
        EXPECT_EQ(none.GetUser(), "");
        EXPECT_EQ(none.GetPassword(), "");
        EXPECT_FALSE(none.GetShared());
        EXPECT_EQ(CAutoLoginData::GetInstance().GetElementCount(), elements);

        // Removed: not set any more; removing an unknown one is no error.
        EXPECT_TRUE(core.IntRemoveAutoLoginCred(ask, &done));
        ASSERT_TRUE(core.IntGetIsAutoLoginCredSet(isSet, &state));
        EXPECT_FALSE(state.GetState());
        EXPECT_TRUE(core.IntRemoveAutoLoginCred(unknown, &done));
        EXPECT_TRUE(core.IntRemoveAutoLoginCred(askProvider, &done));
        EXPECT_TRUE(ApFlag("020000000b03", [](const SAPInfo& ap) {
            return ap.m_runtime.GetPremiumCredentialsStatus() == AP_CREDENTIALS_NONE;
        }));
        // Removed: nothing stored, and neither the user name nor the
        // password is answered any more.
        EXPECT_FALSE(core.IntGetAutoLoginCred(askProvider, &gotProvider));
        EXPECT_EQ(gotProvider.GetUser(), "");
        EXPECT_EQ(gotProvider.GetPassword(), "");
        EXPECT_TRUE(core.IntGetAutoLoginCred(ask, &got));
        EXPECT_EQ(got.GetUser() + got.GetPassword(), "");
        EXPECT_EQ(done.GetErrorCode(), ze::ERROR_CODE_NONE);
    }

    // The credentials dialog and browser flags of one access point; BSSID
    // texts of other lengths and unknown access points are refused.
    {
        struct SFlagCase {
            const char* bssid;
            bool result;
            unsigned trace;
        };
        const SFlagCase cases[] = {{"020000000b01", true, 0},
                                   {"02:00:00:00:0b:01", false, 813},
                                   {"020000000b0", false, 813},
                                   {"0200000000ff", false, 810}};
        for (const SFlagCase& c : cases) {
            SCOPED_TRACE(c.bssid);
            ze::CAutoLoginState dialog;
            dialog.SetIntKey(own);
            dialog.SetBssid(c.bssid);
            dialog.SetState(true);
            ze::CErrorCode out;
            EXPECT_EQ(core.IntSetAutoLoginCredDlgOpen(dialog, &out), c.result);
            EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_NONE);
            EXPECT_EQ(core.IntSetAutoLoginCredDlgState(dialog, &out), c.result);
            ze::CBrowserOpen browser;
            browser.SetIntKey(own);
            browser.SetBssid(c.bssid);
            browser.SetCaptive(true);
            EXPECT_EQ(core.IntSetBrowserOpen(browser, &out), c.result);
            if (c.trace) {
                EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, 220, c.trace, std::nullopt}, 5000));
            }
        }
        EXPECT_TRUE(ApFlag("020000000b01", [](const SAPInfo& ap) { return !ap.CanShowCredentialsDialog(); }));
        EXPECT_TRUE(ApFlag("020000000b01", [](const SAPInfo& ap) { return ap.m_runtime.GetDoNotShowDialog(); }));
        // Every access point of the network is marked.
        EXPECT_TRUE(ApFlag("020000000b02", [](const SAPInfo& ap) { return ap.IsCPBrowserOpen(); }));
        EXPECT_FALSE(ApFlag("020000000b03", [](const SAPInfo& ap) { return ap.IsCPBrowserOpen(); }));
    }

    // Profiles: listed, added with the mapped parameters, removed up to the
    // first failure; names too long for a network are refused.
    {
        ze::CSsidVec listed;
        ASSERT_TRUE(core.IntGetProfiles(sc::Key(own), &listed));
        EXPECT_TRUE(Holds(listed.GetSsidVec(), "Alpha"));
        EXPECT_TRUE(Holds(listed.GetSsidVec(), "Gamma"));

        ze::CProfile add;
        add.SetIntKey(own);
        add.SetSsid("Newnet");
        add.SetEncType(ze::ENC_TYPE_WPA2);
        add.SetAuthType(ze::AUTH_TYPE_WPA2);
        add.SetNetworkType(static_cast<ze::ENETWORK_TYPE>(7));
        add.SetEncKey(u"newnet-key-1");
        ze::CStatus status;
        ASSERT_TRUE(core.IntAddProfile(add, &status));
        EXPECT_EQ(status.GetStatus(), 0);
        EXPECT_TRUE(MachineHasProfile(u"Newnet"));
        EXPECT_TRUE(
            engine.Traces().WaitFor(TraceKey{3, 43, 415, std::vector<std::string>{"Newnet", "4", "6", "2"}}, 5000));

        const std::string longName(33, 'x');
        ze::CProfile tooLong = add;
        tooLong.SetSsid(longName);
        EXPECT_FALSE(core.IntAddProfile(tooLong, &status));
        EXPECT_EQ(status.GetErrorCode(), ze::ERROR_CODE_NONE);
        ze::CSsidVec removeTooLong;
        removeTooLong.SetIntKey(own);
        removeTooLong.SetSsidVec({"Alpha", longName});
        EXPECT_FALSE(core.IntRemoveProfiles(removeTooLong, &status));
        EXPECT_TRUE(MachineHasProfile(u"Alpha"));
        EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, 220, 809, std::nullopt}, 5000));

        // A failed deletion stops the walk with its status; the names after
        // it are not tried.
        ASSERT_TRUE(sc::Machine({"fault", "WlanDeleteProfile", "5", "1"}));
        ze::CSsidVec failing;
        failing.SetIntKey(own);
        failing.SetSsidVec({"Gamma", "Newnet"});
        ASSERT_TRUE(core.IntRemoveProfiles(failing, &status));
        EXPECT_NE(status.GetStatus(), 0);
        EXPECT_TRUE(MachineHasProfile(u"Newnet"));
        // A profile the machine does not hold is no failure.
        ze::CSsidVec remove;
        remove.SetIntKey(own);
        remove.SetSsidVec({"Alpha", "Missing"});
        ASSERT_TRUE(core.IntRemoveProfiles(remove, &status));
        EXPECT_EQ(status.GetStatus(), 0);
        EXPECT_FALSE(MachineHasProfile(u"Alpha"));
        EXPECT_TRUE(MachineHasProfile(u"Newnet"));
    }

    // Preferences: all fifteen in their registry values; absent time-outs are refused.
    {
        ze::CPreferences prefs;
        prefs.SetIntKey(own);
        prefs.SetAutoAccept(true);
        prefs.SetAutoCredentials(false);
        prefs.SetAutoOther(true);
        prefs.SetDetectAccept(true);
        prefs.SetDetectCredentials(false);
        prefs.SetStoreCredentials(true);
        prefs.SetManualConnectTimeout(11);
        prefs.SetManualObtainTimeout(12);
        prefs.SetAutoConnectTimeout(13);
        prefs.SetAutoObtainTimeout(14);
        prefs.SetDisconnectTimeout(15);
        prefs.SetAutoHttpDetectFirstTimeout(16);
        prefs.SetAutoHttpDetectTimeout(17);
        prefs.SetManualHttpDetectTimeout(18);
        prefs.SetHttpDelayTimeout(19);
        ze::CErrorCode out;
        ASSERT_TRUE(core.IntSetPreferences(prefs, &out));
        const std::pair<const char16_t*, DWORD> expected[] = {{u"Auto accept terms", 1},
                                                              {u"Auto credentials", 0},
                                                              {u"Auto other", 1},
                                                              {u"Detect accept terms", 1},
                                                              {u"Detect credentials", 0},
                                                              {u"Store credentials", 1},
                                                              {u"Manual connect timeout", 11},
                                                              {u"Manual obtain timeout", 12},
                                                              {u"Auto connect timeout", 13},
                                                              {u"Auto obtain timeout", 14},
                                                              {u"Disconnect timeout", 15},
                                                              {u"Auto http detect first timeout", 16},
                                                              {u"Auto http detect timeout", 17},
                                                              {u"Manual http detect timeout", 18},
                                                              {u"Http delay timeout", 19}};
        for (const auto& [name, value] : expected) EXPECT_EQ(Setting(name), value) << std::string(name, name + 4);

        // Absent time-outs read 0, out of range: the whole record is
        // refused and nothing changes (see the range test).
        ze::CPreferences flagsOnly;
        flagsOnly.SetIntKey(own);
        flagsOnly.SetAutoAccept(false);
        ze::CErrorCode refused;
        EXPECT_FALSE(core.IntSetPreferences(flagsOnly, &refused));
        EXPECT_EQ(refused.GetErrorCode(), ze::ERROR_CODE_INVALID_INPUT);
        for (const auto& [name, value] : expected) EXPECT_EQ(Setting(name), value) << std::string(name, name + 4);
    }

    // The engine's questions: confirmation, premium notifications.
    {
        ze::CConfirmationData answer;
        answer.SetIntKey(own);
        answer.SetMac("02:00:00:00:0b:01");  // 17 characters: the zero address
        answer.SetData(2);
        ze::CErrorCode out;
        EXPECT_TRUE(core.IntSetConfirmationData(answer, &out));

        CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
        runtime.SetPremiumSSID(CZuvoString(u"Lounge"));
        runtime.SetPremiumNotifType(static_cast<ePremiumNotificationType>(1));
        ze::CPremiumNotificationData notice;
        ASSERT_TRUE(core.IntGetPremiumNotifData(sc::Key(own), &notice));
        EXPECT_EQ(notice.GetType(), ze::PREMIUM_NOTIFICATION_PREMIUM_CONFIRM);
        EXPECT_EQ(notice.GetSsid(), u"Lounge");
        runtime.SetPremiumNotifType(static_cast<ePremiumNotificationType>(5));
        ze::CPremiumNotificationData unknown;
        EXPECT_FALSE(core.IntGetPremiumNotifData(sc::Key(own), &unknown));
        EXPECT_EQ(unknown.GetErrorCode(), ze::ERROR_CODE_NONE);
        EXPECT_FALSE(unknown.IsExistType());
    }

    // Technician window: each report reaches one call; closing deletes the rest.
    {
        ze::CState open;
        open.SetIntKey(own);
        open.SetState(true);
        ze::CErrorCode out;
        ASSERT_TRUE(core.IntSetTechWinState(open, &out));
        AddWebReport(u"first");
        ze::CTechWinReport one;
        ASSERT_TRUE(core.IntGetTechWinReport(sc::Key(own), &one));
        EXPECT_TRUE(Holds(WebDescriptions(one), "first"));
        AddWebReport(u"second");
        ze::CTechWinReport two;
        ASSERT_TRUE(core.IntGetTechWinReport(sc::Key(own), &two));
        EXPECT_TRUE(Holds(WebDescriptions(two), "second"));
        EXPECT_FALSE(Holds(WebDescriptions(two), "first"));
        AddWebReport(u"third");
        ze::CState closed = open;
        closed.SetState(false);
        ASSERT_TRUE(core.IntSetTechWinState(closed, &out));
        ze::CTechWinReport three;
        ASSERT_TRUE(core.IntGetTechWinReport(sc::Key(own), &three));
        EXPECT_FALSE(Holds(WebDescriptions(three), "third"));
    }
    EXPECT_TRUE(engine.Stop());
}

}  // namespace internal_settings_test
