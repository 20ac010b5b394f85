// The main window's menus as one table over the program's states, its
// commands (sort orders, the engine's log switch, log-in without the
// community), its exit and close-down, the session's end (cancelled and
// real), the tray notices' results, the registration check, the preferences
// after a log-in, and the keep-alive worker that keeps the engine's calls
// off the window's thread. The window runs on the test's thread without an
// engine; its commands go to a recording engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CFrameDlg.h"
#include "CKeepAliveWorker.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CUserPrefs.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "DialogsSupport.h"
#include "Eventually.h"
#include "LoggerProbe.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "SGuiAPInfo.h"
#include "platform/PowerEvents.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"
#include "zuvo/resources/LangIds.h"

namespace main_window_commands_test {

using dialogs_support::BoxWatch;
using zuvo::test::Eventually;
namespace hl = zuvo::ui::headless;

constexpr const char16_t* kUserKey = u"Software\\Telvora\\Zuvo\\Users\\Ann";

struct SState {
    const char* name;
    bool community = false;
    bool loggingIn = false;
    bool user = false;  // else the guest
    bool connected = false;
    bool premium = false;
    bool premiumSpot = false;
    DWORD diag = 0;
};

// One item as the opened menu leaves it.
struct SItem {
    bool enabled;
    bool checked;
    std::u16string text;
};

class MainWindowCommands : public dialogs_support::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        NRegEntries::SetPropUserId(kUserKey);
    }
    void TearDown() override {
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            hl::DispatchPending();
            m_dlg.reset();
        }
        g_pMainDlg = nullptr;
        Apply(SState{"reset"});
        NRegEntries::SetPropUserId(nullptr);
        DialogsTest::TearDown();
    }
    static void Apply(const SState& s) {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetCAPConnected(s.community);
        model.SetLoggingIn(s.loggingIn);
        model.SetLanConnected(false);
        model.SetPremiumAccount(s.premium);
        model.SetIsRegSuccess(0);
        if (s.user) CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
        else CUserPrefs::GetInstance().SetGuestUser();
        if (s.connected) {
            CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo());
            ap->m_ssid.FromStdString("cafe");
            ap->m_connectionState = 5;
            ap->m_premium = s.premiumSpot;
            model.SetConnectedAP(ap);
        } else {
            model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        }
        CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, s.diag, true, NRegEntries::APP_PROP_PATH);
    }
    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
        return *m_dlg;
    }
    // Opens every popup of the menu bar and reads the item.
    SItem Item(UINT id) {
        CMenu* bar = CMenu::FromHandle(::GetMenu(m_dlg->m_hWnd));
        EXPECT_NE(bar, nullptr);
        for (int i = 0; bar && i < static_cast<int>(bar->GetMenuItemCount()); ++i) {
            CMenu* popup = bar->GetSubMenu(i);
            if (!popup) continue;
            m_dlg->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), i);
            const UINT state = popup->GetMenuState(id, MF_BYCOMMAND);
            if (state == static_cast<UINT>(-1)) continue;
            WCHAR text[128] = {};
            popup->GetMenuString(id, text, 128, MF_BYCOMMAND);
            return {(state & (MF_GRAYED | MF_DISABLED)) == 0, (state & MF_CHECKED) != 0, text};
        }
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    void Command(UINT id) { m_dlg->SendMessage(WM_COMMAND, id, 0); }
    void KeepAlive() { m_dlg->SendMessage(WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0); }
    // The commands after the spots page's start-up login (which its first
    // draw queues when the window opens).
    std::vector<std::string> Sent() {
        std::vector<std::string> commands = m_target.Commands();
        if (!commands.empty() && commands.front() == "Login") commands.erase(commands.begin());
        return commands;
    }
    std::vector<std::string> Settled() {
        m_queue->Terminate();
        return Sent();
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(MainWindowCommands, TheMenusShowEachStatesItemsEnabledNamedAndChecked) {
    struct Case {
        SState state;
        // 32974 name and enabled, 32972, 33052, 32998, 33068, 33083 name,
        // 33093, 33084, 33091, 33053 checked.
        const char16_t* login;
        bool loginEnabled, profile, disconnect, community, usersSort;
        const char16_t* premiumItem;
        bool createAccount, accountLink, removeCredentials, diagChecked;
    };
    const Case cases[] = {
        {{"not logged in"},
         u"Log in",
         false,
         false,
         false,
         false,
         false,
         u"Activate Account",
         true,
         false,
         false,
         false},
        {{"logging in, connected", true, true, false, true},
         u"Log in",
         false,
         false,
         true,
         false,
         false,
         u"Activate Account",
         true,
         false,
         false,
         false},
        {{"guest, connected", true, false, false, true},
         u"Log in",
         true,
         false,
         true,
         true,
         false,
         u"Activate Account",
         true,
         false,
         false,
         false},
        {{"user, connected", true, false, true, true},
         u"Logout",
         true,
         true,
         true,
         true,
         true,
         u"Activate Account",
         true,
         false,
         false,
         false},
        {{"premium, no spot", true, false, true, false, true},
         u"Logout",
         false,
         true,
         false,
         false,
         true,
         u"Edit Account",
         false,
         true,
         true,
         false},
        {{"premium on a premium spot", true, false, true, true, true, true},
         u"Logout",
         true,
         true,
         true,
         true,
         true,
         u"Edit Account",
         false,
         true,
         false,
         false},
        {{"diag mode", false, false, false, false, false, false, 1},
         u"Log in",
         false,
         false,
         false,
         false,
         false,
         u"Activate Account",
         true,
         false,
         false,
         true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.name);
        Apply(c.state);
        // The machine's log switch is read again with the keep-alive.
        KeepAlive();
        const SItem login = Item(32974);
        EXPECT_EQ(login.text, c.login);
        EXPECT_EQ(login.enabled, c.loginEnabled);
        EXPECT_EQ(Item(32972).enabled, c.profile);
        EXPECT_EQ(Item(33052).enabled, c.disconnect);
        EXPECT_EQ(Item(32998).enabled, c.community);
        EXPECT_EQ(Item(33068).enabled, c.usersSort);
        EXPECT_EQ(Item(33069).enabled, c.usersSort);
        EXPECT_EQ(Item(33083).text, c.premiumItem);
        EXPECT_EQ(Item(33093).enabled, c.createAccount);
        EXPECT_EQ(Item(33084).enabled, c.accountLink);
        EXPECT_EQ(Item(33085).enabled, c.accountLink);
        EXPECT_EQ(Item(33091).enabled, c.removeCredentials);
        EXPECT_EQ(Item(33053).checked, c.diagChecked);
        for (UINT always : {33022u, 33023u, 32999u}) EXPECT_TRUE(Item(always).enabled) << always;
    }
}

TEST_F(MainWindowCommands, SortOrdersAreStoredAndCheckedAndTheLogSwitchGoesToTheEngineWithoutAValueOfItsOwn) {
    Open();
    Command(33022);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Optimizer Sort", u"")), 0u);
    EXPECT_TRUE(Item(33022).checked);
    Command(33023);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Optimizer Sort", u"")), 1u);
    EXPECT_TRUE(Item(33023).checked);
    EXPECT_FALSE(Item(33022).checked);
    // Another user's key holds its own order.
    const std::u16string key = NRegEntries::PropUserId();
    NRegEntries::SetPropUserId(u"Software\\Telvora\\Zuvo\\Users\\Bo");
    EXPECT_TRUE(Item(33022).checked);
    NRegEntries::SetPropUserId(key.c_str());
    EXPECT_TRUE(Item(33023).checked);
    Command(33069);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Users Sort", u"")), 1u);

    // Twice: on, then off, though no engine stores the first.
    Command(33053);
    Command(33053);
    EXPECT_EQ(Settled(), (std::vector<std::string>{"EnableLogs", "DisableLogs"}));
}

// The menu reads the machine's log switch once and again with each
// keep-alive, not for every popup: right after the switch command it shows
// the switch asked for, however late the engine stores it, and the machine's
// value wins again once stored, changed by another program, or never stored.
TEST_F(MainWindowCommands, TheLogSwitchShowsAtOnceAndTheMachineValueWinsOnceStoredOrGivenUp) {
    const auto storeDiag = [](DWORD value) {
        CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, value, true, NRegEntries::APP_PROP_PATH);
    };
    // The user hive's copy is not the machine's switch.
    CProperty(NRegEntries::PROP_DIAG_MODE_VAL, 1, true, NRegEntries::APP_PROP_PATH);
    storeDiag(0);
    Open();
    EXPECT_FALSE(Item(33053).checked);
    storeDiag(1);
    EXPECT_FALSE(Item(33053).checked) << "read with the keep-alive, not for every popup";
    KeepAlive();
    EXPECT_TRUE(Item(33053).checked) << "another program switched it on";

    Command(33053);  // asks the engine to switch it off
    EXPECT_FALSE(Item(33053).checked) << "the switch shows at once";
    KeepAlive();
    EXPECT_FALSE(Item(33053).checked) << "the engine has not stored it yet";
    storeDiag(0);
    KeepAlive();
    EXPECT_FALSE(Item(33053).checked);
    storeDiag(1);
    KeepAlive();
    EXPECT_TRUE(Item(33053).checked) << "switched on again elsewhere";

    Command(33053);  // off again, but the switch never takes: the machine's value stays on
    storeDiag(1);
    for (int tick = 0; tick < 2; ++tick) {
        KeepAlive();
        EXPECT_FALSE(Item(33053).checked) << "keep-alive " << tick;
    }
    KeepAlive();
    EXPECT_TRUE(Item(33053).checked) << "the machine's value after three keep-alives";
    EXPECT_EQ(Settled(), (std::vector<std::string>{"DisableLogs", "DisableLogs"}));
}

TEST_F(MainWindowCommands, LogInWithoutTheCommunityWarnsAndChangesNothing) {
    Open();
    {
        BoxWatch watch(nullptr);
        Command(32974);
        EXPECT_EQ(watch.Texts(), std::vector<std::u16string>{NResMan::LoadResString(65).Str()});
    }
    EXPECT_TRUE(Settled().empty());
}

TEST_F(MainWindowCommands, ExitStoresTheWindowsStateClosesDownOnceAndACancelledSessionEndChangesNothing) {
    Open();
    CProperty(u"Crash Magic Number", CZuvoApp::CRASH_MAGIC, true, NRegEntries::APP_PROP_PATH);
    m_dlg->SendMessage(WM_ENDSESSION, FALSE, 0);
    EXPECT_FALSE(m_dlg->IsExiting());
    EXPECT_FALSE(m_dlg->IsClosedDown());
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Crash Magic Number", NRegEntries::APP_PROP_PATH)), CZuvoApp::CRASH_MAGIC);
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd)) << "the window works on";

    CProperty(CFrameDlg::REG_SIZE_STATE_VAL, 2, true, NRegEntries::APP_PROP_PATH);
    Command(32967);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Bring to focus", NRegEntries::APP_PROP_PATH)), 1u);
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_TRUE(m_dlg->IsExiting());
    EXPECT_TRUE(m_dlg->IsClosedDown());
    EXPECT_TRUE(CConductorMan::GetInstance().IsConductorExiting());
    EXPECT_EQ(static_cast<DWORD>(CProperty(CFrameDlg::REG_SIZE_STATE_VAL, NRegEntries::APP_PROP_PATH)), 0u);
    // Once: a second close-down writes nothing.
    CProperty(CFrameDlg::REG_SIZE_STATE_VAL, 2, true, NRegEntries::APP_PROP_PATH);
    m_dlg->CloseDown();
    EXPECT_EQ(static_cast<DWORD>(CProperty(CFrameDlg::REG_SIZE_STATE_VAL, NRegEntries::APP_PROP_PATH)), 2u);
}

// The records the window writes for its log-in command, power events, timers,
// exit and the session's end: each under its own message id, with the event
// or the timer's id where it has one.
TEST_F(MainWindowCommands, CommandsPowerEventsTimersAndTheEndWriteTheirOwnTraceRecords) {
    struct Case {
        const char* what;
        std::function<void(CMainDlg&)> act;
        std::vector<std::pair<unsigned, std::string>> records;  // id and first payload field ("" none)
    };
    const Case cases[] = {
        {"the log-in command without the community",
         [](CMainDlg& dlg) {
             BoxWatch watch(nullptr);
             dlg.SendMessage(WM_COMMAND, 32974, 0);
         },
         {{785, ""}}},
        {"a low battery",
         [](CMainDlg& dlg) { dlg.SendMessage(WM_POWERBROADCAST, PBT_APMBATTERYLOW, 0); },
         {{787, "9"}, {789, ""}}},
        {"a suspend", [](CMainDlg& dlg) { dlg.SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0); }, {{787, "4"}}},
        {"an event of no name",
         [](CMainDlg& dlg) { dlg.SendMessage(WM_POWERBROADCAST, 0x55, 0); },
         {{787, "85"}, {790, ""}}},
        {"a timer of no use", [](CMainDlg& dlg) { dlg.SendMessage(WM_TIMER, 4242, 0); }, {{794, "4242"}}},
        {"the session's end", [](CMainDlg& dlg) { dlg.SendMessage(WM_ENDSESSION, TRUE, 0); }, {{791, ""}}},
        {"the exit command", [](CMainDlg& dlg) { dlg.SendMessage(WM_COMMAND, 32967, 0); }, {{793, ""}}},
    };
    const std::vector<unsigned> named = {785, 787, 789, 790, 791, 793, 794};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMainDlg& dlg = Open();
        CLoggerProbe::StartCapture();
        c.act(dlg);
        std::vector<std::pair<unsigned, std::string>> seen;
        for (const std::string& record : CLoggerProbe::TakeRecords()) {
            const SParsedRecord parsed = SParsedRecord::Parse(record);
            if (std::find(named.begin(), named.end(), parsed.MessageId()) == named.end()) continue;
            seen.emplace_back(parsed.MessageId(), parsed.payload.empty() ? std::string() : parsed.payload[0]);
        }
        CLoggerProbe::StopCapture();
        EXPECT_EQ(seen, c.records);
        if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        g_pMainDlg = nullptr;
    }
}

TEST_F(MainWindowCommands, TheMenusDisconnectLeavesTheSpotsPageInManualMode) {
    Open();
    Apply(SState{"connected", false, false, false, true});
    CConductorDatabase::GetInstance().SetManualMode(false);
    ASSERT_TRUE(CConductorDatabase::GetInstance().IsConnectedAP());
    COptimizerView& spots = m_dlg->SpotsView();
    spots.SetModeButtons(true);
    ASSERT_TRUE(spots.AutoButton().IsChecked());
    Command(33052);
    EXPECT_TRUE(spots.ManualButton().IsChecked());
    EXPECT_FALSE(spots.ManualButton().IsWindowEnabled());
    EXPECT_FALSE(spots.AutoButton().IsChecked());
    EXPECT_TRUE(spots.AutoButton().IsWindowEnabled());
    EXPECT_EQ(Settled(), std::vector<std::string>{"Disconnect"});
}

// The service lost and back (started again, it knows no user): the window
// logs in again as at its start, once per return, besides pushing the
// user's preferences.
TEST_F(MainWindowCommands, TheServiceBackAfterItWasLostGetsTheStartsLogInAgain) {
    Open();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            BoxWatch watch(nullptr);
            m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 0, 0);
        }
        ASSERT_TRUE(m_dlg->IsEngineSessionLost());
        m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 1, 0);
        // A second word that it is back changes nothing.
        m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 1, 0);
        hl::DispatchPending();
        EXPECT_FALSE(m_dlg->IsEngineSessionLost());
    }
    const std::vector<std::string> sent = Settled();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Login"), 2) << "one log-in per return";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SetPreferences"), 2);
}

// The logic's list as a restarted service gives it: one network, in the
// state `status` (5 connected, 2 obtaining its address, 0 idle).
zuvo::zuvoeng::CApInfoExtVec OneNetwork(int status) {
    zuvo::zuvoeng::CApInfoExt engine;
    engine.SetBssid("020000000d01");
    engine.SetSsid("Corner");
    engine.SetApInfo(static_cast<zuvo::zuvoeng::EAP_INFO>(2));
    engine.SetConnectionStatus(static_cast<zuvo::zuvoeng::ECONNECTION_STATUS>(status));
    zuvo::zuvoeng::CApInfoExtVec list;
    list.SetApInfoExtVec({engine});
    return list;
}

std::string ShownJoined() {
    std::string bssid;
    if (CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP())
        ap->m_bssid.ToStdString(bssid);
    return bssid;
}

// The service started again and took up the network the machine is still on
// before the window's session came back (its keep-alive runs every ten
// seconds; nothing more is told once the service has settled): the window
// names the network the list it reads again shows joined or joining, and
// no longer the one of the service that went when the list shows none.
TEST_F(MainWindowCommands, TheServiceBackShowsTheConnectionItsListHolds) {
    struct Case {
        int status;
        const char* shown;
    };
    const Case cases[] = {{5, "020000000d01"}, {2, "020000000d01"}, {0, ""}};
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Before the service went, the window showed the network joined.
        model.PrepareGuiAPInfoList(OneNetwork(5));
        m_dlg->RefreshSpots(false);
        ASSERT_EQ(ShownJoined(), "020000000d01");
        {
            BoxWatch watch(nullptr);
            m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 0, 0);
        }
        model.PrepareGuiAPInfoList(OneNetwork(c.status));
        m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 1, 0);
        hl::DispatchPending();
        ASSERT_FALSE(m_dlg->IsEngineSessionLost());
        EXPECT_EQ(ShownJoined(), c.shown);
    }
    model.PrepareGuiAPInfoList(zuvo::zuvoeng::CApInfoExtVec());
    m_dlg->RefreshSpots(true);
}

TEST_F(MainWindowCommands, TheSessionsEndClosesDownAndMarksACleanEnd) {
    Open();
    CProperty(u"Crash Magic Number", CZuvoApp::CRASH_MAGIC, true, NRegEntries::APP_PROP_PATH);
    m_dlg->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(m_dlg->IsExiting());
    EXPECT_TRUE(m_dlg->IsClosedDown());
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Crash Magic Number", NRegEntries::APP_PROP_PATH)), 0u);
}

TEST_F(MainWindowCommands, NoticeResultsWriteThePremiumChoiceAndConnectToTheNamedNetwork) {
    CRefCountPtr<SGuiAPInfo> cafe(new SGuiAPInfo());
    cafe->m_ssid.FromStdString("cafe");
    cafe->m_availability = 2;
    CConductorDatabase::GetInstance().SetGuiApInfoList({cafe});
    Open();
    struct Case {
        int code;
        const char16_t* ssid;  // nullptr: none handed
        DWORD choice;          // 0: unchanged
        const char* command;   // what reaches the engine, or nullptr
    };
    const Case cases[] = {
        {0, nullptr, 0, nullptr},          {5, u"cafe", 1, "ConnectByBSSID"}, {7, u"cafe", 3, "ConnectByBSSID"},
        {9, u"cafe", 1, "ConnectByBSSID"}, {5, u"elsewhere", 1, nullptr},     {6, nullptr, 2, "Connect"},
        {8, nullptr, 2, "Connect"},        {11, nullptr, 0, nullptr},         {4, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, 0, true, NRegEntries::APP_PROP_PATH);
        m_queue = std::make_unique<CGUIToCore>(m_target, 5000);
        CZuvoApp::UseQueue(m_queue.get());
        const size_t before = Sent().size();
        // The handler frees the name it was handed (the leak checker sees).
        auto* ssid = c.ssid ? new CString(c.ssid) : nullptr;
        m_dlg->SendMessage(CMainDlg::WM_NOTICE_RESULT, reinterpret_cast<WPARAM>(ssid), c.code);
        const std::vector<std::string> sent = Settled();
        EXPECT_EQ(
            static_cast<DWORD>(CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH)),
            c.choice);
        if (c.command) {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), c.command);
        } else {
            EXPECT_EQ(sent.size(), before);
        }
    }
    CConductorDatabase::GetInstance().SetGuiApInfoList({});
}

TEST_F(MainWindowCommands, TheRegistrationCheckClearsBothValuesAndTheLogInPushesTheDefaultsToTheEngine) {
    CProperty(u"ShowRegisterationWizard", 1, true, NRegEntries::APP_PROP_PATH);
    CProperty(u"ZuvoUpgrade", 1, true, NRegEntries::APP_PROP_PATH);
    Open();
    hl::DispatchPending();
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"ShowRegisterationWizard", NRegEntries::APP_PROP_PATH)), 0u);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"ZuvoUpgrade", NRegEntries::APP_PROP_PATH)), 0u);

    CProperty(u"Disconnect timeout", 0, true, u"");
    CProperty(u"Http delay timeout", 7, true, u"");
    m_dlg->ApplyUserPreferences();
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Manual connect timeout", u"")), 30u);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Min to Tray", u"")), 1u);
    EXPECT_EQ(static_cast<DWORD>(CProperty(NRegEntries::PROP_SEEN_BY_VAL, u"")), 2u);
    const auto sent = Settled();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SetPreferences"), sent.end());
}

std::vector<std::string> g_entries;
void NoteEntry(const char* entry) { g_entries.push_back(entry); }

TEST_F(MainWindowCommands, PowerEventsInABurstRunTheResumeStepsOncePerResumeAndAnswerEveryEvent) {
    Open();
    g_entries.clear();
    CMainDlg::ObserveEntries(&NoteEntry);
    for (UINT event : {UINT{PBT_APMSUSPEND}, UINT{PBT_APMRESUMESUSPEND}, UINT{PBT_APMRESUMECRITICAL},
                       UINT{PBT_APMBATTERYLOW}, UINT{PBT_APMPOWERSTATUSCHANGE}})
        EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, event, 0), TRUE) << event;
    CMainDlg::ObserveEntries(nullptr);
    EXPECT_EQ(std::count(g_entries.begin(), g_entries.end(), "RefreshSpots"), 2);
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
}

// A notice shown before the machine slept, also one that waits for an
// answer (a premium spot's, with its stay time, kept on restore), is closed
// by the resume, not by the suspend that comes before it.
TEST_F(MainWindowCommands, AResumeClosesTheNoticeShownBeforeTheSleep) {
    CTraySupport support;
    CTraySupport::UseInstance(&support);
    Open();
    const auto pumpUntil = [](const std::function<bool()>& condition) {
        return Eventually([&] {
            hl::DispatchPending();
            return condition();
        });
    };
    std::vector<STrayNoticeLine> lines;
    for (const WCHAR* text : {u"First line", u"Second line", u"Third line", u"Fourth line"}) lines.emplace_back(text);
    support.ShowNotice(CTrayNoticeWindow::kPremiumAvailable, lines, 600, m_dlg->m_hWnd, false, true, true, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return support.IsNoticeShown(); }));
    EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    hl::DispatchPending();
    EXPECT_TRUE(support.IsNoticeShown());
    EXPECT_EQ(m_dlg->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);
    EXPECT_TRUE(pumpUntil([&] { return !support.IsNoticeShown(); }));
    m_dlg->DestroyWindow();
    hl::DispatchPending();
    m_dlg.reset();
    support.Terminate();
    CTraySupport::UseInstance(nullptr);
}

// The worker: one call at a time, never doubled, and the window told once
// per change of the engine's answer.
TEST(KeepAliveWorker, ARunningCallIsNotDoubledAndEachChangeOfTheAnswerIsToldOnce) {
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> answer{true};
    std::atomic<int> inside{0};
    std::vector<bool> told;
    std::mutex toldLock;
    {
        CKeepAliveWorker worker(
            [&] {
                ++inside;
                std::unique_lock<std::mutex> hold(lock);
                cv.wait(hold, [&] { return release; });
                release = false;
                return answer.load();
            },
            [&](bool alive) {
                std::lock_guard<std::mutex> hold(toldLock);
                told.push_back(alive);
            });
        ASSERT_TRUE(worker.Request());
        ASSERT_TRUE(Eventually([&] { return inside == 1; }));
        EXPECT_FALSE(worker.Request()) << "a call runs: not doubled";
        answer = false;
        for (int round = 0; round < 3; ++round) {
            {
                std::lock_guard<std::mutex> hold(lock);
                release = true;
            }
            cv.notify_all();
            ASSERT_TRUE(Eventually([&] { return worker.Runs() == round + 1; }));
            if (round == 1) answer = true;
            if (round < 2) {
                ASSERT_TRUE(worker.Request());
                ASSERT_TRUE(Eventually([&] { return inside == round + 2; }));
            }
        }
    }
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

}  // namespace main_window_commands_test
