// The internal SDK against Warden running as the service of the test's
// machine root: the session its first use opens, the operations that ask
// nothing, callbacks served lowest event first, profiles, a killed and restarted service, Terminate leaving the
// service and the proxy alone, the public SDK's end of the shared proxy, and
// the service's start type. Each SDK client is a separate process of this
// binary.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "platform/Sync.h"

namespace insiderapi_service_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;
using zuvo::test::Eventually;

// The order in which callbacks ran: 'r' roam failed, 'l' login complete,
// 'c' captive found, 'p' premium.
std::mutex g_orderLock;
std::string g_order;
void Record(char c) {
    std::lock_guard<std::mutex> lock(g_orderLock);
    g_order += c;
}
std::string Order() {
    std::lock_guard<std::mutex> lock(g_orderLock);
    return g_order;
}

std::atomic<int> g_loginStatus{-1};
std::atomic<int> g_captive{0};

// The roam-failed callback holds the waiting thread until released, so that
// the events signalled meanwhile are all pending when it returns.
std::mutex g_gateLock;
std::condition_variable g_gateOpen;
bool g_gateHeld = false;
bool g_inGate = false;

void OnRoamFailed() {
    Record('r');
    std::unique_lock<std::mutex> lock(g_gateLock);
    g_inGate = true;
    g_gateOpen.notify_all();
    g_gateOpen.wait(lock, [] { return !g_gateHeld; });
    g_inGate = false;
}
void OnLoginComplete(uint16_t status) {
    g_loginStatus = status;
    Record('l');
}
void OnCaptive() {
    ++g_captive;
    Record('c');
}
void OnPremium(const std::u16string&, ze::EPREMIUM_NOTIFICATION) { Record('p'); }

ZUVO_CHILD_ROLE(insiderapi_session_callbacks_profiles) {
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized(), 10);
    const std::string first = sdk.SessionKey();
    CLIENTAPI_CHECK(!first.empty(), 11);

    // The two operations that ask nothing leave their values as they are.
    ze::CUserInfo user;
    user.SetEmail("kept@example.test");
    ze::CPartitionInfo partition;
    partition.SetPid(77);
    CLIENTAPI_CHECK(sdk.GetLoginUser(user) && user.GetEmail() == "kept@example.test", 12);
    CLIENTAPI_CHECK(sdk.GetPartitionInfo(partition) && partition.GetPid() == 77, 13);

    // Callbacks: events pending together are served lowest first (login
    // complete before captive found before premium).
    sdk.SetCallbackRoamFailed(&OnRoamFailed);
    sdk.SetCallbackLoginComplete(&OnLoginComplete);
    sdk.SetCallbackFoundCaptive(&OnCaptive);
    sdk.SetCallbackPremium(&OnPremium);
    CLIENTAPI_CHECK(sdk.RegisterCallbacks(), 14);
    {
        std::unique_lock<std::mutex> lock(g_gateLock);
        g_gateHeld = true;
    }
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(15, first), 15);
    {
        std::unique_lock<std::mutex> lock(g_gateLock);
        g_gateOpen.wait(lock, [] { return g_inGate; });
    }
    CLIENTAPI_CHECK(
        cs::SignalCallbackEvent(22, first) && cs::SignalCallbackEvent(16, first) && cs::SignalCallbackEvent(10, first),
        16);
    {
        std::unique_lock<std::mutex> lock(g_gateLock);
        g_gateHeld = false;
        g_gateOpen.notify_all();
    }
    CLIENTAPI_CHECK(Eventually([] { return Order().size() >= 4; }), 17);
    CLIENTAPI_CHECK(Order() == "rlcp", 18);
    ze::ELOGIN_STATE state{};
    uint16_t status = 0xffff;
    CLIENTAPI_CHECK(sdk.GetLoginState(state, status) && g_loginStatus == status, 19);

    // A WPA2 profile appears in the machine's profiles and is removed again.
    ze::CStatus added;
    CLIENTAPI_CHECK(sdk.CreateProfile("Attic", u"attic-key-1", ze::ENC_TYPE_WPA2, ze::AUTH_TYPE_WPA2PSK,
                                      ze::NETWORK_TYPE_NETWORK, added),
                    20);
    CLIENTAPI_CHECK(cs::HasProfile(sdk, "Attic"), 21);
    ze::CStatus removed;
    CLIENTAPI_CHECK(sdk.RemoveProfiles({"Attic"}, removed), 22);
    CLIENTAPI_CHECK(!cs::HasProfile(sdk, "Attic"), 23);
    CLIENTAPI_CHECK(sdk.SetPreferences(true, true, false, true, false, true, 30, 30, 20, 20, 10, 5, 5, 10, 1), 24);
    CLIENTAPI_CHECK(sdk.KeepAlive(), 25);

    // Killed and started again: the first call re-opens the session with a
    // new key and repeats; the events of the new session reach the callbacks.
    CLIENTAPI_CHECK(cs::RestartWardenProcess(), 26);
    ze::CStatus again;
    CLIENTAPI_CHECK(sdk.CreateProfile("Cellar", u"cellar-key-1", ze::ENC_TYPE_WPA2, ze::AUTH_TYPE_WPA2PSK,
                                      ze::NETWORK_TYPE_NETWORK, again),
                    27);
    const std::string second = sdk.SessionKey();
    CLIENTAPI_CHECK(!second.empty() && second != first, 28);
    CLIENTAPI_CHECK(cs::HasProfile(sdk, "Cellar"), 29);
    const int captiveBefore = g_captive;
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(16, second), 30);
    CLIENTAPI_CHECK(Eventually([&] { return g_captive > captiveBefore; }), 31);

    // An event pending at Terminate is served before the thread ends; after
    // it the callbacks are gone.
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(22, second), 32);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 33);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 34);
    const std::string served = Order();
    CLIENTAPI_CHECK(served.size() >= 2 && served.substr(served.size() - 2) == "cp", 35);
    // Neither the service nor the proxy ended.
    CLIENTAPI_CHECK(cs::WardenState() == SERVICE_RUNNING, 36);
    ze::CIntKey probe;
    probe.SetIntKey("no-such-session");
    ze::CZuvoStatus answer;
    zuvo::zuvoeng::CZuvoEngInt::GetInstance().GetZuvoStatus(probe, &answer);
    CLIENTAPI_CHECK(answer.GetErrorCode() == ze::ERROR_CODE_KEY_NOT_VALID, 37);
    return 0;
}

TEST(InsiderApiService, SessionCallbacksProfilesAndARestartedWarden) {
    cs::WardenTest test;
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("insiderapi_session_callbacks_profiles"), 0);
    EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
}

ZUVO_CHILD_ROLE(insiderapi_after_public_terminate) {
    CLIENTAPI_CHECK(ZuvoInit("sdk-public-client"), 10);
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized() && sdk.KeepAlive(), 11);
    // The public SDK ends the shared proxy: the internal SDK's operations fail.
    CLIENTAPI_CHECK(ZuvoTerminate(), 12);
    CLIENTAPI_CHECK(!sdk.KeepAlive(), 13);
    ze::CSsidVec profiles;
    CLIENTAPI_CHECK(!sdk.GetProfiles(profiles), 14);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 15);
    return 0;
}

TEST(InsiderApiService, OperationsFailOnceThePublicSdkEndedTheProxy) {
    cs::WardenTest test;
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("insiderapi_after_public_terminate"), 0);
}

ZUVO_CHILD_ROLE(insiderapi_start_type) {
    const cs::WardenConfig before = cs::ReadWardenConfig();
    CLIENTAPI_CHECK(before.read, 10);
    const struct {
        bool automatic;
        DWORD expected;
    } cases[] = {{true, SERVICE_AUTO_START}, {false, SERVICE_DEMAND_START}, {true, SERVICE_AUTO_START}};
    int code = 11;
    for (const auto& c : cases) {
        CLIENTAPI_CHECK(CInsiderApiSingleton::SetServiceStartType(c.automatic), code);
        const cs::WardenConfig after = cs::ReadWardenConfig();
        CLIENTAPI_CHECK(after.read && after.startType == c.expected, code + 1);
        CLIENTAPI_CHECK(after.serviceType == before.serviceType && after.errorControl == before.errorControl &&
                            after.binaryPath == before.binaryPath && after.displayName == before.displayName,
                        code + 2);
        code += 3;
    }
    return 0;
}

TEST(InsiderApiService, SetServiceStartTypeChangesOnlyWardensStartType) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin(false)) return;
    EXPECT_EQ(cs::RunClient("insiderapi_start_type"), 0);
}

}  // namespace insiderapi_service_test
