// The engine's server login against the Java peer playing the service's
// servers: the whole sequence on a first connection, and what each reply
// changes in the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CA2CLoginReq.h"
#include "CAPDatabase.h"
#include "CCommonDBman.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2CForceTopology.h"
#include "CClientPrefs.h"
#include "CCutDumpFiles.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CMachineProperty.h"
#include "CPartitionsDatabase.h"
#include "CRuntimeDatabase.h"
#include "CSendCaptiveInfo.h"
#include "CSendSpotInfo.h"
#include "CServerResource.h"
#include "CSoftwareUpdateParams.h"
#include "CZuvoIni.h"
#include "CTechWinDatabase.h"
#include "CVerifiedSite.h"
#include "CVerifiedSitesList.h"
#include "ClientEvents.h"
#include "DownloadTestSupport.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "HessianPeer.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "EngineHold.h"
#include "ServerPeerControl.h"
#include "ProgramImage.h"
#include "PublisherKey.h"
#include "platform/MachineModel.h"
#include "platform/Paths.h"

namespace server_login_scenario_test {

using zuvo::test::TraceKey;

// The C2A messages the engine raises (type, status).
TraceKey C2AOf(int type, int status) {
    return TraceKey{6, 39, 431, std::vector<std::string>{std::to_string(type), std::to_string(status)}};
}
// The end of an accepted topology answer (its time traced).
const TraceKey kTopologyAnswered{0, 56, 669, std::nullopt};
// The connection manager arms its scan timer: id, kind, period.
constexpr unsigned kArmTimer = 215;
// The client event of C2A 6 (its number in the event's name).
constexpr int kVersionUpdateEvent = 12;
// The access point of the machine and the client number the peer assigns.
constexpr const char* kCoffeeShop = "02:00:00:00:01:01";
constexpr unsigned kAssignedClient = 4711;
constexpr uint64_t kChosenCnr = 4242;
// What the peer answers a known user: user number 8, session ids from 101.
constexpr unsigned kPeerUserNumber = 8;
constexpr unsigned kFirstPeerSession = 101;

// Starts the peer on 127.0.0.2 in the parent and names it the service's
// server; true in the child, where the body runs.
bool RunWithPeer(zuvo::test::EngineScenario& scenario, std::unique_ptr<zuvo::test::HessianPeer>& peer) {
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        EXPECT_TRUE(peer->Ready()) << "the Java peer did not start";
        if (!peer->Ready()) return false;
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    return scenario.RunBody();
}

// The sites the world behind the access point serves (the engine's own
// defaults: the service's test page and the icons of the two public sites).
constexpr const char* kWorldSites =
    "site.zuvo.example/test.html=Zuvo test page.,probe1.zuvo.example/favicon.ico|Content-Type|image/x-icon,"
    "probe2.zuvo.example/favicon.ico|Content-Type|image/x-icon";

// The connect reply's sites replace the verified sites. The peer's own are
// served by no world of these machines: every check would fail there, and
// the engine would give the network up and join it again, login and all,
// over and over, while the test waits for its own exchange. Every test but
// the one about that replacement keeps the world's sites.
void KeepTheWorldsSites(zuvo::test::ServerPeerControl& control) { control.ConnectValue("sites", kWorldSites); }

// The engine joins open networks of its own accord.
void JoinOpenNetworks() { CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH); }

bool Eventually(const std::function<bool()>& done, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string Host(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

CMacAddr MacOf(const char* text) {
    unsigned b[6] = {};
    std::sscanf(text, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    CMacAddr mac;
    mac.SetMacAddress(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
                      static_cast<unsigned char>(b[2]), static_cast<unsigned char>(b[3]),
                      static_cast<unsigned char>(b[4]), static_cast<unsigned char>(b[5]));
    return mac;
}

// The hosts of the verified sites the internet verification would try now.
std::vector<std::u16string> VerifiedSiteHosts() {
    std::vector<CVerifiedSite*> sites;
    CVerifiedSitesList::GetInstance().CopySites(sites);
    std::vector<std::u16string> hosts;
    for (CVerifiedSite* s : sites) {
        hosts.push_back(s->GetHost());
        delete s;
    }
    return hosts;
}

// The exchanges the peer received up to the first topology report.
std::vector<std::string> UpToTheFirstTopology(const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (const std::string& name : all) {
        out.push_back(name);
        if (name == "zuvoClTopology") break;
    }
    return out;
}

TEST(ServerLoginScenario, AFirstConnectionRunsTheWholeLoginSequenceAndAppliesEveryReply) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // Six posts to the peer in real time inside one rescue time (see below).
    scenario.TimeScale(1);
    scenario.WithFtp();
    if (!RunWithPeer(scenario, peer)) return;

    // The world of the test: a partition file and a signed installer on the
    // download host, dumps waiting for an upload, and what the peer answers.
    constexpr const char* kListedMac = "02:11:22:33:44:55";
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/parts/V_77.bin", kListedMac));
    zuvo::test::SigningKey key;
    ASSERT_TRUE(key.Valid());
    zuvo::test::TrustAsPublisher(key);
    // The set-up program of a version newer than the build's, as the update runs only that.
    const std::string installer = zuvo::test::NewerSetupProgramImage(200 * 1024);
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe", installer);
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe.sig", key.Sign(installer));
    std::ofstream(Host(CSendCaptiveInfo::GetCaptiveDumpFile()), std::ios::binary) << "[Page]\r\nurl=x\r\n";
    std::ofstream(Host(CSendSpotInfo::GetSpotDumpFile()), std::ios::binary) << "[Spot]\r\n";
    zuvo::test::ServerPeerControl control;
    control.ConnectValue("scanInterval", "25000");
    control.ConnectValue("updateHost", "download.zuvo.example");
    control.ConnectValue("updatePath", "/upd/ZuvoSetup.exe");
    control.ConnectValue("updatePort", "0");
    control.ConnectValue("updateVersion", std::to_string(0x0009000000000000ull));
    control.TopologyFiles("http://download.zuvo.example/parts/", "V_77.bin");
    control.TopologyElement(kCoffeeShop, kChosenCnr);
    // The control's texts are 8-bit, a byte per character.
    control.TopologyAddress("Testland", "North Shore", "S\xf8rhavn", "\xd8stre Kai 7, Pier 2");
    // An element for an access point this machine never saw is skipped.
    control.TopologyElement("02:00:00:00:09:09", 777);
    zuvo::test::ClientEvents desktop("desktop", true);
    ASSERT_TRUE(desktop.Registered());

    ASSERT_EQ(CClientPrefs::GetInstance().GetClientID(), 0u) << "a fresh data folder";
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({C2AOf(0, 0), kTopologyAnswered, C2AOf(1, 0)}, 60000));

    {
        SCOPED_TRACE("the peer receives the six requests in order and accepts each");
        const std::vector<std::string> expected = {"AccessReq",       "zuvoClRegister", "LoginReq",
                                                   "zuvoClConnectV2", "zuvoClBehavior", "zuvoClTopology"};
        EXPECT_EQ(UpToTheFirstTopology(control.Exchanges()), expected);
        // Every exchange ended well: no retry, no failed handler.
        EXPECT_EQ(traces.Count(TraceKey{0, 56, 670, std::nullopt}), 0u);
        EXPECT_EQ(traces.Count(TraceKey{0, 56, 668, std::nullopt}), 0u);
        EXPECT_TRUE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
    }
    {
        SCOPED_TRACE("the registration reply's client id is stored and kept");
        EXPECT_EQ(CClientPrefs::GetInstance().GetClientID(), kAssignedClient);
        EXPECT_EQ(
            static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_FORCE_REGISTRATION, NRegEntries::APP_PROP_PATH)), 1u);
    }
    {
        SCOPED_TRACE("the login reply's session and user ids are stored");
        EXPECT_EQ(CClientPrefs::GetInstance().GetSessionID(), kFirstPeerSession);
        EXPECT_EQ(CClientPrefs::GetInstance().GetUserID(), kPeerUserNumber);
    }
    {
        SCOPED_TRACE("C2A 0 with status 0 uploads the waiting dumps under the new ids");
        EXPECT_EQ(CRuntimeDatabase::GetInstance().GetLoginStatus(), 0);
        std::map<std::string, std::string> uploads;
        EXPECT_TRUE(Eventually([&] {
            uploads = scenario.FtpUploads();
            return uploads.size() >= 2;
        }));
        for (const auto& [name, bytes] : uploads)
            EXPECT_TRUE(std::regex_match(name, std::regex("C4711_U8_UN_.*_Zuvo(Captive|Spot)Dump_[0-9_]+\\.zip")))
                << name;
    }
    {
        SCOPED_TRACE("the next verification pass uses the connect reply's sites");
        EXPECT_EQ(VerifiedSiteHosts(), (std::vector<std::u16string>{u"home.test", u"hdr.test", u"cafe.test"}));
    }
    {
        SCOPED_TRACE("the next scan timer uses the connect reply's scan period");
        EXPECT_TRUE(Eventually([&] {
            for (const auto& r : traces.Records())
                if (zuvo::test::TraceWatch::Matches(r, TraceKey{4, 40, kArmTimer, std::nullopt}) &&
                    r.payload.size() == 3 && r.payload[2] == "25000")
                    return true;
            return false;
        }));
    }
    {
        SCOPED_TRACE("the spot URL opens the browser (C2A 5)");
        EXPECT_EQ(CRuntimeDatabase::GetInstance().GetOpenBrowserUrl(), "http://spot.test/welcome");
    }
    {
        SCOPED_TRACE("the update offer is downloaded and announced (C2A 6)");
        EXPECT_TRUE(desktop.WaitFor(kVersionUpdateEvent, 1, 30000));
        EXPECT_EQ(download_test::ReadBytes(download_test::DataPath(u"Update") + "/ZuvoSetup.exe"), installer);
    }
    {
        SCOPED_TRACE("the topology reply's partition file is downloaded and installed");
        EXPECT_TRUE(Eventually([&] { return CPartitionsDatabase::GetInstance().IsApVerified(MacOf(kListedMac)); }));
    }
    {
        SCOPED_TRACE("the topology reply's elements give the known access point its CNR id");
        SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(MacOf(kCoffeeShop), true);
        ASSERT_NE(ap, nullptr);
        // Every reply ends with the element the test chose for it (after the
        // peer's echo of each reported one); the handled results make its
        // CNR id the access point's own.
        EXPECT_EQ(ap->m_apData.GetCNR(), kChosenCnr);
        EXPECT_EQ(ap->m_topology.GetCNRID(), kChosenCnr);
        // Its postal address, text beyond ASCII included, reaches the record.
        EXPECT_EQ(std::u16string(ap->m_apData.GetCountry()), u"Testland");
        EXPECT_EQ(std::u16string(ap->m_apData.GetState()), u"North Shore");
        EXPECT_EQ(std::u16string(ap->m_apData.GetCity()), u"S\u00f8rhavn");
        EXPECT_EQ(std::u16string(ap->m_apData.GetAddress()), u"\u00d8stre Kai 7, Pier 2");
        EXPECT_EQ(CAPDatabase::GetInstance().GetAPByMacAddr(MacOf("02:00:00:00:09:09"), false), nullptr);
        EXPECT_EQ(CAPDatabase::GetInstance().GetAPByCNRID(777), nullptr);
    }
    EXPECT_TRUE(engine.Stop());
}

// The user of the pending login request.
std::string PendingLoginUser() {
    const CA2CLoginReq login = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
    return std::string(login.m_user, strnlen(login.m_user, sizeof login.m_user));
}

std::string SlotText(EServerType slot) {
    std::string text;
    for (char16_t c : std::u16string(CCommonDBman::GetInstance().GetSrvIPAddr(slot).ToString().c_str()))
        text += static_cast<char>(c);
    return text;
}

// A known user's pending login, and the engine will join the open network.
void LogInAs(const char16_t* user) {
    CDatabaseManagerGeneric::GetInstance().SetLoginReqInfo(CA2CLoginReq(user, u"secret", true));
    JoinOpenNetworks();
}

TEST(ServerLoginScenario, AnUnknownUserGetsEighteenAndTheGuestAccountIsPendingForTheNextLogin) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    // The access reply first, unchanged; then the login reply.
    control.Ccmp("plain", 1);
    control.Ccmp("unknown", 1);
    LogInAs(u"ann@example.org");
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(engine.Traces().WaitFor(C2AOf(0, 18), 60000));
    // Nothing of the refusal is stored; the guest account is the pending login.
    EXPECT_EQ(PendingLoginUser(), "guest@guest.zuvo.example");
    EXPECT_EQ(CClientPrefs::GetInstance().GetSessionID(), 0u);
    EXPECT_EQ(CClientPrefs::GetInstance().GetUserID(), 0u);
    // The connect request finds no communication server (none was stored),
    // the step fails and the schedule's next login uses the guest account,
    // which the peer knows.
    ASSERT_TRUE(engine.Traces().WaitFor(C2AOf(0, 0), 60000));
    EXPECT_EQ(std::u16string(CClientPrefs::GetInstance().GetLastUserName()), u"guest@guest.zuvo.example");
    EXPECT_EQ(CClientPrefs::GetInstance().GetSessionID(), kFirstPeerSession);
    const std::vector<std::string> logins = {"AccessReq", "zuvoClRegister", "LoginReq", "AccessReq", "LoginReq"};
    std::vector<std::string> seen = control.Exchanges();
    seen.resize(std::min(seen.size(), logins.size()));
    EXPECT_EQ(seen, logins);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, ALoginReplyNamingTheUnusableAddressStoresNothingAndTheSequenceGoesOn) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    control.Ccmp("plain", 1);
    control.Ccmp("unusable", 1);
    LogInAs(u"ann@example.org");
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // The slots before any login (the join and the first exchanges come later).
    const std::string slots[] = {SlotText(SERVER_COMMUNICATION), SlotText(SERVER_APPLICATION),
                                 SlotText(SERVER_SYSTEM_LOG)};
    // The login step fails (its handler's result 1) and the connect request follows.
    ASSERT_TRUE(engine.Traces().WaitForSequence(
        {TraceKey{0, 56, 672, std::nullopt}, TraceKey{0, 57, 678, std::vector<std::string>{"Connect", "21"}}}, 60000));
    // The peer hands out its own address for every slot: none was taken.
    EXPECT_EQ(SlotText(SERVER_COMMUNICATION), slots[0]);
    EXPECT_EQ(SlotText(SERVER_APPLICATION), slots[1]);
    EXPECT_EQ(SlotText(SERVER_SYSTEM_LOG), slots[2]);
    EXPECT_NE(slots[0], "127.0.0.2");
    EXPECT_EQ(CClientPrefs::GetInstance().GetSessionID(), 0u);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, AClientWithAnIdSkipsTheRegistrationAndAConnectWhileLoggedInIsAConnectionReport) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // The whole sequence, five posts to the peer in real time, runs inside
    // one transaction's rescue time: at the usual scale that is 1.5 s of
    // real time, which a loaded machine outlasts (the rescue then cancels the
    // sequence before its behaviour report, as it should).
    scenario.TimeScale(1);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    // A registered client: its id, kept by the preferences loader.
    CClientPrefs::GetInstance().SetClientID(77);
    CClientPrefs::GetInstance().Save();
    CMachineProperty(NRegEntries::PROP_FORCE_REGISTRATION, 1, true, NRegEntries::APP_PROP_PATH);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(engine.Traces().WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    const std::vector<std::string> expected = {"AccessReq", "LoginReq", "zuvoClConnectV2", "zuvoClBehavior",
                                               "zuvoClTopology"};
    EXPECT_EQ(UpToTheFirstTopology(control.Exchanges()), expected);
    EXPECT_EQ(CClientPrefs::GetInstance().GetClientID(), 77u);

    // Logged in, a connect AO reports the connection and does not log in.
    const size_t before = control.Exchanges().size();
    CCoreMsg::Send(CORE_MSG_SERVER_CONNECT, 0, nullptr);
    ASSERT_TRUE(engine.Traces().WaitForSequence(
        {TraceKey{0, 57, 679, std::nullopt}, TraceKey{0, 55, 663, std::vector<std::string>{"0"}}}, 60000));
    std::vector<std::string> after = control.Exchanges();
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_NE(std::find(after.begin(), after.end(), "ConReport"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "LoginReq"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "AccessReq"), after.end());
    EXPECT_TRUE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
    EXPECT_TRUE(engine.Stop());
}

// The CCMP reports (C2A 7) the technician window holds, as "state id result".
std::vector<std::string> CcmpReports() {
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<std::string> seen;
    for (CC2AMsg* msg : reports) {
        if (auto* c = dynamic_cast<CC2ACCMPReportMsg*>(msg))
            seen.push_back(std::to_string(c->m_report.GetState()) + " " + std::to_string(c->m_report.GetID()) + " " +
                           std::to_string(c->m_report.GetResult()));
        delete msg;
    }
    return seen;
}

void ForceTopologyNow() {
    if (auto* msg = new CC2CForceTopology) msg->Send(CServerResource::GetInstance().GetIndex());
}

struct STopologyRequestCase {
    const char* name;  // of the test case
    const char* what;
    int session;  // the reply header's session: the server's request
    const char* result;
    bool relogin;
};

const STopologyRequestCase kTopologyRequestCases[] = {
    {"NewLogin", "-1 asks for a new login: 72, and the engine logs in again", -1, "72", true},
    {"Resend", "-2 asks for a resend: 73, and no answer time is taken", -2, "73", false},
};

class ServerTopologyRequest : public testing::TestWithParam<STopologyRequestCase> {};

TEST_P(ServerTopologyRequest, IsReportedAndNothingOfTheReplyIsApplied) {
    const STopologyRequestCase& c = GetParam();
    SCOPED_TRACE(c.what);
    {
        std::unique_ptr<zuvo::test::HessianPeer> peer;
        zuvo::test::EngineScenario scenario;
        scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
        scenario.TechnicianWindow(true);
        if (!RunWithPeer(scenario, peer)) return;
        zuvo::test::ServerPeerControl control;
        // The engine stays on the network and logged in, so that the next
        // typed exchange, which takes the reply's session, is the topology
        // report the test forces.
        KeepTheWorldsSites(control);
        JoinOpenNetworks();
        zuvo::test::EngineRunner engine;
        ASSERT_EQ(engine.Start(), ECINIT_OK);
        zuvo::test::TraceWatch& traces = engine.Traces();
        ASSERT_TRUE(traces.WaitForSequence({C2AOf(0, 0), kTopologyAnswered, C2AOf(1, 0)}, 60000));
        const size_t exchanges = control.Exchanges().size();
        // A partition file the reply names: applied only from a reply taken.
        ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/parts/V_5.bin", "02:11:22:33:44:55"));
        control.TopologyFiles("http://download.zuvo.example/parts/", "V_5.bin");
        CTechWinDatabase::GetInstance().ClearBaseReportList();
        control.NextReply(c.session, "");
        const size_t mark = traces.Records().size();
        ForceTopologyNow();
        // The reply is reported with its result ("Connected", ID 25).
        EXPECT_TRUE(Eventually([&] {
            const std::vector<std::string> reports = CcmpReports();
            return std::find(reports.begin(), reports.end(), std::string("1 25 ") + c.result) != reports.end();
        })) << c.result;
        if (c.relogin) {
            // A new login follows: access and login reach the peer again.
            EXPECT_TRUE(traces.WaitForSequence({TraceKey{0, 55, 641, std::nullopt}, C2AOf(0, 0)}, 60000));
            std::vector<std::string> after = control.Exchanges();
            after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(exchanges));
            EXPECT_NE(std::find(after.begin(), after.end(), "LoginReq"), after.end());
        } else {
            // The reply counts as failed (its handler's result 1) and no
            // answer time is taken, so the report stays due by its period.
            // Each topology reply handled ends in one of the two records; a
            // schedule step's report already on its way when the session was
            // set is answered as usual, so the reply is the one that failed.
            // The report above is raised while the reply is handled, so the
            // handler's end may not be recorded yet: waited for.
            const TraceKey reply{0, 56, 667, std::vector<std::string>{"Topology Report", "25"}};
            const TraceKey failed{0, 56, 668, std::nullopt};
            EXPECT_TRUE(Eventually([&] {
                const auto& records = traces.Records();
                bool inReply = false;
                for (size_t i = mark; i < records.size(); ++i) {
                    if (zuvo::test::TraceWatch::Matches(records[i], reply)) inReply = true;
                    else if (inReply && zuvo::test::TraceWatch::Matches(records[i], failed)) return true;
                    else if (zuvo::test::TraceWatch::Matches(records[i], kTopologyAnswered)) inReply = false;
                }
                return false;
            })) << "no topology reply after the session was set failed: an answer time was taken";
        }
        EXPECT_TRUE(engine.Stop());
    }
}

// Named by the case, so that the test's name stays the same from build to build.
void PrintTo(const STopologyRequestCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Requests, ServerTopologyRequest, testing::ValuesIn(kTopologyRequestCases),
                         [](const testing::TestParamInfo<STopologyRequestCase>& info) { return info.param.name; });

// The machine of kOneWifiAdapter with a second open access point, out of
// range until the test brings it in.
constexpr const char* kBakery = "02:00:00:00:02:02";
constexpr const char* kCoffeeShopAndBakeryMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none",
     "world": "internet"},
    {"ssid": "Bakery", "bssid": "02:00:00:00:02:02", "rssi": -60, "auth": "open", "cipher": "none",
     "world": "internet", "inRange": false}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

TEST(ServerLoginScenario, LoggedInANewAccessPointInRangeMakesTheNextStepReportTopologyOnce) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kCoffeeShopAndBakeryMachine);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // The verification passes would make a report due at every step.
    zuvo::test::HoldHttpHandler();
    zuvo::test::TraceWatch& traces = engine.Traces();
    const TraceKey topologySent{0, 57, 678, std::vector<std::string>{"Topology", "19"}};
    const TraceKey dueByChange{0, 58, 691, std::nullopt};
    const TraceKey notDue{0, 58, 693, std::nullopt};
    // Logged in; the first scan's access point and the login's forced report
    // are sent, and a step finds nothing due.
    ASSERT_TRUE(traces.WaitForSequence({C2AOf(0, 0), kTopologyAnswered, notDue}, 60000));
    ASSERT_EQ(CAPDatabase::GetInstance().GetAPByMacAddr(MacOf(kBakery), false), nullptr);
    traces.Clear();

    const CMacAddr bakery = MacOf(kBakery);
    ASSERT_TRUE(zuvo::sim::Update([](zuvo::sim::Model& m) {
        bool found = false;
        for (auto& ap : m.accessPoints)
            if (ap.ssid == "Bakery") found = ap.inRange = true;
        return found;
    }));
    // A scan adds it to the knowledge base; the next step reports by change
    // and clears the flag, so the step after finds nothing due again.
    EXPECT_TRUE(Eventually([&] { return CAPDatabase::GetInstance().GetAPByMacAddr(bakery, false) != nullptr; }));
    EXPECT_TRUE(traces.WaitForSequence({dueByChange, topologySent, kTopologyAnswered, notDue}, 60000));
    EXPECT_EQ(traces.Count(dueByChange), 1u);
    EXPECT_FALSE(CAPDatabase::GetInstance().GetAPListChangedFlag());
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, TheEngineStopEndsTheDownloadsTheRepliesStartedWithoutWaitingForTheirPauses) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    // The partition file comes short and the installer fails its signature
    // check: both downloads pause 60 s (3 s at the scenario's time scale),
    // longer than the stop waits for the engine's threads (10 s, 0.5 s).
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/parts/V_78.bin", "02:11:22:33:44:56"));
    ASSERT_TRUE(scenario.WebScript({{"/parts/V_78.bin", {"short", "short", "short"}}}));
    zuvo::test::SigningKey key;
    ASSERT_TRUE(key.Valid());
    zuvo::test::TrustAsPublisher(key);
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe", "installer bytes");
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe.sig", key.Sign("other bytes"));
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    control.ConnectValue("updateHost", "download.zuvo.example");
    control.ConnectValue("updatePath", "/upd/ZuvoSetup.exe");
    control.ConnectValue("updateVersion", std::to_string(0x0009000000000000ull));
    control.TopologyFiles("http://download.zuvo.example/parts/", "V_78.bin");
    zuvo::test::ClientEvents desktop("desktop", true);
    ASSERT_TRUE(desktop.Registered());
    download_test::DownloadLines lines;
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(lines.WaitFor("Download of [http://download.zuvo.example/parts/V_78.bin] failed", 1, 60000))
        << testing::PrintToString(lines.All());
    ASSERT_TRUE(lines.WaitFor("SW: Download failed", 1, 60000)) << testing::PrintToString(lines.All());
    // The stop fails the test itself when a registered thread is left running.
    EXPECT_TRUE(engine.Stop());
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_78.bin")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe.sig")));
    EXPECT_FALSE(CPartitionsDatabase::GetInstance().IsApVerified(MacOf("02:11:22:33:44:56")));
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
}

TEST(ServerLoginScenario, WhileNotLoggedInEachScheduleStepTriesToLogIn) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    // No network joined: every login attempt fails at its access step.
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    const TraceKey step{0, 58, 695, std::nullopt};
    const TraceKey loginStart{0, 55, 642, std::nullopt};
    EXPECT_TRUE(engine.Traces().WaitForSequence({step, loginStart, step, loginStart, step, loginStart}, 30000));
    EXPECT_FALSE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, LoggedInTheScheduleSendsTheForcedTopologyAndTheRequestedLogFiles) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // The verification passes change the access point's records, which makes
    // a topology report due at every step: this test is about the schedule
    // alone, so the HTTP handler sleeps.
    zuvo::test::HoldHttpHandler();
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    // The end of the login sequence forced a topology report: a schedule
    // step within its period still finds it due, and sends it.
    EXPECT_TRUE(
        traces.WaitForSequence({TraceKey{0, 58, 692, std::nullopt},
                                TraceKey{0, 57, 678, std::vector<std::string>{"Topology", "19"}}, kTopologyAnswered},
                               30000));

    // A trace dump waits in the log folder and the server asked for log
    // files: a step with no topology due sends it, and the reply deletes it.
    std::string logs;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME), logs);
    while (!logs.empty() && logs.back() == '/') logs.pop_back();
    const std::string dump = logs + "/TraceDump003.dat";
    download_test::WriteBytes(dump, std::string("HDR456789") + "trace lines");
    ASSERT_TRUE(CCutDumpFiles::GetInstance().Config());
    CRuntimeDatabase::GetInstance().SetLogErrorReportRequest(static_cast<ELogReportType>(2));
    EXPECT_TRUE(traces.WaitForSequence({TraceKey{0, 58, 694, std::vector<std::string>{"Yes"}},
                                        TraceKey{0, 57, 681, std::vector<std::string>{"3", "11"}},
                                        TraceKey{0, 55, 663, std::vector<std::string>{"0"}}},
                                       30000));
    EXPECT_TRUE(Eventually([&] { return !download_test::Exists(dump); }));
    const std::vector<std::string> all = control.Exchanges();
    EXPECT_NE(std::find(all.begin(), all.end(), "ReportLogFileReq"), all.end());
    EXPECT_TRUE(engine.Stop());
}

// A typed post whose reply the peer holds back, and how its end is
// brought about: by the exchange's cancel (a new login's) or by the post's
// own time limit. Either way the Server Resource is free again long before
// the held reply (or the receive time-out) would end the post.
struct SHeldPostCase {
    const char* what;
    const char* method;  // the held exchange
    bool byCancel;       // else by the post's time limit
};

const SHeldPostCase kHeldPostCases[] = {
    {"a held connect post ends by the new login's cancel", "zuvoClConnectV2", true},
    {"a held connect post ends by its time limit and is sent again", "zuvoClConnectV2", false},
    {"a held topology post ends by the new login's cancel", "zuvoClTopology", true},
    {"a held topology post ends by its time limit and is sent again", "zuvoClTopology", false},
};

TEST(ServerLoginScenario, AHeldConnectOrTopologyPostEndsByTheCancelOrByItsTimeLimit) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // Real time: no rescue timer ends a held post here; each case's end is
    // the one it names.
    scenario.TimeScale(1);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldHttpHandler();
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));

    // Longer than every wait below: a post that only the held reply (or the
    // 30 s receive time-out) ends fails the case.
    const std::string hold = "hold:60000";
    constexpr int kFreedWithinMs = 20000;
    auto countOf = [](const std::vector<std::string>& all, const std::string& name, size_t from = 0) {
        return static_cast<size_t>(
            std::count(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(), name));
    };
    for (const SHeldPostCase& c : kHeldPostCases) {
        SCOPED_TRACE(c.what);
        const bool connect = std::string(c.method) == "zuvoClConnectV2";
        CServerResource::GetInstance().SetPostTimeLimit(c.byCancel ? 30000 : 2000);
        const size_t before = countOf(control.Exchanges(), c.method);
        control.ExchangeControl(c.method, hold);
        traces.Clear();
        if (connect) CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
        else ForceTopologyNow();
        ASSERT_TRUE(Eventually([&] { return countOf(control.Exchanges(), c.method) > before; }));
        if (c.byCancel) {
            // A new login cancels the exchange: the held post ends, and the
            // new login's first request reaches the peer.
            const size_t held = control.Exchanges().size();
            CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
            EXPECT_TRUE(
                Eventually([&] { return countOf(control.Exchanges(), "AccessReq", held) > 0; }, kFreedWithinMs));
        } else {
            // The post ends at its limit and its retry is answered.
            EXPECT_TRUE(
                Eventually([&] { return countOf(control.Exchanges(), c.method) > before + 1; }, kFreedWithinMs));
        }
        // Every case ends with the topology report answered (the login
        // sequence forces one), so the next starts from a quiet exchange.
        EXPECT_TRUE(traces.WaitFor(kTopologyAnswered, 60000));
    }
    EXPECT_TRUE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
    EXPECT_TRUE(engine.Stop());
}

// One row of the debug ini: its "Debug" lines, whether the engine logs in
// to the peer, and what the row changes.
struct SDebugIniCase {
    const char* name;  // of the test case
    const char* what;
    const char* lines;
    bool logIn;
    std::function<void(zuvo::test::EngineRunner&)> check;
};

const SDebugIniCase kDebugIniCases[] = {
    {"DontSendConnect", "DontSendConnect: the connect step fails 11 times at once and the login flag stays clear",
     "DontSendConnect=1\n", true,
     [](zuvo::test::EngineRunner& engine) {
         const TraceKey gaveUp{0, 56, 671, std::vector<std::string>{"21", "10"}};
         EXPECT_TRUE(engine.Traces().WaitFor(gaveUp, 60000));
         EXPECT_FALSE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
         // The schedule's next login may already be failing again: the
         // sends of the first login are the ones before it gave up.
         size_t sends = 0;
         for (const SParsedRecord& r : engine.Traces().Records()) {
             if (zuvo::test::TraceWatch::Matches(r, gaveUp)) break;
             if (zuvo::test::TraceWatch::Matches(r, TraceKey{0, 57, 678, std::vector<std::string>{"Connect", "21"}}))
                 ++sends;
         }
         EXPECT_EQ(sends, 11u);
     }},
    {"TopologyFrequency5", "TopologyFrequency 5 counts as 10 s", "TopologyFrequency=5\n", false,
     [](zuvo::test::EngineRunner&) { EXPECT_EQ(CServerResource::GetInstance().GetDebugTopologyPeriodMs(), 10000u); }},
    {"TopologyFrequency0", "TopologyFrequency 0 leaves the network profile's period", "TopologyFrequency=0\n", false,
     [](zuvo::test::EngineRunner&) { EXPECT_EQ(CServerResource::GetInstance().GetDebugTopologyPeriodMs(), 0u); }},
    {"TopologyFrequency30", "TopologyFrequency 30 gives 30 s", "TopologyFrequency=30\n", false,
     [](zuvo::test::EngineRunner&) { EXPECT_EQ(CServerResource::GetInstance().GetDebugTopologyPeriodMs(), 30000u); }},
    {"SilentUpgradePolicy", "VersionUpdateUpgradePolicy silent (any case) makes the offer silent",
     "VersionUpdateUpgradePolicy=silent\n", true,
     [](zuvo::test::EngineRunner& engine) {
         ASSERT_TRUE(engine.Traces().WaitFor(C2AOf(0, 0), 60000));
         zuvo_data_layer::SVerUpdateParams update;
         CSoftwareUpdateParams::GetInstance().GetData(update);
         EXPECT_EQ(update.updateKind, CSoftwareUpdateParams::UPDATE_SILENT);
     }},
};

class ServerDebugIni : public testing::TestWithParam<SDebugIniCase> {};

TEST_P(ServerDebugIni, ChangesWhatTheServerResourceDoes) {
    const SDebugIniCase& c = GetParam();
    SCOPED_TRACE(c.what);
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    // Read once, when the Server Resource is made at the engine's start.
    std::string ini;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CZuvoIni::FILE_NAME), ini);
    download_test::WriteBytes(ini, std::string("[Debug]\n") + c.lines);
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    if (c.logIn) JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    c.check(engine);
    EXPECT_TRUE(engine.Stop());
}

void PrintTo(const SDebugIniCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Rows, ServerDebugIni, testing::ValuesIn(kDebugIniCases),
                         [](const testing::TestParamInfo<SDebugIniCase>& info) { return info.param.name; });

TEST(ServerLoginScenario, WithAWiredConnectionTheTopologyReportGivesEveryAccessPointAccessibilityZero) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    // The Wi-Fi adapter joins the open network while a wired adapter has
    // its own connection and address.
    scenario.Machine(R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "connected": true,
     "description": "Simulated Gigabit Ethernet", "mac": "00:1b:21:40:50:60",
     "ip": "192.168.7.20", "mask": "255.255.255.0", "gateway": "192.168.7.1"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none",
     "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})");
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(engine.Traces().WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    EXPECT_TRUE(CRuntimeDatabase::GetInstance().IsLanConnected());
    const std::string report = control.LastExchange();
    ASSERT_EQ(report.rfind("zuvo.cl.ReqTopology{", 0), 0u) << report;
    EXPECT_NE(report.find("isLan=1"), std::string::npos) << report;
    // The joined access point reports its connection, with accessibility 0.
    EXPECT_NE(report.find("isConnected=1, accessibility=0"), std::string::npos) << report;
    const std::regex other("accessibility=[1-9-]");
    EXPECT_FALSE(std::regex_search(report, other)) << report;
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, TheLoginReplyFillsTheServerSlotsTheApplicationServerApart) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    control.Ccmp("plain", 1);
    control.Ccmp("appServer:127.0.0.9", 1);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(engine.Traces().WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    EXPECT_EQ(SlotText(SERVER_ACCESS), "127.0.0.2");
    EXPECT_EQ(SlotText(SERVER_COMMUNICATION), "127.0.0.2");
    EXPECT_EQ(SlotText(SERVER_APPLICATION), "127.0.0.9");
    EXPECT_EQ(SlotText(SERVER_SYSTEM_LOG), "127.0.0.2");
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerLoginScenario, ASpotUrlWhileTheDefaultAccessPointsBrowserIsOpenOpensNoOtherBrowser) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // The browser of the access point is open before the connect reply comes.
    SAPInfo* ap = nullptr;
    ASSERT_TRUE(
        Eventually([&] { return (ap = CAPDatabase::GetInstance().GetAPByMacAddr(MacOf(kCoffeeShop), false)); }));
    CAPDatabase::GetInstance().SetIsBrowserOpen(ap, true);
    ASSERT_TRUE(engine.Traces().WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    ASSERT_TRUE(ap->IsBrowserOpen());
    EXPECT_EQ(engine.Traces().Count(TraceKey{6, 39, 431, std::vector<std::string>{"5", "0"}}), 0u);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetOpenBrowserUrl(), "");
    EXPECT_TRUE(engine.Stop());
}

// The spot page of a connect reply (which nothing authenticates) reaches the
// desktop application only as a plain web address.
TEST(ServerLoginScenario, ASpotUrlThatIsNoPlainWebAddressOpensNoBrowser) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!RunWithPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    KeepTheWorldsSites(control);
    control.ConnectValue("apUrl", "file:///etc/passwd");
    JoinOpenNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ASSERT_TRUE(engine.Traces().WaitForSequence({C2AOf(0, 0), kTopologyAnswered}, 60000));
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 56, 9970, std::nullopt}));
    EXPECT_EQ(engine.Traces().Count(TraceKey{6, 39, 431, std::vector<std::string>{"5", "0"}}), 0u);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetOpenBrowserUrl(), "");
    EXPECT_TRUE(engine.Stop());
}

}  // namespace server_login_scenario_test
