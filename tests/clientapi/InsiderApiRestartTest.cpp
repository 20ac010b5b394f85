// The internal SDK across restarts of Warden (its process killed, then
// started again by the service manager's tool): each operation that meets
// the new process re-opens the session once (as Warden's trace log counts
// the sessions it opens) and repeats with the new key,
// the callbacks of the new session arrive, and a restart met by a
// callback's own query re-opens the session on a helper thread without the
// waiting thread waiting for itself. The SDK runs in a client process of
// this binary.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "LoggerProbe.h"
#include "TraceLogFile.h"
#include "NCommonExports.h"
#include "PartnerApi.h"
#include "platform/Sync.h"

namespace insiderapi_restart_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;
using Api = CInsiderApiSingleton;
using zuvo::test::Eventually;

std::atomic<int> g_captiveCalls{0};
std::atomic<int> g_loginCalls{0};
std::atomic<int> g_loginStatus{-1};

void OnCaptiveFound() { ++g_captiveCalls; }
void OnLoginDone(uint16_t status) {
    g_loginStatus = status;
    ++g_loginCalls;
}

// Whether the new engine has seen the open network (the browser flag needs
// an access point it knows), asked through the public SDK's own session.
bool CornerSeen() {
    return Eventually([] {
        std::vector<ZuvoApInfo> list;
        if (!ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list)) return false;
        for (const ZuvoApInfo& ap : list)
            if (std::string(ap.ssid) == "Corner") return true;
        return false;
    });
}

// The internal sessions Warden has opened, as its trace log counts them:
// the engine core's "session opened" records (file 219, message 807) of the
// built-in client key.
size_t InternalSessionsOpened() {
    size_t opened = 0;
    for (const SParsedRecord& record : zuvo::test::TraceLogRecords(std::string(std::getenv("ZUVO_ROOT")) +
                                                                   "/c/ProgramData/Zuvo/LogFiles/ClientZuvoLog.dat"))
        opened += record.FileId() == 219 && record.MessageId() == 807 && !record.payload.empty() &&
                  record.payload[0] == NCommonExports::BUILT_IN_CLIENT_KEY;
    return opened;
}

// An operation first met by the restarted Warden, and what it left there.
struct SRestartRow {
    const char* name;
    bool (*operation)(Api& sdk);
    bool (*effect)(Api& sdk);  // null: nothing the SDK can read back
};

const SRestartRow kRestartRows[] = {
    {"CreateProfile",
     [](Api& sdk) {
         ze::CStatus status;
         return sdk.CreateProfile("Attic", u"attic-key-1", ze::ENC_TYPE_WPA2, ze::AUTH_TYPE_WPA2PSK,
                                  ze::NETWORK_TYPE_NETWORK, status) &&
                status.GetStatus() == 0;
     },
     [](Api& sdk) { return cs::HasProfile(sdk, "Attic"); }},
    {"RestartDriver", [](Api& sdk) { return sdk.RestartDriver(false); }, nullptr},
    {"SetOpenBrowser", [](Api& sdk) { return sdk.SetOpenBrowser("020000000a01", false); }, nullptr},
};

ZUVO_CHILD_ROLE(insiderapi_restart_operations) {
    CLIENTAPI_CHECK(ZuvoInit("restart-desktop"), 10);
    Api& sdk = Api::GetInstance();
    sdk.SetCallbackFoundCaptive(&OnCaptiveFound);
    CLIENTAPI_CHECK(sdk.RegisterCallbacks(), 11);
    int code = 20;
    for (const SRestartRow& row : kRestartRows) {
        std::fprintf(stderr, "row: %s\n", row.name);
        const std::string before = sdk.SessionKey();
        CLIENTAPI_CHECK(cs::RestartWardenProcess(), code);
        CLIENTAPI_CHECK(CornerSeen(), code + 1);
        const size_t opened = InternalSessionsOpened();
        // The old key is refused: one re-opening, one repeat with the new key.
        CLIENTAPI_CHECK(row.operation(sdk), code + 2);
        CLIENTAPI_CHECK(Eventually([opened] { return InternalSessionsOpened() > opened; }), code + 8);
        const std::string after = sdk.SessionKey();
        CLIENTAPI_CHECK(!after.empty() && after != before, code + 3);
        // The new key is the engine's: the next call opens nothing more.
        CLIENTAPI_CHECK(sdk.KeepAlive() && sdk.SessionKey() == after, code + 4);
        CLIENTAPI_CHECK(!row.effect || row.effect(sdk), code + 5);
        // The callbacks of the new session arrive.
        const int calls = g_captiveCalls;
        CLIENTAPI_CHECK(cs::SignalCallbackEvent(16, after), code + 6);
        CLIENTAPI_CHECK(Eventually([calls] { return g_captiveCalls > calls; }), code + 7);
        CLIENTAPI_CHECK(InternalSessionsOpened() == opened + 1, code + 9);
        code += 10;
    }
    CLIENTAPI_CHECK(Api::Terminate(), 12);
    CLIENTAPI_CHECK(ZuvoTerminate(), 13);
    return 0;
}

ZUVO_CHILD_ROLE(insiderapi_restart_in_callback) {
    CLIENTAPI_CHECK(ZuvoInit("restart-desktop"), 10);
    Api& sdk = Api::GetInstance();
    sdk.SetCallbackLoginComplete(&OnLoginDone);
    CLIENTAPI_CHECK(sdk.RegisterCallbacks(), 11);
    const std::string first = sdk.SessionKey();
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(10, first), 12);
    CLIENTAPI_CHECK(Eventually([] { return g_loginCalls == 1; }), 13);

    // The login-complete event of the old session is served after the
    // restart: its query meets the refused key on the waiting thread, which
    // hands the re-opening to a helper and calls nothing.
    CLIENTAPI_CHECK(cs::RestartWardenProcess(), 14);
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(10, first), 15);
    CLIENTAPI_CHECK(Eventually([&] { return !sdk.SessionKey().empty() && sdk.SessionKey() != first; }), 16);
    const std::string second = sdk.SessionKey();
    CLIENTAPI_CHECK(g_loginCalls == 1, 17);
    // Both threads go on: an operation on this one, the callback of the new
    // session on the new waiting thread with the engine's answer.
    CLIENTAPI_CHECK(sdk.KeepAlive() && sdk.SessionKey() == second, 18);
    CLIENTAPI_CHECK(Eventually([&] { return cs::SignalCallbackEvent(10, second); }), 19);
    CLIENTAPI_CHECK(Eventually([] { return g_loginCalls == 2; }), 20);
    ze::ELOGIN_STATE state{};
    uint16_t status = 0xffff;
    CLIENTAPI_CHECK(sdk.GetLoginState(state, status) && g_loginStatus == status, 21);

    // A restart while the main thread's operation and a callback's query
    // race for the re-opening: each ends, one new session serves both.
    CLIENTAPI_CHECK(cs::RestartWardenProcess(), 22);
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(10, second), 23);
    ze::CSsidVec profiles;
    CLIENTAPI_CHECK(sdk.GetProfiles(profiles), 24);
    CLIENTAPI_CHECK(Eventually([&] {
                        const std::string key = sdk.SessionKey();
                        return key != second && sdk.KeepAlive() && sdk.SessionKey() == key;
                    }),
                    25);
    const int calls = g_loginCalls;
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(10, sdk.SessionKey()), 26);
    CLIENTAPI_CHECK(Eventually([calls] { return g_loginCalls > calls; }), 27);
    CLIENTAPI_CHECK(Api::Terminate(), 28);
    CLIENTAPI_CHECK(ZuvoTerminate(), 29);
    return 0;
}

// Runs a role against Warden on a fresh machine; a role that has not ended
// after three minutes is taken for a deadlock, killed and failed.
void RunBounded(const char* role) {
    cs::WardenTest test;
    if (!test.Begin()) return;
    zuvo::test::ChildProcess client(role);
    const bool ended = Eventually([&] { return client.HasExited(); }, std::chrono::minutes(3));
    if (!ended) client.Kill(SIGKILL);
    EXPECT_TRUE(ended) << role << " did not end: a deadlock";
    EXPECT_EQ(client.Wait(), 0);
}

TEST(InsiderApiRestart, EachOperationReopensTheSessionOnceAndCallbacksArriveAgain) {
    RunBounded("insiderapi_restart_operations");
}

TEST(InsiderApiRestart, ARestartMetByACallbacksQueryReopensOnAHelperWithoutDeadlock) {
    RunBounded("insiderapi_restart_in_callback");
}

}  // namespace insiderapi_restart_test
