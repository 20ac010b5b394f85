// The hotspot credentials dialog against the real engine and a WISPr
// gateway: the user joins a network whose stored credentials the gateway
// rejects; Warden asks the desktop (in a child of this binary) to correct
// them, the dialog opens with the stored values, the corrected values reach
// the engine's credential file, and the next login at the gateway carries
// them and succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CAutoLoginCredentialsDlg.h"
#include "CAutoLoginData.h"
#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "HotspotGatewayFixture.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"
#include "SharedServerPeer.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/ui/Window.h"

// A fresh reader of the credential file, as the engine keeps it.
class CAutoLoginDataProbe {
public:
    static std::unique_ptr<CAutoLoginData> Make() { return std::unique_ptr<CAutoLoginData>(new CAutoLoginData()); }
};

namespace credentials_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// One Wi-Fi adapter and one open network behind a WISPr gateway.
constexpr const char* kCredentialsMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:0f:01", "rssi": -40, "auth": "open", "cipher": "none", "world": "wispr"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

CMacAddr CafeBssid() {
    CMacAddr mac;
    mac.SetMacAddress(0x02, 0x00, 0x00, 0x00, 0x0f, 0x01);
    return mac;
}

std::string CafeDigits() {
    std::string digits;
    CafeBssid().ToStdString(digits);
    return digits;
}

// The logins the gateway was sent, their bodies in order.
std::vector<std::string> Logins(const zuvo::test::GatewayControl& gateway) {
    std::vector<std::string> bodies;
    for (const zuvo::test::GatewayRequest& r : gateway.Requests())
        if (r.method == "POST" && r.target.rfind("/login", 0) == 0) bodies.push_back(r.body);
    return bodies;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// The open credentials dialog of this thread (null: none).
HWND CredentialsDialog() {
    struct Search {
        DWORD thread;
        HWND found;
    } search{GetCurrentThreadId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM out) {
            auto* s = reinterpret_cast<Search*>(out);
            if (GetWindowThreadProcessId(window, nullptr) == s->thread &&
                ::GetDlgItem(window, CAutoLoginCredentialsDlg::IDC_USER) &&
                ::GetDlgItem(window, CAutoLoginCredentialsDlg::IDC_PASSWORD) &&
                ::GetDlgItem(window, CAutoLoginCredentialsDlg::IDC_SHARED)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ItemTextOf(HWND dialog, UINT id) {
    WCHAR text[256] = {};
    ::GetDlgItemTextW(dialog, static_cast<int>(id), text, 256);
    return zuvo::text::ToUtf8(std::u16string(text));
}

// The community's application server in this process and the binary's
// chat server, as the desktop's start needs them.
class CredentialsCommunity {
public:
    CredentialsCommunity() {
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

// args: the gateway's http port, https port and log. Exit code: 0, or
// 40 + the number of the failed step.
ZUVO_CHILD_ROLE(credentials_engine) {
    const zuvo::test::GatewayControl gateway(static_cast<uint16_t>(std::stoi(args.at(0))),
                                             static_cast<uint16_t>(std::stoi(args.at(1))), args.at(2));
    CredentialsCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto join = [&] {
        bool joined = false;
        Eventually(
            [&] {
                desktop.OnGuiThread([&] {
                    if (const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByMac(CafeBssid())) {
                        g_pMainDlg->ConnectSpot(ap);
                        joined = true;
                    }
                });
                return joined;
            },
            std::chrono::seconds(60));
        return joined;
    };
    const auto run = [&]() -> int {
        if (!desktop.WaitForMainWindow()) return 40;
        // The user joins the network; the stored credentials are rejected
        // and the engine asks for corrections: the dialog opens with them.
        if (!join()) return 41;
        std::string user;
        const bool opened = Eventually(
            [&] {
                desktop.OnGuiThread([&] {
                    if (HWND dialog = CredentialsDialog())
                        user = ItemTextOf(dialog, CAutoLoginCredentialsDlg::IDC_USER);
                });
                return !user.empty();
            },
            std::chrono::seconds(90));
        if (!opened) {
            std::fprintf(stderr, "no credentials dialog; logins sent: %zu\n", Logins(gateway).size());
            return 42;
        }
        if (user != "bob") {
            std::fprintf(stderr, "the dialog shows \"%s\"\n", user.c_str());
            return 43;
        }
        // The gateway takes the corrected credentials from now on.
        zuvo::test::GatewayScenario accepting;
        accepting.page = "wispr302";
        accepting.login = "50";
        gateway.SetScenario(accepting);
        // The user corrects them.
        desktop.OnGuiThread([] {
            HWND dialog = CredentialsDialog();
            ::SetDlgItemTextW(dialog, CAutoLoginCredentialsDlg::IDC_USER, u"ann");
            ::SetDlgItemTextW(dialog, CAutoLoginCredentialsDlg::IDC_PASSWORD, u"anns-password");
            ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        // They reach the engine's credential file.
        const bool stored = Eventually(
            [&] {
                SAutoLoginElement element;
                return CAutoLoginDataProbe::Make()->FindElement(CafeDigits(), element) && element.GetUser() == "ann" &&
                       element.GetPassword() == "anns-password";
            },
            std::chrono::seconds(60));
        if (!stored) return 44;
        // The next login carries them and succeeds: the user joins again
        // when the engine does not try again by itself.
        if (!gateway.WaitForRequest("/login", 20000) || !AnyContains(Logins(gateway), "UserName=ann")) {
            if (!join()) return 45;
        }
        if (!Eventually([&] { return AnyContains(Logins(gateway), "UserName=ann"); }, std::chrono::seconds(90)))
            return 46;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

TEST(CredentialsEngine, RejectedStoredCredentialsAreCorrectedInTheDialogAndTheNextLoginCarriesThem) {
    zuvo::test::EngineScenario scenario;
    zuvo::test::GatewayScenario rejecting;
    rejecting.page = "wispr302";
    rejecting.login = "100";
    scenario.WithWorld("wispr", rejecting);
    if (!engine_desktop::DesktopBody(scenario, kCredentialsMachine)) return;

    // Credentials the user stored for the network earlier.
    CMachineProperty(u"Store credentials", 1, true, NRegEntries::APP_PROP_PATH);
    SAutoLoginElement element;
    element.SetBssid(CafeDigits());
    element.SetSsid("Cafe");
    CAutoLoginData::GetInstance().SetElement(element);
    CAutoLoginData::GetInstance().SetCredentials(CafeDigits(), "bob", "bobs-password", true);
    ASSERT_TRUE(CAutoLoginData::GetInstance().AreCredentialsValid(CafeDigits()));

    const zuvo::test::GatewayControl gateway = scenario.Gateway("wispr");
    const std::vector<std::string> where = {std::to_string(gateway.HttpPort()), std::to_string(gateway.HttpsPort()),
                                            gateway.LogFile()};
    EXPECT_EQ(engine_desktop::RunDesktopChild("credentials_engine", where), 0);
    // The gateway's record since it began to accept: the corrected login.
    const std::vector<std::string> logins = Logins(gateway);
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(logins.back().find("UserName=ann"), std::string::npos);
}

}  // namespace credentials_engine_test
