// The internal SDK's callbacks against Warden running the engine on the
// test's machine: each row of one table makes the engine raise one of its
// internal events the way the desktop meets it (a login, a retrieval, an
// update offer, a portal, a failed round, a premium spot ...) and checks
// that the row's callback came with the engine's answer. Rows that can
// share a machine share one Warden: the server's rows run against the Java
// peer playing the service's servers, the air's rows move access points in
// and out of range between them. The SDK runs in a client process of this
// binary.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "CMachineProperty.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "HessianPeer.h"
#include "NCommonExports.h"
#include "NRegEntries.h"
#include "ProgramImage.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "ServerPeerControl.h"
#include "PublisherKey.h"
#include "platform/Sync.h"

namespace insiderapi_callbacks_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;
using Api = CInsiderApiSingleton;

// One call of a callback with what it was given.
struct SSeen {
    int callback = -1;   // CInsiderApiSingleton::eCallbacks
    long number = -1;    // a status, a kind or a type
    std::string first;   // BSSID or SSID
    std::string second;  // URL or MAC
    bool force = false;
    bool captive = false;
    std::u16string wide;
    size_t reports = 0;  // technician window: the records of every kind
};

std::mutex g_seenLock;
std::condition_variable g_seenChanged;
std::vector<SSeen> g_seen;

void Add(SSeen seen) {
    std::lock_guard<std::mutex> lock(g_seenLock);
    g_seen.push_back(std::move(seen));
    g_seenChanged.notify_all();
}

size_t SeenCount() {
    std::lock_guard<std::mutex> lock(g_seenLock);
    return g_seen.size();
}

// Waits until a call of `callback` at or after position `from` satisfies
// `match`; whether one came within the deadline.
template <typename Match>
bool WaitForCall(int callback, size_t from, Match match, std::chrono::seconds deadline = std::chrono::seconds(90)) {
    std::unique_lock<std::mutex> lock(g_seenLock);
    return g_seenChanged.wait_for(lock, deadline, [&] {
        for (size_t i = from; i < g_seen.size(); ++i)
            if (g_seen[i].callback == callback && match(g_seen[i])) return true;
        return false;
    });
}

void PrintCalls(int callback) {
    std::lock_guard<std::mutex> lock(g_seenLock);
    for (const SSeen& s : g_seen)
        if (s.callback == callback)
            std::fprintf(stderr,
                         "  callback %d: number %ld first '%s' second '%s' force %d captive %d wide %zu reports %zu\n",
                         s.callback, s.number, s.first.c_str(), s.second.c_str(), s.force ? 1 : 0, s.captive ? 1 : 0,
                         s.wide.size(), s.reports);
}

void Add(int callback, long number = -1, const std::string& first = {}, const std::string& second = {}) {
    SSeen seen;
    seen.callback = callback;
    seen.number = number;
    seen.first = first;
    seen.second = second;
    Add(std::move(seen));
}

void OnLoginComplete(uint16_t status) { Add(Api::CALLBACK_LOGIN_COMPLETE, status); }
void OnPasswordRetrieve(uint16_t status) { Add(Api::CALLBACK_PASSWORD_RETRIEVE, status); }
void OnVersionUpdate(ze::ECLIENT_VERSION_UPDATE update) { Add(Api::CALLBACK_VERSION_UPDATE, update); }
void OnAutoLogin(const std::string& bssid, long kind) { Add(Api::CALLBACK_AUTO_LOGIN, kind, bssid); }
void OnRoamFailed() { Add(Api::CALLBACK_ROAM_FAILED); }
void OnFoundCaptive() { Add(Api::CALLBACK_FOUND_CAPTIVE); }
void OnOpenBrowser(const std::string& bssid, const std::string& url, bool force, bool captive) {
    SSeen seen;
    seen.callback = Api::CALLBACK_OPEN_BROWSER;
    seen.first = bssid;
    seen.second = url;
    seen.force = force;
    seen.captive = captive;
    Add(std::move(seen));
}
void OnTechWin(const ze::CTechWinReport& report) {
    SSeen seen;
    seen.callback = Api::CALLBACK_TECH_WIN;
    seen.reports = report.GetHttpReportVec().size() + report.GetDriverReportVec().size() +
                   report.GetProtocolReportVec().size() + report.GetServerReportVec().size() +
                   report.GetDownloadReportVec().size() + report.GetApReportVec().size();
    Add(std::move(seen));
}
void OnConfirmation(const std::string& ssid, const std::string& mac) { Add(Api::CALLBACK_CONFIRMATION, -1, ssid, mac); }
void OnPremium(const std::u16string& ssid, ze::EPREMIUM_NOTIFICATION type) {
    SSeen seen;
    seen.callback = Api::CALLBACK_PREMIUM;
    seen.number = type;
    seen.wide = ssid;
    Add(std::move(seen));
}

bool RegisterAll(Api& sdk) {
    sdk.SetCallbackLoginComplete(&OnLoginComplete);
    sdk.SetCallbackPasswordRetrieve(&OnPasswordRetrieve);
    sdk.SetCallbackVersionUpdateAvailable(&OnVersionUpdate);
    sdk.SetCallbackAutoLogin(&OnAutoLogin);
    sdk.SetCallbackRoamFailed(&OnRoamFailed);
    sdk.SetCallbackFoundCaptive(&OnFoundCaptive);
    sdk.SetCallbackOpenBrowser(&OnOpenBrowser);
    sdk.SetCallbackTechWin(&OnTechWin);
    sdk.SetCallbackConfirmation(&OnConfirmation);
    sdk.SetCallbackPremium(&OnPremium);
    return sdk.RegisterCallbacks();
}

// The machines the rows share.
enum class EMachine { Server, Air };

// A user the Java peer knows, and one it does not.
constexpr const char* kKnownUser = "ann@example.org";
constexpr const char* kUnknownUser = "bob@example.org";

// The air's access points.
constexpr const char* kCafe = "02:00:00:00:07:01";      // an unknown open network with the internet
constexpr const char* kHarbour = "02:00:00:00:07:02";   // a white-listed plain captive page
constexpr const char* kSpot = "02:00:00:00:07:03";      // a WISPr gateway refusing every login
constexpr const char* kTrustive = "02:00:00:00:7a:01";  // a premium spot of the shipped provider list
constexpr const char* kNetA = "02:00:00:00:0a:01";      // three networks that never give a lease
constexpr const char* kNetB = "02:00:00:00:0b:01";
constexpr const char* kNetC = "02:00:00:00:0c:01";

std::string AirMachine() {
    auto ap = [](const char* ssid, const char* bssid, int rssi, const char* world, const std::string& extra) {
        return std::string(R"(    {"ssid": ")") + ssid + R"(", "bssid": ")" + bssid + R"(", "rssi": )" +
               std::to_string(rssi) + R"(, "auth": "open", "cipher": "none", "world": ")" + world + "\"" + extra + "}";
    };
    const std::string noLease = R"(, "ip": "", "inRange": false)";
    return std::string(R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
)") + ap("Cafe", kCafe, -40, "internet", "") +
           ",\n" + ap("Harbour Desk", kHarbour, -45, "captive", "") + ",\n" + ap("Spot", kSpot, -50, "wispr", "") +
           ",\n" + ap("Trustive Spot", kTrustive, -45, "internet", R"(, "inRange": false)") + ",\n" +
           ap("NetA", kNetA, -40, "internet", noLease) + ",\n" + ap("NetB", kNetB, -50, "internet", noLease) + ",\n" +
           ap("NetC", kNetC, -60, "internet", noLease) + R"(
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

// A BSSID as 6 bytes, and as the engine's texts give it (hex digits only,
// any case).
std::vector<unsigned char> Bytes(const char* bssid) {
    unsigned b[6] = {};
    std::sscanf(bssid, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]), static_cast<unsigned char>(b[2]),
            static_cast<unsigned char>(b[3]), static_cast<unsigned char>(b[4]), static_cast<unsigned char>(b[5])};
}

std::string Digits(const std::string& text) {
    std::string out;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    return out;
}

bool SameBssid(const std::string& text, const char* bssid) { return Digits(text) == Digits(bssid); }

bool Range(const char* bssid, bool in) {
    return zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/zuvo-machine", "ap-range", bssid, in ? "in" : "out"})
               .exitCode == 0;
}

bool Join(const char* bssid) {
    const std::vector<unsigned char> bytes = Bytes(bssid);
    return ZuvoConnectByBSSID(bytes.data(), "");
}

bool LeaveAndJoin(const char* bssid) { return ZuvoDisconnect() && Join(bssid); }

// The BSSID text of the last auto-login request.
std::string LastAutoLoginBssid() {
    std::lock_guard<std::mutex> lock(g_seenLock);
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
        if (it->callback == Api::CALLBACK_AUTO_LOGIN) return it->first;
    return {};
}

// One row: what the desktop does (nothing when the engine raises the event
// on its own), the callback that must follow and what it must carry.
// `sinceRegistration`: the call may have come before the row's action.
// `after`: run once the row's wait has ended, matched or not.
struct SCallbackRow {
    const char* name;
    EMachine machine;
    bool (*action)(Api& sdk);
    int callback;
    bool (*carries)(const SSeen& seen);
    bool sinceRegistration = false;
    void (*after)() = nullptr;
};

// The login-complete callback carries no status: the SDK reads the engine's
// current one when the event comes. After an unknown user's 18 the engine
// goes on as the guest, and the guest's connect reply posts 0; holding that
// reply at the peer until the callback has come keeps the 18 readable.
constexpr const char* kConnectExchange = "zuvoClConnectV2";
bool LogInUnknownWithTheNextConnectHeld(Api& sdk) {
    zuvo::test::ServerPeerControl().ExchangeControl(kConnectExchange, "hold");
    return sdk.Login(kUnknownUser, "whatever");
}
void ReleaseTheHeldConnect() { zuvo::test::ServerPeerControl().ReleaseExchange(kConnectExchange); }

const SCallbackRow kCallbackRows[] = {
    // The server: the engine starts idle; the technician window is opened
    // and the engine joins "Corner" on its own, then logs in as the guest.
    {"technician window: the connection's records", EMachine::Server,
     [](Api& sdk) { return sdk.SetTechWinState(true) && ZuvoConnect(); }, Api::CALLBACK_TECH_WIN,
     [](const SSeen& s) { return s.reports > 0; }},
    {"login complete: the guest's login at the connection", EMachine::Server, nullptr, Api::CALLBACK_LOGIN_COMPLETE,
     [](const SSeen& s) { return s.number == 0; }, true},
    {"version update: the connect reply's critical offer, downloaded", EMachine::Server, nullptr,
     Api::CALLBACK_VERSION_UPDATE, [](const SSeen& s) { return s.number == ze::CLIENT_VERSION_UPDATE_CRITICAL; }, true},
    {"login complete: a known user, status 0", EMachine::Server,
     [](Api& sdk) { return sdk.Login(kKnownUser, "ann-password"); }, Api::CALLBACK_LOGIN_COMPLETE,
     [](const SSeen& s) {
         // Not a guest's login: the engine's last user is the one logged in.
         unsigned client = 0, session = 0, user = 0;
         std::string last;
         return s.number == 0 && Api::GetInstance().GetClientPrefs(client, session, user, last) && last == kKnownUser;
     }},
    {"password retrieval: a known user, status 0", EMachine::Server,
     [](Api& sdk) { return sdk.RetrievePassword(kKnownUser); }, Api::CALLBACK_PASSWORD_RETRIEVE,
     [](const SSeen& s) { return s.number == 0; }},
    {"password retrieval: an unknown user, status 18", EMachine::Server,
     [](Api& sdk) { return sdk.RetrievePassword(kUnknownUser); }, Api::CALLBACK_PASSWORD_RETRIEVE,
     [](const SSeen& s) { return s.number == 18; }},
    {"login complete: an unknown user, status 18", EMachine::Server, &LogInUnknownWithTheNextConnectHeld,
     Api::CALLBACK_LOGIN_COMPLETE, [](const SSeen& s) { return s.number == 18; }, false, &ReleaseTheHeldConnect},

    // The air: the user picks networks (manual mode), then the engine
    // chooses on its own.
    {"confirmation: an unknown open network's SSID and MAC", EMachine::Air, [](Api&) { return Join(kCafe); },
     Api::CALLBACK_CONFIRMATION, [](const SSeen& s) { return s.first == "Cafe" && SameBssid(s.second, kCafe); }},
    {"open browser: BSSID, URL, force and captive of a white-listed captive page", EMachine::Air,
     [](Api&) { return LeaveAndJoin(kHarbour); }, Api::CALLBACK_OPEN_BROWSER,
     [](const SSeen& s) {
         const std::u16string search(NCommonExports::ZUVO_SEARCH_SITE);
         return SameBssid(s.first, kHarbour) && s.second == std::string(search.begin(), search.end()) && s.force &&
                s.captive;
     }},
    {"auto-login: a WISPr gateway and no credentials stored, kind 0", EMachine::Air,
     [](Api&) { return LeaveAndJoin(kSpot); }, Api::CALLBACK_AUTO_LOGIN,
     [](const SSeen& s) { return SameBssid(s.first, kSpot) && s.number == 0; }},
    {"auto-login: the stored credentials rejected by the gateway, kind 1", EMachine::Air,
     [](Api& sdk) {
         // The user answers the request: credentials for the BSSID it named.
         return sdk.SetAutoLoginCred(LastAutoLoginBssid(), u"", "bob", "bobs-password", false) && LeaveAndJoin(kSpot);
     },
     Api::CALLBACK_AUTO_LOGIN, [](const SSeen& s) { return SameBssid(s.first, kSpot) && s.number == 1; }},
    // No path of the engine raises "captive found": the event as a client
    // of the engine's channel would set it.
    {"captive found: its named event", EMachine::Air,
     [](Api& sdk) { return cs::SignalCallbackEvent(16, sdk.SessionKey()); }, Api::CALLBACK_FOUND_CAPTIVE,
     [](const SSeen&) { return true; }},
    {"roam failed: every candidate of the round failed", EMachine::Air,
     [](Api&) {
         return ZuvoDisconnect() && Range(kCafe, false) && Range(kHarbour, false) && Range(kSpot, false) &&
                Range(kNetA, true) && Range(kNetB, true) && Range(kNetC, true) && ZuvoConnect();
     },
     Api::CALLBACK_ROAM_FAILED, [](const SSeen&) { return true; }},
    {"premium: the spot's wide SSID and the notice's type", EMachine::Air,
     [](Api&) { return Range(kNetA, false) && Range(kNetB, false) && Range(kNetC, false) && Range(kTrustive, true); },
     Api::CALLBACK_PREMIUM,
     [](const SSeen& s) { return s.wide == u"Trustive Spot" && s.number == ze::PREMIUM_NOTIFICATION_PREMIUM_AVAIL; }},
};

// Runs the rows of one machine in order; 0, or 20 + the failed row's index.
int RunRows(EMachine machine) {
    CLIENTAPI_CHECK(ZuvoInit("callbacks-desktop"), 10);
    Api& sdk = Api::GetInstance();
    CLIENTAPI_CHECK(Api::IsInitialized(), 11);
    CLIENTAPI_CHECK(RegisterAll(sdk), 12);
    int index = 0;
    for (const SCallbackRow& row : kCallbackRows) {
        ++index;
        if (row.machine != machine) continue;
        std::fprintf(stderr, "row: %s\n", row.name);
        const size_t from = row.sinceRegistration ? 0 : SeenCount();
        if (row.action && !row.action(sdk)) {
            std::fprintf(stderr, "row '%s': the action failed\n", row.name);
            if (row.after) row.after();
            return 20 + index;
        }
        const bool called = WaitForCall(row.callback, from, row.carries);
        if (row.after) row.after();
        if (!called) {
            std::fprintf(stderr, "row '%s': no matching call; the calls of that callback:\n", row.name);
            PrintCalls(row.callback);
            return 20 + index;
        }
    }
    CLIENTAPI_CHECK(Api::Terminate(), 13);
    CLIENTAPI_CHECK(ZuvoTerminate(), 14);
    return 0;
}

ZUVO_CHILD_ROLE(insiderapi_callbacks_server) { return RunRows(EMachine::Server); }
ZUVO_CHILD_ROLE(insiderapi_callbacks_air) { return RunRows(EMachine::Air); }

void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void MachineDword(const WCHAR* name, DWORD value) { CMachineProperty(name, value, true, NRegEntries::APP_PROP_PATH); }

// Warden registered and started on the prepared root, then the rows' client
// (whose public SDK stops Warden as it ends).
void RunClient(const char* role) {
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
    EXPECT_EQ(cs::RunClient(role), 0);
}

TEST(InsiderApiCallbacks, TheServersEventsReachTheirCallbacksWithTheEnginesAnswers) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    // Idle until the desktop has registered its callbacks.
    scenario.StartupMode(1);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;

    // Every connect reply offers a critical update: a signed installer on
    // the download host.
    zuvo::test::SigningKey key;
    ASSERT_TRUE(key.Valid());
    zuvo::test::TrustAsPublisher(key);
    // The set-up program of a version newer than the build's: what the update runs.
    const std::string installer = zuvo::test::NewerSetupProgramImage(16 * 1024);
    WriteFile(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe", installer);
    WriteFile(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe.sig", key.Sign(installer));
    zuvo::test::ServerPeerControl control;
    control.ConnectValue("updateHost", "download.zuvo.example");
    control.ConnectValue("updatePath", "/upd/ZuvoSetup.exe");
    control.ConnectValue("updatePort", "0");
    control.ConnectValue("updateVersion", std::to_string(0x0009000000000000ull));
    control.ConnectValue("updateFlags", "2");
    MachineDword(u"Auto other", 1);
    RunClient("insiderapi_callbacks_server");
}

TEST(InsiderApiCallbacks, TheAirsEventsReachTheirCallbacksWithTheEnginesAnswers) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(AirMachine());
    scenario.StartupMode(1);
    zuvo::test::GatewayScenario refusing;
    refusing.page = "wispr302";
    refusing.login = "100";
    scenario.WithWorld("wispr", refusing);
    if (!scenario.RunBody()) return;

    MachineDword(u"Auto other", 1);
    MachineDword(u"Store credentials", 1);
    MachineDword(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1);
    RunClient("insiderapi_callbacks_air");
}

}  // namespace insiderapi_callbacks_test
