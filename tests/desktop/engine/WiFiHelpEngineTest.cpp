// The Wi-Fi help page against the real engine: Warden as the service of the
// test's machine, the desktop in a child of this binary. When the machine's
// Wi-Fi service stops (zuvo-sc, as an administrator would) the page takes
// the spots' place with the stopped service's line; its restart link
// reaches the engine, whose repair starts the service again, and the spots
// come back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "CWiFiHelpView.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"
#include "RunProgram.h"
#include "SharedServerPeer.h"

namespace wifihelp_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// One Wi-Fi adapter, one open network, the Wi-Fi and DHCP services.
constexpr const char* kHelpMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Corner", "bssid": "02:00:00:00:0a:01", "rssi": -70, "auth": "open", "cipher": "none", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The community's application server in this process and the binary's
// chat server, as the desktop's start test has them.
class HelpCommunity {
public:
    HelpCommunity() {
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

zuvo::test::ProgramResult ServiceTool(const char* command) {
    return zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/zuvo-sc", command, "Wlansvc"});
}

// Whether the machine's Wi-Fi service runs, as the service manager says.
bool WiFiServiceRuns() {
    const auto query = ServiceTool("query");
    return query.exitCode == 0 && query.output.find("RUNNING") != std::string::npos;
}

struct SPageState {
    bool help = false, spots = false, helpMode = false;
    std::set<int> areas;
};

// What the main window shows, read on its thread.
SPageState ReadPage(zuvo::test::DesktopRunner& desktop) {
    SPageState state;
    desktop.OnGuiThread([&] {
        if (!g_pMainDlg) return;
        CWiFiHelpView& help = g_pMainDlg->HelpView();
        // Shown in the window, which may rest in the tray.
        state.help = help.m_hWnd && (help.GetStyle() & WS_VISIBLE);
        state.spots = g_pMainDlg->SpotsView().m_hWnd && (g_pMainDlg->SpotsView().GetStyle() & WS_VISIBLE);
        state.helpMode = CConductorDatabase::GetInstance().IsWifiHelpMode();
        if (!state.help) return;
        CRect client;
        help.GetClientRect(&client);
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2)
                if (const int area = help.HitTest(CPoint(x, y))) state.areas.insert(area);
    });
    return state;
}

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(wifi_help_engine) {
    HelpCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto step = [](int number, bool ok, const SPageState& state) {
        if (!ok)
            std::fprintf(stderr, "step %d failed: help %d spots %d mode %d areas %zu service %d\n", number,
                         state.help ? 1 : 0, state.spots ? 1 : 0, state.helpMode ? 1 : 0, state.areas.size(),
                         WiFiServiceRuns() ? 1 : 0);
        return ok;
    };
    const auto run = [&]() -> int {
        SPageState state;
        if (!step(0, desktop.WaitForMainWindow() != nullptr, state)) return 20;
        // The machine's Wi-Fi works: the spots.
        const bool spots = Eventually(
            [&] {
                state = ReadPage(desktop);
                return state.spots && !state.help && !state.helpMode;
            },
            std::chrono::seconds(60));
        if (!step(1, spots && WiFiServiceRuns(), state)) return 21;
        // The service stops: the engine reports it and the page shows its
        // line and the restart link in place of the spots.
        if (!step(2, ServiceTool("stop").exitCode == 0, state)) return 22;
        const bool swapped = Eventually(
            [&] {
                state = ReadPage(desktop);
                return state.help && !state.spots && state.helpMode;
            },
            std::chrono::seconds(60));
        if (!step(3, swapped && !WiFiServiceRuns(), state)) return 23;
        // The user opens the window from the tray: the page draws its lines.
        desktop.OnGuiThread([] { g_pMainDlg->BringToFront(); });
        const bool drawn = Eventually(
            [&] {
                state = ReadPage(desktop);
                return state.areas == std::set<int>{CWiFiHelpView::AREA_SERVICE_STOPPED, CWiFiHelpView::AREA_RESTART};
            },
            std::chrono::seconds(60));
        if (!step(4, drawn, state)) return 24;
        // The restart link, as the user clicks it.
        bool waiting = false;
        desktop.OnGuiThread([&] {
            g_pMainDlg->HelpView().RestartAndReport(false);
            waiting = g_pMainDlg->HelpView().IsRestartWaiting();
        });
        if (!step(5, waiting, state)) return 25;
        // The engine's repair starts the service; the spots come back.
        const bool cured = Eventually(
            [&] {
                state = ReadPage(desktop);
                return !state.help && state.spots && !state.helpMode;
            },
            std::chrono::seconds(60));
        if (!step(6, cured && WiFiServiceRuns(), state)) return 26;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

TEST(WiFiHelpEngine, AStoppedWiFiServiceShowsThePageAndItsRestartBringsTheSpotsBack) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kHelpMachine);
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("wifi_help_engine");
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace wifihelp_engine_test
