// The main window against the real engine: its keep-alive while Warden is
// hung, killed and started again (the window answers throughout, says once
// that the service is not running, and re-reads the engine and pushes the
// user's connection preferences when it is back); the machine's sleep and
// resume through zuvo-machine; and the real program ended as the system
// ends a session; the same keep-alive in a member's program, which never
// starts Warden. Warden runs as the service of the test's machine with the
// Java peer as the service's servers; the desktop runs in a child of this
// binary on a GUI thread of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CConductorDatabase.h"
#include "CDialogBox.h"
#include "CFrameDlg.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "COptViews.h"
#include "CProperty.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "ProsodyServer.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SecondUsersFixture.h"
#include "SharedServerPeer.h"
#include "platform/ui/Window.h"

namespace main_window_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// Two networks in range and a third the machine sees only later.
constexpr const char* kLater = "02:00:00:00:0d:03";
constexpr const char* kWindowMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5C}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:31"}
  ],
  "accessPoints": [
    {"ssid": "Corner", "bssid": "02:00:00:00:0d:01", "rssi": -60, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Harbour", "bssid": "02:00:00:00:0d:02", "rssi": -70, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Later", "bssid": "02:00:00:00:0d:03", "rssi": -65, "auth": "open", "cipher": "none", "world": "internet",
     "inRange": false}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
// The BSSIDs as the logic's list gives them.
const std::set<std::string> kFirstSeen = {"020000000d01", "020000000d02"};
const std::set<std::string> kAllSeen = {"020000000d01", "020000000d02", "020000000d03"};

// The text the window shows when the engine's session is lost.
constexpr UINT kEngineStopped = 1830;

// The community's application server in this process and the binary's chat
// server.
class WindowCommunity {
public:
    WindowCommunity() {
        zuvo::test::SCapPeerScript script;
        script.nick = "nick";
        m_capPeer.SetScript(script);
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(m_capPeer.Port())).c_str(), 1);
        zuvo::test::ProsodyServer& chat = zuvo::test::SharedProsody();
        setenv("ZUVO_HOST_CHAT", ("127.0.0.1:" + std::to_string(chat.Port())).c_str(), 1);
        const std::u16string ca(chat.CaFile().begin(), chat.CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
    }

private:
    zuvo::test::CapPeer m_capPeer;
};

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define WINDOW_CHECK(cond) \
    if (!Check((cond), #cond)) return false

int MachineTool(const std::vector<std::string>& args) {
    std::vector<std::string> line = {std::string(ZUVO_BIN_DIR) + "/zuvo-machine"};
    line.insert(line.end(), args.begin(), args.end());
    return zuvo::test::RunProgram(line).exitCode;
}

// The message boxes the GUI thread showed, each closed with OK by a timer of
// that thread.
std::mutex g_boxesLock;
std::vector<std::u16string> g_boxes;

void CloseShownBox(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd) || !box->GetDlgItem(1474)) return;
    CString text;
    box->GetDlgItemText(1474, text);
    {
        std::lock_guard<std::mutex> hold(g_boxesLock);
        g_boxes.push_back(text.Str());
    }
    box->EndDialog(IDOK);
}

std::vector<std::u16string> Boxes() {
    std::lock_guard<std::mutex> hold(g_boxesLock);
    return g_boxes;
}

// The BSSIDs of the logic's access-point list.
std::set<std::string> ListedNetworks() {
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    CConductorDatabase::GetInstance().GetGuiApInfoList(list);
    std::set<std::string> bssids;
    for (const auto& ap : list) {
        std::string text;
        ap->m_bssid.ToStdString(text);
        bssids.insert(text);
    }
    return bssids;
}

bool ListsExactly(const std::set<std::string>& expected) {
    if (Eventually([&] { return ListedNetworks() == expected; }, std::chrono::seconds(60))) return true;
    std::string listed;
    for (const std::string& bssid : ListedNetworks()) listed += " " + bssid;
    std::fprintf(stderr, "  the logic lists:%s\n", listed.c_str());
    return false;
}

struct SWindowState {
    bool lost = false;
    bool spotsEnabled = false;
    int tray = -1;
};

SWindowState ReadWindow(zuvo::test::DesktopRunner& desktop) {
    SWindowState state;
    desktop.OnGuiThread([&] {
        if (!g_pMainDlg) return;
        state.lost = g_pMainDlg->IsEngineSessionLost();
        state.spotsEnabled = g_pMainDlg->SpotsView().m_hWnd && g_pMainDlg->SpotsView().IsWindowEnabled();
        if (desktop.App()) state.tray = desktop.App()->GetTrayState();
    });
    return state;
}

// Posts the keep-alive timer until the window's state holds.
bool KeepAliveUntil(zuvo::test::DesktopRunner& desktop, const std::function<bool(const SWindowState&)>& holds) {
    return Eventually(
        [&] {
            ::PostMessageW(desktop.MainHandle(), WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
            return holds(ReadWindow(desktop));
        },
        std::chrono::seconds(90));
}

// The fifteen connection preferences as the engine keeps them in the
// machine hive equal the user's own.
bool MachineHoldsTheUsersPreferences() {
    const WCHAR* const flags[] = {u"Auto other",          u"Auto accept terms",  u"Auto credentials",
                                  u"Detect accept terms", u"Detect credentials", u"Store credentials"};
    std::vector<const WCHAR*> names(std::begin(flags), std::end(flags));
    for (const WCHAR* name : COptAdvView::NAMES) names.push_back(name);
    for (const WCHAR* name : names) {
        const DWORD user = CProperty(name, u"");
        const DWORD machine = CMachineProperty(name, NRegEntries::APP_PROP_PATH);
        if (user != machine) return false;
    }
    return true;
}

bool SetWardenStartType(DWORD startType) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_CHANGE_CONFIG);
    const bool changed = service && ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return changed;
}

// Warden's process is stopped with SIGSTOP until the object goes.
class HungWarden {
public:
    HungWarden() : m_pid(static_cast<pid_t>(cs::WardenStatus().dwProcessId)) {
        if (m_pid > 0 && kill(m_pid, SIGSTOP) != 0) m_pid = 0;
    }
    ~HungWarden() {
        if (m_pid > 0) kill(m_pid, SIGCONT);
    }
    bool Hung() const { return m_pid > 0; }

private:
    pid_t m_pid;
};

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(main_window_keep_alive) {
    WindowCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto run = [&]() -> int {
        const auto step = [](int number, const char* name) { std::fprintf(stderr, "step %d: %s\n", number, name); };
        step(0, "the window opens and lists the engine's networks");
        if (!desktop.WaitForMainWindow() || !ListsExactly(kFirstSeen)) return 20;
        desktop.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &CloseShownBox); });
        const HWND window = desktop.MainHandle();
        const std::u16string stopped = NResMan::LoadResString(kEngineStopped).Str();

        step(1, "Warden hung: a keep-alive waits for it off the window's thread, the window answers");
        if (![&] {
                HungWarden hung;
                WINDOW_CHECK(hung.Hung());
                ::PostMessageW(window, WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
                // A keep-alive on the window's thread would hold it until the
                // call's deadline (two real minutes); the window answers each
                // posted call well within that.
                for (int i = 0; i < 30; ++i) {
                    WINDOW_CHECK(desktop.OnGuiThread([] {}, std::chrono::seconds(20)));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                WINDOW_CHECK(!ReadWindow(desktop).lost);
                return true;
            }())
            return 21;

        step(2, "Warden killed and disabled: the window says once that the service is not running, tray state 12");
        if (![&] {
                // The engine's proxy starts a stopped service for a root
                // process as it re-opens the session; a disabled one stays
                // down, as it does for a member.
                WINDOW_CHECK(SetWardenStartType(SERVICE_DISABLED));
                WINDOW_CHECK(cs::KillWarden());
                WINDOW_CHECK(KeepAliveUntil(desktop, [](const SWindowState& s) { return s.lost; }));
                // More keep-alives find it still gone and say nothing more.
                for (int i = 0; i < 3; ++i) {
                    ::PostMessageW(window, WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                const SWindowState state = ReadWindow(desktop);
                WINDOW_CHECK(state.tray == CZuvoApp::TRAY_IDLE);
                WINDOW_CHECK(!state.spotsEnabled);
                WINDOW_CHECK(Eventually([&] { return !Boxes().empty(); }));
                WINDOW_CHECK(Boxes() == std::vector<std::u16string>{stopped});
                WINDOW_CHECK(cs::WardenState() == static_cast<DWORD>(SERVICE_STOPPED));
                return true;
            }())
            return 22;

        step(3, "while it is down the user changes a time-out and the machine sees another network");
        CProperty(COptAdvView::NAMES[4], DWORD{44}, true, u"");
        if (MachineTool({"ap-range", kLater, "in"}) != 0) return 23;

        step(4,
             "Warden started again: the session is back, the logic re-reads the engine and pushes the user's "
             "preferences");
        if (![&] {
                WINDOW_CHECK(SetWardenStartType(SERVICE_DEMAND_START));
                WINDOW_CHECK(cs::StartWarden());
                WINDOW_CHECK(KeepAliveUntil(desktop, [](const SWindowState& s) { return !s.lost; }));
                WINDOW_CHECK(ReadWindow(desktop).spotsEnabled);
                WINDOW_CHECK(ListsExactly(kAllSeen));
                WINDOW_CHECK(Eventually(MachineHoldsTheUsersPreferences, std::chrono::seconds(60)));
                WINDOW_CHECK(static_cast<DWORD>(CMachineProperty(COptAdvView::NAMES[4], NRegEntries::APP_PROP_PATH)) ==
                             44u);
                WINDOW_CHECK(Boxes().size() == 1u);
                return true;
            }())
            return 24;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(main_window_power) {
    WindowCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto run = [&]() -> int {
        if (!desktop.WaitForMainWindow() || !ListsExactly(kFirstSeen)) return 20;
        std::fprintf(stderr, "step 1: two failed roams and a premium spot's notice before the sleep\n");
        desktop.OnGuiThread([] {
            CConductorDatabase::GetInstance().IncreaseRoamFailedCounter();
            CConductorDatabase::GetInstance().IncreaseRoamFailedCounter();
            std::vector<STrayNoticeLine> lines;
            for (const WCHAR* text : {u"Premium spot", u"nearby", u"", u""}) lines.emplace_back(text);
            CTraySupport::GetInstance().ShowNotice(CTrayNoticeWindow::kPremiumAvailable, lines, 600, g_pMainDlg->m_hWnd,
                                                   false, true, true, nullptr);
        });
        if (!Eventually([] { return CTraySupport::GetInstance().IsNoticeShown(); })) return 21;
        if (!CConductorDatabase::GetInstance().ReachMaxFoamFailedCounter()) return 21;

        std::fprintf(stderr, "step 2: the machine sleeps; meanwhile another network comes into range\n");
        if (MachineTool({"suspend"}) != 0 || MachineTool({"ap-range", kLater, "in"}) != 0) return 22;

        std::fprintf(stderr, "step 3: it resumes: the roam counter is 0, the notice closed, the list re-read\n");
        if (MachineTool({"resume"}) != 0) return 23;
        if (!Eventually([] { return !CTraySupport::GetInstance().IsNoticeShown(); })) return 23;
        if (CConductorDatabase::GetInstance().ReachMaxFoamFailedCounter()) return 23;
        if (!ListsExactly(kAllSeen)) return 23;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

// The logic's record of the network `bssid` ("020000000d01"), empty when
// it lists none.
CRefCountPtr<SGuiAPInfo> Listed(const std::string& bssid) {
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    CConductorDatabase::GetInstance().GetGuiApInfoList(list);
    for (const auto& ap : list) {
        std::string text;
        ap->m_bssid.ToStdString(text);
        if (text == bssid) return ap;
    }
    return {};
}

// The network the window shows joined, once the engine reports it connected;
// empty while none is. A network the window shows while the engine still
// joins it (associating, obtaining its address) may not have reached the
// machine yet: a Warden killed then leaves the machine where it was.
std::string Joined() {
    std::string text;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP()) {
        const auto hold = model.Hold();
        if (ap->m_connectionState == 5) ap->m_bssid.ToStdString(text);
    }
    return text;
}

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(main_window_join_after_restart) {
    WindowCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto run = [&]() -> int {
        std::fprintf(stderr, "step 0: the window opens and lists the engine's networks\n");
        if (!desktop.WaitForMainWindow() || !ListsExactly(kFirstSeen)) return 20;
        desktop.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &CloseShownBox); });
        const char* const targets[] = {"020000000d01", "020000000d02", "020000000d01"};
        for (int round = 0; round < 3; ++round) {
            std::fprintf(stderr,
                         "step %d: Warden killed and started again; once the window's session is back the "
                         "user joins %s from the list, and the engine joins it\n",
                         round + 1, targets[round]);
            if (![&] {
                    WINDOW_CHECK(SetWardenStartType(SERVICE_DISABLED));
                    WINDOW_CHECK(cs::KillWarden());
                    WINDOW_CHECK(KeepAliveUntil(desktop, [](const SWindowState& s) { return s.lost; }));
                    WINDOW_CHECK(SetWardenStartType(SERVICE_DEMAND_START));
                    WINDOW_CHECK(cs::StartWarden());
                    WINDOW_CHECK(
                        KeepAliveUntil(desktop, [](const SWindowState& s) { return !s.lost && s.spotsEnabled; }));
                    if (round > 0) {
                        // The machine is still on the network joined before the
                        // restart: the new engine takes it up and the window
                        // shows it joined, before any click.
                        const bool kept = Eventually([&] { return Joined() == targets[round - 1]; },
                                                     std::chrono::seconds(60));
                        if (!kept) std::fprintf(stderr, "  joined after the restart: '%s'\n", Joined().c_str());
                        WINDOW_CHECK(kept);
                    }
                    // The user's click on the row as soon as the window shows
                    // it: a session back before the started engine's first
                    // scan reads a list without it.
                    bool clicked = false;
                    Eventually(
                        [&] {
                            desktop.OnGuiThread([&] {
                                CRefCountPtr<SGuiAPInfo> ap = Listed(targets[round]);
                                if (!ap) return;
                                g_pMainDlg->ConnectSpot(ap);
                                clicked = true;
                            });
                            return clicked;
                        },
                        std::chrono::seconds(60));
                    WINDOW_CHECK(clicked);
                    const bool joined = Eventually([&] { return Joined() == targets[round]; },
                                                   std::chrono::seconds(60));
                    if (!joined) std::fprintf(stderr, "  joined: '%s'\n", Joined().c_str());
                    WINDOW_CHECK(joined);
                    return true;
                }())
                return 21 + round;
        }
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

class MainWindowEngine : public ::testing::Test {
protected:
    // The body's world: the machine above, Warden registered and running.
    static bool Prepare(zuvo::test::EngineScenario& scenario) {
        scenario.Machine(kWindowMachine);
        scenario.StartupMode(1);
        return zuvo::test::UseSharedServerPeer(scenario) && scenario.RunBody();
    }
};

TEST_F(MainWindowEngine, TheKeepAliveNeverBlocksTheWindowSaysOnceThatWardenIsGoneAndCatchesUpWhenItIsBack) {
    zuvo::test::EngineScenario scenario;
    if (!Prepare(scenario)) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("main_window_keep_alive");
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MainWindowEngine, AResumeThroughTheMachineResetsTheRoamsClosesTheNoticeAndReReadsTheNetworks) {
    zuvo::test::EngineScenario scenario;
    if (!Prepare(scenario)) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("main_window_power");
    EXPECT_EQ(child.Wait(), 0);
}

// Warden restarted: the network the machine is still on shows joined again
// without a click, and a network the user joins from the list as soon as the
// window's session is back is joined (the click is not lost to an engine
// still starting), three times over.
TEST_F(MainWindowEngine, AJoinFromTheListAsSoonAsTheSessionIsBackAfterARestartReachesTheEngine) {
    zuvo::test::EngineScenario scenario;
    if (!Prepare(scenario)) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("main_window_join_after_restart");
    EXPECT_EQ(child.Wait(), 0);
}

// The real program ended as the system ends a session (the platform turns
// SIGTERM into the session's end): the close-down ran ("Frame Size State"
// 0), the exit code is 0 and the crash marker reads 0, a clean end.
TEST_F(MainWindowEngine, TheRealProgramEndedWithTheSessionClosesDownAndMarksACleanEnd) {
    zuvo::test::EngineScenario scenario;
    if (!Prepare(scenario)) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    CProperty marker(u"Crash Magic Number", NRegEntries::APP_PROP_PATH);
    CProperty frame(CFrameDlg::REG_SIZE_STATE_VAL, NRegEntries::APP_PROP_PATH);
    zuvo::test::ZuvoProgram program({}, {"ZUVO_UI_BACKEND=headless"});
    ASSERT_NE(zuvo::test::PublishedMainWindow(), nullptr);
    EXPECT_EQ(static_cast<DWORD>(marker), CZuvoApp::CRASH_MAGIC);
    frame.Set(DWORD{2});
    program.Kill(SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(static_cast<DWORD>(marker), 0u);
    EXPECT_EQ(static_cast<DWORD>(frame), 0u);
}

// The program line that runs a program as the member `name`.
std::vector<std::string> AsGroupMember(const std::string& name) {
    const struct passwd* pw = getpwnam(name.c_str());
    if (!pw) return {};
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
            "--init-groups", "--"};
}

// As member args[0] (whose program's named objects only the member reads):
// posts the keep-alive timer to the program's published main window for
// about two seconds; 0 when there was one.
ZUVO_CHILD_ROLE(member_window_keep_alive) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const HWND window = zuvo::test::PublishedMainWindow();
    if (!window) return 1;
    for (int i = 0; i < 20; ++i) {
        ::PostMessageW(window, WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

DWORD MachineDisconnectTimeout() { return CMachineProperty(COptAdvView::NAMES[4], NRegEntries::APP_PROP_PATH); }

class MemberWindowEngine : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {};

// A member may not start Warden: the member's program finds it gone and
// leaves it stopped, keep-alive after keep-alive, until the test starts it;
// then the program's session is back and it sends the member's connection
// preferences, which the engine keeps in the machine hive again.
TEST_F(MemberWindowEngine, AMembersDesktopNeverStartsWardenAndSendsItsPreferencesWhenItIsBack) {
    ASSERT_TRUE(PrepareHere());
    const std::string member = Members().front();
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
    zuvo::test::ZuvoProgram program({}, {"ZUVO_UI_BACKEND=headless"}, AsGroupMember(member));
    ASSERT_EQ(zuvo::test::RunRoleBounded("member_window_keep_alive", {member}), 0) << "no main window";
    ASSERT_TRUE(cs::KillWarden());
    // What the engine kept before; the member's own value is the default.
    const DWORD memberValue = static_cast<DWORD>(COptAdvView::DEFAULTS[4]);
    CMachineProperty(COptAdvView::NAMES[4], memberValue + 67, true, NRegEntries::APP_PROP_PATH);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(zuvo::test::RunRoleBounded("member_window_keep_alive", {member}), 0);
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_STOPPED)) << "round " << round;
    }
    EXPECT_EQ(MachineDisconnectTimeout(), memberValue + 67);
    ASSERT_TRUE(cs::StartWarden());
    EXPECT_TRUE(Eventually(
        [&] {
            zuvo::test::RunRoleBounded("member_window_keep_alive", {member});
            return MachineDisconnectTimeout() == memberValue;
        },
        std::chrono::seconds(120)));
    program.Kill(SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);
}

}  // namespace main_window_engine_test
