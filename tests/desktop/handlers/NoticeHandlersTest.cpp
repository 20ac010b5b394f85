// The handlers that show tray notices: the connection stages and the
// connected notice, the roam failure, the update requests, the premium
// notifications, the synchronisation notice; and the sound and the second
// login of the system events. Each case runs with a tray support of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Text.h"
#include "CC2AMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "CClientPrefs.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "Eventually.h"
#include "HandlerTestSupport.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "PremiumNotices.h"
#include "platform/Paths.h"
#include "zuvo/resources/LangIds.h"

namespace handlers_test {
namespace {

// The notices' animations and stay times run twenty times faster in this
// binary (read once, at the first use of the time scale).
struct SHandlersTimeScale {
    SHandlersTimeScale() { setenv("ZUVO_TIME_SCALE", "20", 0); }
};
const SHandlersTimeScale g_handlersTimeScale;

const WCHAR* const kNoticeUserKey = u"Software\\Telvora\\Zuvo\\UserIdNotices";

class NoticeHandlers : public HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        // A user who chose a bandwidth: the window keeps the user's settings.
        CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
        for (const WCHAR* name : {u"Establish Connection", u"Verify Internet"})
            CProperty(name, kNoticeUserKey).Set(static_cast<DWORD>(1));
        m_userKey = kNoticeUserKey;
        m_asAppMainWindow = true;
        // The installation's default: notices on.
        CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL, NRegEntries::APP_PROP_PATH)
            .Set(static_cast<DWORD>(1));
        NewSupport();
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetManualMode(false);
        model.SetLanConnected(false);
        model.SetWifiHelpMode(false);
        model.ResetRoamFailedCounter();
    }
    void TearDown() override {
        // The notice first: the window's end terminates the support.
        EndShownNotice();
        HandlersTest::TearDown();
        CTraySupport::UseInstance(nullptr);
        m_support.reset();
    }
    void NewSupport() {
        EndShownNotice();
        CTraySupport::UseInstance(nullptr);
        m_support = std::make_unique<CTraySupport>();
        CTraySupport::UseInstance(m_support.get());
    }
    // Closes the notice still shown and waits until its thread has ended it.
    // Called before the main window goes: its end terminates the support,
    // which gives a notice only a few seconds (product time, scaled here) to
    // close and leaves one that takes longer (a loaded machine) running with
    // what it holds, the support staying busy; a test must not race that.
    void EndShownNotice() {
        if (!m_support) return;
        EXPECT_TRUE(zuvo::test::Eventually([&] {
            hl::DispatchPending();
            // Again on each look: a notice still being made takes no close.
            if (HWND notice = m_support->NoticeWindow())
                ::PostMessageW(notice, CTrayNoticeWindow::WM_NOTICE_CLOSE, 0, 0);
            return !m_support->IsBusy() && !m_support->NoticeWindow();
        })) << "a notice of type "
            << m_support->GetNoticeType() << " did not close (busy " << m_support->IsBusy() << ", window "
            << m_support->NoticeWindow() << ", shown " << m_support->NoticesShown() << ", ended "
            << m_support->RequestsEnded() << ", queued " << m_support->QueuedCount() << ")";
    }

    // Ends the shown notice, then the main window (which ends the support).
    // The application's main window posts the thread's quit as it goes (the
    // program ends there): taken here, as this thread goes on, or the next
    // modal loop on it (a later case's or test's box) would end at once.
    void CloseMainWindow() {
        EndShownNotice();
        m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        MSG quit{};
        EXPECT_EQ(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, m_asAppMainWindow);
    }

    // The shown notice's line, as its static shows it.
    std::u16string LineText(int index) {
        HWND notice = m_support->NoticeWindow();
        if (!notice) return u"<none>";
        WCHAR text[256] = {};
        ::GetDlgItemTextW(notice, static_cast<int>(19002 + index), text, 256);
        return text;
    }
    bool NoticeShows(int type) {
        return zuvo::test::Eventually([&] {
            hl::DispatchPending();
            return m_support->IsNoticeShown() && m_support->GetNoticeType() == type;
        });
    }
    bool LineBecomes(int index, const std::u16string& text) {
        return zuvo::test::Eventually([&] {
            hl::DispatchPending();
            return LineText(index) == text;
        });
    }
    bool NoNotice() {
        return zuvo::test::Eventually([&] {
            hl::DispatchPending();
            return !m_support->IsNoticeShown() && !m_support->IsBusy();
        });
    }
    // The record listed and its stage told as the spot views tell it.
    void Stage(const CRefCountPtr<SGuiAPInfo>& ap, int state) {
        {
            const auto hold = CConductorDatabase::GetInstance().Hold();
            ap->m_connectionState = state;
        }
        Post(CMainDlg::WM_CONN_STAGE, static_cast<WPARAM>(ap->GetKey()));
    }

    std::unique_ptr<CTraySupport> m_support;
};

TEST_F(NoticeHandlers, TheConnectionStagesUpdateOneNoticeThatEndsAsTheConnectedNoticeOnce) {
    Open(false);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const CRefCountPtr<SGuiAPInfo> cafe = Spot("cafe\x01net", "001a2b3c4d5e");
    model.SetGuiApInfoList({cafe});
    const CRefCountPtr<SGuiAPInfo> listed = model.GetAPByPointer(cafe->GetKey());
    ASSERT_TRUE(listed);

    SCOPED_TRACE("associating");
    Stage(listed, 1);
    ASSERT_TRUE(NoticeShows(0));
    const HWND notice = m_support->NoticeWindow();
    EXPECT_TRUE(LineBecomes(0, Text(IDS_1788)));
    // A control character of the network's name shows as a blank.
    EXPECT_TRUE(LineBecomes(1, u"cafe net"));
    EXPECT_TRUE(LineBecomes(2, Text(IDS_734)));

    SCOPED_TRACE("an address, then the internet: the same notice");
    Stage(listed, 2);
    EXPECT_TRUE(LineBecomes(2, Text(IDS_735)));
    Stage(listed, 3);
    EXPECT_TRUE(LineBecomes(2, Text(IDS_736)));
    EXPECT_EQ(m_support->NoticeWindow(), notice);

    SCOPED_TRACE("connected: the connecting notice becomes the connected one");
    model.SetConnectedAP(listed);
    Stage(listed, 5);
    EXPECT_TRUE(NoticeShows(4));
    EXPECT_TRUE(LineBecomes(0, Text(IDS_1758)));
    EXPECT_EQ(m_support->NoticeWindow(), notice);
    EXPECT_EQ(m_support->NoticesShown(), 1u);

    SCOPED_TRACE("connected again: nothing new");
    ASSERT_TRUE(NoNotice());
    Stage(listed, 5);
    hl::DispatchPending();
    EXPECT_FALSE(m_support->IsBusy());
    EXPECT_EQ(m_support->NoticesShown(), 1u);
}

// A name from the air in UTF-8 (Chinese, emoji) reads in the notice as the
// spots list shows it.
TEST_F(NoticeHandlers, TheConnectingNoticeShowsAUtf8NameAsTheSpotsListDoes) {
    Open(false);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    for (const std::u16string& name :
         {std::u16string(u"\u5496\u5561\u9986"), std::u16string(u"Caf\u00e9 \u2615\U0001F600")}) {
        const std::string bytes = zuvo::text::ToUtf8(name);
        SCOPED_TRACE(bytes);
        const CRefCountPtr<SGuiAPInfo> spot = Spot(bytes.c_str(), "001a2b3c4d5e");
        model.SetGuiApInfoList({spot});
        const CRefCountPtr<SGuiAPInfo> listed = model.GetAPByPointer(spot->GetKey());
        ASSERT_TRUE(listed);
        Stage(listed, 1);
        ASSERT_TRUE(NoticeShows(0));
        EXPECT_TRUE(LineBecomes(1, name)) << zuvo::text::ToUtf8(LineText(1));
        EndShownNotice();
    }
}

TEST_F(NoticeHandlers, StagesShowNoNoticeWhileTheWindowIsVisibleOrTheUserDoesNotWantThem) {
    struct Case {
        const char* name;
        bool visible;
        DWORD establish;
        bool lan;
    };
    const Case cases[] = {
        {"the window is visible", true, 1, false},
        {"\"Establish Connection\" 0", false, 0, false},
        {"a LAN is connected", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.visible);
        CProperty(u"Establish Connection", kNoticeUserKey).Set(c.establish);
        CConductorDatabase::GetInstance().SetLanConnected(c.lan);
        const CRefCountPtr<SGuiAPInfo> spot = Spot("home", "001a2b3c4d5e");
        CConductorDatabase::GetInstance().SetGuiApInfoList({spot});
        Stage(spot, 2);
        Stage(spot, 5);
        hl::DispatchPending();
        if (c.visible || c.lan) {
            EXPECT_FALSE(m_support->IsBusy());
            EXPECT_EQ(m_support->NoticesShown(), 0u);
            // Connected without a notice: the next connection is a new one.
            const auto hold = CConductorDatabase::GetInstance().Hold();
            EXPECT_FALSE(spot->m_displayFlag1);
        } else {
            // Only the connected notice.
            EXPECT_TRUE(NoticeShows(4));
            EXPECT_EQ(m_support->NoticesShown(), 1u);
        }
        ASSERT_TRUE(NoNotice());
        m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        CConductorDatabase::GetInstance().SetLanConnected(false);
        NewSupport();
    }
}

TEST_F(NoticeHandlers, ARoamFailureTurnsTheConnectingNoticeIntoItsOwnOrClosesIt) {
    Open(false);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const CRefCountPtr<SGuiAPInfo> going = Spot("going", "001a2b3c4d5e");
    CRefCountPtr<SGuiAPInfo> locked = Spot("locked", "001a2b3c4d5f");
    locked->m_availability = 3;
    model.SetGuiApInfoList({going, locked});
    Stage(going, 1);
    ASSERT_TRUE(NoticeShows(0));
    const HWND notice = m_support->NoticeWindow();

    PostC2A(new CC2AMsg(C2A_RoamFailed, 0));
    EXPECT_TRUE(NoticeShows(3));
    EXPECT_TRUE(LineBecomes(0, Text(IDS_1754)));
    EXPECT_TRUE(LineBecomes(3, Text(IDS_1782)));
    EXPECT_EQ(m_support->NoticeWindow(), notice);
    // It stays five (scaled) seconds, then goes.
    EXPECT_TRUE(NoNotice());

    SCOPED_TRACE("nothing locked, ad hoc or other listed: the shown notice closes");
    model.ResetRoamFailedCounter();
    model.SetGuiApInfoList({going});
    Stage(going, 1);
    ASSERT_TRUE(NoticeShows(0));
    PostC2A(new CC2AMsg(C2A_RoamFailed, 0));
    EXPECT_TRUE(NoNotice());
}

TEST_F(NoticeHandlers, UpdateRequestsByKind) {
    struct Case {
        const char* name;
        unsigned kind;
        int notice;  // -1: none
        UINT firstLine;
    };
    const Case cases[] = {
        {"optional", 1, 7, IDS_1821},
        {"mandatory", 2, 6, IDS_1817},
        {"silent, without an installer", 3, -1, 0},
        {"another kind", 4, -1, 0},
    };
    CProperty(u"Check Version", NRegEntries::APP_PROP_PATH).Set(u"0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(false);
        PostC2A(new CC2AVersionUpdateReqMsg(c.kind));
        if (c.notice >= 0) {
            ASSERT_TRUE(NoticeShows(c.notice));
            EXPECT_TRUE(LineBecomes(0, Text(c.firstLine)));
        } else {
            hl::DispatchPending();
            EXPECT_EQ(m_support->NoticesShown(), 0u);
            EXPECT_FALSE(m_support->IsBusy());
        }
        CloseMainWindow();
        NewSupport();
    }
}

TEST_F(NoticeHandlers, APremiumSpotIsOfferedUnlessTheUsersStandingAnswerDecides) {
    struct Case {
        const char* name;
        DWORD standing;  // 0: none
        int kind;
        int notice;  // -1: none
        bool connects;
    };
    const Case cases[] = {
        {"no answer yet", 0, 0, 8, false}, {"always", 1, 0, -1, true},        {"not now", 2, 0, -1, false},
        {"the offer", 0, 1, 10, false},    {"another kind", 0, 2, -1, false},
    };
    int connects = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(false);
        CConductorDatabase::GetInstance().SetGuiApInfoList({Spot("premium", "001a2b3c4d5e")});
        CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH).Delete();
        if (c.standing != 0) SetAlwaysConnectToPremium(c.standing);
        PostC2A(new CC2APremiumNotificationMsg(CZuvoString(u"premium"), static_cast<ePremiumNotificationType>(c.kind)));
        if (c.notice >= 0) {
            EXPECT_TRUE(NoticeShows(c.notice));
        } else {
            hl::DispatchPending();
            EXPECT_EQ(m_support->NoticesShown(), 0u);
        }
        if (c.connects) ++connects;
        CloseMainWindow();
        NewSupport();
    }
    EXPECT_EQ(CountOf(SdkCalls(), "ConnectByBSSID"), connects);
}

TEST_F(NoticeHandlers, TheSynchronisationNoticeShowsItsThreeLines) {
    Open(false);
    Post(CMainDlg::WM_SHOW_SYNC_NOTICE, 0);
    ASSERT_TRUE(NoticeShows(1));
    // Each line as it fits the notice (a long one cut).
    for (const auto& [index, id] : {std::pair{0, IDS_1751}, std::pair{1, IDS_1749}, std::pair{2, IDS_1748}}) {
        const int line = index;
        ASSERT_TRUE(zuvo::test::Eventually([&] { return !LineText(line).empty(); }));
        const std::u16string shown = LineText(index);
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(Text(id).substr(0, shown.size()), shown);
    }
}

TEST_F(NoticeHandlers, ArrivingSystemEventsPlayTheSoundUnlessDisabledAndASecondLoginLogsOut) {
    CMainDlg& dlg = Open(false);
    const std::u16string sound = NResMan::SaveSndResToFile(228).Str();
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(sound.c_str(), host));
    std::filesystem::remove(host);
    CProperty(u"Disable Sounds", kNoticeUserKey).Set(static_cast<DWORD>(1));
    dlg.OnSysEventsArrived(true, false);
    EXPECT_FALSE(std::filesystem::exists(host));
    CProperty(u"Disable Sounds", kNoticeUserKey).Set(static_cast<DWORD>(0));
    dlg.OnSysEventsArrived(true, false);
    EXPECT_TRUE(std::filesystem::exists(host));
    EXPECT_TRUE(ShownBoxes().empty());

    dlg.OnSysEventsArrived(false, true);
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_128)});
    const std::vector<std::string> calls = SdkCalls();
    // (The spots view's start may log the guest in as well.)
    EXPECT_GE(CountPrefix(calls, "Login:guest"), 1);
}

}  // namespace
}  // namespace handlers_test
