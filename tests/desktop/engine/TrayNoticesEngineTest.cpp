// The tray notices and the engine's browser requests against the real
// engine: Warden runs as the service of the test's machine (its Wi-Fi slow
// enough that each connecting step lasts), the Java peer plays the
// service's servers, and the desktop runs hidden in the tray in a child of
// this binary. The engine connects the WPA2 network on its own side; the
// desktop shows the connecting notice and then the connected notice with the
// network's name. The servers' connect reply names a spot page: one that is
// no plain web address reaches no opener, a plain one reaches the recording
// opener (ZUVO_URL_OPENER).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CTraySupport.h"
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

namespace tray_notices_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// The scenario's machine: the WPA2 network of the client tests, each
// connecting step a second long.
constexpr const char* kSlowMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 1000, "dhcpMs": 1000},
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
constexpr unsigned char kLocked[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
constexpr const char* kLockedKey = "locked-key-1";
constexpr const char* kSpotPage = "http://spot.test/welcome";
// The settings key of the user who logs in (id 8 at the peer).
const WCHAR* const kKnownUserKey = u"Software\\Telvora\\Zuvo\\UserId8";
constexpr const char* kScriptPage = "javascript:alert(1)";
// The notices' types the main window asks for.
constexpr int kConnectingNotice = 0;
constexpr int kConnectedNotice = 4;

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define TRAY_ENGINE_CHECK(cond) \
    if (!Check((cond), #cond)) return false

// The community's application server of this process and the binary's
// chat server, reached through the outside hosts table (a user's login
// starts the community's session).
class TrayEngineCommunity {
public:
    TrayEngineCommunity() {
        zuvo::test::SCapPeerScript script;
        script.nick = "nick";
        m_capPeer.SetScript(script);
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(m_capPeer.Port())).c_str(), 1);
        zuvo::test::ProsodyServer& chat = zuvo::test::SharedProsody();
        setenv("ZUVO_HOST_CHAT", ("127.0.0.1:" + std::to_string(chat.Port())).c_str(), 1);
        const std::u16string ca(chat.CaFile().begin(), chat.CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        chat.Register(CCapMan::ConvertNameZuvoToJabber("nick") + "^8", "annpass1");
    }

private:
    zuvo::test::CapPeer m_capPeer;
};

// The opener's record: one line per address it was given.
std::string OpenerRecord() { return std::string(std::getenv("ZUVO_ROOT")) + "/opened.txt"; }

std::vector<std::string> Opened() {
    std::vector<std::string> lines;
    std::ifstream in(OpenerRecord());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text of the shown notice's line `index` (empty when none is shown).
std::u16string NoticeLine(int index) {
    HWND notice = CTraySupport::GetInstance().NoticeWindow();
    WCHAR text[256] = {};
    if (notice) ::GetDlgItemTextW(notice, static_cast<int>(19002 + index), text, 256);
    return text;
}

int ConnectExchanges(zuvo::test::ServerPeerControl& control) {
    const std::vector<std::string> names = control.Exchanges();
    return static_cast<int>(std::count(names.begin(), names.end(), "zuvoClConnectV2"));
}

// Connects the network from the engine's side once the engine lists it.
bool ConnectLocked() {
    if (!Eventually(
            [] {
                ZuvoApInfo ap{};
                return ZuvoGetApByBSSID(kLocked, &ap);
            },
            std::chrono::seconds(60)))
        return false;
    return ZuvoConnectByBSSID(kLocked, kLockedKey);
}

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&, zuvo::test::ServerPeerControl&)> run;
};

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the window opens hidden in the tray and gets the engine's first login result",
         [](zuvo::test::DesktopRunner& d, zuvo::test::ServerPeerControl&) {
             TRAY_ENGINE_CHECK(d.WaitForMainWindow() != nullptr);
             bool hidden = false;
             int results = 0;
             TRAY_ENGINE_CHECK(Eventually([&] {
                 d.OnGuiThread([&] { results = g_pMainDlg ? g_pMainDlg->GetLoginResults() : 0; });
                 return results >= 1;
             }));
             // The user (the guest now) wants the connection's notices, and
             // the user who logs in later the spots' pages.
             TRAY_ENGINE_CHECK(d.OnGuiThread([&] {
                 hidden = !g_pMainDlg->IsVisibleFlag() && !g_pMainDlg->IsWindowVisible();
                 for (const WCHAR* name : {u"Establish Connection", u"Verify Internet", u"Auto open browser"})
                     CProperty(name, u"").Set(static_cast<DWORD>(1));
                 CProperty(u"Auto open browser", kKnownUserKey).Set(static_cast<DWORD>(1));
             }));
             TRAY_ENGINE_CHECK(hidden);
             return true;
         }},
        {"the engine connects the WPA2 network: the connecting notice, then the connected notice with its name",
         [](zuvo::test::DesktopRunner&, zuvo::test::ServerPeerControl& control) {
             // The guest's login sequence at this first connection gets a
             // connect reply naming a script's address.
             control.ConnectValue("apUrl", kScriptPage);
             TRAY_ENGINE_CHECK(ConnectLocked());
             CTraySupport& notices = CTraySupport::GetInstance();
             TRAY_ENGINE_CHECK(Eventually(
                 [&] {
                     const std::vector<int> made = notices.History();
                     return std::find(made.begin(), made.end(), kConnectingNotice) != made.end();
                 },
                 std::chrono::seconds(60)));
             TRAY_ENGINE_CHECK(Eventually(
                 [&] {
                     if (notices.GetNoticeType() != kConnectedNotice) return false;
                     for (int line = 0; line < 4; ++line)
                         if (NoticeLine(line).find(u"Locked") != std::u16string::npos) return true;
                     return false;
                 },
                 std::chrono::seconds(60)));
             TRAY_ENGINE_CHECK(Eventually([] { return CConductorDatabase::GetInstance().GetIsInternet(); },
                                          std::chrono::seconds(60)));
             TRAY_ENGINE_CHECK(Eventually([&] { return ConnectExchanges(control) >= 1; }, std::chrono::seconds(60)));
             return true;
         }},
        {"a known user logs in; the connect reply of that login names a web page",
         [](zuvo::test::DesktopRunner&, zuvo::test::ServerPeerControl& control) {
             control.ConnectValue("apUrl", kSpotPage);
             const int before = ConnectExchanges(control);
             TRAY_ENGINE_CHECK(CZuvoApp::Queue().Login(u"ann@example.org", u"annpass1"));
             TRAY_ENGINE_CHECK(Eventually(
                 [] {
                     return CConductorDatabase::GetInstance().IsClientLoggedIn() &&
                            CUserPrefs::GetInstance().GetUserID() == 8;
                 },
                 std::chrono::seconds(60)));
             TRAY_ENGINE_CHECK(
                 Eventually([&] { return ConnectExchanges(control) > before; }, std::chrono::seconds(60)));
             return true;
         }},
        {"the web page reaches the opener and the script's address, which came first, never did",
         [](zuvo::test::DesktopRunner&, zuvo::test::ServerPeerControl&) {
             TRAY_ENGINE_CHECK(Eventually([] { return !Opened().empty(); }, std::chrono::seconds(60)));
             TRAY_ENGINE_CHECK(Opened() == std::vector<std::string>{kSpotPage});
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(tray_notices_engine) {
    const std::string opener = std::string(std::getenv("ZUVO_ROOT")) + "/opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << OpenerRecord() << "'\n";
    ::chmod(opener.c_str(), 0755);
    setenv("ZUVO_URL_OPENER", opener.c_str(), 1);
    // The installation's default: notices on.
    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    TrayEngineCommunity community;
    zuvo::test::ServerPeerControl control;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, Steps(), [&](const SStep& step) { return step.run(desktop, control); }, [] {}, 30);
}

TEST(TrayNoticesEngine, TheEnginesConnectionShowsTheStageNoticesAndOnlyAPlainSpotPageReachesTheOpener) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, kSlowMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("tray_notices_engine");
    const std::vector<SStep>& steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

}  // namespace tray_notices_engine_test
