// The desktop program's start and exit against the real engine: Warden runs
// as the service of the test's machine with the Java peer as the service's
// servers; the desktop runs in a child of this binary on a GUI thread of
// its own (one desktop start per process: the community logic cannot start
// again after its exit). The community peer runs in the desktop's process,
// the chat is the binary's prosody.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CThreadsMan.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "PartnerApi.h"
#include "ProsodyServer.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"

namespace desktop_start_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

using engine_desktop::kUser;
// The CCMP request of a login.
constexpr int kCcmpLogin = 9;

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define DESKTOP_CHECK(cond) \
    if (!Check((cond), #cond)) return false

DWORD CrashMarker() { return static_cast<DWORD>(CProperty(u"Crash Magic Number", NRegEntries::APP_PROP_PATH)); }

// The components ExitInstance ended, in its order (its GUI thread writes).
std::mutex g_terminationsLock;
std::vector<std::string> g_terminations;

void RecordTermination(const char* component) {
    std::lock_guard<std::mutex> lock(g_terminationsLock);
    g_terminations.emplace_back(component);
}

std::vector<std::string> Terminations() {
    std::lock_guard<std::mutex> lock(g_terminationsLock);
    return g_terminations;
}

// The logic's threads are ended before the stores they read; the chat and
// the log last.
const std::vector<std::string> kTerminationOrder = {"CGUIToCore",
                                                    "CInsiderApiSingleton",
                                                    "CPartnerApiSingleton",
                                                    "CThreadsMan",
                                                    "CConductorMan",
                                                    "CC2AMsgLogic",
                                                    "CCapLogic",
                                                    "CSpotsMan",
                                                    "CUsersMan",
                                                    "CAPsMan",
                                                    "CCapMan",
                                                    "CLogger::PrepareToClose"};

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&)> run;
};

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the window opens, registered with the logic: the first login result reaches it",
         [](zuvo::test::DesktopRunner& d) {
             DESKTOP_CHECK(d.WaitForMainWindow() != nullptr);
             DESKTOP_CHECK(Eventually([&] {
                 int results = 0;
                 d.OnGuiThread([&] { results = g_pMainDlg ? g_pMainDlg->GetLoginResults() : 0; });
                 return results >= 1;
             }));
             DESKTOP_CHECK(d.App() && d.App()->IsSdkInitialized());
             return true;
         }},
        {"the crash marker is armed while the program runs",
         [](zuvo::test::DesktopRunner&) {
             DESKTOP_CHECK(CrashMarker() == CZuvoApp::CRASH_MAGIC);
             return true;
         }},
        {"a user logs in through the command queue once the engine is connected",
         [](zuvo::test::DesktopRunner&) { return engine_desktop::JoinAndLogIn(); }},
        {"the exit: the guest account is logged in again, its life cycle ends with the twelve terminations in "
         "their order, no thread of the logic is left, the marker reads 0",
         [](zuvo::test::DesktopRunner& d) {
             DESKTOP_CHECK(!CUserPrefs::GetInstance().IsGuest());
             CZuvoApp::ObserveTerminations(RecordTermination);
             DESKTOP_CHECK(d.Exit());
             CZuvoApp::ObserveTerminations(nullptr);
             const std::vector<std::string> ended = Terminations();
             for (size_t i = 0; i < ended.size(); ++i) std::fprintf(stderr, "  ended %zu: %s\n", i, ended[i].c_str());
             DESKTOP_CHECK(ended == kTerminationOrder);
             // The guest's login went through the command queue, which
             // stores the login's user first.
             DESKTOP_CHECK(CUserPrefs::GetInstance().IsGuest());
             DESKTOP_CHECK(CThreadsMan::GetInstance().GetThreadsLeft() == 0);
             DESKTOP_CHECK(CrashMarker() == 0);
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(desktop_start_exit) {
    engine_desktop::Community community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const std::vector<SStep>& steps = Steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        std::fprintf(stderr, "step %zu: %s\n", i, steps[i].name);
        if (!steps[i].run(desktop)) {
            desktop.Exit();
            return static_cast<int>(20 + i);
        }
    }
    return 0;
}

// A later run: the first instance again, with a window; 0 when it was.
ZUVO_CHILD_ROLE(desktop_second_run) {
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const bool window = desktop.WaitForMainWindow() != nullptr;
    const bool previousCrashed = desktop.App() && desktop.App()->PreviousRunCrashed();
    const bool ended = desktop.Exit();
    return window && !previousCrashed && ended ? 0 : 1;
}

std::vector<zuvo::test::ServerPeerControl::SCcmpRequest> Logins(zuvo::test::ServerPeerControl& control) {
    std::vector<zuvo::test::ServerPeerControl::SCcmpRequest> out;
    for (auto& request : control.CcmpRequests())
        if (request.type == kCcmpLogin) out.push_back(request);
    return out;
}

// The user names of the logins the service's server has had, in order.
std::vector<std::string> LoginUsers(zuvo::test::ServerPeerControl& control) {
    std::vector<std::string> out;
    for (const auto& login : Logins(control)) out.push_back(login.fields.count("user") ? login.fields.at("user") : "");
    return out;
}

TEST(DesktopStart, OpensAgainstWardenQueuesTheGuestLoginAtItsExitAndStartsAgainAsTheFirstInstance) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    // Idle until the desktop has bound its window.
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    zuvo::test::ServerPeerControl control;
    control.Ccmp("appServer:127.0.0.3", 200);
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    // Another program holds an engine session of its own, so the desktop's
    // exit leaves the engine running.
    ASSERT_TRUE(ZuvoInit("desktop-start-other-client"));
    {
        zuvo::test::ChildProcess first("desktop_start_exit");
        const int code = first.Wait();
        const std::vector<SStep>& steps = Steps();
        SCOPED_TRACE(engine_desktop::StepOf(code, steps));
        ASSERT_EQ(code, 0);
    }
    {
        SCOPED_TRACE("the user's login, then the guest's queued at the exit, reached the service's server");
        const std::string guest(
            CUserPrefs::GUEST_USER_NAME,
            CUserPrefs::GUEST_USER_NAME + std::char_traits<char16_t>::length(CUserPrefs::GUEST_USER_NAME));
        std::vector<std::string> users;
        EXPECT_TRUE(Eventually(
            [&] {
                users = LoginUsers(control);
                auto user = std::find(users.begin(), users.end(), kUser);
                return user != users.end() && std::find(user, users.end(), guest) != users.end();
            },
            std::chrono::seconds(60)));
        for (const std::string& user : users) std::fprintf(stderr, "  login: %s\n", user.c_str());
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    }
    // That program ends: its session was the last one, and the engine stops.
    ZuvoTerminate();
    ASSERT_TRUE(cs::WaitForState(SERVICE_STOPPED));
    {
        SCOPED_TRACE(
            "a second run starts as the first instance after a clean exit, and as the last client its exit "
            "stops the engine it started");
        zuvo::test::ChildProcess second("desktop_second_run");
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_TRUE(cs::WaitForState(SERVICE_STOPPED));
    }
}

}  // namespace desktop_start_test
