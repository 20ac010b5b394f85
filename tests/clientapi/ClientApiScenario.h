// What the SDK's tests share: the machine they run on, Warden registered and
// driven as a service of the test's root, and checks for the client
// processes (which run outside GoogleTest and answer with an exit code).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "Eventually.h"
#include "RunProgram.h"
#include "WardenServiceState.h"
#include "platform/Services.h"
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
inline bool StartWarden() { return zuvo::zuvoeng::CZuvoEngInt::StartZuvoEngService(120000); }

inline bool StopWarden() { return zuvo::zuvoeng::CZuvoEngInt::StopZuvoEngService() && WaitForState(SERVICE_STOPPED); }

// Ends Warden's process with SIGKILL and waits until the manager reads it stopped.
inline bool KillWarden() {
    const DWORD pid = WardenStatus().dwProcessId;
    if (pid == 0 || kill(static_cast<pid_t>(pid), SIGKILL) != 0) return false;
    return WaitForState(SERVICE_STOPPED);
}

// Leaves no Warden running behind a test, whatever happened.
struct WardenCleanup {
    ~WardenCleanup() {
        if (WardenState() == SERVICE_STOPPED || WardenState() == 0) return;
        if (!StopWarden()) KillWarden();
    }
};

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
