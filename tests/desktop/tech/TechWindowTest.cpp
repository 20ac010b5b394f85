// The technician window itself: the page its start index opens, closing
// (which hides it and tells the engine), Tab between the page list and the
// page, reports it has no page for, and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CCMPReqStrings.h"
#include "TechTestSupport.h"
#include "platform/ui/Input.h"
#include "tech/CTechDriverResView.h"
#include "tech/CTechHTTPView.h"
#include "tech/CTechServerResView.h"
#include "tech/CTechWinAPSView.h"
#include "tech/CTechWinCAPSView.h"
#include "tech/CTechWinCCMPSView.h"
#include "tech/CTechWinView.h"

namespace tech_window_test {

using tech_test::Cells;
using tech_test::Protocol;
namespace hl = zuvo::ui::headless;

using TechWindow = tech_test::TechWindowTest;

// The page shown and the selected row of the page list are separate states, so both are compared
// with the expected page.
TEST_F(TechWindow, TheStartIndexChoosesTheFirstPageAndAnIndexOutsideTheListTheGeneralOne) {
    struct Case {
        int start;
        int shown;
    };
    // 8 still opens a page of its own, and 9 is the first index that falls back to the general
    // page, as -1 does below the range.
    for (const Case& c : {Case{3, CTechWinDlg::PAGE_CAP}, Case{8, CTechWinDlg::PAGE_AUTO_CONNECT},
                          Case{0, CTechWinDlg::PAGE_GENERAL}, Case{9, CTechWinDlg::PAGE_GENERAL},
                          Case{1000, CTechWinDlg::PAGE_GENERAL}, Case{-1, CTechWinDlg::PAGE_GENERAL}}) {
        SCOPED_TRACE(c.start);
        CTechWinDlg& dlg = Open(c.start);
        EXPECT_EQ(dlg.GetCurrentPage(), c.shown);
        EXPECT_EQ(dlg.PageList().GetSelection(), c.shown);
        // Goes through all pages, so a second page left visible behind the right one is noticed
        // too.
        for (int page = 0; page < CTechWinDlg::PAGE_COUNT; ++page)
            EXPECT_EQ(dlg.GetPage(page)->IsWindowVisible() != FALSE, page == c.shown) << page;
        EXPECT_EQ(dlg.PageList().GetCount(), CTechWinDlg::PAGE_COUNT);
        // Open creates the new window before it lets go of the one it held. Destroying the window
        // here keeps two of them from existing at once.
        m_dlg.reset();
    }
}

// The window opens on the general page, so the click has to cause a real change: one page shown
// and the other hidden.
TEST_F(TechWindow, ARowOfThePageListShowsItsPage) {
    CTechWinDlg& dlg = Open();
    CRect r;
    dlg.PageList().GetItemRect(CTechWinDlg::PAGE_DRIVER_RES, &r);
    CPoint at = r.CenterPoint();
    // The item's rectangle is relative to the page list, while the click takes screen coordinates.
    dlg.PageList().ClientToScreen(&at);
    hl::Click(at.x, at.y);
    hl::DispatchPending();
    EXPECT_EQ(dlg.GetCurrentPage(), CTechWinDlg::PAGE_DRIVER_RES);
    EXPECT_TRUE(dlg.GetPage(CTechWinDlg::PAGE_DRIVER_RES)->IsWindowVisible());
    EXPECT_FALSE(dlg.GetPage(CTechWinDlg::PAGE_GENERAL)->IsWindowVisible());
}

TEST_F(TechWindow, ClosingHidesTheWindowTellsTheEngineAndKeepsTheRows) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the window
        // as their argument.
        void (*close)(CTechWinDlg&);
    };
    const Case cases[] = {
        {"Escape",
         [](CTechWinDlg& dlg) {
             // The key goes to the control with the focus, so the focus has to be inside the
             // window for Escape to close it.
             dlg.PageList().SetFocus();
             hl::KeyPress(VK_ESCAPE);
         }},
        {"the caption's close button", [](CTechWinDlg& dlg) { dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"OK", [](CTechWinDlg& dlg) { dlg.SendMessage(WM_COMMAND, IDOK, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTechWinDlg& dlg = Open(CTechWinDlg::PAGE_WEB_REQUESTS);
        // The test opens the window directly, and SetUp left this flag false. It is raised by
        // hand, as otherwise the check that closing clears it would pass without any closing.
        CConductorDatabase::GetInstance().SetIsTechWinOpen(true);
        CHTTPReport line;
        line.SetTime(u"10:00:00");
        line.SetDescription(u"GET /");
        dlg.AddHttpReport(&line);
        c.close(dlg);
        // The Escape key waits as a message until the application's pump hands it to the dialog
        // handling. The two other ways of closing are sent directly and have already run by now.
        tech_test::Pump();
        EXPECT_FALSE(dlg.IsWindowVisible());
        // The window handle and the row added before closing must both survive, so hiding must not
        // destroy the window or empty its pages.
        EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "only hidden";
        EXPECT_FALSE(CConductorDatabase::GetInstance().GetIsTechWinOpen());
        EXPECT_EQ(dlg.WebRequestsPage().List().GetItemCount(), 1);
        m_dlg.reset();
    }
    // SdkCalls terminates the queue before it reads the record, so it is called once, after the
    // last window is gone. Three closings must give exactly three calls, which also means that
    // opening and destroying a window add none.
    const std::vector<std::string> calls = SdkCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetTechWinState"), 3);
}

// The web requests page has a single control, its list, so one Tab enters the page and the next
// one already leaves it.
TEST_F(TechWindow, TabLeavesThePageListForThePageAndThePagesLastControlForThePageList) {
    CTechWinDlg& dlg = Open(CTechWinDlg::PAGE_WEB_REQUESTS);
    CListCtrl& lines = dlg.WebRequestsPage().List();
    dlg.PageList().SetFocus();
    hl::KeyPress(VK_TAB);
    // Tab is handled in the application's pump, so the focus has not moved until the pump has run.
    tech_test::Pump();
    EXPECT_EQ(::GetFocus(), lines.m_hWnd) << "from the page list into the page";
    hl::KeyPress(VK_TAB);
    tech_test::Pump();
    EXPECT_EQ(::GetFocus(), dlg.PageList().m_hWnd) << "from the page's only control back to the list";
}

TEST_F(TechWindow, AReportOfATypeWithoutAPageChangesNothing) {
    CTechWinDlg& dlg = Open();
    // The cast gives the report a type number that has no page, up to the largest value of a byte.
    for (int type : {9, 200, 255}) {
        CBaseReport report(static_cast<EReportType>(type));
        dlg.AddReport(&report);
    }
    // A null report must be accepted as well and change nothing.
    dlg.AddReport(nullptr);
    for (CListCtrl* list : {&dlg.WebRequestsPage().List(), &dlg.CcmpPage().List()}) EXPECT_EQ(list->GetItemCount(), 0);
    CString text;
    dlg.GeneralPage().TextControl().GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(TechWindow, TheProtocolPageAfterSixteenExchangesLooksAsExpected) {
    CTechWinDlg& dlg = Open(CTechWinDlg::PAGE_CCMP);
    for (unsigned i = 0; i < 16; ++i) {
        // Exchanges start 1000 apart and their steps are offsets from that start, so the durations
        // in the rows do not depend on i.
        const DWORD start = 1000 * i;
        // Ids 8, 9 and 10 take turns, so the picture holds several request names.
        const unsigned id = 8 + i % 3;
        auto add = [&](unsigned state, DWORD at, DWORD size = 0, DWORD expected = 0, WORD result = 0,
                       const char16_t* cookie = u"") {
            auto report = Protocol(REPORT_TYPE_CCMP, state, id, start + at, size, expected, result, cookie);
            // Replaces the fixed time text that Protocol sets, which gives each row its own start
            // time.
            report->SetTime(tech_test::U16("10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
            dlg.AddCcmpReport(report.get());
        };
        add(0, 0, 0x0200007F, 8080);
        add(1, 12);
        add(2, 15, 240);
        add(3, 60, 512, 900, 0, i == 15 ? u"session=a1b2" : u"");
        // Completes the length announced: 512 + 388 = 900 of 900.
        add(3, 75, 388, 900);
        // Exchanges 4, 9 and 14 end with result 3, a timeout, and the others with 0. Exchange 0 is
        // pushed out by the sixteenth, so all three timeouts are in the picture.
        if (i % 5 == 4) add(5, 90, 0, 0, 3);
        else add(5, 80, 0, 0, 0);
    }
    ASSERT_EQ(dlg.CcmpPage().List().GetItemCount(), 15);
    EXPECT_TRUE(MatchesPicture("tech-window-protocol"));
}

// A page that has not sized its columns to its rows yet (no exchange ended,
// no event yet) shows every column's title whole, the exchange pages under a
// white line.
TEST_F(TechWindow, EveryListPageShowsItsColumnTitlesWholeBeforeItsFirstRows) {
    CTechWinDlg& dlg = Open(CTechWinDlg::PAGE_CCMP);
    const std::vector<const char16_t*> exchange = {
        u"ID",         u"State",          u"Result",  u"Connect Time",      u"Data Received Time", u"OverAll Time",
        u"Bytes sent", u"Bytes received", u"Address", u"ReceivedSetCookie", u"Start Time"};
    // Holds the lists by reference, because they are the live controls of the pages. The titles
    // are in column order, so the position of a title is its column index.
    const struct {
        const char* what;
        CListCtrl& list;
        std::vector<const char16_t*> titles;
    } pages[] = {
        {"service exchanges", dlg.CcmpPage().List(), exchange},
        {"community exchanges", dlg.CapPage().List(), exchange},
        {"access points",
         dlg.AccessPointsPage().List(),
         {u"SSID", u"MAC", u"CNR", u"Access", u"Enc", u"Type", u"Info", u"Category", u"Login", u"Cost", u"RSSI", u"F1",
          u"F3", u"Aging", u"Selected", u"RoamIndex", u"AutoConnect", u"Lat", u"Long"}},
        {"server resource",
         dlg.ServerResPage().List(),
         {u"Command", u"Time", u"Detail", u"Is Logged", u"Pas Flag", u"Status"}},
        {"driver resource",
         dlg.DriverResPage().List(),
         {u"AO", u"SSID", u"Start Time", u"Overall Time", u"Status", u"Details"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.what);
        // The pages other than the current one are hidden, but their lists must already exist as
        // windows to be measured.
        ASSERT_TRUE(page.list.m_hWnd);
        HDC dc = ::CreateCompatibleDC(nullptr);
        // Text width depends on the font, so the list's own font is selected before measuring. The
        // previous object is kept so that it can be put back before the device context is deleted.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(page.list.SendMessage(WM_GETFONT)));
        for (size_t i = 0; i < page.titles.size(); ++i) {
            SIZE extent{};
            const std::u16string title = page.titles[i];
            ::GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &extent);
            const int width = page.list.GetColumnWidth(static_cast<int>(i));
            // The header draws its title 6 pixels in from the left and cuts
            // it 2 pixels before the right edge.
            EXPECT_GE(width, extent.cx + 8) << tech_test::Narrow(title);
            // Short titles such as "F1" or "AO" would fit in much less, so the lower limit of 50
            // is checked separately.
            EXPECT_GE(width, 50) << tech_test::Narrow(title);
        }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    EXPECT_TRUE(MatchesPicture("tech-window-protocol-empty"));
}

}  // namespace tech_window_test
