// The window messages that carry the engine's and the community's events:
// the report dispatch, the messages of no slot, and the exiting rule (every
// heap object the window owns freed once, no handler run).
#include <gtest/gtest.h>

#include "CC2AGeneralReportMsg.h"
#include "CC2AMsgLogic.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCapRegUsrRes.h"
#include "CConductorMan.h"
#include "HandlerTestSupport.h"
#include "IIM_Controller.h"

namespace handlers_test {
namespace {

class CountedRegResponse : public CCapRegUsrRes {
public:
    explicit CountedRegResponse(int& deaths) : m_deaths(deaths) {}
    ~CountedRegResponse() override { ++m_deaths; }

private:
    int& m_deaths;
};

class EventMessages : public HandlersTest {};

TEST_F(EventMessages, ReportsReachTheTechnicianWindowsEntryByTypeAndAreDeletedOnce) {
    Open(false);
    struct Case {
        int type;
        bool dispatched;
    };
    const Case cases[] = {{REPORT_TYPE_CCMP, true},
                          {REPORT_TYPE_CAP, true},
                          {REPORT_TYPE_DOWNLOAD, true},
                          {REPORT_TYPE_AUTO_CONNECT, true},
                          {9, false},
                          {200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Entries().clear();
        int deaths = 0;
        Post(CMainDlg::WM_CAP_REPORT,
             reinterpret_cast<WPARAM>(new CountedReport(static_cast<EReportType>(c.type), deaths)));
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(CountOf(Entries(), "AddTechWinReport"), c.dispatched ? 1 : 0);
    }
}

TEST_F(EventMessages, AMessageOfNoSlotIsDeletedOnceAndReachesNothing) {
    CMainDlg& dlg = Open(false);
    const int results = dlg.GetLoginResults();
    for (int type : {20, 26, 999}) {
        SCOPED_TRACE(type);
        int deaths = 0;
        PostC2A(new CountedC2AMsg(static_cast<EC2AMsgType>(type), 0, deaths));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(dlg.GetLoginResults(), results);
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(EventMessages, WhileTheProgramClosesDownEveryMessageIsFreedUnhandled) {
    CMainDlg& dlg = Open(false);
    const int results = dlg.GetLoginResults();
    // The mark lives as long as the process: put back on the way out,
    // whatever this test's end, for the tests run after it in the process.
    struct ExitingMark {
        const bool before = CConductorMan::GetInstance().IsConductorExiting();
        ExitingMark() { CConductorMan::GetInstance().SetConductorExiting(); }
        ~ExitingMark() { CConductorMan::GetInstance().SetConductorExiting(before); }
    } exiting;

    int c2aDeaths = 0, reportDeaths = 0, responseDeaths = 0;
    // A password result would open a box; a login result would be counted.
    PostC2A(new CountedC2AMsg(C2A_PassRetRes, 0, c2aDeaths));
    PostC2A(new CountedC2AMsg(C2A_LoginRes, 18, c2aDeaths));
    Post(CMainDlg::WM_CAP_REPORT, reinterpret_cast<WPARAM>(new CountedReport(REPORT_TYPE_CAP, reportDeaths)));
    Post(CMainDlg::WM_CAP_RESULT, 0, reinterpret_cast<LPARAM>(new CountedRegResponse(responseDeaths)));
    // A failed community call carries no object.
    Post(CMainDlg::WM_CAP_RESULT, 5, 21);
    auto* chat = new InstantMessaging::MsgInfo_t;
    chat->text = new WCHAR[6]{u'h', u'e', u'l', u'l', u'o', 0};
    chat->from = "ann^7@chat.example";
    Post(CMainDlg::WM_IM_EVENT, 0, reinterpret_cast<LPARAM>(chat));

    EXPECT_EQ(c2aDeaths, 2);
    EXPECT_EQ(reportDeaths, 1);
    EXPECT_EQ(responseDeaths, 1);
    EXPECT_EQ(dlg.GetLoginResults(), results);
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(EventMessages, TheC2AReportSlotsHandTheirReportsToTheTechnicianWindowsEntry) {
    CMainDlg& dlg = Open(false);
    // The dispatcher owns the message and the report in it: posted through
    // the relay's way, each is deleted after its slot.
    PostC2A(new CC2AGeneralReportMsg);
    EXPECT_EQ(CountOf(Entries(), "AddTechWinReport"), 1);
    dlg.OnCCMPReport(nullptr);
    int deaths = 0;
    CountedC2AMsg plain(C2A_GeneralReport, 0, deaths);
    // A message of the type without its report class carries none.
    dlg.OnGeneralReport(&plain);
    EXPECT_EQ(CountOf(Entries(), "AddTechWinReport"), 1);
    EXPECT_EQ(deaths, 0);
}

}  // namespace
}  // namespace handlers_test
