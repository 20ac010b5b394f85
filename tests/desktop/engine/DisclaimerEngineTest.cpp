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

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CZuvoConfirmConnectionDlg.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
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
    scenario.Machine(kDisclaimerMachine);
    scenario.StartupMode(1);  // idle until the user joins a network
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    // The engine asks about networks the user has not used.
    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1, true, NRegEntries::APP_PROP_PATH);
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess child("disclaimer_engine");
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace disclaimer_engine_test
