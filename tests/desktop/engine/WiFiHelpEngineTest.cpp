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
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CDialogBox.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "CWiFiHelpView.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "FtpFixture.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "ProsodyServer.h"
#include "RunProgram.h"
#include "SharedServerPeer.h"
#include "platform/MachineModel.h"
#include "zuvo/resources/LangIds.h"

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
    if (!engine_desktop::DesktopBody(scenario, kHelpMachine)) return;
    EXPECT_EQ(engine_desktop::RunDesktopChild("wifi_help_engine"), 0);
}

// The other rows of the page's table against the engine: the machine's
// adapter disabled, its DHCP client stopped, another Wi-Fi manager running.
// Each brings the page with its own line; its restart link reaches the
// engine, whose repair cures each, and the spots come back with nothing
// asked. When the repair cannot start the DHCP client again (every service
// start fails) help is still needed after the wait: the page asks and,
// after a yes, the report reaches the FTP server under the test's ids with
// the machine's programs.
constexpr const char* kAdapterGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";
constexpr const char* kOtherManager = "C:\\Program Files\\Sample\\SampleConnectTray.exe";
constexpr const char* kUserProgram = "C:\\Program Files\\Notes\\NotePad2.exe";

struct SHelpRow {
    const char* name;
    // What the model says once the page shows.
    bool adapterEnabled, dhcpStarted, otherManager;
    // The page's link areas.
    std::set<int> areas;
    // Whether the engine's repair after the restart link cures it.
    bool restartCures;
};

void PrintTo(const SHelpRow& row, std::ostream* out) { *out << row.name; }

const std::vector<SHelpRow>& HelpRows() {
    static const std::vector<SHelpRow> rows = {
        {"adapter disabled", false, true, false, {CWiFiHelpView::AREA_ADAPTER, CWiFiHelpView::AREA_RESTART}, true},
        {"dhcp stopped", true, false, false, {CWiFiHelpView::AREA_RESTART}, true},
        {"other manager",
         true,
         true,
         true,
         {CWiFiHelpView::AREA_OTHER_MANAGER, CWiFiHelpView::AREA_RESTART, CWiFiHelpView::AREA_RESTART_OTHER_MANAGER},
         true},
        {"dhcp stopped for good", true, false, false, {CWiFiHelpView::AREA_RESTART}, false},
    };
    return rows;
}

zuvo::test::ProgramResult MachineTool(const std::vector<std::string>& args) {
    std::vector<std::string> line = {std::string(ZUVO_BIN_DIR) + "/zuvo-machine"};
    line.insert(line.end(), args.begin(), args.end());
    return zuvo::test::RunProgram(line);
}

bool MachineRuns(const char* path) {
    for (const auto& process : zuvo::sim::Load().processes)
        if (process.path == path) return true;
    return false;
}

// Breaks the machine as the row says.
bool BreakMachine(const std::string& row) {
    if (row == "adapter disabled") return MachineTool({"adapter", kAdapterGuid, "disable"}).exitCode == 0;
    if (row == "dhcp stopped") return MachineTool({"stop-service", "Dhcp"}).exitCode == 0;
    // Every start of a service fails (1058: disabled), so the repair cannot
    // start the DHCP client again; a program of the user's runs beside.
    if (row == "dhcp stopped for good")
        return MachineTool({"add-process", "4300", kUserProgram}).exitCode == 0 &&
               MachineTool({"fault", "StartServiceW", "1058", "1000000"}).exitCode == 0 &&
               MachineTool({"stop-service", "Dhcp"}).exitCode == 0;
    // The engine's driver ends another manager's first sighting silently
    // and reports it when it runs again.
    if (MachineTool({"add-process", "4242", kOtherManager}).exitCode != 0) return false;
    if (!Eventually([] { return !MachineRuns(kOtherManager); }, std::chrono::seconds(60))) return false;
    return MachineTool({"add-process", "4243", kOtherManager}).exitCode == 0;
}

// The question after a restart that did not help, answered yes; its text
// is kept.
std::u16string g_question;
void AnswerQuestion(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    WCHAR text[512] = {};
    ::GetDlgItemTextW(box->m_hWnd, 1474, text, 512);
    g_question = text;
    ::ShowWindow(box->m_hWnd, SW_HIDE);
    box->PostMessage(WM_COMMAND, IDOK, 0);
}

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(wifi_help_engine_row) {
    const std::string row = args.empty() ? std::string() : args[0];
    const SHelpRow* expected = nullptr;
    for (const SHelpRow& r : HelpRows())
        if (row == r.name) expected = &r;
    if (!expected) return 2;
    zuvo::test::FtpFixture ftp;
    setenv("ZUVO_HOST_FTP", ftp.Endpoint().c_str(), 1);
    HelpCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    struct SModel {
        bool adapter = true, dhcp = true, other = true;
    };
    SModel model;
    const auto readModel = [&] {
        desktop.OnGuiThread([&] {
            CConductorDatabase& db = CConductorDatabase::GetInstance();
            model = {db.IsAdapterEnabled(), db.IsDHCPServiceStarted(), db.IsOtherWifiManager()};
        });
    };
    const auto step = [&](int number, bool ok, const SPageState& state) {
        if (!ok) {
            readModel();
            std::string areas;
            for (int a : state.areas) areas += std::to_string(a) + " ";
            std::fprintf(stderr,
                         "%s: step %d failed: help %d spots %d mode %d areas { %s} adapter %d dhcp %d other %d\n",
                         row.c_str(), number, state.help ? 1 : 0, state.spots ? 1 : 0, state.helpMode ? 1 : 0,
                         areas.c_str(), model.adapter ? 1 : 0, model.dhcp ? 1 : 0, model.other ? 1 : 0);
        }
        return ok;
    };
    const auto run = [&]() -> int {
        SPageState state;
        if (!step(0, desktop.WaitForMainWindow() != nullptr, state)) return 20;
        const bool spots = Eventually(
            [&] {
                state = ReadPage(desktop);
                return state.spots && !state.help && !state.helpMode;
            },
            std::chrono::seconds(60));
        if (!step(1, spots, state)) return 21;
        if (!step(2, BreakMachine(row), state)) return 22;
        // The page takes the spots' place with the row's line and links.
        desktop.OnGuiThread([] { g_pMainDlg->BringToFront(); });
        const bool shown = Eventually(
            [&] {
                state = ReadPage(desktop);
                return state.help && !state.spots && state.areas == expected->areas;
            },
            std::chrono::seconds(60));
        if (!step(3, shown, state)) return 23;
        readModel();
        if (!step(4,
                  model.adapter == expected->adapterEnabled && model.dhcp == expected->dhcpStarted &&
                      model.other == expected->otherManager,
                  state))
            return 24;
        // The restart link, as the user clicks it, with the ids the report
        // carries; the question is answered yes.
        CMachineProperty(NRegEntries::PROP_CLIENT_ID, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(5));
        bool waiting = false;
        desktop.OnGuiThread([&] {
            CUserPrefs::GetInstance().SetUserID(7);
            ::SetTimer(nullptr, 0, 100, AnswerQuestion);
            g_pMainDlg->HelpView().RestartAndReport(false);
            waiting = g_pMainDlg->HelpView().IsRestartWaiting();
        });
        if (!step(5, waiting, state)) return 25;
        if (expected->restartCures) {
            // The engine's repair cures it during the wait: the spots come
            // back, nothing is asked and nothing is sent.
            const bool cured = Eventually(
                [&] {
                    state = ReadPage(desktop);
                    return !state.help && state.spots && !state.helpMode;
                },
                std::chrono::seconds(60));
            if (!step(6, cured, state)) return 26;
            // The wait ends at its next tick.
            const bool ended = Eventually([&] {
                bool waitingNow = true;
                desktop.OnGuiThread([&] { waitingNow = g_pMainDlg->HelpView().IsRestartWaiting(); });
                return !waitingNow;
            });
            if (!step(7, ended && g_question.empty() && ftp.Uploads().empty(), state)) return 27;
            return 0;
        }
        // The wait (two minutes on the product's clock) ends with help still
        // needed: the question, then the report at the server.
        std::map<std::string, std::string> uploads;
        const bool arrived = Eventually(
            [&] {
                // Whole once the report's thread has ended.
                if (CWiFiHelpView::IsReportBeingSent()) return false;
                uploads = ftp.Uploads();
                return !uploads.empty();
            },
            std::chrono::seconds(90));
        state = ReadPage(desktop);
        if (!step(6, arrived && state.help, state)) return 26;
        if (!step(7, g_question == NResMan::LoadResString(IDS_71).Str(), state)) return 27;
        const std::string& name = uploads.begin()->first;
        const std::string& content = uploads.begin()->second;
        std::fprintf(stderr, "%s: report %s: %s\n", row.c_str(), name.c_str(), content.c_str());
        const bool named = uploads.size() == 1 &&
                           std::regex_match(name,
                                            std::regex(R"(C5_,U7_,CV3930_\d+_\d+_\d+_\d+_\d+_\d+_WifiError\.txt)"));
        if (!step(8, named, state)) return 28;
        const bool described = std::regex_search(
                                   content, std::regex(R"(^\d+\.\d+ .*\(\d+ \d+ \d+ \d+ \d+ . .\),\r\nProcesses:)")) &&
                               content.find("NotePad2.exe,") != std::string::npos;
        if (!step(9, described, state)) return 29;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

class WiFiHelpEngineRows : public ::testing::TestWithParam<SHelpRow> {};

TEST_P(WiFiHelpEngineRows, ThePageShowsTheRowAndARestartCuresItOrSendsTheReportAfterAYes) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kHelpMachine)) return;
    EXPECT_EQ(engine_desktop::RunDesktopChild("wifi_help_engine_row", {GetParam().name}), 0);
}

INSTANTIATE_TEST_SUITE_P(Machine, WiFiHelpEngineRows, ::testing::ValuesIn(HelpRows()),
                         [](const ::testing::TestParamInfo<SHelpRow>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (*c != ' ') name += *c;
                             return name;
                         });

}  // namespace wifihelp_engine_test
