// The user's standing answers to the premium-spot question and to the
// disclaimer, honoured by the main window itself in a member's process,
// whose answers the machine hive (which the engine reads) cannot keep: a
// premium spot is connected without a notice, a disclaimer is confirmed
// without a dialog, and the machine's values stay the owner's. The window
// runs in a child process of this binary as the member (or as root, who
// also writes the machine's copy of the premium answer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CC2ADisclaimerMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CMachineProperty.h"
#include "CTraySupport.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "HandlerTestSupport.h"
#include "PremiumNotices.h"
#include "SecondUsersFixture.h"

namespace handlers_test {
namespace {

const WCHAR* const kMemberUserKey = u"Software\\Telvora\\Zuvo\\Users\\member";

DWORD MachineValue(const WCHAR* name) { return CMachineProperty(name, NRegEntries::APP_PROP_PATH); }

// The main window of a member (args: the user to become, or "root"), with
// the user's answers "always" and "no disclaimer" given in its own process.
// Exit codes: 0 as expected, 10 the user could not be become, 11 no window,
// 12 a notice or a dialog was shown, 13 the engine was not told to connect
// and confirm.
ZUVO_CHILD_ROLE(handlers_member_choices) {
    if (args.at(0) != "root" && !zuvo::test::BecomeUser(args.at(0))) return 10;
    // The notices' animations run twenty times faster (read at the first use).
    setenv("ZUVO_TIME_SCALE", "20", 1);
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    header_test::RecordingSdk sdk;
    CGUIToCore queue(sdk);
    CZuvoApp::UseQueue(&queue);
    CTraySupport support;
    CTraySupport::UseInstance(&support);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetDHCPServiceStarted(true);
    model.SetManualMode(false);
    // Any dialog or box the window opens is a fault here: recorded, then
    // declined so that the process does not wait on it.
    int dialogs = 0;
    header_test::CurrentModalAnswer() = [&](CDialogBox& box) {
        ++dialogs;
        box.PostMessage(WM_COMMAND, IDCANCEL, 0);
        return true;
    };
    const UINT_PTR closer = SetTimer(nullptr, 0, 1, &header_test::CloseShownBox);

    NRegEntries::SetPropUserId(kMemberUserKey);
    // A user who chose a bandwidth: the window keeps the user's settings.
    CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    SetAlwaysConnectToPremium(1);
    CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));

    CWinApp app(u"Zuvo");
    CMainDlg dlg;
    g_pMainDlg = &dlg;
    dlg.SetStartVisible(false);
    if (!dlg.Create(IDD_548)) return 11;
    app.m_pMainWnd = &dlg;
    NRegEntries::SetPropUserId(kMemberUserKey);
    dlg.SetLoginControls(true);
    hl::DispatchPending();

    model.SetGuiApInfoList({Spot("premium", "001a2b3c4d5e")});
    ::PostMessageW(dlg.m_hWnd, CMainDlg::WM_C2A_MSG,
                   reinterpret_cast<WPARAM>(new CC2APremiumNotificationMsg(CZuvoString(u"premium"),
                                                                           static_cast<ePremiumNotificationType>(0))),
                   0);
    hl::DispatchPending();
    model.SetConnectedAP(Spot("premium", "001a2b3c4d5e", 5));
    ::PostMessageW(dlg.m_hWnd, CMainDlg::WM_C2A_MSG,
                   reinterpret_cast<WPARAM>(new CC2ADisclaimerMsg("premium", "001a2b3c4d5e")), 0);
    hl::DispatchPending();

    // A notice asked for names its type at once (its window comes later).
    const bool quiet = support.GetNoticeType() == CTraySupport::NO_NOTICE && support.NoticesShown() == 0 &&
                       dialogs == 0 && header_test::ShownBoxes().empty();
    app.m_pMainWnd = nullptr;
    dlg.DestroyWindow();
    hl::DispatchPending();
    g_pMainDlg = nullptr;
    KillTimer(nullptr, closer);
    header_test::CurrentModalAnswer() = nullptr;
    support.Terminate();
    CTraySupport::UseInstance(nullptr);
    CZuvoApp::UseQueue(nullptr);
    queue.Terminate();
    model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    model.SetGuiApInfoList({});
    if (!quiet) return 12;
    const std::vector<std::string> calls = sdk.Calls();
    if (CountOf(calls, "ConnectByBSSID") != 1 || CountOf(calls, "SetConfirmationData:001a2b3c4d5e,2,1") != 1) return 13;
    return 0;
}

class MemberChoices : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(MemberChoices, TheWindowHonoursTheUsersOwnAnswersAndOnlyTheOwnerWritesTheMachines) {
    // The owner's: ask about premium spots, show the disclaimer, notices on.
    EXPECT_EQ(SetAlwaysConnectToPremium(3), 1);
    CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(0));
    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    struct Case {
        std::string user;
        DWORD machineAnswer;  // the machine's premium answer afterwards
    };
    std::vector<Case> cases;
    for (const std::string& member : Members()) cases.push_back({member, 3});
    cases.push_back({"root", 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(zuvo::test::RunRoleBounded("handlers_member_choices", {c.user}), 0);
        EXPECT_TRUE(zuvo::test::Eventually(
            [&] { return MachineValue(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM) == c.machineAnswer; }));
        EXPECT_EQ(MachineValue(NRegEntries::PROP_DONT_SHOW_DISCLAIMER), 0u);
    }
}

}  // namespace
}  // namespace handlers_test
