// The technician window as the main window opens, closes and feeds it: its
// place beside the main window, the engine told of each opening and
// closing, the reports of the dispatch (engine notifications, community
// reports, the desktop's own lines) on their pages or deleted unread, and
// the lines the desktop posts for its download page.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "CAPListReport.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "TechTestSupport.h"
#include "platform/ui/Input.h"
#include "tech/CTechDriverResView.h"
#include "tech/CTechHTTPView.h"
#include "tech/CTechServerResView.h"
#include "tech/CTechWinAPSView.h"
#include "tech/CTechWinAutoConnectView.h"
#include "tech/CTechWinCAPSView.h"
#include "tech/CTechWinCCMPSView.h"
#include "tech/CTechWinDownloadView.h"
#include "tech/CTechWinView.h"
#include "zuvo/resources/LangIds.h"

namespace tech_main_window_test {

using tech_test::Cell;
using tech_test::Pump;
namespace hl = zuvo::ui::headless;

// The queue's SDK calls with the technician window's state spelled out.
class StateSdk : public header_test::RecordingSdk {
public:
    bool SetTechWinState(bool open) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_states.push_back(open);
        return true;
    }
    std::vector<bool> States() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_states;
    }

private:
    std::mutex m_lock;
    std::vector<bool> m_states;
};

class TechMainWindow : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        m_queue = std::make_unique<CGUIToCore>(m_sdk);
        CZuvoApp::UseQueue(m_queue.get());
        CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
        CUserPrefs::GetInstance().SetGuestUser();
        m_main = std::make_unique<CMainDlg>();
        g_pMainDlg = m_main.get();
        ASSERT_TRUE(m_main->Create(IDD_548));
        m_main->SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_main->ShowWindow(SW_SHOW);
        m_main->UpdateWindow();
        hl::DispatchPending();
        tech_test::TestApp().m_pMainWnd = m_main.get();
    }
    void TearDown() override {
        tech_test::TestApp().m_pMainWnd = nullptr;
        if (m_main && m_main->m_hWnd) m_main->DestroyWindow();
        hl::DispatchPending();
        m_main.reset();
        g_pMainDlg = nullptr;
        CZuvoApp::UseQueue(nullptr);
        if (m_queue) m_queue->Terminate();
        CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
        CProperty::Release();
    }

    std::vector<bool> States() {
        m_queue->Terminate();
        return m_sdk.States();
    }

    void Post(UINT message, void* object) {
        ASSERT_TRUE(m_main->PostMessage(message, reinterpret_cast<WPARAM>(object), 0));
    }

    StateSdk m_sdk;
    std::unique_ptr<CGUIToCore> m_queue;
    std::unique_ptr<CMainDlg> m_main;
};

TEST_F(TechMainWindow, OpensBesideTheMainWindowHidesOnEscapeAndReopensWithItsRows) {
    // A screen with room for both side by side.
    hl::SetScreen(1600, 1000, RECT{0, 0, 1600, 970});
    m_main->OpenTechWindow();
    CTechWinDlg* tech = m_main->GetTechWindow();
    ASSERT_NE(tech, nullptr);
    EXPECT_TRUE(tech->IsWindowVisible());
    CRect mainRect, techRect;
    m_main->GetWindowRect(&mainRect);
    tech->GetWindowRect(&techRect);
    EXPECT_EQ(techRect.left, mainRect.right + 1);
    EXPECT_EQ(techRect.top, mainRect.top);
    EXPECT_TRUE(CConductorDatabase::GetInstance().GetIsTechWinOpen());

    Post(CMainDlg::WM_CAP_REPORT, tech_test::Protocol(REPORT_TYPE_CAP, 0, 8001, 0).release());
    Pump();
    EXPECT_EQ(Cell(tech->CapPage().List(), 0, 0), "Connection(8001)");

    tech->PageList().SetFocus();
    hl::KeyPress(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(tech->IsWindowVisible());
    EXPECT_FALSE(CConductorDatabase::GetInstance().GetIsTechWinOpen()) << "cleared at once, before the engine hears";

    m_main->OpenTechWindow();
    EXPECT_EQ(m_main->GetTechWindow(), tech) << "made once";
    EXPECT_TRUE(tech->IsWindowVisible());
    EXPECT_EQ(tech->CapPage().List().GetItemCount(), 1);
    EXPECT_TRUE(CConductorDatabase::GetInstance().GetIsTechWinOpen());
    EXPECT_EQ(States(), (std::vector<bool>{true, false, true}));
}

// The sanitizers' stage sees that each report is freed once.
TEST_F(TechMainWindow, ReportsBeforeTheWindowWasOpenedAreDeletedUnread) {
    auto* line = new CDownloadReport();
    line->SetDescription(u"early");
    Post(CMainDlg::WM_TECH_WIN_LINE, line);
    Post(CMainDlg::WM_CAP_REPORT, tech_test::Protocol(REPORT_TYPE_CAP, 0, 8001, 0).release());
    Post(CMainDlg::WM_CAP_REPORT, new CBaseReport(static_cast<EReportType>(9)));
    Post(CMainDlg::WM_C2A_MSG, new CC2AHTTPReportMsg());
    Post(CMainDlg::WM_C2A_MSG, new CC2AAPReportMsg());
    Pump();
    EXPECT_EQ(m_main->GetTechWindow(), nullptr);
    EXPECT_TRUE(States().empty());
}

TEST_F(TechMainWindow, EngineReportsReachTheirPagesThroughTheDispatch) {
    m_main->OpenTechWindow();
    CTechWinDlg& tech = *m_main->GetTechWindow();
    auto* web = new CC2AHTTPReportMsg();
    web->m_report.SetDescription(u"GET /portal");
    auto* download = new CC2ADownloadReportMsg();
    download->m_report.SetDescription(u"partition 7");
    auto* driver = new CC2ADrvResReportMsg(static_cast<EDrvResReportState>(0));
    auto* ccmp = new CC2ACCMPReportMsg(REPORT_STATE_CONNECTING);
    ccmp->m_report.SetID(9);
    auto* server = new CC2AServerResReportMsg(static_cast<EServerResReportType>(3));
    auto* general = new CC2AGeneralReportMsg();
    general->m_report.SetZuvoServer("127.0.0.9");
    auto* aps = new CC2AAPReportMsg();
    aps->m_report.m_list.resize(2);
    auto* autoConnect = new CC2AAutoConnectReportMsg();
    autoConnect->m_report.m_list = {"Home"};
    for (CC2AMsg* message :
         std::initializer_list<CC2AMsg*>{web, download, driver, ccmp, server, general, aps, autoConnect})
        Post(CMainDlg::WM_C2A_MSG, message);
    Pump();
    EXPECT_EQ(Cell(tech.WebRequestsPage().List(), 0, 1), "GET /portal");
    EXPECT_EQ(Cell(tech.DownloadsPage().List(), 0, 1), "partition 7");
    EXPECT_EQ(Cell(tech.DriverResPage().List(), 0, 0), "Scan");
    EXPECT_EQ(tech.CcmpPage().List().GetItemCount(), 1);
    EXPECT_EQ(Cell(tech.ServerResPage().List(), 0, 0), "End CCMP");
    EXPECT_EQ(tech.AccessPointsPage().List().GetItemCount(), 2);
    EXPECT_EQ(Cell(tech.AutoConnectPage().List(), 0, 0), "Home");
    CString text;
    tech.GeneralPage().TextControl().GetWindowText(text);
    EXPECT_NE(text.Str().find(u"WEB address: 127.0.0.9"), std::u16string::npos);
}

TEST_F(TechMainWindow, DesktopLinesReachTheDownloadPageOnlyWhileTheWindowIsOpen) {
    PostTechWinLine(u"closed %d", 1);  // never opened: no line is made
    m_main->OpenTechWindow();
    CListCtrl& lines = m_main->GetTechWindow()->DownloadsPage().List();
    Pump();
    EXPECT_EQ(lines.GetItemCount(), 0);

    // A text from the network goes in as an argument, shown as it came.
    PostTechWinLine(u"Next Software update notification: [%s]", u"%n%s 12/31/2026");
    PostTechWinLine(nullptr);
    PostTechWinLine(u"%s", std::u16string(300, u'y').c_str());
    Pump();
    ASSERT_EQ(lines.GetItemCount(), 2);
    EXPECT_EQ(Cell(lines, 0, 1), "Next Software update notification: [%n%s 12/31/2026]");
    EXPECT_EQ(Cell(lines, 1, 1), std::string(255, 'y')) << "cut to the page's 255 characters";

    m_main->GetTechWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    PostTechWinLine(u"after closing");
    // The main window's own entry takes the same way.
    m_main->PostTechWinLine(u"entry while closed");
    Pump();
    EXPECT_EQ(lines.GetItemCount(), 2);

    m_main->OpenTechWindow();
    m_main->PostTechWinLine(u"entry %s");
    Pump();
    EXPECT_EQ(Cell(lines, 2, 1), "entry %s");

    // Without a main window (none yet, or one that ended) the line is
    // deleted at once (the sanitizers' stage sees it freed).
    // The tech window is the active one then: the line never goes there.
    g_pMainDlg = nullptr;
    PostTechWinLine(u"no main window");
    g_pMainDlg = m_main.get();
    m_main->DestroyWindow();
    PostTechWinLine(u"main window ended");
    Pump();
}

TEST_F(TechMainWindow, OnAScreenWithoutRoomBesideTheMainWindowItOpensWholeOnTheWorkArea) {
    m_main->OpenTechWindow();
    ASSERT_NE(m_main->GetTechWindow(), nullptr);
    CRect first;
    m_main->GetTechWindow()->GetWindowRect(&first);
    const int w = first.Width(), h = first.Height();
    CRect mainRect;
    m_main->GetWindowRect(&mainRect);
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        CPoint main;
        int x, y;
    };
    const Case cases[] = {
        {"room on the right: beside it", 1600, 1000, CPoint(10, 20), 10 + mainRect.Width() + 1, 20},
        {"room on the left only: left of it", 1600, 1000, CPoint(900, 20), 900 - 1 - w, 20},
        {"a 1024 x 768 screen, the main window centred", 1024, 768, CPoint(229, 58), 1024 - w, 58},
        {"the main window low on that screen", 1024, 768, CPoint(229, 400), 1024 - w, 738 - h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::SetScreen(c.screenWidth, c.screenHeight, RECT{0, 0, c.screenWidth, c.screenHeight - 30});
        m_main->GetTechWindow()->DestroyWindow();
        m_main->SetWindowPos(nullptr, c.main.x, c.main.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_main->OpenTechWindow();
        CRect techRect;
        m_main->GetTechWindow()->GetWindowRect(&techRect);
        EXPECT_EQ(techRect.left, c.x);
        EXPECT_EQ(techRect.top, c.y);
        EXPECT_EQ(techRect.Width(), w);
        EXPECT_EQ(techRect.Height(), h);
    }
}

}  // namespace tech_main_window_test
