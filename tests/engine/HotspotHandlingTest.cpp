// What the engine does about a hotspot it joined on its own: the HTTP
// handler thread's verification meets the portal of the world behind the
// access point (the loopback hotspot gateway), classifies it, logs in to
// WISPr with credentials from the stores, asks the user for credentials
// when none work, and marks accept-terms portals. Observed through the
// gateway's requests, the access points' records, the stores, the
// statistics and the technician window's lines.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CAPDatabase.h"
#include "CAutoLoginData.h"
#include "CC2AHTTPReportMsg.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CHotspotGateClient.h"
#include "CHotspotHandling.h"
#include "CMachineProperty.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CStatisticsDatabase.h"
#include "CTechWinDatabase.h"
#include "EngineHold.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "HotspotGatewayFixture.h"
#include "IClientBehaviorMessage.h"
#include "IBehaviorRecord.h"
#include "NCommonExports.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"
#include "platform/Text.h"

namespace hotspot_handling_test {

using zuvo::test::GatewayRequest;
using zuvo::test::TraceKey;

struct SpotAP {
    const char* ssid;
    const char* bssid;
    int rssi;
};

// A machine whose access points all lie in one world ("wispr" unless said
// otherwise), which the scenario's gateway for that world plays.
std::string HotspotMachine(const std::vector<SpotAP>& aps, const std::string& world = "wispr") {
    std::string list;
    for (const SpotAP& ap : aps) {
        if (!list.empty()) list += ",\n";
        list += std::string(R"(    {"ssid": ")") + ap.ssid + R"(", "bssid": ")" + ap.bssid + R"(", "rssi": )" +
                std::to_string(ap.rssi) + R"(, "auth": "open", "cipher": "none", "world": ")" + world + R"("})";
    }
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
)" + list + R"(
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

CMacAddr Mac(const char* text) {
    CMacAddr mac;
    unsigned b[6] = {};
    sscanf(text, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    mac.SetMacAddress(static_cast<BYTE>(b[0]), static_cast<BYTE>(b[1]), static_cast<BYTE>(b[2]),
                      static_cast<BYTE>(b[3]), static_cast<BYTE>(b[4]), static_cast<BYTE>(b[5]));
    return mac;
}

std::string Digits(const char* bssid) {
    std::string text;
    Mac(bssid).ToStdString(text);
    return text;
}

SAPInfo* Record(const char* bssid) { return CAPDatabase::GetInstance().GetAPByMacAddr(Mac(bssid), false); }

// Credentials the user entered for the access point (valid and set).
void StoreAccessPointCredentials(const char* bssid, const char* ssid, const std::string& user,
                                 const std::string& password) {
    SAutoLoginElement element;
    element.SetBssid(Digits(bssid));
    element.SetSsid(ssid);
    CAutoLoginData& store = CAutoLoginData::GetInstance();
    store.SetElement(element);
    store.SetCredentials(Digits(bssid), user, password, true);
    ASSERT_TRUE(store.AreCredentialsValid(Digits(bssid)));
}

// The user's account with a provider (valid and set).
void StoreProviderAccount(const std::u16string& provider, const std::string& user, const std::string& password) {
    SProviderAutoLoginElement element;
    element.SetProvider(provider);
    element.SetUser(user);
    element.SetPassword(password);
    element.SetSet(true);
    element.SetValid(true);
    CProviderAutoLoginData::GetInstance().AddElement(element);
    ASSERT_TRUE(CProviderAutoLoginData::GetInstance().IsPremiumUser());
}

// The handler thread's captive check ("%d|%d|%d|": completed, WISPr, login)
// and the end of its pass.
TraceKey CaptiveCheck(std::optional<std::vector<std::string>> payload = std::nullopt) {
    return TraceKey{5, 49, 8663, std::move(payload)};
}
TraceKey PassEnd() { return TraceKey{5, 49, 8643, std::nullopt}; }
// This handling's withheld provider credentials ("%s|%s|": provider, host).
TraceKey HostNotListed() { return TraceKey{5, 50, 8694, std::nullopt}; }

// Requests for the path (and its query) by the method (empty: any).
size_t Count(const std::vector<GatewayRequest>& requests, const std::string& method, const std::string& path) {
    size_t n = 0;
    for (const GatewayRequest& r : requests)
        if ((method.empty() || r.method == method) && r.target.rfind(path, 0) == 0) ++n;
    return n;
}

std::string LoginBody(const std::vector<GatewayRequest>& requests) {
    for (const GatewayRequest& r : requests)
        if (r.method == "POST" && r.target.rfind("/login", 0) == 0) return r.body;
    return {};
}

// Every line the technician window was given.
std::vector<std::u16string> HttpReportLines() {
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<std::u16string> lines;
    for (CC2AMsg* report : reports) {
        if (auto* http = dynamic_cast<CC2AHTTPReportMsg*>(report)) lines.push_back(http->m_report.GetDescription());
        delete report;
    }
    return lines;
}

bool HasLine(const std::vector<std::u16string>& lines, const std::u16string& line) {
    for (const std::u16string& l : lines)
        if (l == line) return true;
    return false;
}

bool AnyLineContains(const std::vector<std::u16string>& lines, const std::u16string& part) {
    for (const std::u16string& l : lines)
        if (l.find(part) != std::u16string::npos) return true;
    return false;
}

// The provider-login records of the statistics: (success, fail reason, SSID).
struct ProviderEventSeen {
    bool success;
    INT64 reason;
    std::u16string ssid;
};

class ProviderEventRecorder : public IClientBehaviorMessage {
public:
    bool AddEventInfo(int recType, INT64, INT64, INT64, INT64, INT64, INT64, const CZuvoString& ssid,
                      UINT failReason) override {
        if (recType == eBehaviorProviderSucceeded || recType == eBehaviorProviderFailed)
            events.push_back({recType == eBehaviorProviderSucceeded, static_cast<INT64>(failReason), ssid.c_str()});
        return true;
    }
    bool AddEventInfo(int, INT64, INT64, INT64, INT64, INT64) override { return true; }
    bool AddMeasurementInfo(int, INT64, INT64, INT64, INT64, INT64, int, INT64, INT64, INT64, INT64, INT64, INT64, int,
                            int) override {
        return true;
    }
    std::vector<ProviderEventSeen> events;
};

std::vector<ProviderEventSeen> ProviderEvents() {
    ProviderEventRecorder recorder;
    CStatisticsDatabase::GetInstance().Serialize(&recorder);
    return recorder.events;
}

// Starts the engine allowed to join open networks on its own; true once
// the handler's first captive check and its pass have ended.
bool StartAndMeetThePortal(zuvo::test::EngineRunner& engine) {
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    if (engine.Start() != ECINIT_OK) return false;
    return engine.Traces().WaitForSequence({CaptiveCheck(), PassEnd()}, 30000);
}

const SpotAP kSpot{"Spot", "02:00:00:00:0c:01", -40};
const SpotAP kSpotSibling{"Spot", "02:00:00:00:0c:02", -75};

TEST(HotspotWISPr, StoredAccessPointCredentialsLogInAndTheDisconnectLogsOff) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({kSpot, kSpotSibling}));
    scenario.TechnicianWindow(true);
    scenario.WithWorld("wispr", zuvo::test::GatewayScenario{.page = "wispr302"});
    if (!scenario.RunBody()) return;

    const zuvo::test::GatewayControl gateway = scenario.Gateway("wispr");
    StoreAccessPointCredentials(kSpot.bssid, kSpot.ssid, "ann", "s3cr3t-pw");
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(StartAndMeetThePortal(engine));
    EXPECT_TRUE(engine.Traces().Seen(CaptiveCheck(std::vector<std::string>{"1", "1", "1"})));

    // The test page was redirected (the handler's check, then the
    // classification), and the stored credentials were posted.
    const std::vector<GatewayRequest> requests = gateway.Requests();
    EXPECT_GE(Count(requests, "GET", "/test.html"), 2u);
    ASSERT_EQ(Count(requests, "POST", "/login"), 1u);
    EXPECT_NE(LoginBody(requests).find("UserName=ann"), std::string::npos);

    SAPInfo* spot = Record(kSpot.bssid);
    SAPInfo* sibling = Record(kSpotSibling.bssid);
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(CDatabaseManager::GetInstance().GetDefaultAP(), spot);
    EXPECT_TRUE(spot->IsWISPrPortal());
    EXPECT_EQ(spot->GetCaptiveType(), AP_CAPTIVE_WISPR);
    EXPECT_EQ(sibling->GetCaptiveType(), AP_CAPTIVE_WISPR);
    EXPECT_EQ(spot->m_runtime.GetWisprError(), SAPRuntimeParams::WISPR_ERROR_NONE);
    EXPECT_EQ(CDetectionManager::GetInstance().GetInternetDetect().GetStatus(), 1);

    // The login's results are kept for the logoff.
    EXPECT_TRUE(spot->m_runtime.GetWISPrLogin());
    std::string first, location, loginURL, abortURL, logoffURL;
    bool proxied = true;
    spot->m_runtime.GetWISPrData(first, location, loginURL, abortURL, logoffURL, proxied);
    EXPECT_EQ(loginURL.rfind(gateway.HttpsUrl("/login"), 0), 0u) << loginURL;
    EXPECT_EQ(logoffURL, gateway.HttpsUrl("/logoff"));
    EXPECT_EQ(spot->m_runtime.GetLogoffURL(), gateway.HttpsUrl("/logoff"));
    EXPECT_FALSE(proxied);

    // The technician window has the login's lines with the user's name and
    // never the password.
    const std::vector<std::u16string> lines = HttpReportLines();
    for (const char16_t* line :
         {u"Checking for WISPr tag", u"Detected WISPr on [Spot]", u"WISPr login to [Spot] with user [ann]",
          u"Successful WISPr login to [Spot] with user [ann]"})
        EXPECT_TRUE(HasLine(lines, line)) << std::string(line, line + std::char_traits<char16_t>::length(line));
    EXPECT_FALSE(AnyLineContains(lines, u"s3cr3t-pw"));
    EXPECT_FALSE(HasLine(lines, u"No WISPr tag found"));
    EXPECT_FALSE(HasLine(lines, u"Show Credentials"));

    // A later disconnect command logs off at the gateway first.
    engine.PostA2C(new CA2CMsg(A2C_DisconnectReq, nullptr));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return Count(gateway.Requests(), "", "/logoff") == 1; }));
    // The connection manager writes the record under the database's lock.
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        CAPDatabase::GetInstance().LockAPInfoMap();
        const bool loggedIn = spot->m_runtime.GetWISPrLogin();
        CAPDatabase::GetInstance().UnLockAPInfoMap();
        return !loggedIn;
    }));
    EXPECT_TRUE(CDatabaseManager::GetInstance().IsDisconnectedMode());
    EXPECT_TRUE(engine.Stop());
}

// Every report line that names the spot names it as the spots list does:
// a UTF-8 name as its characters, not one character per byte.
TEST(HotspotWISPr, ReportLinesNameAUtf8SpotByItsCharacters) {
    const SpotAP utf8Spot{"Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80 Wi-Fi", "02:00:00:00:0c:11", -40};
    const std::u16string shown = u"Café ☕ 😀 Wi-Fi";
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({utf8Spot}));
    scenario.TechnicianWindow(true);
    scenario.WithWorld("wispr", zuvo::test::GatewayScenario{.page = "wispr302"});
    if (!scenario.RunBody()) return;

    StoreAccessPointCredentials(utf8Spot.bssid, utf8Spot.ssid, "ann", "s3cr3t-pw");
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(StartAndMeetThePortal(engine));
    const std::vector<std::u16string> lines = HttpReportLines();
    EXPECT_TRUE(AnyLineContains(lines, u"Checking internet for spot [" + shown + u"] on ["));
    for (const std::u16string& line :
         {u"Detected WISPr on [" + shown + u"]", u"WISPr login to [" + shown + u"] with user [ann]",
          u"Successful WISPr login to [" + shown + u"] with user [ann]"})
        EXPECT_TRUE(HasLine(lines, line)) << zuvo::text::ToUtf8(line);
    EXPECT_FALSE(AnyLineContains(lines, u"Caf\u00C3")) << "a name read one character per byte";
    EXPECT_TRUE(engine.Stop());
}

// Starts the engine without joining anything on its own, then joins the
// access point as the user's choice (manual mode); true once the handler's
// first captive check and its pass have ended.
bool JoinByTheUser(zuvo::test::EngineRunner& engine, const char* bssid, bool storeCredentials = true) {
    CMachineProperty(u"Auto other", 0, true, NRegEntries::APP_PROP_PATH);
    CMachineProperty(u"Store credentials", storeCredentials ? 1 : 0, true, NRegEntries::APP_PROP_PATH);
    if (engine.Start() != ECINIT_OK) return false;
    if (!zuvo::test::Eventually([&] { return Record(bssid) != nullptr; })) return false;
    // No credentials request yet.
    CRuntimeDatabase::GetInstance().SetAutoLoginBssid("");
    CRuntimeDatabase::GetInstance().SetAutoLoginType(-1);
    engine.PostA2C(new CA2CMsg(A2C_SelAPConReq, new CA2CSelAPConReq(Mac(bssid))));
    return engine.Traces().WaitForSequence({CaptiveCheck(), PassEnd()}, 30000);
}

const SpotAP kCafe{"Cafe", "02:00:00:00:0d:01", -40};

struct RequestCase {
    const char* name;
    const char* login;       // the gateway's answer to a login
    bool stored;             // access-point credentials stored
    bool storeCredentials;   // the user's "Store credentials" preference
    size_t posts;            // logins posted
    int kind;                // the credentials request's kind; -1: none
    const char16_t* result;  // the login's last report line; null: none
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class HotspotCredentialsRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(HotspotCredentialsRequest, TheUserIsAskedOnlyWhenStoredCredentialsAreRejectedOrThereAreNone) {
    const RequestCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({kCafe}));
    scenario.TechnicianWindow(true);
    zuvo::test::GatewayScenario answers;
    answers.page = "wispr302";
    answers.login = c.login;
    scenario.WithWorld("wispr", answers);
    if (!scenario.RunBody()) return;

    const zuvo::test::GatewayControl gateway = scenario.Gateway("wispr");
    if (c.stored) StoreAccessPointCredentials(kCafe.bssid, kCafe.ssid, "bob", "bobs-password");
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinByTheUser(engine, kCafe.bssid, c.storeCredentials));
    EXPECT_TRUE(engine.Traces().Seen(CaptiveCheck(std::vector<std::string>{"1", "1", "0"})));
    EXPECT_EQ(Count(gateway.Requests(), "POST", "/login"), c.posts);

    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    if (c.kind < 0) {
        EXPECT_EQ(runtime.GetAutoLoginBssid(), "");
        EXPECT_EQ(runtime.GetAutoLoginType(), -1);
    } else {
        EXPECT_EQ(runtime.GetAutoLoginBssid(), Digits(kCafe.bssid));
        EXPECT_EQ(runtime.GetAutoLoginType(), c.kind);
    }
    SAPInfo* cafe = Record(kCafe.bssid);
    ASSERT_NE(cafe, nullptr);
    // Not a premium spot: no WISPr error whatever happened.
    EXPECT_EQ(cafe->m_runtime.GetWisprError(), SAPRuntimeParams::WISPR_ERROR_NONE);
    EXPECT_EQ(cafe->GetCaptiveType(), AP_CAPTIVE_WISPR);
    EXPECT_FALSE(cafe->m_runtime.GetWISPrLogin());

    const std::vector<std::u16string> lines = HttpReportLines();
    EXPECT_EQ(HasLine(lines, u"Show Credentials"), c.kind >= 0);
    if (c.result) {
        EXPECT_TRUE(HasLine(lines, c.result));
    }
    EXPECT_FALSE(AnyLineContains(lines, u"bobs-password"));
    EXPECT_TRUE(engine.Stop());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotCredentialsRequest,
    ::testing::Values(RequestCase{"RejectedAccessPointCredentials", "100", true, true, 1, 1,
                                  u"Failed WISPr login to [Cafe] for user [bob]. Error code: [2]"},
                      RequestCase{"NoCredentialsStored", "50", false, true, 0, 0, nullptr},
                      // Credentials the user could not keep are not asked for.
                      RequestCase{"NoCredentialsStoredNorToBeStored", "50", false, false, 0, -1, nullptr},
                      // A login that fails for another reason asks nothing.
                      RequestCase{"GatewayErrorWithAccessPointCredentials", "102", true, true, 1, -1,
                                  u"Failed WISPr login to [Cafe] for user [bob]. Error code: [3]"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

const SpotAP kTrustiveSpot{"Trustive Spot", "02:00:00:00:7a:01", -40};

struct PremiumCase {
    const char* name;
    const char* login;  // the gateway's answer to a login
    bool listedHost;    // the gateway's login page is on the provider's login host
    size_t posts;
    EAPCredentialsStatus status;             // the provider's credential status afterwards
    std::optional<ProviderEventSeen> event;  // the provider-login record
    bool valid;                              // the account still valid
    SAPRuntimeParams::eWisprError error;
};

void PrintTo(const PremiumCase& c, std::ostream* os) { *os << c.name; }

class HotspotPremium : public ::testing::TestWithParam<PremiumCase> {};

TEST_P(HotspotPremium, TheProvidersAccountGoesOnlyToItsLoginHost) {
    const PremiumCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({kTrustiveSpot}));
    scenario.TechnicianWindow(true);
    // The world's gateway names its login pages by the provider's login
    // host, or by its own loopback address (a host no provider lists).
    zuvo::test::GatewayScenario answers;
    answers.page = "wispr302";
    answers.login = c.login;
    if (c.listedHost) answers.loginHost = "login.trustive.example";
    scenario.WithWorld("wispr", answers);
    if (!scenario.RunBody()) return;

    const zuvo::test::GatewayControl gateway = scenario.Gateway("wispr");
    StoreProviderAccount(u"Trustive", "member", "member-secret");
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinByTheUser(engine, kTrustiveSpot.bssid));

    SAPInfo* spot = Record(kTrustiveSpot.bssid);
    ASSERT_NE(spot, nullptr);
    ASSERT_TRUE(spot->IsPremiumSpot());
    const std::vector<GatewayRequest> requests = gateway.Requests();
    ASSERT_EQ(Count(requests, "POST", "/login"), c.posts);
    if (c.posts) {
        // The spot's prefix decorates the account's user name.
        EXPECT_NE(LoginBody(requests).find("UserName=TRUSTIVE%2Fmember"), std::string::npos) << LoginBody(requests);
    }
    EXPECT_EQ(engine.Traces().Seen(HostNotListed()), !c.listedHost);
    EXPECT_EQ(spot->m_runtime.GetPremiumCredentialsStatus(), c.status);
    EXPECT_EQ(spot->m_runtime.GetWisprError(), c.error);
    const std::vector<ProviderEventSeen> events = ProviderEvents();
    ASSERT_EQ(events.size(), c.event ? 1u : 0u);
    if (c.event) {
        EXPECT_EQ(events[0].success, c.event->success);
        EXPECT_EQ(events[0].reason, c.event->reason);
        EXPECT_EQ(events[0].ssid, u"Trustive Spot");
    }
    SProviderAutoLoginElement account;
    ASSERT_TRUE(CProviderAutoLoginData::GetInstance().GetData(u"Trustive", account));
    EXPECT_EQ(account.GetValid(), c.valid);
    // A provider's account is never the user's to re-enter here.
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetAutoLoginType(), -1);
    EXPECT_FALSE(AnyLineContains(HttpReportLines(), u"member-secret"));
    EXPECT_TRUE(engine.Stop());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotPremium,
    ::testing::Values(PremiumCase{"ListedLoginHost", "50", true, 1, AP_CREDENTIALS_STORED,
                                  ProviderEventSeen{true, 0, u"Trustive Spot"}, true,
                                  SAPRuntimeParams::WISPR_ERROR_NONE},
                      // Rejected: marked invalid, and no WISPr login with stored
                      // credentials is possible here any more.
                      PremiumCase{"RejectedAtTheListedLoginHost", "100", true, 1, AP_CREDENTIALS_REJECTED,
                                  ProviderEventSeen{false, 2, u"Trustive Spot"}, false,
                                  SAPRuntimeParams::WISPR_ERROR_LOGIN},
                      PremiumCase{"UnlistedLoginHost", "50", false, 0, AP_CREDENTIALS_NONE, std::nullopt, true,
                                  SAPRuntimeParams::WISPR_ERROR_LOGIN}),
    [](const ::testing::TestParamInfo<PremiumCase>& info) { return std::string(info.param.name); });

TEST(HotspotTerms, AnAcceptTermsPortalIsMarkedAndTheUsersBrowserOpensOnIt) {
    const SpotAP lounge{"Lounge", "02:00:00:00:0e:01", -40};
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({lounge}, "terms"));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinByTheUser(engine, lounge.bssid));
    EXPECT_TRUE(engine.Traces().Seen(CaptiveCheck(std::vector<std::string>{"1", "0", "0"})));
    SAPInfo* ap = Record(lounge.bssid);
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->m_topology.GetAPLoginType(), AP_LOGIN_ACCEPT_TERMS);
    EXPECT_EQ(ap->GetCaptiveType(), AP_CAPTIVE_PORTAL);
    EXPECT_TRUE(ap->IsAcceptTermsSpot());
    EXPECT_EQ(ap->m_runtime.GetWisprError(), SAPRuntimeParams::WISPR_ERROR_NONE);
    EXPECT_EQ(Count(scenario.Gateway("terms").Requests(), "POST", "/login"), 0u);
    // In manual mode the user's browser is asked for, on the search page
    // (not a premium spot).
    ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{5, 51, 8686, std::vector<std::string>{"0"}}));
    const std::vector<std::u16string> lines = HttpReportLines();
    EXPECT_TRUE(HasLine(lines, u"Detected Accept Terms on [Lounge]"));
    EXPECT_TRUE(HasLine(lines, u"No WISPr tag found"));
    EXPECT_TRUE(AnyLineContains(lines, u"Open browser ["));
    EXPECT_FALSE(HasLine(lines, u"Show Credentials"));
    EXPECT_TRUE(engine.Stop());
}

// A custom provider list beside the program whose one provider, "Gull Net",
// has the spot "Gull Spot" and the create-account link given.
std::string GullProviderList(const std::string& createAccountLink) {
    return "[WiFiProviders]\r\nCount=1\r\nProvider0=Gull Net\r\n"
           "[Gull Net]\r\nCreateAccountLink=" +
           createAccountLink + "\r\nNumSpots=1\r\nSpot0=Gull Spot\r\n";
}

struct TermsBrowserCase {
    const char* name;
    SpotAP spot;
    const char* createAccountLink;  // the custom list's provider's link; null: no custom list
    bool account;                   // the user has an account with the spot's provider
    const char* url;                // the page the browser is asked for; null: the search page
};

void PrintTo(const TermsBrowserCase& c, std::ostream* os) { *os << c.name; }

class HotspotTermsBrowser : public ::testing::TestWithParam<TermsBrowserCase> {};

// On a premium spot's accept-terms portal a user without an account with
// the provider is sent to the provider's create-account page, as long as
// that is a plain web address; anything else (a script, a local file,
// control characters) leaves the search page.
TEST_P(HotspotTermsBrowser, APremiumSpotWithoutAccountOpensTheProvidersPlainSignUpPage) {
    const TermsBrowserCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(HotspotMachine({c.spot}, "terms"));
    scenario.TechnicianWindow(true);
    if (c.createAccountLink)
        scenario.BesideTheProgram("WiFiProvidersCustom.inf", GullProviderList(c.createAccountLink));
    if (!scenario.RunBody()) return;

    if (c.account) StoreProviderAccount(u"Trustive", "member", "member-secret");
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinByTheUser(engine, c.spot.bssid));
    SAPInfo* ap = Record(c.spot.bssid);
    ASSERT_NE(ap, nullptr);
    // The spot is its provider's (the custom list was read), behind an
    // accept-terms portal.
    ASSERT_TRUE(ap->IsPremiumSpot());
    EXPECT_TRUE(ap->IsAcceptTermsSpot());

    const std::u16string searchPage(NCommonExports::ZUVO_SEARCH_SITE);
    const std::string expected = c.url ? std::string(c.url) : std::string(searchPage.begin(), searchPage.end());
    // The browser's page is chosen (1: the provider's link, 0: the search page).
    ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{5, 51, 8686, std::nullopt}));
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{5, 51, 8686, std::vector<std::string>{c.url ? "1" : "0"}}));
    // The message's values are stored one after another: wait for the last.
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        return !runtime.GetOpenBrowserUrl().empty() && !runtime.GetOpenBrowserMac().empty() &&
               runtime.GetOpenBrowserForce() && runtime.GetOpenBrowserCaptive();
    }));
    EXPECT_EQ(runtime.GetOpenBrowserUrl(), expected);
    EXPECT_EQ(runtime.GetOpenBrowserMac(), Digits(c.spot.bssid));
    EXPECT_TRUE(runtime.GetOpenBrowserForce());
    EXPECT_TRUE(runtime.GetOpenBrowserCaptive());
    // A refused link is traced as such.
    const bool refused = c.createAccountLink && !c.url;
    EXPECT_EQ(engine.Traces().Seen(TraceKey{5, 51, 8683, std::nullopt}), refused);
    EXPECT_TRUE(AnyLineContains(HttpReportLines(),
                                u"Open browser [" + std::u16string(expected.begin(), expected.end()) + u"]"));
    EXPECT_TRUE(engine.Stop());
}

const SpotAP kGullSpot{"Gull Spot", "02:00:00:00:0f:01", -40};

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotTermsBrowser,
    ::testing::Values(TermsBrowserCase{"ShippedProviderWithoutAccount", kTrustiveSpot, nullptr, false,
                                       "https://provider.example/trustive/signup"},
                      // A member of the provider needs no account: the search page.
                      TermsBrowserCase{"ShippedProviderWithAccount", kTrustiveSpot, nullptr, true, nullptr},
                      TermsBrowserCase{"CustomPlainHttpLink", kGullSpot, "http://gull.example/join", false,
                                       "http://gull.example/join"},
                      // A provider without the link has no page of its own to offer.
                      TermsBrowserCase{"CustomProviderWithoutLink", kGullSpot, "", false, nullptr},
                      TermsBrowserCase{"CustomScriptLink", kGullSpot, "javascript:alert(document.cookie)", false,
                                       nullptr},
                      TermsBrowserCase{"CustomLocalFileLink", kGullSpot, "file:///etc/passwd", false, nullptr},
                      TermsBrowserCase{"CustomSchemeOnly", kGullSpot, "https://", false, nullptr},
                      TermsBrowserCase{"CustomLinkWithControlCharacter", kGullSpot, "https://gull.example/join\x1b[2J",
                                       false, nullptr}),
    [](const ::testing::TestParamInfo<TermsBrowserCase>& info) { return std::string(info.param.name); });

// The login URL's host as the web transport would reach it decides; a URL
// that only looks like the provider's page never gets the account.
TEST(HotspotLoginHost, OnlyALoginUrlOnTheProvidersHostGetsItsAccount) {
    zuvo::test::EngineScenario scenario;
    // No access point in range: a login that is tried fails at once.
    scenario.Machine(HotspotMachine({}));
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    StoreProviderAccount(u"Trustive", "member", "member-secret");
    SAPInfo spot;
    CSsid ssid;
    ssid.FromStdString("Trustive Spot");
    spot.m_topology.SetCNRSSID(ssid);
    spot.m_topology.SetMacAddress(Mac(kTrustiveSpot.bssid));
    spot.m_runtime.SetProvider(u"Trustive");
    struct Case {
        const char* url;
        bool listed;
    } cases[] = {
        {"https://login.trustive.example/login", true},
        {"HTTPS://Login.Trustive.Example:8443/login?x=1", true},
        {"https://login.trustive.example@rogue.example/login", false},
        {"https://rogue.example/login.trustive.example", false},
        {"https://rogue.example/?host=login.trustive.example", false},
        {"https://login.trustive.example.rogue.example/login", false},
        {"https://rogue.example\\@login.trustive.example/login", false},
        {"https://[::1]/login", false},
        {"ftp://login.trustive.example/login", false},
        {"", false},
    };
    zuvo::test::TraceWatch& traces = engine.Traces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        traces.Clear();
        CHotspotGateClient client;
        bool loginOk = true;
        CHotspotHandling::AutoLogin(client, &spot, c.url, loginOk);
        EXPECT_FALSE(loginOk);
        // The provider's credentials, usable, or withheld with the reason.
        EXPECT_EQ(traces.Seen(TraceKey{5, 50, 8693, std::vector<std::string>{"1", "1"}}), c.listed);
        EXPECT_EQ(traces.Seen(HostNotListed()), !c.listed);
        // Withheld: a premium spot without usable credentials. (A login
        // tried here ends as abandoned: the record is not the engine's
        // access point.)
        EXPECT_EQ(spot.m_runtime.GetWisprError() == SAPRuntimeParams::WISPR_ERROR_LOGIN, !c.listed);
        spot.m_runtime.SetWisprError(SAPRuntimeParams::WISPR_ERROR_NONE);
    }
    EXPECT_TRUE(engine.Stop());
}

}  // namespace hotspot_handling_test
