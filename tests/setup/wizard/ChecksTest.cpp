// The machine checks as the wizard runs them, one table over the machine's
// Windows identity, "ZuvoVersion" and the check flags: the exit code, step
// hit 526 with it, the notice box or none, and nothing of the product
// written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WizardFixture.h"
#include "platform/ui/Window.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::wizard::AppValue;
using zuvo::test::wizard::LogHas;
using zuvo::test::wizard::RegistryListing;
using zuvo::test::wizard::SetAppDword;
using zuvo::test::wizard::SetAppString;
using zuvo::test::wizard::WizardWorld;

// The Wi-Fi machine most rows use. Its WZCSVC is present but stopped, which the row "XP starts its
// stopped service" depends on: that row passes only if the wizard gets the service going itself.
constexpr const char* kWifi = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"},
               {"name": "WZCSVC", "display": "Wireless Zero Configuration", "running": false}]
})";
// No adapter here is of kind wifi, and WZCSVC is not marked as stopped, so exit code 5 on this
// machine comes from the empty wireless list and not from the service.
constexpr const char* kWired = R"({
  "adapters": [{"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired",
                "description": "Simulated Ethernet", "mac": "00:1b:21:40:50:60"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"},
               {"name": "WZCSVC", "display": "Wireless Zero Configuration"}]
})";
// The interface entry has to carry the same guid as the adapter, since that is what ties
// "managed": false to it. The adapter itself is present, so the run ends with 14 and not with 5.
constexpr const char* kUnmanaged = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "WZCSVC", "display": "Wireless Zero Configuration"}],
  "wzc": {"interfaces": [{"iface": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "managed": false}]}
})";
// A start delay of 3600000 ms is one hour, so the service is still not running when the check
// gives up on it.
constexpr const char* kNeverStarts = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "WZCSVC", "display": "Wireless Zero Configuration", "running": false,
                "startDelayMs": 3600000}]
})";

// Flag bits of the file name: silent, send hits, and the three checks.
constexpr int kSilent = 1 << 2, kHits = 1 << 9, kCheckDevice = 1 << 12, kCheckManaged = 1 << 13,
              kFailIfInstalled = 1 << 14;

struct CheckCase {
    const char* what;
    const char* machine;
    // All three are needed to name a Windows: Vista and Server 2008 are both 6.0 here and differ
    // only in the product type, 1 against 3.
    int major, minor, productType;
    const char* version;  // "ZuvoVersion": "" absent, a number, or "text"
    // Without kHits, which the test adds to every row.
    int flags;
    int exitCode;         // 6: every check passed (the fake package then fails the run)
    const char* logLine;  // a line the run must log, or ""
};

// Neighbouring rows mostly differ in one input, so a failure points at one rule. For example, 3930
// installed passes and 3931 ends with 4, while 3930 together with kFailIfInstalled ends with 15.
const CheckCase kCheckCases[] = {
    {"XP passes", kWifi, 5, 1, 1, "", kSilent, 6, ""},
    {"XP x64 and Server 2003", kWifi, 5, 2, 1, "", kSilent, 16, ""},
    {"Vista passes", kWifi, 6, 0, 1, "", kSilent, 6, ""},
    {"Server 2008", kWifi, 6, 0, 3, "", kSilent, 16, ""},
    {"Windows 7 passes", kWifi, 6, 1, 1, "", kSilent, 6, ""},
    {"Windows 8", kWifi, 6, 2, 1, "", kSilent, 16, ""},
    {"this version installed", kWifi, 6, 1, 1, "3930", kSilent, 6, ""},
    {"a newer version installed", kWifi, 6, 1, 1, "3931", kSilent, 4, ""},
    {"a version stored as text", kWifi, 6, 1, 1, "text", kSilent | kFailIfInstalled, 6, ""},
    {"installed with fail if installed", kWifi, 6, 1, 1, "3930", kSilent | kFailIfInstalled, 15, ""},
    {"not installed with fail if installed", kWifi, 6, 1, 1, "", kSilent | kFailIfInstalled, 6, ""},
    {"no Wi-Fi adapter on 7", kWired, 6, 1, 1, "", kSilent | kCheckDevice, 5,
     "CWiFiVista::isWiFiEnabled(). The wireless list is empty"},
    {"Windows 7 always manages", kWifi, 6, 1, 1, "", kSilent | kCheckDevice | kCheckManaged, 6,
     "CWiFiVista::isWiFiEnabled(). Found active wireless adapter"},
    {"XP starts its stopped service", kWifi, 5, 1, 1, "", kSilent | kCheckDevice | kCheckManaged, 6,
     "CWiFiXp::CWiFiXp(). WiFi is managed by Windows"},
    {"no Wi-Fi adapter on XP", kWired, 5, 1, 1, "", kSilent | kCheckDevice, 5,
     "CWiFiXp::CWiFiXp(). The wireless list is empty"},
    {"XP without the managed bit", kUnmanaged, 5, 1, 1, "", kSilent | kCheckDevice | kCheckManaged, 14,
     "CWiFiXp::CWiFiXp(). WiFi is not managed by Windows"},
    {"XP's service never starts", kNeverStarts, 5, 1, 1, "", kSilent | kCheckDevice, 5,
     "CWiFiXp::CWiFiXp() The WZC is not running"},
    {"a failing check without the silent flag", kWifi, 6, 2, 1, "", 0, 16, ""},
};

TEST(WizardChecks, EachCheckEndsTheRunWithItsCodeAndHitAndWritesNothing) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.what);
        WizardWorld world(c.machine);
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.UseFakePackage());
        world.Identity(c.major, c.minor, c.productType);
        // Read as a number, 3931 would be a newer version and end the run with 4. The row expects
        // 6 even with kFailIfInstalled, so a value of the wrong type has to count as not
        // installed.
        if (std::string(c.version) == "text") {
            ASSERT_TRUE(SetAppString(true, u"ZuvoVersion", u"3931"));
        } else if (*c.version) {
            ASSERT_TRUE(SetAppDword(true, u"ZuvoVersion", static_cast<unsigned>(std::stoi(c.version))));
        }
        // Taken after "ZuvoVersion" is planted, so that the row's own value belongs to the state
        // compared at the end.
        const std::string before = RegistryListing();
        // A box that is shown is found by its caption and answered.
        std::atomic<bool> done{false}, boxSeen{false};
        // world.Wizard() blocks this thread until the wizard exits, and an open box would keep it
        // from exiting, so another thread has to answer. Keep any ASSERT out of the stretch up to
        // the join: it would return with the thread still joinable, which ends the whole test
        // program.
        std::thread answer([&] {
            while (!done) {
                if (HWND box = FindWindowW(nullptr, u"Zuvo Installer - Notice")) {
                    boxSeen = true;
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // The wizard takes its flags from the last number of its file name. For kSilent |
        // kCheckDevice that is 4 + 4096, plus 512 for kHits: "SetupWizard_1_2_4612.exe".
        const std::string name = "SetupWizard_1_2_" + std::to_string(c.flags | kHits) + ".exe";
        // The package writes no files and exits with 3, which the wizard reports as 6. A run that
        // passes its checks thus ends soon and can be told from each check's code.
        const auto run = world.Wizard(name, {}, {"ZUVO_FAKE_PACKAGE=0 0 3"});
        // Set only once the wizard has ended, so that a box shown late is still answered.
        done = true;
        answer.join();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        const auto log = world.Log();
        if (*c.logLine) {
            EXPECT_TRUE(LogHas(log, c.logLine));
        }
        const bool failed = c.exitCode != 6;
        // A failed check gets a long wait for its hit to arrive. A passed one expects none, so it
        // gets the shortest look, as a long wait would be spent in full on each such row.
        EXPECT_EQ(world.Scenario().WaitForWebRequest("sid=526", failed ? 20000 : 1), failed);
        if (failed) {
            EXPECT_TRUE(world.Scenario().WaitForWebRequest("Err=" + std::to_string(c.exitCode)));
            // Codes 14 and 15 show no box even without the silent flag. In this table only the
            // last row, with flags 0 and code 16, expects one.
            EXPECT_EQ(boxSeen.load(), (c.flags & kSilent) == 0 && c.exitCode != 14 && c.exitCode != 15);
        }
        // Expected of every row, whether its check failed or passed.
        EXPECT_TRUE(world.Scenario().WaitForWebRequest("sid=507"));
        // Nothing of the product is written by a failed check, nor left by
        // a run whose package failed.
        EXPECT_EQ(RegistryListing(), before);
    }
}

}  // namespace
