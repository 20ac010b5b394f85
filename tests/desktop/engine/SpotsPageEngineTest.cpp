// The spots page against the real engine, walked as a user would: Warden
// runs as the service of the test's machine with the Java peer as the
// service's servers, the desktop runs in a child of this binary. The list
// shows the engine's spots under their captions; a double click on the
// locked network in automatic mode asks, takes a typed key and the machine
// joins it while the panel follows the connection's steps; the tray turns
// connected; the panel's disconnect leaves the machine disconnected in
// manual mode; "Automatic" lets the engine choose again; "forget" removes
// the machine's profile of a preferred spot; the open row's disconnect
// button leaves the machine disconnected.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CConnStatusPanel.h"
#include "CDialogBox.h"
#include "CEnterKeyDlg.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CSpotsListBox.h"
#include "CZuvoPreferredSpotsDlg.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SharedServerPeer.h"
#include "SpotDrawing.h"
#include "platform/Text.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "zuvo/resources/LangIds.h"

namespace spots_page_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// An open network, a WPA2 network whose key the machine's profile holds, a
// locked WPA2 network, a premium spot of the shipped provider list and a
// captive page. Each connecting step lasts long enough for the panel to show
// it.
constexpr const char* kSpotsMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 600, "dhcpMs": 600},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5E}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:3e"}
  ],
  "accessPoints": [
    {"ssid": "Open Cafe", "bssid": "02:00:00:00:0e:01", "rssi": -60, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Home Safe", "bssid": "02:00:00:00:0e:02", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "home-key-1", "world": "internet"},
    {"ssid": "Locked", "bssid": "02:00:00:00:0e:03", "rssi": -45, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "locked-key-1", "world": "internet"},
    {"ssid": "Trustive Spot", "bssid": "02:00:00:00:7a:01", "rssi": -65, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Harbour Desk", "bssid": "02:00:00:00:0e:05", "rssi": -70, "auth": "open", "cipher": "none", "world": "captive"}
  ],
  "profiles": [{"iface": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5E}", "name": "Home Safe",
    "xml": "<WLANProfile xmlns=\"urn:zuvo:platform:wlan:profile:v1\"><name>Home Safe</name><SSIDConfig><SSID><name>Home Safe</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode><autoSwitch>false</autoSwitch><MSM><security><authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption><useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>home-key-1</keyMaterial></sharedKey></security></MSM></WLANProfile>"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
constexpr unsigned char kLockedBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x0e, 0x03};
constexpr const char* kLockedKey = "locked-key-1";
// The preferred spots' caption, the first.
constexpr int kPreferred = 1;
const std::set<std::string> kSpots = {"Open Cafe", "Home Safe", "Locked", "Trustive Spot", "Harbour Desk"};

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define SPOTS_ENGINE_CHECK(cond) \
    if (!Check((cond), #cond)) return false

std::string Narrow(const CString& text) { return zuvo::text::ToUtf8(std::u16string(text.Str())); }

// What the machine says of itself (`zuvo-machine show`).
std::string MachineShow() {
    return zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/zuvo-machine", "show"}).output;
}
std::vector<std::string> MachineLines() {
    std::vector<std::string> lines;
    const std::string text = MachineShow();
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
// The network the adapter is joined to ("" when none).
std::string MachineJoinedTo() {
    for (const std::string& line : MachineLines())
        for (const char* state : {"  connected \"", "  joined \""})
            if (StartsWith(line, state)) {
                const size_t from = std::string(state).size();
                return line.substr(from, line.find('"', from) - from);
            }
    return "";
}
bool MachineJoined(const std::string& ssid) { return MachineJoinedTo() == ssid; }
bool MachineJoinedAny() { return !MachineJoinedTo().empty(); }
bool MachineDisconnected() {
    for (const std::string& line : MachineLines())
        if (line == "  not joined to any network") return true;
    return false;
}
bool MachineHasProfile(const std::string& name) {
    const std::string tail = " \"" + name + "\"";
    for (const std::string& line : MachineLines())
        if (StartsWith(line, "profile ") && line.size() > tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

// The list's rows: "[caption]" for a caption, the spot's name for a row.
std::vector<std::string> ListRows(CSpotsListBox& list) {
    std::vector<std::string> rows;
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    for (int row = 0; row < list.GetCount(); ++row) {
        const LONG key = list.GetRowKey(row);
        if (key == 0) {
            rows.push_back("[caption]");
            continue;
        }
        CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(key);
        if (!ap) continue;
        auto hold = db.Hold();
        rows.push_back(Narrow(SsidText(ap->m_ssid)));
    }
    return rows;
}

// The number of the caption a spot's row lies under, from 1 in the list's
// order (the build's captions: preferred, public, other); 0 when not listed.
int CaptionOf(const std::vector<std::string>& rows, const std::string& name) {
    int caption = 0;
    for (const std::string& row : rows) {
        if (row == "[caption]") ++caption;
        else if (row == name) return caption;
    }
    return 0;
}

int RowOf(CSpotsListBox& list, const std::string& name) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    for (int row = 0; row < list.GetCount(); ++row) {
        const LONG key = list.GetRowKey(row);
        if (key == 0) continue;
        CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(key);
        if (!ap) continue;
        auto hold = db.Hold();
        if (Narrow(SsidText(ap->m_ssid)) == name) return row;
    }
    return -1;
}

// What the GUI thread's timer saw and answered.
struct SSeen {
    std::mutex lock;
    std::vector<std::string> questions;
    int keyDialogs = 0;
    // The connected spot's name and state as the panel reads them, each
    // change once.
    std::vector<std::pair<std::string, int>> states;
    // The key typed into the key dialog.
    std::string key = kLockedKey;
};
SSeen g_seen;

// On the GUI thread: answers the question box with its first button and
// types the key into the key dialog; notes the connected spot's state.
void WatchAndAnswer(HWND, UINT, UINT_PTR, DWORD) {
    if (CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP()) {
        std::pair<std::string, int> seen;
        {
            auto hold = CConductorDatabase::GetInstance().Hold();
            seen = {Narrow(SsidText(ap->m_ssid)), ap->m_connectionState};
        }
        std::lock_guard<std::mutex> hold(g_seen.lock);
        if (g_seen.states.empty() || g_seen.states.back() != seen) g_seen.states.push_back(seen);
    }
    CWnd* current = CDialogBox::sCurrDlg;
    if (!current || !current->m_hWnd || !::IsWindowVisible(current->m_hWnd)) return;
    if (auto* key = dynamic_cast<CEnterKeyDlg*>(current)) {
        std::u16string typed;
        {
            std::lock_guard<std::mutex> hold(g_seen.lock);
            typed = zuvo::text::FromUtf8(g_seen.key);
        }
        ::SendDlgItemMessageW(key->m_hWnd, CEnterKeyDlg::IDC_KEY, EM_SETSEL, 0, -1);
        ::SendDlgItemMessageW(key->m_hWnd, CEnterKeyDlg::IDC_KEY, EM_REPLACESEL, FALSE,
                              reinterpret_cast<LPARAM>(typed.c_str()));
        {
            std::lock_guard<std::mutex> hold(g_seen.lock);
            ++g_seen.keyDialogs;
        }
        key->OnOK();
    } else if (auto* box = dynamic_cast<CBaseMsgBox*>(current)) {
        WCHAR text[512] = {};
        ::GetDlgItemTextW(box->m_hWnd, 1474, text, 512);
        {
            std::lock_guard<std::mutex> hold(g_seen.lock);
            g_seen.questions.push_back(zuvo::text::ToUtf8(std::u16string(text)));
        }
        box->OnOK();
    }
}

// A double click on a spot's row, as the mouse gives it.
bool DoubleClickRow(zuvo::test::DesktopRunner& desktop, const std::string& name) {
    bool posted = false;
    desktop.OnGuiThread([&] {
        CSpotsListBox& list = g_pMainDlg->SpotsView().List();
        const int row = RowOf(list, name);
        CRect rect;
        if (row < 0 || list.GetItemRect(row, &rect) == LB_ERR) return;
        // The pointer is where the double click is (the list reads it).
        CPoint screen(rect.left + 40, rect.top + 10);
        list.ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        const LPARAM at = MAKELPARAM(rect.left + 40, rect.top + 10);
        list.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        list.PostMessage(WM_LBUTTONUP, 0, at);
        list.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        list.PostMessage(WM_LBUTTONUP, 0, at);
        posted = true;
    });
    return posted;
}

// Once the list has the spot `name` in a state `stateWanted` accepts, opens
// its row and clicks the row's button, as the mouse gives it; whether it
// clicked. The click is sent in the same step rather than posted, so that
// the list handles it as the step saw it: a refresh queued meanwhile would
// move the rows under a posted click.
bool ClickOpenRowsButton(zuvo::test::DesktopRunner& desktop, const std::string& name,
                         const std::function<bool(int)>& stateWanted) {
    bool clicked = false;
    desktop.OnGuiThread([&] {
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        CSpotsListBox& list = g_pMainDlg->SpotsView().List();
        const int row = RowOf(list, name);
        CRefCountPtr<SGuiAPInfo> ap = row < 0 ? nullptr : db.GetAPByPointer(list.GetRowKey(row));
        if (!ap) return;
        {
            auto hold = db.Hold();
            if (!stateWanted(ap->m_connectionState)) return;
        }
        if (list.GetCurSel() != row) {
            list.Select(row, TRUE);
            list.OnSelChange();
        }
        if (list.GetConnectButtonRect(row).IsRectEmpty()) return;
        const CPoint at = list.GetConnectButtonRect(row).CenterPoint();
        CPoint screen = at;
        list.ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        clicked = true;
    });
    return clicked;
}

bool ManualMode(zuvo::test::DesktopRunner& desktop) {
    bool manual = false;
    desktop.OnGuiThread([&] { manual = CConductorDatabase::GetInstance().IsManualMode(); });
    return manual;
}

// On the GUI thread: whether the status panel, painted now, has the tool
// `id` anywhere in its rectangle.
bool PanelShowsTool(UINT id) {
    COptimizerView& view = g_pMainDlg->SpotsView();
    CConnStatusPanel& panel = view.StatusPanel();
    // The window may rest in the tray, where nothing paints: the panel
    // paints into the view's client area here.
    {
        CClientDC dc(&view);
        panel.Paint(&dc);
    }
    const CRect rect = panel.GetRect();
    for (int y = rect.top; y < rect.bottom; y += 2)
        for (int x = rect.left; x < rect.right; x += 2) {
            TTTOOLINFOW info{};
            if (panel.HitTestTool(CPoint(x, y), &info) && info.uId == id) return true;
        }
    return false;
}

// A click on the automatic-mode button.
bool ClickAutomatic(zuvo::test::DesktopRunner& desktop) {
    return desktop.OnGuiThread([] {
        COptimizerView& view = g_pMainDlg->SpotsView();
        view.SendMessage(WM_COMMAND, MAKEWPARAM(1005, BN_CLICKED), reinterpret_cast<LPARAM>(view.AutoButton().m_hWnd));
    });
}

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&)> run;
};

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the list shows the engine's spots under their captions",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(d.WaitForMainWindow() != nullptr);
             SPOTS_ENGINE_CHECK(d.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &WatchAndAnswer); }));
             std::vector<std::string> rows;
             const bool listed = Eventually(
                 [&] {
                     d.OnGuiThread([&] { rows = ListRows(g_pMainDlg->SpotsView().List()); });
                     std::set<std::string> names;
                     for (const std::string& row : rows)
                         if (row != "[caption]") names.insert(row);
                     return names == kSpots;
                 },
                 std::chrono::seconds(60));
             std::string shown;
             for (const std::string& row : rows) shown += " " + row;
             std::fprintf(stderr, "  rows:%s\n", shown.c_str());
             SPOTS_ENGINE_CHECK(listed);
             // Every spot under a caption; the profile's network among the
             // preferred ones, the networks the machine has no profile of
             // elsewhere.
             for (const std::string& name : kSpots) SPOTS_ENGINE_CHECK(CaptionOf(rows, name) > 0);
             SPOTS_ENGINE_CHECK(CaptionOf(rows, "Home Safe") == kPreferred);
             SPOTS_ENGINE_CHECK(CaptionOf(rows, "Locked") > kPreferred);
             SPOTS_ENGINE_CHECK(CaptionOf(rows, "Open Cafe") > kPreferred);
             bool premium = false;
             d.OnGuiThread([&] {
                 CConductorDatabase& db = CConductorDatabase::GetInstance();
                 CSpotsListBox& list = g_pMainDlg->SpotsView().List();
                 if (CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(list.GetRowKey(RowOf(list, "Trustive Spot")))) {
                     auto hold = db.Hold();
                     premium = ap->m_premium;
                 }
             });
             SPOTS_ENGINE_CHECK(premium);
             return true;
         }},
        {"\"Automatic\" puts the engine in automatic mode",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(ClickAutomatic(d));
             SPOTS_ENGINE_CHECK(Eventually([&] { return !ManualMode(d); }, std::chrono::seconds(60)));
             return true;
         }},
        {"a double click on the locked network in automatic mode asks, takes the typed key and the machine joins it",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(!ManualMode(d));
             // The engine must know the network before it is asked to join it.
             SPOTS_ENGINE_CHECK(Eventually(
                 [] {
                     ZuvoApInfo ap{};
                     return ZuvoGetApByBSSID(kLockedBssid, &ap);
                 },
                 std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(DoubleClickRow(d, "Locked"));
             SPOTS_ENGINE_CHECK(Eventually([] { return MachineJoined("Locked"); }, std::chrono::seconds(60)));
             std::lock_guard<std::mutex> hold(g_seen.lock);
             SPOTS_ENGINE_CHECK(g_seen.questions.size() == 1u);
             SPOTS_ENGINE_CHECK(g_seen.questions[0].rfind("Connect to Locked?", 0) == 0);
             SPOTS_ENGINE_CHECK(g_seen.keyDialogs == 1);
             return true;
         }},
        {"the panel shows the connection's steps, then the connected spot with its signal and bandwidth; the mode "
         "is manual",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(Eventually([] { return CConductorDatabase::GetInstance().GetIsInternet(); },
                                           std::chrono::seconds(60)));
             std::string signal;
             bool connectedLocked = false;
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     d.OnGuiThread([&] {
                         CConductorDatabase& db = CConductorDatabase::GetInstance();
                         CRefCountPtr<SGuiAPInfo> ap = db.GetConnectedAP();
                         signal = Narrow(g_pMainDlg->SpotsView().StatusPanel().GetSignalText());
                         if (!ap) return;
                         auto hold = db.Hold();
                         connectedLocked = Narrow(SsidText(ap->m_ssid)) == "Locked" && ap->m_connectionState == 5;
                     });
                     return connectedLocked && !signal.empty();
                 },
                 std::chrono::seconds(60)));
             // The timer notes the connected state at its next tick.
             Eventually([] {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 return !g_seen.states.empty() && g_seen.states.back() == std::make_pair(std::string("Locked"), 5);
             });
             std::vector<int> states;
             std::string seen;
             {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 for (const auto& [name, state] : g_seen.states) {
                     seen += " " + name + ":" + std::to_string(state);
                     if (name == "Locked") states.push_back(state);
                 }
             }
             std::fprintf(stderr, "  the panel's spots and states:%s; signal \"%s\"\n", seen.c_str(), signal.c_str());
             // The locked network's connecting steps in order, then connected.
             SPOTS_ENGINE_CHECK(!states.empty() && states.back() == 5);
             bool stepSeen = false;
             for (size_t i = 0; i + 1 < states.size(); ++i) {
                 SPOTS_ENGINE_CHECK(states[i] >= 1 && states[i] <= 3);
                 SPOTS_ENGINE_CHECK(i == 0 || states[i] > states[i - 1]);
                 stepSeen = true;
             }
             SPOTS_ENGINE_CHECK(stepSeen);
             // The engine's measured bandwidth reaches the panel, which shows
             // it (its tool, 10, lies in the painted panel).
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     bool shown = false;
                     d.OnGuiThread([&] { shown = PanelShowsTool(10); });
                     return shown;
                 },
                 std::chrono::seconds(60)));
             std::fprintf(stderr, "  bandwidth %d\n",
                          static_cast<int>(CConductorDatabase::GetInstance().GetBandwidth()));
             SPOTS_ENGINE_CHECK(ManualMode(d));
             return true;
         }},
        {"the tray shows the connection with the internet",
         [](zuvo::test::DesktopRunner& d) {
             int tray = -1;
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     d.OnGuiThread([&] { tray = d.App() ? d.App()->GetTrayState() : -1; });
                     return tray == CZuvoApp::TRAY_CONNECTED;
                 },
                 std::chrono::seconds(60)));
             return true;
         }},
        {"the panel's disconnect leaves the machine disconnected and the mode manual",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(d.OnGuiThread(
                 [] { g_pMainDlg->SpotsView().SendMessage(WM_COMMAND, COptimizerView::CMD_DISCONNECT, 0); }));
             SPOTS_ENGINE_CHECK(Eventually(MachineDisconnected, std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually([] { return !CConductorDatabase::GetInstance().GetConnectedAP(); },
                                           std::chrono::seconds(60)));
             // The engine's mode reaches the desktop after the machine has let
             // the network go, and after the disconnection's own event.
             SPOTS_ENGINE_CHECK(Eventually([&] { return ManualMode(d); }, std::chrono::seconds(60)));
             bool manualButton = false;
             d.OnGuiThread([&] {
                 COptimizerView& view = g_pMainDlg->SpotsView();
                 manualButton = !view.ManualButton().IsWindowEnabled() && view.AutoButton().IsWindowEnabled();
             });
             SPOTS_ENGINE_CHECK(manualButton);
             // Still disconnected a while later: nothing connects in manual mode.
             SPOTS_ENGINE_CHECK(!Eventually(MachineJoinedAny, std::chrono::seconds(3)));
             return true;
         }},
        {"\"Automatic\" makes the engine choose and join a network again",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(ClickAutomatic(d));
             SPOTS_ENGINE_CHECK(Eventually([&] { return !ManualMode(d); }, std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually(MachineJoinedAny, std::chrono::seconds(90)));
             return true;
         }},
        {"\"forget\" on a preferred spot that is not connected removes the machine's profile",
         [](zuvo::test::DesktopRunner& d) {
             // The spot the engine did not join; both have a profile now.
             const std::string name = MachineJoined("Locked") ? "Home Safe" : "Locked";
             std::fprintf(stderr, "  forgetting %s\n", name.c_str());
             SPOTS_ENGINE_CHECK(Eventually([&] { return MachineHasProfile(name); }, std::chrono::seconds(30)));
             bool sent = false;
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     d.OnGuiThread([&] {
                         CSpotsListBox& list = g_pMainDlg->SpotsView().List();
                         const std::vector<std::string> rows = ListRows(list);
                         if (CaptionOf(rows, name) != kPreferred) return;
                         const int row = RowOf(list, name);
                         list.Select(row, TRUE);
                         list.OnSelChange();
                         list.SendMessage(WM_COMMAND, CSpotsListBox::CMD_FORGET, 0);
                         sent = true;
                     });
                     return sent;
                 },
                 std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually([&] { return !MachineHasProfile(name); }, std::chrono::seconds(60)));
             return true;
         }},
        {"the open row's disconnect button leaves the machine disconnected",
         [](zuvo::test::DesktopRunner& d) {
             std::string joined;
             SPOTS_ENGINE_CHECK(
                 Eventually([&] { return !(joined = MachineJoinedTo()).empty(); }, std::chrono::seconds(90)));
             std::fprintf(stderr, "  disconnecting %s by its row's button\n", joined.c_str());
             // The row opens once the list has the spot connected.
             SPOTS_ENGINE_CHECK(
                 Eventually([&] { return ClickOpenRowsButton(d, joined, [](int state) { return state == 5; }); },
                            std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually(MachineDisconnected, std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually([&] { return ManualMode(d); }, std::chrono::seconds(60)));
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(spots_page_engine) {
    engine_desktop::Community community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto shown = [] {
        {
            std::lock_guard<std::mutex> hold(g_seen.lock);
            std::fprintf(stderr, "  %zu questions, %d key dialogs\n", g_seen.questions.size(), g_seen.keyDialogs);
            for (const std::string& q : g_seen.questions) std::fprintf(stderr, "  question: %s\n", q.c_str());
        }
        std::fprintf(stderr, "%s", MachineShow().c_str());
    };
    return engine_desktop::RunSteps(
        desktop, Steps(), [&](const SStep& step) { return step.run(desktop); }, shown, 30);
}

TEST(SpotsPageEngine, TheUserWalksTheSpotsPageFromTheListToAKeyedConnectionDisconnectAutomaticAndForget) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kSpotsMachine)) return;
    const int code = engine_desktop::RunDesktopChild("spots_page_engine");
    const std::vector<SStep>& steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

// --- A wrong key, then the right one ---------------------------------------------

// On the GUI thread: the status panel's progress lines, painted now (text id
// and whether drawn as the failed step).
std::vector<CConnStatusPanel::SStepLine> PanelSteps() {
    COptimizerView& view = g_pMainDlg->SpotsView();
    CConnStatusPanel& panel = view.StatusPanel();
    {
        CClientDC dc(&view);
        panel.Paint(&dc);
    }
    return panel.PaintedSteps();
}
std::string StepsText(const std::vector<CConnStatusPanel::SStepLine>& steps) {
    std::string text;
    for (const auto& step : steps) text += " " + std::to_string(step.text) + (step.failed ? "(failed)" : "");
    return text;
}

// The locked network's record as the list has it: its connection status
// (-1 when not listed).
int LockedState(zuvo::test::DesktopRunner& d) {
    int state = -1;
    d.OnGuiThread([&] {
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        CSpotsListBox& list = g_pMainDlg->SpotsView().List();
        const int row = RowOf(list, "Locked");
        CRefCountPtr<SGuiAPInfo> ap = row < 0 ? nullptr : db.GetAPByPointer(list.GetRowKey(row));
        if (!ap) return;
        auto hold = db.Hold();
        state = ap->m_connectionState;
    });
    return state;
}

// Known Spots as it opens now: its connected line and its rows.
struct SKnownSpots {
    std::string connected;
    std::vector<std::string> rows;
};
SKnownSpots OpenKnownSpots(zuvo::test::DesktopRunner& d) {
    SKnownSpots shown;
    d.OnGuiThread([&] {
        CZuvoPreferredSpotsDlg dialog;
        if (!dialog.Create(nullptr)) return;
        CString text;
        dialog.GetDlgItemText(CZuvoPreferredSpotsDlg::CONNECTED_ID, text);
        shown.connected = Narrow(text);
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(CZuvoPreferredSpotsDlg::LIST_ID));
        for (int i = 0; list && i < list->GetCount(); ++i) {
            list->GetText(i, text);
            shown.rows.push_back(Narrow(text));
        }
        dialog.DestroyWindow();
    });
    return shown;
}

int TrayState(zuvo::test::DesktopRunner& d) {
    int tray = -1;
    d.OnGuiThread([&] { tray = d.App() ? d.App()->GetTrayState() : -1; });
    return tray;
}

const std::vector<SStep>& WrongKeySteps() {
    static const std::vector<SStep> steps = {
        {"the list shows the locked network",
         [](zuvo::test::DesktopRunner& d) {
             SPOTS_ENGINE_CHECK(d.WaitForMainWindow() != nullptr);
             SPOTS_ENGINE_CHECK(d.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &WatchAndAnswer); }));
             SPOTS_ENGINE_CHECK(Eventually([&] { return LockedState(d) >= 0; }, std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually(
                 [] {
                     ZuvoApInfo ap{};
                     return ZuvoGetApByBSSID(kLockedBssid, &ap);
                 },
                 std::chrono::seconds(60)));
             return true;
         }},
        {"a wrong key typed in the key dialog: the panel tells that the association failed, the tray and Known "
         "Spots call nothing connected",
         [](zuvo::test::DesktopRunner& d) {
             {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 g_seen.key = "wrong-key-9";
             }
             SPOTS_ENGINE_CHECK(DoubleClickRow(d, "Locked"));
             std::vector<CConnStatusPanel::SStepLine> steps;
             const bool failedShown = Eventually(
                 [&] {
                     int state = -1;
                     d.OnGuiThread([&] {
                         steps = PanelSteps();
                         if (CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP()) {
                             auto hold = CConductorDatabase::GetInstance().Hold();
                             if (Narrow(SsidText(ap->m_ssid)) == "Locked") state = ap->m_connectionState;
                         }
                     });
                     return state == 4 && !steps.empty() && steps[0].text == IDS_740 && steps[0].failed;
                 },
                 std::chrono::seconds(60));
             std::fprintf(stderr, "  the panel's lines:%s\n", StepsText(steps).c_str());
             SPOTS_ENGINE_CHECK(failedShown);
             // Failed at the first step: the later steps pending, none failed.
             SPOTS_ENGINE_CHECK(steps.size() == 3u);
             SPOTS_ENGINE_CHECK(steps[1].text == IDS_735 && !steps[1].failed);
             SPOTS_ENGINE_CHECK(steps[2].text == IDS_736 && !steps[2].failed);
             SPOTS_ENGINE_CHECK(!MachineJoinedAny());
             {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 SPOTS_ENGINE_CHECK(g_seen.keyDialogs == 1);
             }
             const SKnownSpots known = OpenKnownSpots(d);
             std::fprintf(stderr, "  Known Spots: \"%s\",", known.connected.c_str());
             for (const std::string& row : known.rows) std::fprintf(stderr, " [%s]", row.c_str());
             std::fprintf(stderr, "\n");
             SPOTS_ENGINE_CHECK(known.connected.empty());
             SPOTS_ENGINE_CHECK(Eventually([&] { return TrayState(d) != CZuvoApp::TRAY_CONNECTED; }));
             return true;
         }},
        {"the row's stop button, while the engine tries again, stops the tries",
         [](zuvo::test::DesktopRunner& d) {
             // The engine tries the stored key again after a scan; the open
             // row then shows its stop button.
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] { return ClickOpenRowsButton(d, "Locked", [](int state) { return state >= 1 && state <= 3; }); },
                 std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually([] { return CConductorDatabase::GetInstance().IsDisconnectedMode(); },
                                           std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     const int state = LockedState(d);
                     return state != 1 && state != 2 && state != 3;
                 },
                 std::chrono::seconds(60)));
             // No further try: the record stays out of the connecting states
             // (many scans pass at the test's time scale).
             SPOTS_ENGINE_CHECK(!Eventually(
                 [&] {
                     const int state = LockedState(d);
                     return state >= 1 && state <= 3;
                 },
                 std::chrono::seconds(5)));
             SPOTS_ENGINE_CHECK(!MachineJoinedAny());
             SPOTS_ENGINE_CHECK(ManualMode(d));
             // The panel and the tray follow: nothing being connected.
             std::vector<CConnStatusPanel::SStepLine> steps;
             d.OnGuiThread([&] { steps = PanelSteps(); });
             std::fprintf(stderr, "  the panel's lines after the stop:%s\n", StepsText(steps).c_str());
             SPOTS_ENGINE_CHECK(steps.empty());
             SPOTS_ENGINE_CHECK(Eventually([&] { return TrayState(d) == CZuvoApp::TRAY_IDLE; }));
             SPOTS_ENGINE_CHECK(OpenKnownSpots(d).connected.empty());
             return true;
         }},
        {"the right key through the row menu's \"enter key\" joins the network, which the panel and Known Spots "
         "call connected",
         [](zuvo::test::DesktopRunner& d) {
             {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 g_seen.key = kLockedKey;
             }
             SPOTS_ENGINE_CHECK(d.OnGuiThread([] {
                 CSpotsListBox& list = g_pMainDlg->SpotsView().List();
                 const int row = RowOf(list, "Locked");
                 if (row < 0) return;
                 list.Select(row, TRUE);
                 list.OnSelChange();
                 list.PostMessage(WM_COMMAND, CSpotsListBox::CMD_ENTER_KEY, 0);
             }));
             SPOTS_ENGINE_CHECK(Eventually([] { return MachineJoined("Locked"); }, std::chrono::seconds(60)));
             SPOTS_ENGINE_CHECK(Eventually([&] { return LockedState(d) == 5; }, std::chrono::seconds(60)));
             std::vector<CConnStatusPanel::SStepLine> steps;
             SPOTS_ENGINE_CHECK(Eventually(
                 [&] {
                     d.OnGuiThread([&] { steps = PanelSteps(); });
                     for (const auto& step : steps)
                         if (step.failed) return false;
                     return CConductorDatabase::GetInstance().GetIsInternet();
                 },
                 std::chrono::seconds(60)));
             {
                 std::lock_guard<std::mutex> hold(g_seen.lock);
                 SPOTS_ENGINE_CHECK(g_seen.keyDialogs == 2);
             }
             const SKnownSpots known = OpenKnownSpots(d);
             std::fprintf(stderr, "  Known Spots: \"%s\"\n", known.connected.c_str());
             SPOTS_ENGINE_CHECK(known.connected == "Locked (Currently connected)");
             SPOTS_ENGINE_CHECK(
                 Eventually([&] { return TrayState(d) == CZuvoApp::TRAY_CONNECTED; }, std::chrono::seconds(60)));
             return true;
         }},
    };
    return steps;
}

ZUVO_CHILD_ROLE(spots_page_wrong_key) {
    engine_desktop::Community community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, WrongKeySteps(), [&](const SStep& step) { return step.run(desktop); },
        [] { std::fprintf(stderr, "%s", MachineShow().c_str()); }, 30);
}

TEST(SpotsPageEngine, AWrongKeyIsToldAsTheFailedStepTheRowsStopEndsTheTriesAndTheRightKeyJoins) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kSpotsMachine)) return;
    const int code = engine_desktop::RunDesktopChild("spots_page_wrong_key");
    SCOPED_TRACE(engine_desktop::StepOf(code, WrongKeySteps()));
    EXPECT_EQ(code, 0);
}

}  // namespace spots_page_engine_test
