// What the SDK's tests share: the machine they run on, Warden registered and
// driven as a service of the test's root, and checks for the client
// processes (which run outside GoogleTest and answer with an exit code).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "CallbackEventName.h"
#include "ChildProcess.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "RunProgram.h"
#include "WardenServiceState.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "serviceproxy/CZuvoEngInt.h"

namespace clientapi_scenario {

// An open network and a WPA2 network with its key, both with the internet
// behind them.
inline constexpr const char* kMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Corner", "bssid": "02:00:00:00:0a:01", "rssi": -70, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Locked", "bssid": "02:00:00:00:0c:50", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "locked-key-1", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

using zuvo::test::WardenState;
using zuvo::test::WardenStatus;

// Registers Warden as the machine's service (stopped); whether it worked.
inline bool RegisterWarden() {
    return zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode == 0;
}

inline bool WaitForState(DWORD state) {
    return zuvo::test::Eventually([state] { return WardenState() == state; }, std::chrono::seconds(60));
}

// Starts Warden and waits until it runs.
// A start that fails says why on standard error. The service call's own wait
// runs on the machine's scaled clock; a start still pending when it gives up
// (a loaded machine) is waited for on the real one.
inline bool StartWarden() {
    bool started = zuvo::zuvoeng::CZuvoEngInt::StartZuvoEngService(120000);
    if (!started && WardenState() == SERVICE_START_PENDING) {
        zuvo::test::Eventually([] { return WardenState() != SERVICE_START_PENDING; }, std::chrono::seconds(60));
        started = WardenState() == SERVICE_RUNNING;
    }
    if (!started) std::fprintf(stderr, "Warden did not start: %s\n", zuvo::test::WardenStartReport().c_str());
    return started;
}

inline bool StopWarden() { return zuvo::zuvoeng::CZuvoEngInt::StopZuvoEngService() && WaitForState(SERVICE_STOPPED); }

// Ends Warden's process with SIGKILL and waits until the manager reads it stopped.
inline bool KillWarden() {
    const DWORD pid = WardenStatus().dwProcessId;
    if (pid == 0 || kill(static_cast<pid_t>(pid), SIGKILL) != 0) return false;
    return WaitForState(SERVICE_STOPPED);
}

// Kills Warden and waits until a new process of it runs (started here, or by
// an activation of another thread meanwhile).
inline bool RestartWardenProcess() {
    const DWORD old = WardenStatus().dwProcessId;
    if (old == 0 || kill(static_cast<pid_t>(old), SIGKILL) != 0) return false;
    return zuvo::test::Eventually(
        [old] {
            const SERVICE_STATUS_PROCESS s = WardenStatus();
            if (s.dwCurrentState == SERVICE_STOPPED) zuvo::zuvoeng::CZuvoEngInt::StartZuvoEngService(60000);
            return s.dwCurrentState == SERVICE_RUNNING && s.dwProcessId != 0 && s.dwProcessId != old;
        },
        std::chrono::seconds(60));
}

// Whether the machine holds a Wi-Fi profile of that name, as the internal
// SDK lists them.
inline bool HasProfile(CInsiderApiSingleton& sdk, const std::string& ssid) {
    zuvo::zuvoeng::CSsidVec profiles;
    if (!sdk.GetProfiles(profiles)) return false;
    for (const std::string& name : profiles.GetSsidVec())
        if (name == ssid) return true;
    return false;
}

// Leaves no Warden running behind a test, whatever happened.
struct WardenCleanup {
    ~WardenCleanup() {
        if (WardenState() == SERVICE_STOPPED || WardenState() == 0) return;
        if (!StopWarden()) KillWarden();
    }
};

// Warden's start type and the rest of its entry, as the manager reads them.
struct WardenConfig {
    bool read = false;
    DWORD startType = 0;
    DWORD serviceType = 0;
    DWORD errorControl = 0;
    std::u16string binaryPath;
    std::u16string displayName;
};

inline WardenConfig ReadWardenConfig() {
    WardenConfig config;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return config;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_CONFIG);
    if (service) {
        DWORD needed = 0;
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<unsigned char> buffer(needed + sizeof(QUERY_SERVICE_CONFIGW));
        auto* q = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
        if (QueryServiceConfigW(service, q, static_cast<DWORD>(buffer.size()), &needed)) {
            config.read = true;
            config.startType = q->dwStartType;
            config.serviceType = q->dwServiceType;
            config.errorControl = q->dwErrorControl;
            if (q->lpBinaryPathName) config.binaryPath = reinterpret_cast<const char16_t*>(q->lpBinaryPathName);
            if (q->lpDisplayName) config.displayName = reinterpret_cast<const char16_t*>(q->lpDisplayName);
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return config;
}

// Warden as the machine's service for the object's life: registered and,
// when asked, started; stopped (or killed) when the object goes.
class WardenService {
public:
    // Whether Warden was registered and, when `start`, runs; a failure is
    // the test's.
    bool Up(bool start = true) {
        m_cleanup.emplace();
        const bool registered = RegisterWarden();
        EXPECT_TRUE(registered) << "Warden could not be registered";
        const bool started = registered && (!start || StartWarden());
        EXPECT_TRUE(!registered || started) << "Warden did not start: " << zuvo::test::WardenStartReport();
        return registered && started;
    }

private:
    std::optional<WardenCleanup> m_cleanup;
};

// A test against Warden: the SDK tests' machine (or another), the start-up
// mode given (none when empty), the body run in a child of the test's
// process, Warden the service of the body's machine.
class WardenTest {
public:
    explicit WardenTest(std::optional<int> startupMode = 1, const std::string& machine = kMachine) {
        m_scenario.Machine(machine);
        if (startupMode) m_scenario.StartupMode(*startupMode);
    }
    zuvo::test::EngineScenario& Scenario() { return m_scenario; }
    // True in the body's process: false in the test's own process (whose
    // test ends: the body ran in its child).
    bool RunBody() { return m_scenario.RunBody(); }
    // In the body's process: Warden registered and, when `start`, started.
    bool Warden(bool start = true) { return m_warden.Up(start); }
    // Both: true in the body's process with Warden ready.
    bool Begin(bool start = true) { return RunBody() && Warden(start); }

private:
    zuvo::test::EngineScenario m_scenario;
    WardenService m_warden;
};

// Runs a client process of this binary in `role` and gives its exit code.
inline int RunClient(const std::string& role, const std::vector<std::string>& args = {}) {
    return zuvo::test::ChildProcess(role, args).Wait();
}

// The scenario's root as the second-user fixture wants it: made before the
// fixture gives it to the product's group.
class ScenarioRoot : public ::testing::Test {
protected:
    struct Root {
        std::string path;
        const std::string& Path() const { return path; }
    };
    void SetUp() override {
        m_scenario = std::make_unique<zuvo::test::EngineScenario>();
        m_root.path = m_scenario->Root();
    }
    // The SDK tests' machine, idle at start, prepared in this process: a
    // child body would make the fixture's users again, with a group the
    // files made here do not belong to.
    bool PrepareHere() {
        m_scenario->Machine(kMachine);
        m_scenario->StartupMode(1);
        return m_scenario->Prepare();
    }
    std::unique_ptr<zuvo::test::EngineScenario> m_scenario;
    Root m_root;
};

// Sets a session's callback event as the engine would; false when the
// session has no such event.
inline bool SignalCallbackEvent(int number, const std::string& key) {
    HANDLE h = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, zuvo::test::CallbackEventName(number, key).c_str());
    if (!h) return false;
    const bool set = SetEvent(h);
    CloseHandle(h);
    return set;
}

// Counts the service manager's calls of this process by name, through the
// manager's fault seam (nothing is failed).
struct ServiceCallCounts {
    static inline std::atomic<int> queries{0};
    static inline std::atomic<int> starts{0};
    static DWORD Hook(const char* call) {
        const std::string name = call;
        if (name == "QueryServiceStatusEx") ++queries;
        if (name == "StartServiceW") ++starts;
        return 0;
    }
    static void Install() {
        queries = 0;
        starts = 0;
        zuvo::services::SetServiceFaultHook(&Hook);
    }
    static void Remove() { zuvo::services::SetServiceFaultHook(nullptr); }
};

}  // namespace clientapi_scenario

// A check of a client process: on failure it names the condition on stderr
// and ends the role with `code`.
#define CLIENTAPI_CHECK(cond, code)                                                       \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            return code;                                                                  \
        }                                                                                 \
    } while (0)
