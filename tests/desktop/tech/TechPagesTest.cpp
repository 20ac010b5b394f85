// The technician window's list pages fed with report objects as the main
// window hands them over: the rows each report makes, their limits, the
// names of coded values (the number for a value outside a table), texts
// bounded with control characters as blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAPListReport.h"
#include "CAutoConnectListReport.h"
#include "CCMPReqStrings.h"
#include "CGeneralReport.h"
#include "SGuiAPInfo.h"
#include "TechTestSupport.h"
#include "tech/CTechDriverResView.h"
#include "tech/CTechHTTPView.h"
#include "tech/CTechServerResView.h"
#include "tech/CTechWinAPSView.h"
#include "tech/CTechWinAutoConnectView.h"
#include "tech/CTechWinCAPSView.h"
#include "tech/CTechWinCCMPSView.h"
#include "tech/CTechWinDownloadView.h"
#include "tech/CTechWinView.h"

namespace tech_pages_test {

using tech_test::Cell;
using tech_test::Cells;
using tech_test::Narrow;
using tech_test::Protocol;
using tech_test::U16;
using Rows = std::vector<std::vector<std::string>>;

using TechPages = tech_test::TechWindowTest;

// Pads a number below ten with a zero, so 2 gives "02" and 21 stays "21". The tests build the
// seconds of a time text from it, which makes each line's time different and easy to trace back to
// its loop index.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Rows run from oldest to newest: new lines are added at the bottom and the limit takes lines from
// the top.
TEST_F(TechPages, LinePagesKeepTheirLastTwentyLinesAndShowControlCharactersAsBlanks) {
    CTechWinDlg& dlg = Open();
    for (int i = 1; i <= 21; ++i) {
        CHTTPReport web;
        // The seconds and the page number both come from i, so the two cells of a row must name
        // the same report. A row mixing two reports would fail the comparison.
        web.SetTime(U16("10:00:" + Two(i)));
        web.SetDescription(U16("GET /page" + std::to_string(i)).c_str());
        dlg.AddHttpReport(&web);
    }
    CListCtrl& web = dlg.WebRequestsPage().List();
    // An assertion that stops the test, because front() and back() on an empty result below would
    // be undefined.
    ASSERT_EQ(web.GetItemCount(), 20) << "the 21st line removes the oldest";
    EXPECT_EQ(Cells(web, 2).front(), (std::vector<std::string>{"10:00:02", "GET /page2"}));
    EXPECT_EQ(Cells(web, 2).back(), (std::vector<std::string>{"10:00:21", "GET /page21"}));

    // A description from the network: control characters blank, the 255
    // characters the report keeps shown whole, nothing more.
    CDownloadReport line;
    line.SetTime(u"10:01:00");
    // Each control character becomes one blank of its own: CR and LF give two, the tab one, and
    // 0x7F and 0x85 one each at the end. Neighbouring blanks are not merged, and text after a line
    // break stays in the same cell.
    line.SetDescription(u"list\r\nSet-Cookie: a\tb\x7F\x85");
    dlg.AddDownloadReport(&line);
    const std::u16string longText(300, u'x');
    // The same report object is filled again after its first use. Row 0 is checked after this, so
    // a row has to keep its own text and not depend on the report that made it.
    line.SetDescription(longText.c_str());
    dlg.AddDownloadReport(&line);
    CListCtrl& downloads = dlg.DownloadsPage().List();
    ASSERT_EQ(downloads.GetItemCount(), 2);
    EXPECT_EQ(Cell(downloads, 0, 1), "list  Set-Cookie: a b  ");
    EXPECT_EQ(Cell(downloads, 1, 1), std::string(255, 'x'));
}

// One exchange from its connection to its end, as the relay reports it.
TEST_F(TechPages, AnExchangesStatesFillItsRow) {
    CTechWinDlg& dlg = Open();
    auto add = [&](unsigned state, DWORD boot, DWORD size = 0, DWORD expected = 0, WORD result = 0,
                   const char16_t* cookie = u"") {
        dlg.AddCcmpReport(Protocol(REPORT_TYPE_CCMP, state, 9, boot, size, expected, result, cookie).get());
    };
    const std::string login = Narrow(CCMPReqStrings[9]) + "(9)";
    // State 0 opens the row and its boot time, 1000, is the base for the three durations:
    // connected at 1040 gives 40, first data at 1150 gives 150, finished at 1300 gives 300.
    add(0, 1000, 0x0100007F, 4000);
    add(1, 1040);
    // Sent sizes add up, 100 + 50 = 150, and so do the received ones further down, 200 + 300 =
    // 500.
    add(2, 1050, 100);
    add(2, 1060, 50);
    add(3, 1100, 0, 500);  // nothing yet: the time is set again by the next
    add(3, 1150, 200, 500, 0, u"sid=1\r\n");
    // The later cookie replaces the earlier one in the cell. The data time stays at 150, since
    // bytes had already arrived at 1150.
    add(3, 1200, 300, 500, 0, u"sid=2");
    add(5, 1300, 0, 0, 0);
    CListCtrl& list = dlg.CcmpPage().List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(Cells(list, 11)[0], (std::vector<std::string>{login, "Finished", "OK", "40", "150", "300", "150",
                                                            "500/500", "127.0.0.1 (4000)", "sid=2", "10:00:00"}));

    // A finished exchange's result, and the connected state's requests.
    struct Result {
        WORD result;
        const char* shown;
    };
    // Results 1 and 255 share the general "Failed", while the others listed have a text of their
    // own.
    for (const Result& r : {Result{0, "OK"}, Result{2, "Canceled"}, Result{3, "Timeout"}, Result{4, "Param Error"},
                            Result{48, "Con Timeout"}, Result{49, "Not a CCMP"}, Result{50, "Not a CAP"},
                            Result{1, "Failed"}, Result{255, "Failed"}}) {
        // State 0 opens a new row, so the result that follows lands in the last row and the rows
        // of earlier cases are left alone. The whole test makes 14 rows, one below the page's
        // limit of 15.
        add(0, 0);
        add(5, 7, 0, 0, r.result);
        EXPECT_EQ(Cell(list, list.GetItemCount() - 1, 2), r.shown) << r.result;
    }
    // In the connected state the result changes the State column, not the Result column: 72 and 73
    // ask for something further, and 71, just below them, reads as plain "Connected".
    for (const Result& r :
         {Result{72, "Restart CCMP required"}, Result{73, "Re-send Topology required"}, Result{71, "Connected"}}) {
        add(0, 0);
        add(1, 5, 0, 0, r.result);
        EXPECT_EQ(Cell(list, list.GetItemCount() - 1, 1), r.shown) << r.result;
    }
    // Canceled: the overall time, no result.
    add(0, 100);
    // Cancelled at 130 after a start at 100, which gives an overall time of 30.
    add(4, 130);
    const int last = list.GetItemCount() - 1;
    EXPECT_EQ(Cell(list, last, 1), "Canceled by AO");
    EXPECT_EQ(Cell(list, last, 5), "30");
    EXPECT_EQ(Cell(list, last, 2), "");
}

// State reports carry no reference to a row. They go to the newest exchange whatever their id: the
// reports below with id 8001 change row 14, which was opened with id 8016.
TEST_F(TechPages, ProtocolPagesKeepFifteenExchangesAndTakeOddStatesSafely) {
    CTechWinDlg& dlg = Open();
    CListCtrl& cap = dlg.CapPage().List();
    // Out of order before any exchange: there is no row to write into.
    for (unsigned state : {1u, 2u, 3u, 4u, 5u})
        dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, state, 8001, 10, 10, 10).get());
    EXPECT_EQ(cap.GetItemCount(), 0);

    // Ids 8001 to 8016 are opened in turn. The first one drops out, which leaves 8002 in row 0 and
    // 8016 in row 14.
    for (unsigned i = 0; i < 16; ++i) dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 0, 8001 + i, 0).get());
    ASSERT_EQ(cap.GetItemCount(), 15) << "the 16th exchange removes the oldest";
    EXPECT_EQ(Cell(cap, 0, 0), "Disconnection(8002)");
    EXPECT_EQ(Cell(cap, 14, 0), "Get AP data(8016)");

    // States the page does not know change nothing.
    const Rows before = Cells(cap, 11);
    // These reports carry non-zero sizes and a result, so a state mistaken for a known one would
    // show up in the comparison of the full table.
    for (unsigned state : {6u, 255u}) dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, state, 8001, 99, 5, 5, 2).get());
    EXPECT_EQ(Cells(cap, 11), before);

    // Sums that would pass 32 bits stay at the top; finished twice writes the row again.
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 2, 8001, 1, 0xFFFFFFF0u).get());
    // 0xFFFFFFF0 + 0x100 would wrap to 240 in 32 bits. The cell must stay at 4294967295 instead.
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 2, 8001, 2, 0x100).get());
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 3, 8001, 3, 0xFFFFFFFFu, 7).get());
    // The received sum is held in the same way: 0xFFFFFFFF + 1 would wrap to 0. The expected
    // length of 7 is shown as reported, even though the sum is far above it.
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 3, 8001, 4, 1, 7).get());
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 5, 8001, 10, 0, 0, 0).get());
    // The second end replaces both the time (10 becomes 20) and the result (OK becomes "Timeout")
    // in the same row, and no row is added. The exchange started at boot time 0, so the overall
    // time equals the report's boot time.
    dlg.AddCapReport(Protocol(REPORT_TYPE_CAP, 5, 8001, 20, 0, 0, 3).get());
    EXPECT_EQ(Cell(cap, 14, 6), "4294967295");
    EXPECT_EQ(Cell(cap, 14, 7), "4294967295/7");
    EXPECT_EQ(Cell(cap, 14, 5), "20");
    EXPECT_EQ(Cell(cap, 14, 2), "Timeout");
    EXPECT_EQ(cap.GetItemCount(), 15);
}

TEST_F(TechPages, RequestIdsAreNamedByTheirPagesTableAndUnknownOutsideIt) {
    CTechWinDlg& dlg = Open();
    struct Case {
        EReportType type;
        unsigned id;
        std::string shown;
    };
    // The cases sit on both sides of each table's ends: 26 has a name and 27 has none, and 8001 to
    // 8025 are named between 8000 and 8026. Id 9 is known to one page and unknown to the other, so
    // the tables must not be shared. 4000000000 would turn negative if it were read as a signed
    // 32-bit number.
    const Case cases[] = {
        {REPORT_TYPE_CCMP, 9, Narrow(CCMPReqStrings[9]) + "(9)"},
        {REPORT_TYPE_CCMP, 26, Narrow(CCMPReqStrings[26]) + "(26)"},
        {REPORT_TYPE_CCMP, 27, "Unknown(27)"},
        {REPORT_TYPE_CCMP, 4000000000u, "Unknown(4000000000)"},
        {REPORT_TYPE_CAP, 8001, "Connection(8001)"},
        {REPORT_TYPE_CAP, 8013, "Block User(8013)"},
        {REPORT_TYPE_CAP, 8025, "User Data With Location Ver3(8025)"},
        {REPORT_TYPE_CAP, 8000, "Unknown(8000)"},
        {REPORT_TYPE_CAP, 8026, "Unknown(8026)"},
        {REPORT_TYPE_CAP, 9, "Unknown(9)"},
    };
    for (const Case& c : cases) {
        auto report = Protocol(c.type, 0, c.id, 0);
        // Goes through the general entry point, so the report's type has to lead it to the right
        // page as well.
        dlg.AddReport(report.get());
        CListCtrl& list = c.type == REPORT_TYPE_CCMP ? dlg.CcmpPage().List() : dlg.CapPage().List();
        EXPECT_EQ(Cell(list, list.GetItemCount() - 1, 0), c.shown);
    }
}

// Each event adds a row, and the two flag columns repeat the state left by earlier events. Order
// therefore matters: an event that sets no flag shows the values of the row before it.
TEST_F(TechPages, ServerResourceEventsSetTheirColumns) {
    CTechWinDlg& dlg = Open();
    struct Event {
        unsigned type;
        DWORD data;
        std::vector<std::string> row;  // Command, Time, Detail, Is Logged, Pas Flag, Status
    };
    const std::string start = "CCMP: " + Narrow(CCMPReqStrings[9]);
    // The first event sets Is Logged to 1 and the second sets Pas Flag to 1; both are carried
    // along until the second event of type 0 clears Is Logged and leaves Pas Flag at 1. A request
    // or AO without a name shows its number in the detail ("CCMP: 27", "AO: 6"), and an unknown
    // event type shows its number as the command.
    const Event events[] = {
        {0, 1, {"Change login flag", "10:00:00", "", "1", "0", ""}},
        {1, 1, {"Change Pass ret flag", "10:00:00", "", "1", "1", ""}},
        {2, 9, {"Start CCMP", "10:00:00", start, "1", "1", ""}},
        {2, 27, {"Start CCMP", "10:00:00", "CCMP: 27", "1", "1", ""}},
        {3, 9, {"End CCMP", "10:00:00", "", "1", "1", ""}},
        {4, 3, {"Add AO", "10:00:00", "AO: Do Login", "1", "1", ""}},
        {4, 5, {"Add AO", "10:00:00", "AO: Timer", "1", "1", ""}},
        {4, 6, {"Add AO", "10:00:00", "AO: 6", "1", "1", ""}},
        {5, 0, {"Cancel CCMP", "10:00:00", "", "1", "1", ""}},
        {0, 0, {"Change login flag", "10:00:00", "", "0", "1", ""}},
        {9, 4, {"9", "10:00:00", "", "0", "1", ""}},
        {255, 4, {"255", "10:00:00", "", "0", "1", ""}},
    };
    Rows expected;
    for (const Event& e : events) {
        // The cast lets numbers such as 9 and 255 reach the page through the enum type.
        CServerResReport report(static_cast<EServerResReportType>(e.type));
        report.SetData(e.data);
        report.SetTime(u"10:00:00");
        dlg.AddReport(&report);
        expected.push_back(e.row);
    }
    CListCtrl& list = dlg.ServerResPage().List();
    // Twelve events stay below the limit of 20, so the table can be compared whole and in order.
    EXPECT_EQ(Cells(list, 6), expected);
    EXPECT_EQ(dlg.ServerResPage().GetStatus(), -1) << "a cancelled request leaves no status";
    // Twelve rows are already there. Twenty more make 32, and the limit must remove exactly those
    // twelve, leaving 11:00:00 at the top.
    for (int i = 0; i < 20; ++i) {
        CServerResReport report(static_cast<EServerResReportType>(3));
        report.SetTime(U16("11:00:" + Two(i)));
        dlg.AddServerResReport(&report);
    }
    ASSERT_EQ(list.GetItemCount(), 20);
    EXPECT_EQ(Cell(list, 0, 1), "11:00:00");
    EXPECT_EQ(Cell(list, 19, 1), "11:00:19");
}

// State 0 opens a row, states 1 to 3 change parts of the newest row, and state 4 writes its time
// and status.
TEST_F(TechPages, DriverActionsAreStartedFilledInAndEndedInTheirRow) {
    CTechWinDlg& dlg = Open();
    struct Step {
        unsigned state;
        DWORD ao;
        const char* ssid;
        const char16_t* details;
        WORD status;
        DWORD time;
        // The expected newest row after the step. Empty means that the list must still have no
        // rows.
        std::vector<std::string> last;  // AO, SSID, Start Time, Overall Time, Status, Details
    };
    // The word "ignored" marks a field the state must not take: state 1 takes the SSID but not the
    // details, state 2 the details but not the SSID, and state 3 takes both. State 4 leaves the
    // two as they are, so "dhcp" survives its empty text. State 9 changes nothing, although its
    // report is filled in.
    const Step steps[] = {
        {2, 0, "", u"no row yet", 0, 0, {}},
        {0, 1, "HomeNet", u"Timeout: 5000", 0, 0, {"F1 Connect", "HomeNet", "10:00:00", "", "", "Timeout: 5000"}},
        {1, 0, "Cafe\tNet", u"ignored", 0, 0, {"F1 Connect", "Cafe Net", "10:00:00", "", "", "Timeout: 5000"}},
        {2, 0, "ignored", u"assoc\r\n", 0, 0, {"F1 Connect", "Cafe Net", "10:00:00", "", "", "assoc  "}},
        {3, 0, "HomeNet", u"dhcp", 0, 0, {"F1 Connect", "HomeNet", "10:00:00", "", "", "dhcp"}},
        {4, 0, "", u"", 0, 120, {"F1 Connect", "HomeNet", "10:00:00", "120", "OK", "dhcp"}},
        {0, 2, "HomeNet", u"", 0, 0, {"F3 DHCP", "HomeNet", "10:00:00", "", "", ""}},
        {4, 0, "", u"", 5, 4000000000u, {"F3 DHCP", "HomeNet", "10:00:00", "4000000000", "Failed", ""}},
        {0, 7, "", u"", 0, 0, {"7", "", "10:00:00", "", "", ""}},
        {9, 0, "Other", u"Other", 1, 1, {"7", "", "10:00:00", "", "", ""}},
        {0, 0, "", u"", 0, 0, {"Scan", "", "10:00:00", "", "", ""}},
    };
    CListCtrl& list = dlg.DriverResPage().List();
    for (const Step& s : steps) {
        CDrvResReport report(static_cast<EDrvResReportState>(s.state));
        report.SetAOID(s.ao);
        CSsid ssid;
        ssid = U16(s.ssid).c_str();
        report.SetSSID(ssid);
        report.SetDetails(s.details);
        report.SetStatus(s.status);
        report.SetAOTime(s.time);
        report.SetTime(u"10:00:00");
        dlg.AddReport(&report);
        if (s.last.empty()) EXPECT_EQ(list.GetItemCount(), 0);
        else EXPECT_EQ(Cells(list, 6).back(), s.last) << "state " << s.state;
    }
    // The steps opened four rows, and twenty new actions push them out, so the top row is the
    // first of this loop.
    for (int i = 0; i < 20; ++i) {
        CDrvResReport report(static_cast<EDrvResReportState>(0));
        report.SetTime(U16("11:00:" + Two(i)));
        dlg.AddDriverResReport(&report);
    }
    ASSERT_EQ(list.GetItemCount(), 20);
    EXPECT_EQ(Cell(list, 0, 2), "11:00:00");
}

// An access point with a fixed hardware address. The entries of a list built with it differ by
// name alone, so a selection found again in these tests must have been found by name.
CAPReport Ap(const std::string& ssid) {
    CAPReport ap;
    ap.SetSsid(ssid);
    ap.SetBssid("00:11:22:33:44:55");
    return ap;
}

// A new report replaces the rows as a whole. The selected name is looked up again among the new
// rows, and the selection follows it to its new position.
TEST_F(TechPages, AnAccessPointListIsSortedByNameAndKeepsTheSelectedName) {
    CTechWinDlg& dlg = Open();
    CListCtrl& list = dlg.AccessPointsPage().List();
    CAPListReport five;
    for (const char* ssid : {"Zeta", "alpha", "Cafe", "Beta", "Mall"}) five.m_list.push_back(Ap(ssid));
    dlg.AddApListReport(&five);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& row : Cells(list, 1)) out.push_back(row[0]);
        return out;
    };
    // The order goes by character value, with capitals before small letters, which is why "alpha"
    // comes after "Zeta".
    EXPECT_EQ(names(), (std::vector<std::string>{"Beta", "Cafe", "Mall", "Zeta", "alpha"}));
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // the user selects "Cafe"
    ASSERT_EQ(list.GetSelectionMark(), 1);

    // "Cafe" is in row 1 both before and after this report. The report with odd names moves it to
    // row 0, which tells a selection kept by name from one kept by row number.
    CAPListReport three;
    for (const char* ssid : {"Zeta", "Cafe", "Able"}) three.m_list.push_back(Ap(ssid));
    dlg.AddApListReport(&three);
    EXPECT_EQ(names(), (std::vector<std::string>{"Able", "Cafe", "Zeta"}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1) << "one row selected";

    // Names from the air: bytes above 127 after the letters (UTF-8 read as
    // such), control characters blank, 32 bytes of a name without its
    // terminator.
    CAPListReport odd;
    odd.m_list.push_back(Ap("Tab\tNet\x1B"));
    odd.m_list.push_back(Ap(std::string(40, 'N')));
    odd.m_list.push_back(Ap("\xC3\xA9t\xC3\xA9"));
    odd.m_list.push_back(Ap("Cafe"));
    dlg.AddApListReport(&odd);
    const std::vector<std::string> shown = names();
    EXPECT_EQ(shown, (std::vector<std::string>{"Cafe", std::string(32, 'N'), "Tab Net ", "?t?"}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0) << "\"Cafe\" stays selected";

    // An empty report clears the page, with a row still selected at that moment.
    CAPListReport none;
    dlg.AddApListReport(&none);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(TechPages, AccessPointColumnsShowTheReportsValues) {
    CTechWinDlg& dlg = Open();
    CAPReport ap = Ap("HomeNet");
    ap.SetCnrid(-5);
    ap.SetAccessibility("Open");
    ap.SetEnc("WPA2");
    // The value is cut towards zero, not rounded: -61.7 shows as -61.
    ap.SetRssi(-61.7);
    ap.SetF1Status(1);
    ap.SetF1Success(3);
    ap.SetF1Total(4);
    ap.SetF3Status(0);
    ap.SetF3Success(2);
    ap.SetF3Total(2);
    ap.SetAging(12);
    ap.SetIsSelected(true);
    ap.SetRoamIndex(3);
    ap.SetAutoConnect(true);
    ap.SetLat(32.5);
    ap.SetLong(-0.25);
    CAPListReport report;
    report.m_list.push_back(ap);
    dlg.AddApListReport(&report);
    CListCtrl& list = dlg.AccessPointsPage().List();
    std::vector<std::string> cells;
    // Columns 5 to 9 are left out here because they hold coded values, which the next test covers.
    for (int column : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18}) cells.push_back(Cell(list, 0, column));
    EXPECT_EQ(cells, (std::vector<std::string>{"HomeNet", "00:11:22:33:44:55", "-5", "Open", "WPA2", "-61", "1/3/4",
                                               "0/2/2", "12", "1", "3", "1", "32.500000", "-0.250000"}));
}

// Engine values in, the technician's names out, through the model's value
// tables; a number without a name leaves the cell empty.
TEST_F(TechPages, CodedAccessPointColumnsNameTheEnginesValues) {
    CTechWinDlg& dlg = Open();
    // The values are the column numbers of the list, so a case's field both picks the setter and
    // names the cell to read.
    enum Field { TYPE = 5, INFO = 6, CATEGORY = 7, LOGIN = 8, COST = 9 };
    struct Case {
        Field field;
        int engineValue;
        const char* shown;
    };
    // Each column has its own answer to an unknown number: "Other" for TYPE, "NoInfo" for INFO and
    // "None" for LOGIN and COST. CATEGORY is the one that leaves the cell empty, tried here at 0
    // and 24, on either side of its named range.
    const Case cases[] = {
        {TYPE, 1, "Preferred"},
        {TYPE, 2, "Public"},
        {TYPE, 3, "Other"},
        {TYPE, 4, "Accessible"},
        {TYPE, 5, "InAccessible"},
        {TYPE, 6, "MayBeOpen"},
        {TYPE, 7, "RequireSignIn"},
        {TYPE, 8, "AdHoc"},
        {TYPE, 0, "Other"},
        {TYPE, 99, "Other"},
        {INFO, 0, "NoInfo"},
        {INFO, 1, "NonAvail"},
        {INFO, 2, "Avail"},
        {INFO, 3, "Locked"},
        {INFO, 4, "AvailUnlocked"},
        {INFO, 5, "Captive"},
        {INFO, 6, "NonAvailUnlocked"},
        {INFO, 7, "AvailCaptive"},
        {INFO, -3, "NoInfo"},
        {CATEGORY, 1, "Restaurant"},
        {CATEGORY, 2, "Transportation"},
        {CATEGORY, 6, "Cafe"},
        {CATEGORY, 11, "Other"},
        {CATEGORY, 23, "Tourist"},
        {CATEGORY, 0, ""},
        {CATEGORY, 24, ""},
        {LOGIN, 0, "None"},
        {LOGIN, 1, "AcceptTerms"},
        {LOGIN, 2, "Credentials"},
        {LOGIN, 3, "None"},
        {COST, 1, "Pay"},
        {COST, 2, "Free"},
        {COST, 0, "None"},
        {COST, 7, "None"},
    };
    for (const Case& c : cases) {
        CAPReport ap = Ap("Net");
        if (c.field == TYPE) ap.SetApType(c.engineValue);
        if (c.field == INFO) ap.SetApInfo(c.engineValue);
        if (c.field == CATEGORY) ap.SetApCategory(c.engineValue);
        if (c.field == LOGIN) ap.SetApLoginType(c.engineValue);
        if (c.field == COST) ap.SetApCost(c.engineValue);
        CAPListReport report;
        report.m_list.push_back(ap);
        // The report replaces the list, so the case under test is in row 0 every time.
        dlg.AddApListReport(&report);
        EXPECT_EQ(Cell(dlg.AccessPointsPage().List(), 0, c.field), c.shown)
            << "column " << c.field << " engine value " << c.engineValue;
    }
}

TEST_F(TechPages, TheAutoConnectListKeepsItsOrderAndTheSelectedName) {
    CTechWinDlg& dlg = Open();
    CListCtrl& list = dlg.AutoConnectPage().List();
    CAutoConnectListReport first;
    first.m_list = {"Work", "Home", "Cafe"};
    dlg.AddAutoConnectReport(&first);
    EXPECT_EQ(Cells(list, 1), (Rows{{"Work"}, {"Home"}, {"Cafe"}}));
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    CAutoConnectListReport second;
    // "Home" followed by a line break shows as "Home " and must not count as the selected "Home",
    // which is now in row 2. The name of 33 letters is cut to 32.
    second.m_list = {"Home\n", "Cafe", "Home", std::string(33, 'A')};
    dlg.AddReport(&second);
    EXPECT_EQ(Cells(list, 1), (Rows{{"Home "}, {"Cafe"}, {"Home"}, {std::string(32, 'A')}}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
}

// Names from the air that are UTF-8 (Chinese, emoji) read on every page as
// the spots list shows them, not as one character per byte.
TEST_F(TechPages, NetworkNamesReadOnEveryPageAsTheSpotsListShowsThem) {
    CTechWinDlg& dlg = Open();
    // The second name mixes characters of one, two, three and four bytes. The last one also takes
    // two UTF-16 units, so a conversion limited to one unit per character would fail. Both names
    // stay below 32 bytes (9 and 13) and so are not cut.
    for (const std::u16string& name :
         {std::u16string(u"\u5496\u5561\u9986"), std::u16string(u"Caf\u00e9 \u2615\U0001F600")}) {
        const std::string bytes = zuvo::text::ToUtf8(name);
        SCOPED_TRACE(bytes);
        CSsid ssid;
        ASSERT_TRUE(ssid.assign(bytes.data(), static_cast<unsigned>(bytes.size())));

        CAPListReport aps;
        aps.m_list.push_back(Ap(bytes));
        dlg.AddApListReport(&aps);
        // Compares the UTF-16 text directly, as Narrow would turn these characters into question
        // marks.
        EXPECT_EQ(dlg.AccessPointsPage().List().GetItemText(0, 0).Str(), name) << "access points";

        CAutoConnectListReport auto_connect;
        auto_connect.m_list = {bytes};
        dlg.AddAutoConnectReport(&auto_connect);
        EXPECT_EQ(dlg.AutoConnectPage().List().GetItemText(0, 0).Str(), name) << "auto-connect list";

        CDrvResReport driver(static_cast<EDrvResReportState>(0));
        driver.SetAOID(1);
        driver.SetSSID(ssid);
        driver.SetTime(u"10:00:00");
        dlg.AddReport(&driver);
        CListCtrl& driverList = dlg.DriverResPage().List();
        // Reads the last row, because the row made for the previous name is still in the list.
        EXPECT_EQ(driverList.GetItemText(driverList.GetItemCount() - 1, 1).Str(), name) << "driver actions";

        CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
        ap->m_ssid = ssid;
        CConductorDatabase::GetInstance().SetConnectedAP(ap);
        const std::u16string general = CTechWinView::BuildGeneralText(CGeneralReport()).Str();
        // The connected access point is held by the shared database, not by the window. It is
        // cleared as soon as the text is built, so that it does not carry over into whatever runs
        // next.
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        // The line break after the name is part of the search, so a name with extra characters at
        // its end would not match.
        EXPECT_NE(general.find(u"SSID: " + name + u"\r\n"), std::u16string::npos) << "general page";
    }
}

}  // namespace tech_pages_test
