// The public SDK against Warden running as the service of the test's
// machine root: the service's start by ZuvoInit, a connection with a key in
// a short buffer, callbacks, a killed and restarted service (also while a
// callback is served), the last session's stop, many threads calling
// through restarts, and a start while Warden's descriptors are spent. Each
// SDK client is a separate process of this binary.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CPartnerApiSingleton.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "SanitizedBuild.h"
#include "platform/MachineModel.h"
#include "platform/Sync.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace partnerapi_service_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// What the callbacks of a client process saw.
std::atomic<int> g_listRefreshed{0};
std::atomic<int> g_connected{0};
std::atomic<int> g_connectionStatus{0};
std::atomic<int> g_lastConnectionStatus{-1};
std::atomic<int> g_modeChanges{0};
std::atomic<int> g_statusChanges{0};
std::atomic<bool> g_restartInCallback{false};
std::atomic<bool> g_restartedInCallback{false};

void OnListRefreshed() { ++g_listRefreshed; }
void OnConnected() { ++g_connected; }
void OnConnectionStatus(eZuvoConnectionStatus status, const ZuvoApInfo&) {
    g_lastConnectionStatus = status;
    ++g_connectionStatus;
}
void OnMode(eZuvoConnectionMode) { ++g_modeChanges; }

void OnStatus(const ZuvoStatus&) {
    // The waiting thread serves this callback while the service is killed
    // and started again.
    if (g_restartInCallback.exchange(false)) g_restartedInCallback = cs::RestartWardenProcess();
    ++g_statusChanges;
}

std::string JoinedBssid() {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& a : model->adapters)
        if (a.kind == "wifi" && a.state == 3) return zuvo::sim::MacText(a.bssid);
    return "";
}

ZUVO_CHILD_ROLE(clientapi_joins_with_short_key) {
    ZuvoSetListRefreshedCallback(&OnListRefreshed);
    ZuvoSetConnectedCallback(&OnConnected);
    ZuvoSetConnectionStatusChangedCallback(&OnConnectionStatus);
    CLIENTAPI_CHECK(cs::WardenState() == SERVICE_STOPPED, 10);
    CLIENTAPI_CHECK(ZuvoInit("sdk-test-client"), 11);
    CLIENTAPI_CHECK(cs::WardenState() == SERVICE_RUNNING, 12);
    CLIENTAPI_CHECK(Eventually([] { return g_listRefreshed > 0; }), 13);

    // The list is appended behind what the vector holds.
    ZuvoApInfo marker{};
    std::strcpy(marker.ssid, "mine");
    std::vector<ZuvoApInfo> list;
    CLIENTAPI_CHECK(Eventually([&] {
                        list.assign(2, marker);
                        return ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list) && list.size() == 4;
                    }),
                    14);
    CLIENTAPI_CHECK(std::string(list[0].ssid) == "mine" && std::string(list[1].ssid) == "mine", 15);
    const unsigned char lockedBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
    bool listed = false;
    for (size_t i = 2; i < list.size(); ++i)
        if (std::string(list[i].ssid) == "Locked")
            listed = std::memcmp(list[i].bssid, lockedBssid, 6) == 0 && list[i].enc_type == 4;
    CLIENTAPI_CHECK(listed, 16);

    // The key in a buffer of its own length: read up to its NUL.
    const int connectedBefore = g_connected;
    const int statusBefore = g_connectionStatus;
    char key[] = "locked-key-1";
    CLIENTAPI_CHECK(ZuvoConnectBySSID("Locked", key), 17);
    CLIENTAPI_CHECK(Eventually([] { return JoinedBssid() == "02:00:00:00:0c:50"; }), 18);
    CLIENTAPI_CHECK(Eventually([&] { return g_connected > connectedBefore; }), 19);
    CLIENTAPI_CHECK(Eventually([&] { return g_connectionStatus > statusBefore; }), 20);
    ZuvoApInfo ap{};
    CLIENTAPI_CHECK(Eventually([&] { return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked"; }), 21);
    CLIENTAPI_CHECK(std::memcmp(ap.bssid, lockedBssid, 6) == 0, 22);

    // The last session's end stops the service.
    CLIENTAPI_CHECK(ZuvoTerminate(), 23);
    CLIENTAPI_CHECK(ZuvoTerminate(), 24);
    return 0;
}

TEST(PartnerApiService, InitStartsWardenAndAShortKeyJoinsTheWpa2Network) {
    cs::WardenTest test(1);  // idle: nothing is joined until the client asks
    if (!test.Begin(false)) return;
    EXPECT_EQ(cs::RunClient("clientapi_joins_with_short_key"), 0);
    EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED));
}

// Joins "Locked", kills Warden and starts it again while the machine stays
// on the network: the new engine names the network as joined, in the mode
// the role's argument gives, with the connection status and the internet
// the first engine reported, and the machine was never left.
ZUVO_CHILD_ROLE(clientapi_restart_under_a_connection) {
    const eZuvoConnectionMode expected = static_cast<eZuvoConnectionMode>(std::stoi(args.at(0)));
    CLIENTAPI_CHECK(ZuvoInit("sdk-restart-joined"), 10);
    CLIENTAPI_CHECK(Eventually([] {
                        ZuvoApInfo seen{};
                        return ZuvoGetApBySSID("Locked", &seen);
                    }),
                    11);
    CLIENTAPI_CHECK(ZuvoConnectBySSID("Locked", "locked-key-1"), 12);
    ZuvoApInfo ap{};
    CLIENTAPI_CHECK(Eventually([&] { return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked"; }), 13);
    CLIENTAPI_CHECK(JoinedBssid() == "02:00:00:00:0c:50", 14);
    // The connection settled, with the internet behind the network that the
    // first engine measured.
    ZuvoStatus before{};
    eZuvoConnectionStatus statusBefore{};
    CLIENTAPI_CHECK(Eventually([&] {
                        return ZuvoGetStatus(&before) && ZuvoGetConnectionStatus(&statusBefore) &&
                               statusBefore == ZUVO_CONNECTION_STATUS_CONNECTED && before.internet_connected == 1 &&
                               before.measured_internet == 1;
                    }),
                    20);

    CLIENTAPI_CHECK(cs::RestartWardenProcess(), 15);
    const bool named = Eventually([&] { return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked"; });
    eZuvoConnectionMode mode = ZUVO_CONNECTION_MODE_IDLE;
    if (!named) {
        ZuvoGetConnectionMode(&mode);
        std::fprintf(stderr, "the new engine names no joined network (its mode: %d; the machine is on '%s')\n",
                     static_cast<int>(mode), JoinedBssid().c_str());
    }
    CLIENTAPI_CHECK(named, 16);
    CLIENTAPI_CHECK(ZuvoGetConnectionMode(&mode) && mode == expected, 17);
    // The new engine's state is the first one's again: the same connection
    // status and the internet found behind the network.
    ZuvoStatus after{};
    eZuvoConnectionStatus statusAfter{};
    const bool same = Eventually([&] {
        return ZuvoGetStatus(&after) && ZuvoGetConnectionStatus(&statusAfter) && statusAfter == statusBefore &&
               after.internet_connected == before.internet_connected &&
               after.measured_internet == before.measured_internet && after.portal_detected == before.portal_detected;
    });
    if (!same)
        std::fprintf(stderr,
                     "the new engine's state differs from the first's: connection status %d (was %d), internet %d "
                     "(was %d), measured internet %d (was %d), portal %d (was %d)\n",
                     static_cast<int>(statusAfter), static_cast<int>(statusBefore), after.internet_connected,
                     before.internet_connected, after.measured_internet, before.measured_internet,
                     after.portal_detected, before.portal_detected);
    CLIENTAPI_CHECK(same, 22);
    // Taken up, not joined again: the association of the first engine stands.
    CLIENTAPI_CHECK(JoinedBssid() == "02:00:00:00:0c:50", 18);
    CLIENTAPI_CHECK(ZuvoTerminate(), 19);
    return 0;
}

// Warden killed and started again while the machine is on the network it
// joined: within the new engine's first scans its state says so again,
// whether it starts idle (it then follows the machine in manual mode) or
// automatic.
struct RestartCase {
    const char* name;
    std::optional<int> startupMode;
    eZuvoConnectionMode mode;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class PartnerApiRestartUnderAConnection : public ::testing::TestWithParam<RestartCase> {};

TEST_P(PartnerApiRestartUnderAConnection, TheRestartedEngineTakesUpTheNetworkTheMachineIsStillOn) {
    const RestartCase& c = GetParam();
    cs::WardenTest test(c.startupMode);
    if (!test.Begin(false)) return;
    EXPECT_EQ(cs::RunClient("clientapi_restart_under_a_connection", {std::to_string(static_cast<int>(c.mode))}), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartnerApiRestartUnderAConnection,
                         ::testing::Values(RestartCase{"IdleStart", 1, ZUVO_CONNECTION_MODE_MANUAL},
                                           RestartCase{"AutomaticStart", std::nullopt, ZUVO_CONNECTION_MODE_AUTOMATIC}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

ZUVO_CHILD_ROLE(clientapi_survives_restarts) {
    ZuvoSetConnectionModeChangedCallback(&OnMode);
    ZuvoSetStatusChangedCallback(&OnStatus);
    CPartnerApiSingleton& sdk = CPartnerApiSingleton::GetInstance();
    CLIENTAPI_CHECK(ZuvoInit("sdk-restart-client"), 10);
    const std::string first = sdk.SessionKey();
    CLIENTAPI_CHECK(ZuvoActivateManualMode(), 11);
    CLIENTAPI_CHECK(Eventually([] { return g_modeChanges > 0; }), 12);

    // Killed and started again: the first call fails in the transport, binds
    // again, is refused for its old key, opens a new session and repeats.
    CLIENTAPI_CHECK(cs::RestartWardenProcess(), 13);
    ZuvoStatus status{};
    CLIENTAPI_CHECK(ZuvoGetStatus(&status), 14);
    const std::string second = sdk.SessionKey();
    CLIENTAPI_CHECK(!second.empty() && second != first, 15);
    int before = g_modeChanges;
    CLIENTAPI_CHECK(ZuvoSetIdleMode(), 16);
    CLIENTAPI_CHECK(Eventually([&] { return g_modeChanges > before; }), 17);

    // The same while the waiting thread serves the status callback: the mode
    // event signalled with it is then served with the lost session, whose
    // re-opening the waiting thread hands off instead of waiting for itself.
    g_restartInCallback = true;
    CLIENTAPI_CHECK(cs::SignalCallbackEvent(1, second) && cs::SignalCallbackEvent(9, second), 18);
    CLIENTAPI_CHECK(Eventually([&] { return g_restartedInCallback.load() && sdk.SessionKey() != second; }), 19);
    before = g_modeChanges;
    CLIENTAPI_CHECK(Eventually([&] { return ZuvoActivateManualMode() && g_modeChanges > before; }), 20);
    CLIENTAPI_CHECK(ZuvoTerminate(), 21);
    return 0;
}

TEST(PartnerApiService, AKilledWardenIsRejoinedWithANewSessionAndCallbacksResume) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_survives_restarts"), 0);
    EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED));
}

ZUVO_CHILD_ROLE(clientapi_init_and_terminate) {
    CLIENTAPI_CHECK(ZuvoInit("sdk-terminate-client"), 10);
    CLIENTAPI_CHECK(ZuvoTerminate(), 11);
    return 0;
}

ZUVO_CHILD_ROLE(clientapi_terminate_only) {
    CLIENTAPI_CHECK(ZuvoTerminate(), 10);
    return 0;
}

TEST(PartnerApiService, TerminateStopsWardenOnlyAsTheLastSession) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    namespace ze = zuvo::zuvoeng;
    ze::CZuvoEngInt& proxy = ze::CZuvoEngInt::GetInstance();

    struct Case {
        const char* what;
        const char* role;
        bool otherSession;
        bool stops;
    };
    const std::vector<Case> cases = {
        {"without a session", "clientapi_terminate_only", false, false},
        {"with another program's session open", "clientapi_init_and_terminate", true, false},
        {"as the last session", "clientapi_init_and_terminate", false, true},
    };
    for (const Case& c : cases) {
        std::string other;
        if (c.otherSession) {
            ze::CIntKey in;
            in.SetIntKey("another-program");
            in.SetIsInternal(false);
            ze::CIntKey opened;
            ASSERT_TRUE(proxy.Init(in, &opened)) << c.what;
            other = opened.GetIntKey();
        }
        EXPECT_EQ(cs::RunClient(c.role), 0) << c.what;
        if (c.stops) {
            EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED)) << c.what;
            continue;
        }
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING)) << c.what;
        // Still serving: a session opened now answers.
        ze::CIntKey in;
        in.SetIntKey("probe");
        in.SetIsInternal(false);
        ze::CIntKey probe;
        ASSERT_TRUE(proxy.Init(in, &probe)) << c.what;
        ze::CIntKey key;
        key.SetIntKey(probe.GetIntKey());
        ze::CErrorCode closed;
        EXPECT_TRUE(proxy.DeInit(key, &closed)) << c.what;
        if (!other.empty()) {
            key.SetIntKey(other);
            EXPECT_TRUE(proxy.DeInit(key, &closed)) << c.what;
        }
    }
}

// ZuvoInit registers the callbacks too. Here the client cannot make its
// events (the machine's run folder, which the running service already
// holds, is refused to a new process while every user may write it): the
// start fails, says on standard error which event it could not make, and
// closes the session it opened. With the folder sound
// again, the next ZuvoInit opens one session, the only one the engine has.
ZUVO_CHILD_ROLE(clientapi_init_without_callbacks) {
    const std::string run = std::string(std::getenv("ZUVO_ROOT")) + "/run";
    struct stat st {};
    CLIENTAPI_CHECK(stat(run.c_str(), &st) == 0, 9);
    CLIENTAPI_CHECK(chmod(run.c_str(), (st.st_mode & 07777) | S_IWOTH) == 0, 10);
    // The start's standard error, in a file of its own.
    const std::string said = std::string(std::getenv("ZUVO_ROOT")) + "/init.stderr";
    const int saved = dup(STDERR_FILENO);
    const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CLIENTAPI_CHECK(saved >= 0 && file >= 0 && dup2(file, STDERR_FILENO) == STDERR_FILENO, 18);
    const bool opened = ZuvoInit("sdk-no-callbacks");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    CLIENTAPI_CHECK(chmod(run.c_str(), st.st_mode & 07777) == 0, 11);
    CLIENTAPI_CHECK(!opened, 12);
    // The program says why it gets no notifications.
    std::ifstream in(said);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("zuvo: the engine's callback event Global\\ZUVO_CALLBACK") == std::string::npos ||
        text.find("this program gets no notifications from the engine") == std::string::npos)
        std::fprintf(stderr, "the refused start said: %s\n", text.c_str());
    CLIENTAPI_CHECK(text.find("zuvo: the engine's callback event Global\\ZUVO_CALLBACK") != std::string::npos, 19);
    ZuvoStatus status{};
    CLIENTAPI_CHECK(!ZuvoGetStatus(&status), 13);
    CLIENTAPI_CHECK(ZuvoInit("sdk-no-callbacks"), 14);
    namespace ze = zuvo::zuvoeng;
    ze::CIntKey key;
    key.SetIntKey(CPartnerApiSingleton::GetInstance().SessionKey());
    ze::CGeneralInfo info;
    CLIENTAPI_CHECK(ze::CZuvoEngInt::GetInstance().GetGeneralInfo(key, &info), 15);
    CLIENTAPI_CHECK(info.GetNumOfClients() == 1, 16);
    CLIENTAPI_CHECK(ZuvoTerminate(), 17);
    return 0;
}

TEST(PartnerApiService, InitFailsAndClosesItsSessionWhenItsCallbacksCannotBeRegistered) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_init_without_callbacks"), 0);
    EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED));
}

// A second ZuvoInit in one process closes the session of the first: the
// engine then holds one session of the process, the new one, and the old
// key is no longer valid.
ZUVO_CHILD_ROLE(clientapi_init_twice) {
    namespace ze = zuvo::zuvoeng;
    CLIENTAPI_CHECK(ZuvoInit("sdk-first"), 10);
    const std::string first = CPartnerApiSingleton::GetInstance().SessionKey();
    CLIENTAPI_CHECK(ZuvoInit("sdk-second"), 11);
    const std::string second = CPartnerApiSingleton::GetInstance().SessionKey();
    CLIENTAPI_CHECK(!first.empty() && second != first, 12);
    ze::CIntKey key;
    key.SetIntKey(second);
    ze::CGeneralInfo info;
    CLIENTAPI_CHECK(ze::CZuvoEngInt::GetInstance().GetGeneralInfo(key, &info), 13);
    CLIENTAPI_CHECK(info.GetNumOfClients() == 1, 14);
    key.SetIntKey(first);
    ze::CErrorCode alive;
    CLIENTAPI_CHECK(!ze::CZuvoEngInt::GetInstance().KeepAlive(key, &alive), 15);
    CLIENTAPI_CHECK(alive.GetErrorCode() == ze::ERROR_CODE_KEY_NOT_VALID, 16);
    CLIENTAPI_CHECK(ZuvoTerminate(), 17);
    return 0;
}

TEST(PartnerApiService, ASecondInitInOneProcessClosesTheFirstSession) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_init_twice"), 0);
    EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED));
}

ZUVO_CHILD_ROLE(clientapi_threads_through_restarts) {
    CLIENTAPI_CHECK(ZuvoInit("sdk-threads-client"), 10);
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &stop, &calls] {
            while (!stop) {
                switch (t % 4) {
                case 0: {
                    ZuvoStatus status{};
                    ZuvoGetStatus(&status);
                    break;
                }
                case 1: {
                    std::vector<ZuvoApInfo> list;
                    ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list);
                    break;
                }
                case 2: {
                    eZuvoConnectionMode mode{};
                    ZuvoGetConnectionMode(&mode);
                    break;
                }
                default: {
                    ZuvoLong version = 0;
                    ZuvoGetVersion(&version);
                    break;
                }
                }
                ++calls;
            }
        });
    }
    bool restarted = true;
    for (int round = 0; round < 2 && restarted; ++round) {
        const long before = calls;
        restarted = Eventually([&] { return calls > before + 16; }) && cs::RestartWardenProcess();
    }
    const long before = calls;
    const bool goingOn = Eventually([&] { return calls > before + 16; });
    stop = true;
    for (std::thread& t : threads) t.join();
    CLIENTAPI_CHECK(restarted, 11);
    CLIENTAPI_CHECK(goingOn, 12);
    ZuvoStatus status{};
    CLIENTAPI_CHECK(ZuvoGetStatus(&status), 13);
    CLIENTAPI_CHECK(ZuvoTerminate(), 14);
    return 0;
}

TEST(PartnerApiService, EightThreadsCallThroughTwoRestarts) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_threads_through_restarts"), 0);
}

// The descriptors a process has open, as its /proc folder lists them.
int DescriptorsOf(pid_t pid) {
    int count = 0;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// Warden built with the address and undefined-behaviour sanitizers (they
// come together in that tree).
constexpr bool kWardenSanitized = zuvo::test::kSanitizedBuild;
// The undefined-behaviour checker's type check of a member call probes the
// object's type table through a pipe it opens. A refused start spends Warden's
// last descriptor on the event it cannot make, and the events made before it
// are closed while none is left: the probe fails, the check reports an
// "invalid vptr" of the handle's shared count and the sanitizer ends Warden,
// at any limit that refuses the start. Only an unchecked Warden can be
// taken to its descriptor limit.
constexpr bool kWardenRunsOutOfDescriptorsSafely = !kWardenSanitized;

// Warden's descriptors nearly spent (its limit a few above what it holds:
// enough for this client's connection and calls, short of the session's
// events): ZuvoInit answers false, and the engine's calls still work there,
// so what failed is the events alone. With Warden's limit back, a new
// ZuvoInit answers true, receives callbacks, and the engine holds no session
// of the refused start.
ZUVO_CHILD_ROLE(clientapi_init_while_warden_descriptors_are_spent) {
    namespace ze = zuvo::zuvoeng;
    const pid_t warden = static_cast<pid_t>(std::stol(args.at(0)));
    ZuvoSetConnectionModeChangedCallback(&OnMode);
    rlimit limit{};
    CLIENTAPI_CHECK(prlimit(warden, RLIMIT_NOFILE, nullptr, &limit) == 0, 10);
    // The fewest Warden held over a few looks: a file it had open for a
    // moment would leave room for the whole session.
    int held = DescriptorsOf(warden);
    for (int look = 0; look < 10; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held = std::min(held, DescriptorsOf(warden));
    }
    rlimit few = limit;
    few.rlim_cur = static_cast<rlim_t>(held + 6);
    CLIENTAPI_CHECK(prlimit(warden, RLIMIT_NOFILE, &few, nullptr) == 0, 11);
    const bool opened = ZuvoInit("sdk-starved");
    ze::CZuvoEngInt& proxy = ze::CZuvoEngInt::GetInstance();
    ze::CIntKey in;
    in.SetIntKey("sdk-starved-calls");
    in.SetIsInternal(false);
    ze::CIntKey calls;
    const bool answered = proxy.Init(in, &calls);
    ze::CIntKey key;
    key.SetIntKey(calls.GetIntKey());
    ze::CErrorCode closed;
    const bool ended = answered && proxy.DeInit(key, &closed);
    CLIENTAPI_CHECK(prlimit(warden, RLIMIT_NOFILE, &limit, nullptr) == 0, 12);
    CLIENTAPI_CHECK(!opened, 13);
    CLIENTAPI_CHECK(answered && ended, 14);
    ZuvoStatus status{};
    CLIENTAPI_CHECK(!ZuvoGetStatus(&status), 15);

    CLIENTAPI_CHECK(ZuvoInit("sdk-starved"), 16);
    key.SetIntKey(CPartnerApiSingleton::GetInstance().SessionKey());
    ze::CGeneralInfo info;
    CLIENTAPI_CHECK(proxy.GetGeneralInfo(key, &info), 17);
    CLIENTAPI_CHECK(info.GetNumOfClients() == 2, 18);  // the test's and this one
    const int before = g_modeChanges;
    CLIENTAPI_CHECK(ZuvoActivateManualMode(), 19);
    CLIENTAPI_CHECK(Eventually([&] { return g_modeChanges > before; }), 20);
    CLIENTAPI_CHECK(ZuvoTerminate(), 21);
    return 0;
}

TEST(PartnerApiService, InitAnswersFalseWhileWardenCannotMakeTheEventsAndTrueWithCallbacksOnceItCan) {
    if (!kWardenRunsOutOfDescriptorsSafely)
        GTEST_SKIP() << "the sanitizer's own checks need descriptors and end a Warden that has none";
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    // A session of the test's own keeps Warden running past the client's.
    namespace ze = zuvo::zuvoeng;
    ze::CIntKey in;
    in.SetIntKey("another-program");
    in.SetIsInternal(false);
    ze::CIntKey opened;
    ASSERT_TRUE(ze::CZuvoEngInt::GetInstance().Init(in, &opened));
    const DWORD warden = cs::WardenStatus().dwProcessId;
    ASSERT_NE(warden, 0u);
    EXPECT_EQ(cs::RunClient("clientapi_init_while_warden_descriptors_are_spent", {std::to_string(warden)}), 0);
    EXPECT_EQ(cs::WardenStatus().dwProcessId, warden);  // the same Warden all along
}

}  // namespace partnerapi_service_test
