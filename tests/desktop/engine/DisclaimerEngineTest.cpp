// The connection confirmation against the real engine: the user joins an
// unknown open network of the test's machine from the spots list and
// Warden asks, through its disclaimer, whether the user wants it; the desktop (in a child of this
// binary) opens its confirmation dialog, the user confirms, the answer
// reaches the engine and the engine's next passes over the network ask no
// more because the user confirmed it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CMainDlg.h"
#include "CSpotsListBox.h"
#include "CZuvoConfirmConnectionDlg.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "ProsodyServer.h"
#include "SharedServerPeer.h"
#include "TraceLogFile.h"

namespace disclaimer_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// One Wi-Fi adapter and one open network the user has never used.
constexpr const char* kDisclaimerMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:0e:01", "rssi": -40, "auth": "open", "cipher": "none", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The engine's record of a pass that showed no disclaimer, and why
// ("2": the user confirmed the network).
constexpr unsigned kHotspotActionsFile = 51;
constexpr unsigned kNoDisclaimer = 8684;

// Whether the engine's logs hold a pass that asked no more because the
// user confirmed.
bool EngineSawTheConfirmation() {
    const std::filesystem::path logs = std::filesystem::path(std::getenv("ZUVO_ROOT")) / "c" / "ProgramData" / "Zuvo" /
                                       "LogFiles";
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(logs, ignored)) {
        for (const SParsedRecord& record : zuvo::test::TraceLogRecords(file.path().string()))
            if (record.FileId() == kHotspotActionsFile && record.MessageId() == kNoDisclaimer &&
                !record.payload.empty() && record.payload[0] == "2")
                return true;
    }
    return false;
}

// What the engine's logs say about its hotspot actions, for a failure.
void PrintHotspotActions() {
    const std::filesystem::path logs = std::filesystem::path(std::getenv("ZUVO_ROOT")) / "c" / "ProgramData" / "Zuvo" /
                                       "LogFiles";
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(logs, ignored)) {
        std::fprintf(stderr, "log %s\n", file.path().filename().c_str());
        for (const SParsedRecord& record : zuvo::test::TraceLogRecords(file.path().string()))
            if (record.FileId() == kHotspotActionsFile || record.FileId() == 49) {
                std::string payload;
                for (const std::string& field : record.payload) payload += field + "|";
                std::fprintf(stderr, "  %u %u %s\n", record.FileId(), record.MessageId(), payload.c_str());
            }
    }
}

// The community's application server in this process and the binary's
// chat server, as the desktop's start needs them.
class DisclaimerCommunity {
public:
    DisclaimerCommunity() {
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

// Exit code: 0, or 30 + the number of the failed step.
ZUVO_CHILD_ROLE(disclaimer_engine) {
    DisclaimerCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto run = [&]() -> int {
        if (!desktop.WaitForMainWindow()) return 30;
        // The user joins the network from the spots list once it is listed;
        // the engine then asks: the dialog opens for it.
        CMacAddr cafe;
        cafe.SetMacAddress(0x02, 0x00, 0x00, 0x00, 0x0e, 0x01);
        bool joined = false;
        std::string asked;
        const bool opened = Eventually(
            [&] {
                desktop.OnGuiThread([&] {
                    if (!joined) {
                        if (const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByMac(cafe)) {
                            g_pMainDlg->ConnectSpot(ap);
                            joined = true;
                        }
                    }
                    const SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
                    if (open.dialog && open.dialog->m_hWnd) asked = open.ssid.GetAsStdString();
                });
                return !asked.empty();
            },
            std::chrono::seconds(90));
        if (!opened || asked != "Cafe") {
            std::fprintf(stderr, "no confirmation asked (\"%s\")\n", asked.c_str());
            PrintHotspotActions();
            return 31;
        }
        // The user confirms.
        desktop.OnGuiThread([] {
            if (CZuvoConfirmConnectionDlg* dialog = SOpenConfirmDlg::Get().dialog)
                dialog->SendMessage(WM_COMMAND, CZuvoConfirmConnectionDlg::IDC_CONFIRM, 0);
        });
        bool closed = false;
        desktop.OnGuiThread([&] { closed = SOpenConfirmDlg::Get().dialog == nullptr; });
        if (!closed) return 32;
        // The engine took the answer: its next pass asks no more.
        if (!Eventually(EngineSawTheConfirmation, std::chrono::seconds(90))) return 33;
        bool again = false;
        desktop.OnGuiThread([&] { again = SOpenConfirmDlg::Get().dialog != nullptr; });
        if (again) return 34;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

TEST(DisclaimerEngine, ConfirmingAnUnknownOpenNetworkReachesTheEngineWhichAsksNoMore) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kDisclaimerMachine)) return;

    // The engine asks about networks the user has not used.
    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1, true, NRegEntries::APP_PROP_PATH);
    EXPECT_EQ(engine_desktop::RunDesktopChild("disclaimer_engine"), 0);
}

// Two open networks the user has never used and two locked ones whose keys
// the user gives (a locked network is never questioned).
constexpr const char* kStaleMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:0e:01", "rssi": -40, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Kiosk", "bssid": "02:00:00:00:0e:03", "rssi": -45, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Home", "bssid": "02:00:00:00:0e:02", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "home-key-1", "world": "internet"},
    {"ssid": "Work", "bssid": "02:00:00:00:0e:04", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "work-key-1", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
constexpr unsigned char kCafe[6] = {0x02, 0x00, 0x00, 0x00, 0x0e, 0x01};
constexpr unsigned char kHome[6] = {0x02, 0x00, 0x00, 0x00, 0x0e, 0x02};
constexpr unsigned char kKiosk[6] = {0x02, 0x00, 0x00, 0x00, 0x0e, 0x03};
constexpr unsigned char kWork[6] = {0x02, 0x00, 0x00, 0x00, 0x0e, 0x04};

// The connection manager's record of each confirmation answer it took:
// "BSSID|answer|disconnect".
constexpr unsigned kConnectionManagerFile = 40;
constexpr unsigned kAnswerTaken = 274;

std::string BssidOf(const unsigned char (&mac)[6]) {
    CMacAddr address;
    address.SetMacAddress(mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    std::string text;
    address.ToStdString(text);
    return text;
}

std::vector<std::string> EngineAnswers() {
    const std::filesystem::path logs = std::filesystem::path(std::getenv("ZUVO_ROOT")) / "c" / "ProgramData" / "Zuvo" /
                                       "LogFiles";
    std::vector<std::string> answers;
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(logs, ignored))
        for (const SParsedRecord& record : zuvo::test::TraceLogRecords(file.path().string()))
            if (record.FileId() == kConnectionManagerFile && record.MessageId() == kAnswerTaken &&
                record.payload.size() >= 3)
                answers.push_back(record.payload[0] + "|" + record.payload[1] + "|" + record.payload[2]);
    return answers;
}

bool EngineTook(const std::string& answer) {
    for (const std::string& taken : EngineAnswers())
        if (taken == answer) return true;
    return false;
}

bool EngineTookAnyFor(const unsigned char (&mac)[6]) {
    for (const std::string& taken : EngineAnswers())
        if (taken.rfind(BssidOf(mac) + "|", 0) == 0) return true;
    return false;
}

// Whether the window's record of the network shows it connected, as the
// spots list reads it on each refresh.
bool ShownConnected(const unsigned char (&mac)[6]) {
    CMacAddr address;
    address.SetMacAddress(mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    const CRefCountPtr<SGuiAPInfo> ap = db.GetAPByMac(address);
    if (!ap) return false;
    auto hold = db.Hold();
    return ap->m_connectionState == 5;
}

// The open question as the window holds it: its network's name (empty when
// none is open) and its keep-open flag.
struct SOpenQuestion {
    std::string name;
    bool keepOpen = false;
};
SOpenQuestion OpenQuestion(zuvo::test::DesktopRunner& desktop) {
    SOpenQuestion question;
    desktop.OnGuiThread([&] {
        const SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
        if (open.dialog && open.dialog->m_hWnd) {
            question.name = open.ssid.GetAsStdString();
            question.keepOpen = open.keepOpen;
        }
    });
    return question;
}

// A question still open after a failed step is closed unanswered, so that
// the desktop can end.
void CloseOpenQuestion(zuvo::test::DesktopRunner& desktop) {
    desktop.OnGuiThread([] {
        if (CZuvoConfirmConnectionDlg* dialog = SOpenConfirmDlg::Get().dialog)
            dialog->PostMessage(CZuvoConfirmConnectionDlg::WM_CLOSE_STALE, 0, 0);
    });
}

int MachineTool(const std::vector<std::string>& args) {
    std::vector<std::string> line = {std::string(ZUVO_BIN_DIR) + "/zuvo-machine"};
    line.insert(line.end(), args.begin(), args.end());
    return zuvo::test::RunProgram(line).exitCode;
}

// The engine's question closes unanswered when the engine connects
// elsewhere; the user's own question (from the spots list) stays while the
// engine connects elsewhere and closes, unanswered, once its network has
// left the list, and nothing then connects to that network. Exit code: 0,
// or the failed step.
ZUVO_CHILD_ROLE(disclaimer_stale) {
    DisclaimerCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto step = [](int code, const char* what) {
        std::fprintf(stderr, "step %d failed: %s\n", code, what);
        for (const std::string& answer : EngineAnswers()) std::fprintf(stderr, "  answer %s\n", answer.c_str());
        return code;
    };
    const auto run = [&]() -> int {
        if (!desktop.WaitForMainWindow()) return step(40, "the main window");
        // "Do not ask again" on the auto-connect question, so that the list
        // connects in either mode.
        std::u16string dontShow = NRegEntries::PropUserId();
        dontShow += u"\\Dont Show";
        CProperty(CSpotsListBox::DONT_ASK_CONNECT, DWORD{1}, true, dontShow.c_str());

        // The user joins Cafe; the engine asks about it.
        CMacAddr cafe;
        cafe.SetMacAddress(kCafe[0], kCafe[1], kCafe[2], kCafe[3], kCafe[4], kCafe[5]);
        bool joined = false;
        if (!Eventually(
                [&] {
                    if (!joined)
                        desktop.OnGuiThread([&] {
                            if (const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByMac(
                                    cafe)) {
                                g_pMainDlg->ConnectSpot(ap);
                                joined = true;
                            }
                        });
                    return OpenQuestion(desktop).name == "Cafe";
                },
                std::chrono::seconds(90)))
            return step(41, "the engine's question about Cafe");
        if (OpenQuestion(desktop).keepOpen) return step(42, "the engine's question keeps open");

        // Another program has the engine join Home: the question goes,
        // unanswered, and the engine stays on Home.
        if (!ZuvoConnectByBSSID(kHome, "home-key-1")) return step(43, "the connection to Home is asked for");
        if (!Eventually([&] { return OpenQuestion(desktop).name.empty(); }, std::chrono::seconds(90)))
            return step(44, "the question about Cafe closes");
        if (!Eventually([] { return EngineTook(BssidOf(kCafe) + "|0|1"); }, std::chrono::seconds(60)))
            return step(45, "the engine takes no answer about Cafe");
        if (!Eventually([] { return ShownConnected(kHome); }, std::chrono::seconds(60)))
            return step(46, "the engine is on Home");

        // The user connects to Kiosk from the spots list: the list asks.
        CMacAddr kiosk;
        kiosk.SetMacAddress(kKiosk[0], kKiosk[1], kKiosk[2], kKiosk[3], kKiosk[4], kKiosk[5]);
        bool posted = false;
        if (!Eventually(
                [&] {
                    if (!posted)
                        desktop.OnGuiThread([&] {
                            CSpotsListBox* list = CSpotsListBox::GetInstance();
                            const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByMac(kiosk);
                            if (!list || !ap) return;
                            const int row = list->FindRow(ap->GetKey());
                            if (row < 0) return;
                            list->Select(row, TRUE);
                            list->PostMessage(WM_COMMAND, CSpotsListBox::CMD_CONNECT, 0);
                            posted = true;
                        });
                    return OpenQuestion(desktop).name == "Kiosk";
                },
                std::chrono::seconds(60)))
            return step(47, "the list's question about Kiosk");
        if (!OpenQuestion(desktop).keepOpen) return step(48, "the list's question keeps open");

        // The engine joins Work meanwhile: the question stays through the
        // refreshes that show it.
        if (!ZuvoConnectByBSSID(kWork, "work-key-1")) return step(49, "the connection to Work is asked for");
        if (!Eventually([] { return ShownConnected(kWork); }, std::chrono::seconds(60)))
            return step(50, "the engine is on Work");
        desktop.OnGuiThread([] { g_pMainDlg->RefreshSpots(false); });
        desktop.OnGuiThread([] {});  // a close the refresh posted has run
        if (OpenQuestion(desktop).name != "Kiosk") return step(51, "the question about Kiosk stays");
        if (EngineTookAnyFor(kKiosk)) return step(52, "no answer about Kiosk yet");

        // Kiosk leaves the air: once the list no longer holds it, the
        // question closes unanswered and nothing connects to Kiosk.
        if (MachineTool({"ap-range", "02:00:00:00:0e:03", "out"}) != 0) return step(53, "Kiosk out of range");
        if (!Eventually([&] { return OpenQuestion(desktop).name.empty(); }, std::chrono::seconds(120)))
            return step(54, "the question about Kiosk closes");
        if (!Eventually([] { return EngineTook(BssidOf(kKiosk) + "|0|0"); }, std::chrono::seconds(60)))
            return step(55, "the engine takes no answer about Kiosk");
        if (!ShownConnected(kWork) || ShownConnected(kKiosk)) return step(56, "the engine stays on Work");
        return 0;
    };
    const int code = run();
    if (code != 0) CloseOpenQuestion(desktop);
    desktop.Exit();
    return code;
}

TEST(DisclaimerEngine, AQuestionClosesUnansweredWhenTheEngineGoesElsewhereOrTheUsersNetworkLeavesTheList) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kStaleMachine)) return;

    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1, true, NRegEntries::APP_PROP_PATH);
    EXPECT_EQ(engine_desktop::RunDesktopChild("disclaimer_stale"), 0);
}

}  // namespace disclaimer_engine_test
