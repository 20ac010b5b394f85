// The browser toolbar's offer against the real engine: the desktop runs in
// a child of this binary against Warden on the test's machine (a simulated
// Firefox on it, the toolbar's stand-in installers beside the program), the
// Java peer as the service's servers. The user joins a network from the
// window, takes the toolbar from the menu's offer, then logs in: the
// engine's connect request of that login carries the toolbar flag only when
// the toolbar went into both browsers. (A network joined while the engine
// is logged in at the servers gives a connection report, not a connect
// request: the flag travels with the next login.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CDialogBox.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "CZuvoToolbarDlg.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "SimulatedFirefox.h"

namespace toolbar_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// One Wi-Fi adapter and an open network with the internet behind it.
constexpr const char* kToolbarMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:10:a1", "rssi": -40, "auth": "open", "cipher": "none", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
constexpr unsigned char kCafe[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0xa1};

// The menu's toolbar offer, and the client flag that says the toolbar is
// installed.
constexpr UINT kCmdToolbar = 33078;
constexpr long long kToolbarFlag = 0x100;
constexpr UINT kBoxText = 1474;

// The client flags of each connect request the peer decoded, in order.
std::vector<long long> ConnectFlags() {
    zuvo::test::ServerPeerControl peer;
    std::vector<long long> flags;
    for (const std::string& request : peer.DescribedExchanges()) {
        if (request.rfind("zuvo.cl.ReqConnect{", 0) != 0) continue;
        const size_t at = request.find(", flags=");
        flags.push_back(at == std::string::npos ? -1 : std::atoll(request.c_str() + at + 8));
    }
    return flags;
}

// Waits for the count'th connect request; whether its flags carry the
// toolbar's as `flagged` says.
bool ConnectRequestFlagged(size_t count, bool flagged) {
    if (!Eventually([&] { return ConnectFlags().size() >= count; }, std::chrono::seconds(90))) return false;
    const long long flags = ConnectFlags().at(count - 1);
    return flags >= 0 && ((flags & kToolbarFlag) != 0) == flagged;
}

void PrintConnectRequests() {
    zuvo::test::ServerPeerControl peer;
    for (const std::string& request : peer.DescribedExchanges())
        if (request.rfind("zuvo.cl.ReqConnect{", 0) == 0) std::fprintf(stderr, "  %s\n", request.c_str());
}

// The user joins the network from the window once the list shows it.
bool JoinFromTheWindow(zuvo::test::DesktopRunner& desktop, const unsigned char (&mac)[6]) {
    CMacAddr bssid;
    bssid.SetMacAddress(mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    bool joined = false;
    return Eventually(
        [&] {
            desktop.OnGuiThread([&] {
                if (const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByMac(bssid)) {
                    g_pMainDlg->ConnectSpot(ap);
                    joined = true;
                }
            });
            return joined;
        },
        std::chrono::seconds(60));
}

CZuvoToolbarDlg* OpenOffer() {
    for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
        auto* dialog = dynamic_cast<CZuvoToolbarDlg*>(static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(i)));
        if (dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd)) return dialog;
    }
    return nullptr;
}

// The menu's offer taken with its boxes as they open (all checked); the
// result box's text, once answered ("" when none came).
std::u16string TakeTheOffer(zuvo::test::DesktopRunner& desktop) {
    desktop.OnGuiThread([] { g_pMainDlg->PostMessage(WM_COMMAND, kCmdToolbar, 0); });
    bool accepted = false;
    if (!Eventually([&] {
            desktop.OnGuiThread([&] {
                if (CZuvoToolbarDlg* offer = OpenOffer()) {
                    offer->PostMessage(WM_COMMAND, IDOK, 0);
                    accepted = true;
                }
            });
            return accepted;
        }))
        return u"";
    std::u16string shown;
    Eventually(
        [&] {
            desktop.OnGuiThread([&] {
                auto* box = dynamic_cast<CBaseMsgBox*>(static_cast<CDialogBox*>(CDialogBox::sCurrDlg));
                if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
                CString text;
                if (box->GetDlgItem(kBoxText)) box->GetDlgItemText(kBoxText, text);
                shown = text.Str();
                box->EndDialog(IDOK);
            });
            return !shown.empty();
        },
        std::chrono::seconds(60));
    // The offer has closed and the menu's command has ended.
    Eventually([&] {
        bool open = true;
        desktop.OnGuiThread([&] { open = OpenOffer() != nullptr; });
        return !open;
    });
    return shown;
}

// args: the result box's text the row expects (UTF-8), and "1" when the
// second connect request must carry the toolbar flag. Exit code: 0, or 20 +
// the failed step.
ZUVO_CHILD_ROLE(toolbar_engine) {
    const std::string expectedBox = args.at(0);
    const bool flagged = args.at(1) == "1";
    engine_desktop::Community community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    struct Step {
        const char* name;
        std::function<bool()> run;
    };
    const std::vector<Step> steps = {
        {"the main window", [&] { return desktop.WaitForMainWindow() != nullptr; }},
        {"the user joins Cafe from the window", [&] { return JoinFromTheWindow(desktop, kCafe); }},
        {"the servers' first connect request comes without the toolbar flag",
         [] { return ConnectRequestFlagged(1, false); }},
        {"the menu's offer is taken and its result shown",
         [&] {
             const std::u16string shown = TakeTheOffer(desktop);
             const std::string text(shown.begin(), shown.end());
             if (text != expectedBox) std::fprintf(stderr, "  shown: \"%s\"\n", text.c_str());
             return text == expectedBox;
         }},
        {"the user logs in", [] { return CZuvoApp::Queue().Login(u"ann@example.org", u"annpass1"); }},
        {"the login's connect request carries the toolbar flag as the toolbars stand",
         [&] { return ConnectRequestFlagged(2, flagged); }},
    };
    return engine_desktop::RunSteps(
        desktop, steps, [](const Step& step) { return step.run(); },
        [&] {
            PrintConnectRequests();
            engine_desktop::CloseDialogs(desktop);
        },
        40);
}

struct SToolbarRow {
    const char* internetExplorerExit;  // the stand-in installer's exit code
    const char* box;
    bool flagged;
};

void RunToolbarRow(const SToolbarRow& row) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kToolbarMachine);
    scenario.StartupMode(1);  // idle until the user joins a network
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    ASSERT_TRUE(zuvo::test::SimulateFirefox());
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("toolbar_engine", {row.box, row.flagged ? "1" : "0"},
                                   {std::string("ZUVO_TOOLBAR_EXIT=") + row.internetExplorerExit});
    EXPECT_EQ(child.Wait(), 0);
}

TEST(ToolbarEngine, OneBrowsersToolbarFailingLeavesTheEnginesConnectRequestWithoutTheToolbarFlag) {
    RunToolbarRow({"3",
                   "Toolbar for Firefox has been successfully installed.\nFailed to install toolbar for Internet "
                   "Explorer.",
                   false});
}

TEST(ToolbarEngine, BothBrowsersToolbarsInstalledPutTheToolbarFlagInTheNextLoginsConnectRequest) {
    RunToolbarRow({"0", "Toolbar for Internet Explorer and Firefox has been successfully installed.", true});
}

}  // namespace toolbar_engine_test
