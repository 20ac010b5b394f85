// An idle desktop against Warden: once the window is up and nothing
// changes, the only timer of the GUI thread that fires within a minute is
// the engine keep-alive's; the tray icon's timer runs only while its picture
// animates, and the icon follows a change of what it shows at once. The
// wake-ups are counted from the GUI thread's own timer table, not by
// waiting a minute. The users page's connecting animation sleeps while the
// page cannot be seen and plays while it is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CMainDlg.h"
#include "CTray.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NResMan.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TrayHost.h"

namespace idle_desktop_engine_test {

using zuvo::test::Eventually;

// A machine with one network in range that nobody joins.
constexpr const char* kQuietMachine = R"({
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Locked", "bssid": "02:00:00:00:0c:50", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "locked-key-1", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

constexpr unsigned kIdleMinuteMs = 60000;
constexpr UINT kIdleTip = 677;

struct SIdleSeen {
    bool trayTimer = true;
    // WM_TIMER messages the thread's timers make in a minute of nothing
    // happening, and the timers that make them.
    unsigned wakeUps = 0;
    std::vector<UINT_PTR> ids;
    std::u16string tip;
    std::vector<uint32_t> pixels;
};

SIdleSeen ReadIdle(zuvo::test::DesktopRunner& desktop) {
    SIdleSeen seen;
    desktop.OnGuiThread([&] {
        CTray& tray = CTray::GetInstance();
        seen.trayTimer = tray.IsTimerRunning();
        for (const zuvo::ui::ThreadTimer& t : zuvo::ui::ThreadTimers()) {
            if (t.periodMs > kIdleMinuteMs) continue;
            seen.wakeUps += kIdleMinuteMs / t.periodMs;
            seen.ids.push_back(t.id);
        }
        for (const zuvo::ui::TrayIcon& icon : zuvo::ui::TrayIcons())
            if (icon.owner == tray.m_hWnd) {
                seen.tip = icon.tip;
                seen.pixels = icon.pixels;
            }
    });
    return seen;
}

void Report(const SIdleSeen& seen) {
    std::fprintf(stderr, "  tray timer %s, %u wake-ups in an idle minute from timers",
                 seen.trayTimer ? "set" : "not set", seen.wakeUps);
    for (UINT_PTR id : seen.ids) std::fprintf(stderr, " %lu", static_cast<unsigned long>(id));
    std::fprintf(stderr, "\n");
}

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&)> run;
};

bool WindowOpens(zuvo::test::DesktopRunner& desktop) { return desktop.WaitForMainWindow() && desktop.App(); }

// Runs the steps on a desktop of its own against Warden. Exit code: 0, 20 +
// the failed step's index, or 3 when the desktop did not end cleanly.
int RunIdleSteps(const std::vector<SStep>& steps) {
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, steps, [&](const SStep& step) { return step.run(desktop); }, [] {}, 3);
}

ZUVO_CHILD_ROLE(idle_desktop_engine) {
    SIdleSeen idle;
    return RunIdleSteps({
        {"the window opens against Warden", WindowOpens},
        {"idle: the tray's first tick set the picture and its timer ended; only the keep-alive wakes",
         [&](zuvo::test::DesktopRunner& desktop) {
             if (!Eventually([&] { return !ReadIdle(desktop).trayTimer; }, std::chrono::seconds(30))) {
                 Report(ReadIdle(desktop));
                 return false;
             }
             idle = ReadIdle(desktop);
             Report(idle);
             return idle.ids == std::vector<UINT_PTR>{CMainDlg::TIMER_KEEP_ALIVE} && idle.wakeUps == 6 &&
                    idle.tip == NResMan::LoadResString(kIdleTip).Str() && !idle.pixels.empty();
         }},
        {"connecting and a waiting chat animate the icon on the timer; back to idle it stops at once",
         [&](zuvo::test::DesktopRunner& desktop) {
             struct SChange {
                 int state;
                 bool chat;
                 bool animates;
             };
             const SChange changes[] = {
                 {CZuvoApp::TRAY_CONNECTING, false, true}, {CZuvoApp::TRAY_IDLE, false, false},
                 {CZuvoApp::TRAY_IDLE, true, true},        {CZuvoApp::TRAY_IDLE, false, false},
                 {CZuvoApp::TRAY_CONNECTED, false, false}, {CZuvoApp::TRAY_IDLE, false, false},
             };
             for (const SChange& c : changes) {
                 desktop.OnGuiThread([&] {
                     desktop.App()->SetTrayState(c.state);
                     CTray::GetInstance().SetChatWaiting(c.chat);
                 });
                 const SIdleSeen seen = ReadIdle(desktop);
                 Report(seen);
                 if (seen.trayTimer != c.animates) return false;
                 if (!c.animates && c.state == CZuvoApp::TRAY_IDLE &&
                     (seen.tip != idle.tip || seen.pixels != idle.pixels))
                     return false;
                 if (c.state == CZuvoApp::TRAY_CONNECTED && (seen.tip == idle.tip || seen.pixels == idle.pixels))
                     return false;
             }
             return ReadIdle(desktop).wakeUps == 6;
         }},
    });
}

// The users page's connecting animation against Warden.
ZUVO_CHILD_ROLE(idle_desktop_animation) {
    return RunIdleSteps({
        {"the window opens against Warden", WindowOpens},
        {"the users page's animation holds its frame while it cannot be seen and plays while it is shown",
         [](zuvo::test::DesktopRunner& desktop) {
             struct SAnimation {
                 bool playing = false;
                 bool paused = false;
             };
             const auto animation = [&] {
                 SAnimation a;
                 desktop.OnGuiThread([&] {
                     CPictureEx& picture = desktop.MainWindow()->UsersView().Animation();
                     a.playing = picture.IsPlaying() != FALSE;
                     a.paused = picture.IsPaused() != FALSE;
                 });
                 return a;
             };
             // Each change of what is shown, and whether the animation then sleeps.
             struct SShown {
                 const char* what;
                 std::function<void(CMainDlg&)> change;
                 bool paused;
             };
             const SShown changes[] = {
                 {"the spots page in the shown window", [](CMainDlg& m) { m.ShowWindow(SW_SHOW); }, true},
                 {"the users page", [](CMainDlg& m) { m.ShowUsersPage(); }, false},
                 {"the window hidden to the tray", [](CMainDlg& m) { m.ShowWindow(SW_HIDE); }, true},
                 {"the window shown again", [](CMainDlg& m) { m.ShowWindow(SW_SHOW); }, false},
                 {"the spots page", [](CMainDlg& m) { m.ShowSpotsPage(); }, true},
             };
             for (const SShown& c : changes) {
                 desktop.OnGuiThread([&] { c.change(*desktop.MainWindow()); });
                 const bool reached = Eventually([&] { return animation().paused == c.paused; },
                                                 std::chrono::seconds(30));
                 const SAnimation now = animation();
                 std::fprintf(stderr, "  %s: animation %s%s\n", c.what, now.playing ? "playing" : "stopped",
                              now.paused ? ", held" : "");
                 if (!reached || !now.playing) return false;
             }
             return true;
         }},
    });
}

TEST(IdleDesktopEngine, AnIdleMinuteWakesTheWindowOnlyForTheKeepAliveAndTheTrayAnimatesOnlyWhileItChanges) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kQuietMachine)) return;
    EXPECT_EQ(engine_desktop::RunDesktopChild("idle_desktop_engine"), 0);
}

TEST(IdleDesktopEngine, TheUsersPagesAnimationSleepsWhileThePageCannotBeSeenAndPlaysWhileItIsShown) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kQuietMachine)) return;
    EXPECT_EQ(engine_desktop::RunDesktopChild("idle_desktop_animation"), 0);
}

}  // namespace idle_desktop_engine_test
