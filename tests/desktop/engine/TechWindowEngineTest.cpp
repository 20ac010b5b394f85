// The technician window against the real engine: Warden as the service of
// the test's machine, the Java peer as the service's servers, the desktop
// in a child of this binary. Opened, it fills its pages with what the
// engine reports while it joins the WPA2 network and logs a user in;
// closed, the engine's next connection adds no row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CTechWinDlg.h"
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
#include "platform/ui/afx/CListCtrl.h"
#include "tech/CTechDriverResView.h"
#include "tech/CTechServerResView.h"
#include "tech/CTechWinAPSView.h"
#include "tech/CTechWinCCMPSView.h"
#include "tech/CTechWinView.h"

namespace tech_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

constexpr unsigned char kLockedNetwork[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
constexpr const char* kLockedKey = "locked-key-1";
constexpr unsigned char kOpenNetwork[6] = {0x02, 0x00, 0x00, 0x00, 0x0a, 0x01};

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define TECH_CHECK(cond) \
    if (!Check((cond), #cond)) return false

// The community's application server in this process and the binary's
// chat server, as the desktop's start test has them.
class TechCommunity {
public:
    TechCommunity() {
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

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The pages' texts, read on the GUI thread.
struct SPages {
    std::string general;
    std::vector<std::vector<std::string>> aps, ccmp, server, driver;
    // Every cell alike (full pages keep their row count when a row comes).
    bool Same(const SPages& other) const {
        return general == other.general && aps == other.aps && ccmp == other.ccmp && server == other.server &&
               driver == other.driver;
    }
};

std::vector<std::vector<std::string>> Rows(CListCtrl& list, int columns) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) cells.push_back(Narrow(list.GetItemText(row, column).Str()));
        rows.push_back(cells);
    }
    return rows;
}

bool ReadPages(zuvo::test::DesktopRunner& desktop, SPages& out) {
    bool read = false;
    desktop.OnGuiThread([&] {
        CTechWinDlg* tech = g_pMainDlg ? g_pMainDlg->GetTechWindow() : nullptr;
        if (!tech) return;
        CString text;
        tech->GeneralPage().TextControl().GetWindowText(text);
        out.general = Narrow(text.Str());
        out.aps = Rows(tech->AccessPointsPage().List(), CTechWinAPSView::COLUMNS);
        out.ccmp = Rows(tech->CcmpPage().List(), 11);
        out.server = Rows(tech->ServerResPage().List(), 6);
        out.driver = Rows(tech->DriverResPage().List(), CTechDriverResView::COLUMNS);
        read = true;
    });
    return read;
}

bool AnyRow(const std::vector<std::vector<std::string>>& rows,
            const std::function<bool(const std::vector<std::string>&)>& match) {
    for (const auto& row : rows)
        if (match(row)) return true;
    return false;
}

// The roam line's age: with the engine's roam time it is a moment of this
// run, without it the machine's whole time since boot.
constexpr long kRecentMs = 10 * 60 * 1000;
long RoamAgeMs(const std::string& general) {
    const size_t line = general.find("Last Roam Reason: ");
    if (line == std::string::npos) return -1;
    const size_t open = general.find(" (", line), end = general.find("ms)", line);
    if (open == std::string::npos || end == std::string::npos || end < open) return -1;
    return std::strtol(general.c_str() + open + 2, nullptr, 10);
}

bool Connected() { return CConductorDatabase::GetInstance().GetIsInternet(); }

// Exit code: 0, or 20 + the number of the failed step.
ZUVO_CHILD_ROLE(tech_window_engine) {
    TechCommunity community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    auto step = [&](int number, bool ok) {
        if (!ok) std::fprintf(stderr, "step %d failed\n", number);
        return ok;
    };
    auto run = [&]() -> int {
        if (!step(0, desktop.WaitForMainWindow() != nullptr)) return 20;
        if (!step(1, desktop.OnGuiThread([] { g_pMainDlg->OpenTechWindow(); }) &&
                         CConductorDatabase::GetInstance().GetIsTechWinOpen()))
            return 21;
        const bool joined = Eventually(
                                [] {
                                    ZuvoApInfo ap{};
                                    return ZuvoGetApByBSSID(kLockedNetwork, &ap);
                                },
                                std::chrono::seconds(60)) &&
                            ZuvoConnectByBSSID(kLockedNetwork, kLockedKey) &&
                            Eventually(Connected, std::chrono::seconds(60));
        if (!step(2, joined)) return 22;
        const bool loggedIn = CZuvoApp::Queue().Login(u"ann@example.org", u"annpass1") &&
                              Eventually([] { return CConductorDatabase::GetInstance().IsClientLoggedIn(); },
                                         std::chrono::seconds(60));
        if (!step(3, loggedIn)) return 23;

        // Every page the engine feeds holds its values.
        SPages pages;
        auto filled = [&] {
            if (!ReadPages(desktop, pages)) return false;
            const bool general = pages.general.find("SERVER address: 127.0.0.") != std::string::npos &&
                                 RoamAgeMs(pages.general) >= 0 && RoamAgeMs(pages.general) < kRecentMs;
            const bool ap = AnyRow(pages.aps, [](const auto& r) { return r[0] == "Locked" && r[1] == "020000000c50"; });
            const bool login = AnyRow(pages.ccmp, [](const auto& r) {
                return r[0] == "Login(9)" && r[2] == "OK" && r[8].rfind("127.0.0.", 0) == 0 &&
                       r[8].find(" (") != std::string::npos && r[8] != "127.0.0.0 (0)";
            });
            const bool server = AnyRow(pages.server, [](const auto& r) { return r[0] == "Start CCMP"; });
            // Scans come every few seconds: the association's row may have
            // left the 20 kept; every ended row is the engine's.
            const bool driver = AnyRow(pages.driver, [](const auto& r) { return r[4] == "OK" || r[4] == "Failed"; });
            return general && ap && login && server && driver;
        };
        if (!step(4, Eventually(filled, std::chrono::seconds(60)))) {
            std::fprintf(stderr, "general:\n%s\n", pages.general.c_str());
            for (const auto& r : pages.ccmp)
                std::fprintf(stderr, "ccmp: %s %s %s %s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(), r[8].c_str());
            for (const auto& r : pages.driver)
                std::fprintf(stderr, "driver: %s %s %s\n", r[0].c_str(), r[1].c_str(), r[4].c_str());
            for (const auto& r : pages.aps) std::fprintf(stderr, "ap: %s %s\n", r[0].c_str(), r[1].c_str());
            for (const auto& r : pages.server) std::fprintf(stderr, "server: %s %s\n", r[0].c_str(), r[2].c_str());
            return 24;
        }

        // Closed: the flag falls at once, and the engine's next connection
        // adds nothing.
        desktop.OnGuiThread([] { g_pMainDlg->GetTechWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0); });
        if (!step(5, !CConductorDatabase::GetInstance().GetIsTechWinOpen())) return 25;
        // What was posted before the close is shown or deleted first.
        desktop.OnGuiThread([] {});
        SPages before;
        ReadPages(desktop, before);
        // The open network, the engine's second connection.
        const bool again = ZuvoConnectByBSSID(kOpenNetwork, "") && Eventually(
                                                                       [] {
                                                                           ZuvoApInfo ap{};
                                                                           return ZuvoGetConnectedAp(&ap) &&
                                                                                  std::string(ap.ssid) == "Corner";
                                                                       },
                                                                       std::chrono::seconds(60));
        if (!step(6, again)) return 26;
        SPages after;
        ReadPages(desktop, after);
        if (!step(7, after.Same(before))) return 27;
        return 0;
    };
    const int code = run();
    desktop.Exit();
    return code;
}

TEST(TechWindowEngine, OpenItShowsTheEnginesConnectionAndLoginClosedTheNextConnectionAddsNoRow) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    EXPECT_EQ(engine_desktop::RunDesktopChild("tech_window_engine"), 0);
}

}  // namespace tech_engine_test
