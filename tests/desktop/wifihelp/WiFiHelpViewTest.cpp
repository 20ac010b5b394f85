// The Wi-Fi help page in the real main window on the headless display: the
// page or the spots as the machine's Wi-Fi state asks, the lines and links
// each state shows (dumps against fixtures), the help pages and usage hits
// of the links, and the restart: queued, waited for on a timer while the
// window keeps answering, then either the spots back or the question and the
// report on the loopback FTP server.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ButtonFades.h"
#include "CMachineProperty.h"
#include "CUserPrefs.h"
#include "CWiFiHelpView.h"
#include "Eventually.h"
#include "FtpFixture.h"
#include "HandlerTestSupport.h"
#include "HttpFixture.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "ScopedEnv.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"

namespace wifihelp_view_test {
namespace {

namespace hl = zuvo::ui::headless;
using header_test::ShownBoxes;
using header_test::Text;

struct SMachineWiFi {
    bool adapter = true, serviceEnabled = true, serviceStarted = true, dhcp = true, otherManager = false;
};

class WiFiHelpPage : public handlers_test::HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        // Usage hits go to the test's web server.
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "WEB=" << m_web.Host() << ":" << m_web.Port() << "\n";
        m_opened = m_root.Path() + "/opened.txt";
        const std::string opener = m_root.Path() + "/opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        ::chmod(opener.c_str(), 0755);
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", opener);
        CConductorDatabase::GetInstance().SetStartupTime(0);
    }
    void TearDown() override {
        // No report thread outlives the test.
        EXPECT_TRUE(CWiFiHelpView::WaitForReport(60000));
        HandlersTest::TearDown();
        SetMachine({});
        CConductorDatabase::GetInstance().SetOtherWifiManagerDesc(CZuvoString());
    }

    static void SetMachine(const SMachineWiFi& s) {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetAdapterEnabled(s.adapter);
        model.SetWiFiServiceEnabled(s.serviceEnabled);
        model.SetWiFiServiceStarted(s.serviceStarted);
        model.SetDHCPServiceStarted(s.dhcp);
        model.SetOtherWifiManager(s.otherManager);
    }
    // The engine's refresh, as the logic delivers it.
    void Refresh() {
        m_dlg->OnRefreshList();
        hl::DispatchPending();
    }
    CWiFiHelpView& Help() { return m_dlg->HelpView(); }
    // The restarts queued so far (the spots page's start-up login aside).
    std::vector<std::string> Restarts() {
        std::vector<std::string> restarts;
        for (const std::string& call : SdkCalls())
            if (call.rfind("RestartDriver", 0) == 0) restarts.push_back(call);
        return restarts;
    }
    bool HelpShown() { return Help().m_hWnd && Help().IsWindowVisible(); }
    bool SpotsShown() { return m_dlg->SpotsView().m_hWnd && m_dlg->SpotsView().IsWindowVisible(); }

    // Every area of the page, with a point inside it (client coordinates).
    std::map<int, CPoint> Areas() {
        std::map<int, CPoint> found;
        CRect client;
        Help().GetClientRect(&client);
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2)
                if (const int area = Help().HitTest(CPoint(x, y))) found.emplace(area, CPoint(x + 3, y + 3));
        return found;
    }
    static std::set<int> Keys(const std::map<int, CPoint>& areas) {
        std::set<int> keys;
        for (const auto& [area, point] : areas) keys.insert(area);
        return keys;
    }
    void ClickAt(CPoint client) {
        Help().ClientToScreen(&client);
        hl::Click(client.x, client.y);
        hl::DispatchPending();
    }
    // Pumps the window's messages until the condition holds.
    template <typename Fn>
    bool PumpUntil(Fn done) {
        return zuvo::test::Eventually([&] {
            hl::DispatchPending();
            return done();
        });
    }

    std::string Opened() {
        std::ifstream in(m_opened);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The page as the screen shows it: the window dumped, cut to the page.
    ::testing::AssertionResult PageMatches(const std::string& name) {
        hl::DispatchPending();
        const std::string path = m_root.Path() + "/window.png";
        zuvo::test::TestPicture whole, page;
        zuvo::test::EndButtonFades(m_dlg->m_hWnd);
        if (!DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(path).c_str()) ||
            !zuvo::test::ReadTestPicture(path, whole))
            return ::testing::AssertionFailure() << "no dump";
        CRect window, part;
        m_dlg->GetWindowRect(&window);
        Help().GetWindowRect(&part);
        part.OffsetRect(-window.left, -window.top);
        page.width = part.Width();
        page.height = part.Height();
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                page.pixels.push_back(x >= 0 && y >= 0 && x < whole.width && y < whole.height ? whole.At(x, y) : 0);
        return zuvo::test::MatchesFixturePicture(page, std::string(ZUVO_DESKTOP_PICTURES) + "/" + name + ".png",
                                                 ZUVO_DESKTOP_TEST_OUTPUT);
    }

    zuvo::test::HttpFixture m_web;
    std::string m_opened;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

__time64_t Now() {
    __time64_t now = 0;
    NTimeMan::GetTime64(&now);
    return now;
}

TEST_F(WiFiHelpPage, EachStateShowsItsLinesAndLinksInPlaceOfTheSpots) {
    Open(true);
    struct Case {
        const char* name;
        SMachineWiFi machine;
        std::set<int> areas;
        const char* picture;  // null: the spots
    };
    const Case cases[] = {
        {"service stopped, another manager",
         {.serviceStarted = false, .otherManager = true},
         {CWiFiHelpView::AREA_SERVICE_STOPPED, CWiFiHelpView::AREA_OTHER_MANAGER, CWiFiHelpView::AREA_RESTART,
          CWiFiHelpView::AREA_RESTART_OTHER_MANAGER},
         "wifi-help-service-stopped-other-manager"},
        {"adapter and service disabled, service started",
         {.adapter = false, .serviceEnabled = false},
         {CWiFiHelpView::AREA_ADAPTER, CWiFiHelpView::AREA_RESTART},
         "wifi-help-adapter-disabled"},
        {"service disabled",
         {.serviceEnabled = false},
         {CWiFiHelpView::AREA_SERVICE_DISABLED, CWiFiHelpView::AREA_RESTART},
         nullptr},
        {"DHCP client stopped", {.dhcp = false}, {CWiFiHelpView::AREA_RESTART}, "wifi-help-dhcp-stopped"},
        {"all well", {}, {}, nullptr},
    };
    // The other manager's description, longer than a line holds.
    CConductorDatabase::GetInstance().SetOtherWifiManagerDesc(
        CZuvoString((u"Roamer Connect 7 by Roamer Networks, " + std::u16string(263, u'x')).c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMachine(c.machine);
        Refresh();
        const bool help = !c.areas.empty();
        EXPECT_EQ(HelpShown(), help);
        EXPECT_EQ(SpotsShown(), !help);
        EXPECT_EQ(CConductorDatabase::GetInstance().IsWifiHelpMode(), help);
        if (!help) continue;
        EXPECT_EQ(Keys(Areas()), c.areas);
        if (c.picture) {
            EXPECT_TRUE(PageMatches(c.picture));
        }
    }
}

TEST_F(WiFiHelpPage, DuringTheGraceWithNoSpotThePageWaitsWithoutLinks) {
    CConductorDatabase::GetInstance().SetStartupTime(Now());
    SetMachine({});
    Open(true);
    Refresh();
    ASSERT_TRUE(HelpShown());
    EXPECT_FALSE(SpotsShown());
    EXPECT_TRUE(Areas().empty());
    EXPECT_TRUE(PageMatches("wifi-help-starting-up"));
}

// The page takes the spots' place whichever way the header stands, when the
// header moves over it and when it shows under the open header, and its
// links follow it.
TEST_F(WiFiHelpPage, ThePageTakesTheSpotsPlaceAndFollowsTheHeader) {
    SetMachine({});
    CMainDlg& dlg = Open(true);
    Refresh();
    ASSERT_TRUE(SpotsShown());
    ASSERT_TRUE(dlg.IsHeaderCollapsed());
    const auto screenRect = [](CWnd& wnd) {
        CRect rc;
        wnd.GetWindowRect(&rc);
        return rc;
    };
    // Each click away from the last: no double click.
    int clicks = 0;
    const auto toggle = [&] {
        const CRect bar = dlg.GetCaptionBarRect();
        CPoint at(bar.left + 40 + 40 * (clicks++ % 2), bar.top + bar.Height() / 2);
        dlg.ClientToScreen(&at);
        hl::Click(at.x, at.y);
        hl::DispatchPending();
    };
    const CRect collapsed = screenRect(dlg.SpotsView());
    // Under the open header: lowered by its height, down to the same bottom.
    CRect expanded = collapsed;
    expanded.top += CMainDlg::HEADER_HEIGHT;

    // The header opens over the page.
    SetMachine({.serviceStarted = false});
    Refresh();
    ASSERT_TRUE(HelpShown());
    EXPECT_EQ(screenRect(Help()), collapsed);
    const auto areas = Areas();
    EXPECT_EQ(Keys(areas), (std::set<int>{CWiFiHelpView::AREA_SERVICE_STOPPED, CWiFiHelpView::AREA_RESTART}));
    toggle();
    ASSERT_FALSE(dlg.IsHeaderCollapsed());
    EXPECT_TRUE(dlg.DefaultHeader().IsWindowVisible());
    EXPECT_EQ(screenRect(Help()), expanded);
    EXPECT_EQ(screenRect(dlg.SpotsView()), expanded);
    // The links are where the page draws them: same place in the page.
    EXPECT_EQ(Areas(), areas);
    ASSERT_EQ(areas.count(CWiFiHelpView::AREA_SERVICE_STOPPED), 1u);
    const size_t before = Opened().size();
    ClickAt(areas.at(CWiFiHelpView::AREA_SERVICE_STOPPED));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return Opened().size() > before; }));
    // The same state again moves nothing.
    Help().OnHeaderCollapsed(false, screenRect(Help()), CMainDlg::HEADER_HEIGHT);
    EXPECT_EQ(screenRect(Help()), expanded);

    // Collapsed again: back in the spots' first place, the links with it.
    toggle();
    ASSERT_TRUE(dlg.IsHeaderCollapsed());
    EXPECT_FALSE(dlg.DefaultHeader().IsWindowVisible());
    EXPECT_EQ(screenRect(Help()), collapsed);
    EXPECT_EQ(Areas(), areas);

    // The page shows under a header opened over the spots.
    SetMachine({});
    Refresh();
    ASSERT_TRUE(SpotsShown());
    toggle();
    ASSERT_FALSE(dlg.IsHeaderCollapsed());
    SetMachine({.serviceStarted = false});
    Refresh();
    ASSERT_TRUE(HelpShown());
    EXPECT_EQ(screenRect(Help()), expanded);
    EXPECT_EQ(Areas(), areas);
}

// The engine's reports swap the pages while the window rests in the tray
// too: opened, it shows the page the machine's state calls for.
TEST_F(WiFiHelpPage, WhileTheWindowRestsInTheTrayThePagesFollowTheMachine) {
    const auto inWindow = [](CWnd& view) { return view.m_hWnd && (view.GetStyle() & WS_VISIBLE) != 0; };
    struct Case {
        const char* name;
        SMachineWiFi machine;
        bool help;
    };
    SetMachine({});
    Open(false);
    // The dialog's own show at the start of its loop, which a window that
    // starts in the tray drops.
    m_dlg->ShowWindow(SW_SHOW);
    Refresh();
    for (const Case& c :
         {Case{"the Wi-Fi service stops", {.serviceStarted = false}, true}, Case{"it runs again", {}, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(m_dlg->IsWindowVisible());
        SetMachine(c.machine);
        Refresh();
        EXPECT_EQ(inWindow(Help()), c.help);
        EXPECT_EQ(inWindow(m_dlg->SpotsView()), !c.help);
        // Opened from the tray.
        m_dlg->BringToFront();
        hl::DispatchPending();
        ASSERT_TRUE(m_dlg->IsWindowVisible());
        EXPECT_EQ(HelpShown(), c.help);
        EXPECT_EQ(SpotsShown(), !c.help);
        m_dlg->ShowWindow(SW_HIDE);
        hl::DispatchPending();
    }
}

TEST_F(WiFiHelpPage, TheLinksOpenTheirHelpPagesAndSendTheirHits) {
    Open(true);
    struct Case {
        SMachineWiFi machine;
        int area;
        const char* page;
        const char* hit;
    };
    const Case cases[] = {
        {{.adapter = false}, CWiFiHelpView::AREA_ADAPTER, "WifiHelp/disabled/index.html", "UserBehavior13.php"},
        {{.serviceStarted = false},
         CWiFiHelpView::AREA_SERVICE_STOPPED,
         "WifiHelp/service/index.html",
         "UserBehavior14.php"},
        {{.otherManager = true},
         CWiFiHelpView::AREA_OTHER_MANAGER,
         "WifiHelp/conflicting/index.html",
         "UserBehavior15.php"},
        {{.serviceEnabled = false},
         CWiFiHelpView::AREA_SERVICE_DISABLED,
         "WifiHelp/manager/index.html",
         "UserBehavior16.php"},
    };
    size_t hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SetMachine(c.machine);
        Refresh();
        const auto areas = Areas();
        ASSERT_EQ(areas.count(c.area), 1u);
        const size_t before = Opened().size();
        ClickAt(areas.at(c.area));
        ASSERT_TRUE(zuvo::test::Eventually([&] { return Opened().size() > before; }));
        const std::string opened = Opened().substr(before);
        // A help file inside the program's folder.
        EXPECT_NE(opened.find(c.page), std::string::npos) << opened;
        const auto requests = m_web.WaitForRequests(++hits, 30000);
        ASSERT_EQ(requests.size(), hits);
        EXPECT_NE(requests.back().target.find(c.hit), std::string::npos) << requests.back().target;
    }
    // Only the links reach the commands: no restart was queued.
    EXPECT_TRUE(Restarts().empty());
}

TEST_F(WiFiHelpPage, ARestartThatCuresWiFiBringsTheSpotsBackWithoutAQuestion) {
    SetMachine({.dhcp = false});
    Open(true);
    Refresh();
    const auto areas = Areas();
    ASSERT_EQ(areas.count(CWiFiHelpView::AREA_RESTART), 1u);
    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART));
    ASSERT_TRUE(Help().IsRestartWaiting());
    // The restart links rest while the wait runs; the window keeps answering.
    EXPECT_EQ(Help().HitTest(areas.at(CWiFiHelpView::AREA_RESTART)), CWiFiHelpView::AREA_NONE);
    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART));
    // The click came back at once: the wait runs on the page's timer.
    EXPECT_TRUE(Help().IsRestartWaiting());
    // The engine reports the DHCP client running again.
    CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    ASSERT_TRUE(PumpUntil([&] { return SpotsShown(); }));
    EXPECT_FALSE(HelpShown());
    EXPECT_FALSE(Help().IsRestartWaiting());
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_FALSE(CWiFiHelpView::IsReportBeingSent());
    EXPECT_EQ(Restarts(), std::vector<std::string>{"RestartDriver:0"});
}

// While the restart is waited for, the restart links rest (grey, no hand)
// and the page shows the wait cursor over all of it.
TEST_F(WiFiHelpPage, ARestartInProgressGreysItsLinksAndShowsTheWaitCursor) {
    SetMachine({.dhcp = false, .otherManager = true});
    CConductorDatabase::GetInstance().SetOtherWifiManagerDesc(CZuvoString(u"Roamer Connect 7 by Roamer Networks"));
    Open(true);
    Refresh();
    const auto areas = Areas();
    ASSERT_EQ(areas.count(CWiFiHelpView::AREA_RESTART), 1u);
    const auto cursorAt = [&](CPoint client) {
        Help().ClientToScreen(&client);
        hl::MouseMove(client.x, client.y);
        hl::DispatchPending();
        return ::GetCursor();
    };
    const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    EXPECT_EQ(cursorAt(areas.at(CWiFiHelpView::AREA_RESTART)), hand);

    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART));
    ASSERT_TRUE(Help().IsRestartWaiting());
    // Ticks of the wait pass only as the messages are dispatched, one per
    // dispatch at most: the picture is taken well inside the wait.
    EXPECT_TRUE(PageMatches("wifi-help-restarting"));
    ASSERT_TRUE(Help().IsRestartWaiting());
    EXPECT_EQ(Keys(Areas()), (std::set<int>{CWiFiHelpView::AREA_OTHER_MANAGER}));
    for (const int area :
         {CWiFiHelpView::AREA_RESTART, CWiFiHelpView::AREA_RESTART_OTHER_MANAGER, CWiFiHelpView::AREA_OTHER_MANAGER})
        EXPECT_EQ(cursorAt(areas.at(area)), wait) << area;

    // Wi-Fi works again: the spots come back and the cursor is the arrow's.
    CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    CConductorDatabase::GetInstance().SetOtherWifiManager(false);
    ASSERT_TRUE(PumpUntil([&] { return SpotsShown(); }));
    EXPECT_NE(cursorAt(areas.at(CWiFiHelpView::AREA_RESTART)), wait);
    EXPECT_EQ(Restarts(), std::vector<std::string>{"RestartDriver:0"});
}

TEST_F(WiFiHelpPage, ARestartThatDoesNotHelpAsksAndSendsTheReportAfterTheYes) {
    zuvo::test::FtpFixture server;
    zuvo::test::ScopedEnv host("ZUVO_HOST_FTP", server.Endpoint());
    CMachineProperty(NRegEntries::PROP_CLIENT_ID, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(5));
    SetMachine({.otherManager = true});
    Open(true);
    CUserPrefs::GetInstance().SetUserID(7);
    Refresh();
    const auto areas = Areas();
    ASSERT_EQ(areas.count(CWiFiHelpView::AREA_RESTART_OTHER_MANAGER), 1u);
    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART_OTHER_MANAGER));
    ASSERT_TRUE(Help().IsRestartWaiting());
    // The whole wait (two minutes on the program's clock) runs out; the box
    // is answered with OK.
    ASSERT_TRUE(PumpUntil([&] { return !ShownBoxes().empty(); }));
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_71)});
    EXPECT_FALSE(Help().IsRestartWaiting());
    ASSERT_TRUE(CWiFiHelpView::WaitForReport(60000));
    const auto uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(std::regex_match(uploads.begin()->first,
                                 std::regex(R"(C5_,U7_,CV3930_\d+_\d+_\d+_\d+_\d+_\d+_WifiError\.txt)")))
        << uploads.begin()->first;
    EXPECT_NE(uploads.begin()->second.find(",\r\nProcesses:"), std::string::npos);
    EXPECT_TRUE(HelpShown());
    EXPECT_EQ(Restarts(), std::vector<std::string>{"RestartDriver:1"});
}

TEST_F(WiFiHelpPage, ARestartLinkDoesNothingWhileAReportIsBeingSent) {
    // A server that takes the connection and never answers holds the upload.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    zuvo::test::ScopedEnv host("ZUVO_HOST_FTP", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    SetMachine({.otherManager = true});
    Open(true);
    Refresh();
    const auto areas = Areas();
    ASSERT_EQ(areas.count(CWiFiHelpView::AREA_RESTART), 1u);
    ASSERT_TRUE(CWiFiHelpView::StartReport(Help().m_hWnd));
    EXPECT_TRUE(CWiFiHelpView::IsReportBeingSent());
    const std::set<int> duringReport = Keys(Areas());
    // The help links stay; the restart links rest.
    EXPECT_EQ(duringReport, (std::set<int>{CWiFiHelpView::AREA_OTHER_MANAGER}));
    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART));
    ClickAt(areas.at(CWiFiHelpView::AREA_RESTART_OTHER_MANAGER));
    EXPECT_FALSE(Help().IsRestartWaiting());
    // The server goes: the upload fails and the links come back.
    ::close(listener);
    ASSERT_TRUE(CWiFiHelpView::WaitForReport(60000));
    EXPECT_TRUE(PumpUntil([&] { return Areas().count(CWiFiHelpView::AREA_RESTART) == 1; }))
        << ::testing::PrintToString(Keys(Areas()));
    EXPECT_TRUE(Restarts().empty());
}

}  // namespace
}  // namespace wifihelp_view_test
