// The tray icon on the headless display: its picture and tooltip per tick
// over the tray states with and without waiting events, the cut texts, the
// menu a right click opens, the clicks, and the icon's return after the
// taskbar was re-created.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CSysEventsMan.h"
#include "CTray.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "MachineRootFixture.h"
#include "NConductorGlobals.h"
#include "SGuiAPInfo.h"
#include "SpotDrawing.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/Window.h"
#include "zuvo/resources/LangIds.h"

namespace {

namespace hl = zuvo::ui::headless;

// The tray states under test are set here and read through TrayIconTestState. SetUp does not reset
// the value, so it carries over from one test to the next in the same process, and a test whose
// result depends on the state sets it before the first tick or click.
int g_trayIconState = CZuvoApp::TRAY_IDLE;
int TrayIconTestState() { return g_trayIconState; }

// Events that wait; showing one only counts it.
class CTrayIconTestEvents : public CSysEventsMan {
public:
    int shown = 0;

protected:
    // Counts the call and opens nothing, so a test can tell that an event was shown without a
    // dialog to answer.
    void OnShowSysEvent(CSysEvent*) override { ++shown; }
};

// The result points into the vector passed in, so a caller that reads the icon keeps that vector
// in a local first. Passing a temporary is fine only for a comparison with null.
const zuvo::ui::TrayIcon* FindTrayIcon(const std::vector<zuvo::ui::TrayIcon>& icons, HWND owner) {
    for (const zuvo::ui::TrayIcon& icon : icons)
        if (icon.owner == owner && icon.id == CTray::ICON_ID) return &icon;
    return nullptr;
}

// Gives each test its own tray, events, support and, on request, a main window, and hooks them
// into the globals the program reads. The fixture has the same name as the host's icon struct,
// which is why that one is spelled zuvo::ui::TrayIcon throughout.
class TrayIcon : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        CTray::UseStateSource(&TrayIconTestState);
        // The frame counter is static and outlives a tray; without the reset an animation would
        // start at whatever frame the previous test reached.
        CTray::ResetFrameCounter();
        m_events = std::make_unique<CTrayIconTestEvents>();
        // The global holds a plain pointer while m_events owns the object. Whoever replaces
        // m_events has to set this pointer again.
        NConductorGlobals::SysEventsMan = m_events.get();
        CTraySupport::UseInstance(&m_support);
    }
    void TearDown() override {
        // The tray goes first, while the state source, the events and the main window it may use
        // are still in place.
        m_tray.reset();
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            // The window is destroyed but its object still lives here, so messages left in the
            // queue are handled before the dialog object is freed.
            hl::DispatchPending();
            m_dlg.reset();
        }
        g_pMainDlg = nullptr;
        NConductorGlobals::SysEventsMan = nullptr;
        CTray::UseStateSource(nullptr);
        CTray::ObserveMenu(nullptr);
        // The database is a singleton: an empty pointer drops the connected spot, which would
        // otherwise still be there for the next test.
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        // The support is ended while it is still the registered instance, and unregistered before
        // the member itself is destroyed.
        m_support.Terminate();
        CTraySupport::UseInstance(nullptr);
    }

    CTray& MakeTray() {
        m_tray = std::make_unique<CTray>();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a reference.
        EXPECT_TRUE(m_tray->Create());
        return *m_tray;
    }

    // The picture the host holds for the tray's icon now.
    std::vector<uint32_t> HostPixels() {
        const auto icons = hl::TrayIcons();
        const zuvo::ui::TrayIcon* icon = FindTrayIcon(icons, m_tray->m_hWnd);
        // No icon gives an empty vector. Two missing icons would therefore compare equal, so the
        // tests check that a reference picture is not empty before they compare against it.
        return icon ? icon->pixels : std::vector<uint32_t>();
    }
    std::u16string HostTip() {
        const auto icons = hl::TrayIcons();
        const zuvo::ui::TrayIcon* icon = FindTrayIcon(icons, m_tray->m_hWnd);
        return icon ? icon->tip : u"<no icon>";
    }

    void AddWaitingEvents(int count) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(m_events->AddEvent(new SLoginTwiceInfo));
    }

    // The spot connected under the name's bytes; its description as the
    // spots list gives it.
    std::u16string ConnectSpot(const std::string& name) {
        CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
        // The name is copied as raw bytes with its length, so UTF-8 names pass through without any
        // conversion.
        ap->m_ssid.assign(name.data(), static_cast<unsigned>(name.size()));
        ap->m_connectionState = 5;
        ap->m_availability = 2;
        ap->m_normalRssi = 7.5f;
        CConductorDatabase::GetInstance().SetConnectedAP(ap);
        // The expected text comes from the same function the spots list uses, so the tests follow
        // its wording instead of repeating it.
        return GetSpotDescription(*ap, true).Str();
    }

    CMainDlg& OpenMainWindow() {
        m_dlg = std::make_unique<CMainDlg>();
        // Set before Create, so that code running during the window's creation already finds the
        // main dialog.
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
        return *m_dlg;
    }

    CTraySupport m_support;
    std::unique_ptr<CTrayIconTestEvents> m_events;
    std::unique_ptr<CTray> m_tray;
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(TrayIcon, PicturesAndTipsFollowTheStateTheChatAndTheWaitingEvents) {
    struct SCase {
        int state;
        bool chat;
        int events;
        std::vector<int> icons;  // the icon index of each tick
        std::u16string tip;
    };
    // The connected spot's description after string 585.
    const std::u16string connected = u"Connected to " + ConnectSpot("CafeNet");
    // rfind with position 0 matches only at the start, so this is a prefix test; what follows the
    // bar is left to the description.
    ASSERT_EQ(connected.rfind(u"Connected to CafeNet | ", 0), 0u) << zuvo::text::ToUtf8(connected);
    // Five ticks are enough to see each cycle wrap: connecting runs 8, 9, 10, 11 and is back at 8
    // on the fifth tick, the blink runs 4, 5, 6 and is back at 4 on the fourth. The spot stays
    // connected through all cases, so the tips of states 0, 12 and 3 also show that the state
    // decides the text, not the database.
    const std::vector<SCase> cases = {
        {0, false, 0, {8, 9, 10, 11, 8}, u"Connecting..."},
        {0, true, 0, {4, 5, 6, 4, 5}, u"Connecting..."},
        // Events do not blink while connecting, idle or closing.
        {0, false, 2, {8, 9, 10, 11, 8}, u"Connecting..."},
        {2, false, 0, {2, 2, 2, 2, 2}, connected},
        {2, true, 0, {4, 5, 6, 4, 5}, connected},
        {2, false, 2, {4, 5, 6, 4, 5}, connected + u"\n2 new events"},
        {7, false, 0, {7, 7, 7, 7, 7}, connected},
        {7, false, 2, {4, 5, 6, 4, 5}, connected + u"\n2 new events"},
        {12, false, 0, {12, 12, 12, 12, 12}, u"Zuvo - not connected"},
        {12, false, 2, {12, 12, 12, 12, 12}, u"Zuvo - not connected"},
        {12, true, 2, {4, 5, 6, 4, 5}, u"Zuvo - not connected"},
        {3, false, 0, {3, 3, 3, 3, 3}, u"Zuvo is closing..."},
        {3, false, 2, {3, 3, 3, 3, 3}, u"Zuvo is closing..."},
    };
    CTray& tray = MakeTray();
    // Every picture as the host keeps it: the animation's and the blink's
    // frames differ from each other and from the steady pictures.
    std::vector<std::vector<uint32_t>> pictures(CTray::ICON_COUNT);
    for (int i = 0; i < CTray::ICON_COUNT; ++i) {
        ASSERT_NE(tray.GetIcon(i), nullptr) << i;
        // Each picture is sent to the host and read back, so the ticks below compare host pixels
        // with host pixels.
        tray.SetIcon(tray.GetIcon(i));
        pictures[i] = HostPixels();
        ASSERT_FALSE(pictures[i].empty()) << i;
    }
    // Ten pictures give 45 pairs, each compared once because of a < b. Indices 0, 1 and 3 are not
    // in the lists, so nothing is claimed about how they differ.
    for (int a : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        for (int b : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
            if (a < b) {
                EXPECT_NE(pictures[a], pictures[b]) << a << " and " << b;
            }

    for (const SCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + (c.chat ? ", chat" : "") + ", " + std::to_string(c.events) +
                     " events");
        // A new manager per case drops the events of the case before. The assignment frees the old
        // one, so the global has to be set again before the next tick reads it.
        m_events = std::make_unique<CTrayIconTestEvents>();
        NConductorGlobals::SysEventsMan = m_events.get();
        AddWaitingEvents(c.events);
        g_trayIconState = c.state;
        tray.SetChatWaiting(c.chat);
        CTray::ResetFrameCounter();
        for (size_t tick = 0; tick < c.icons.size(); ++tick) {
            // The handler is called directly: one pass of the loop is one tick, without waiting
            // for a real timer.
            tray.OnTimer(CTray::TIMER_ID);
            EXPECT_EQ(HostPixels(), pictures[c.icons[tick]]) << "tick " << tick << ", index " << c.icons[tick];
        }
        EXPECT_EQ(HostTip(), c.tip);
    }
}

// A name from the air in UTF-8 (Chinese, emoji) reads in the tip as the
// spots list shows it.
TEST_F(TrayIcon, TheConnectedTipShowsAUtf8NameAsTheSpotsListDoes) {
    CTray& tray = MakeTray();
    g_trayIconState = CZuvoApp::TRAY_CONNECTED;
    for (const std::u16string& name :
         {std::u16string(u"\u5496\u5561\u9986"), std::u16string(u"Caf\u00e9 \u2615\U0001F600")}) {
        const std::string bytes = zuvo::text::ToUtf8(name);
        const std::u16string description = ConnectSpot(bytes);
        tray.OnTimer(CTray::TIMER_ID);
        EXPECT_EQ(HostTip(), u"Connected to " + description) << bytes;
        // The check above would also pass if the tip and the description garbled the name in the
        // same way; this one holds the tip to the name itself.
        EXPECT_EQ(HostTip().rfind(u"Connected to " + name + u" | ", 0), 0u) << bytes;
    }
}

TEST_F(TrayIcon, TipAndBalloonAreCutAtTheirFieldsNeverInsideAPair) {
    CTray& tray = MakeTray();
    struct SCase {
        std::u16string text;
        bool balloon;
        std::u16string expected;
    };
    const std::u16string a127(127, u'a');
    const std::u16string b255(255, u'b');
    const std::u16string pair = u"\U0001F600";
    // Lengths count UTF-16 units, and the emoji takes two. 126 letters and the pair make 128: a
    // plain cut at 127 would keep half of the pair, so the whole pair goes and 126 letters stay.
    // The balloon does the same at 255: 254 letters and the pair end as 254 letters.
    const std::vector<SCase> cases = {
        {a127, false, a127},
        {a127 + u"x", false, a127},
        {std::u16string(126, u'a') + pair, false, std::u16string(126, u'a')},
        {b255, true, b255},
        {b255 + u"yz", true, b255},
        {std::u16string(254, u'b') + pair + u"c", true, std::u16string(254, u'b')},
        {std::u16string(10000, u'c'), true, std::u16string(255, u'c')},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + (c.balloon ? " balloon" : " tip"));
        if (c.balloon) tray.ShowBalloon(c.text.c_str());
        else tray.SetTip(c.text.c_str());
        const auto icons = hl::TrayIcons();
        const zuvo::ui::TrayIcon* icon = FindTrayIcon(icons, tray.m_hWnd);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(c.balloon ? icon->balloonText : icon->tip, c.expected);
    }
    EXPECT_EQ(tray.NotifyData().cbSize, 952u);
    EXPECT_EQ(tray.NotifyData().uCallbackMessage, static_cast<UINT>(WM_USER + 333));
}

TEST_F(TrayIcon, ComesBackWithinOneTickAfterTheTaskbarIsRecreated) {
    g_trayIconState = CZuvoApp::TRAY_IDLE;
    CTray& tray = MakeTray();
    tray.OnTimer(CTray::TIMER_ID);
    const std::vector<uint32_t> before = HostPixels();
    ASSERT_FALSE(before.empty());
    hl::TrayHostRestart();
    // Proves that the restart really dropped the icon, so the match after the tick comes from an
    // icon added again.
    EXPECT_EQ(FindTrayIcon(hl::TrayIcons(), tray.m_hWnd), nullptr);
    tray.OnTimer(CTray::TIMER_ID);
    EXPECT_EQ(HostPixels(), before);
    EXPECT_EQ(HostTip(), u"Zuvo - not connected");
    // Without a tick: the tray that comes back tells the icon, which adds itself again.
    hl::TrayHostRestart();
    const DWORD start = GetTickCount();
    // The deadline only bounds the wait. If the icon never returns, HostPixels is empty and the
    // comparison below fails, as the picture before was not empty.
    while (FindTrayIcon(hl::TrayIcons(), tray.m_hWnd) == nullptr && GetTickCount() - start < 60000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        hl::DispatchPending();
    }
    EXPECT_EQ(HostPixels(), before);
}

// The menu about to be tracked: its commands and which are greyed; then a
// key chooses (or Escape dismisses) once the menu loop runs.
struct STrayMenuSeen {
    // Separators are recorded as 0, the value GetMenuItemID gives for them; the zeros in the
    // expected lists are these.
    std::vector<UINT> commands;
    bool disconnectGreyed = false;
    int opened = 0;
};
STrayMenuSeen g_trayMenuSeen;
// The keys must end the menu, by a choice or by Escape, or its loop would go on waiting for input.
std::vector<UINT> g_trayMenuKeys = {VK_ESCAPE};

void TrayMenuPressKey(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed; stopping it first keeps the keys from being pressed a
    // second time.
    KillTimer(nullptr, id);
    for (UINT key : g_trayMenuKeys) hl::KeyPress(key);
}

void ObserveTrayMenu(HMENU menu) {
    ++g_trayMenuSeen.opened;
    g_trayMenuSeen.commands.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) g_trayMenuSeen.commands.push_back(GetMenuItemID(menu, i));
    // GetMenuState returns all bits set for a command that is not in the menu, which would read as
    // greyed too. The tests compare the command list as well, so a missing item does not go
    // unnoticed.
    g_trayMenuSeen.disconnectGreyed = (GetMenuState(menu, CTray::CMD_DISCONNECT, MF_BYCOMMAND) & MF_GRAYED) != 0;
    // The observer runs before the menu takes input, so keys pressed here would come too early.
    // The timer has no window and fires from the message loop, by then the menu's own.
    SetTimer(nullptr, 0, 1, &TrayMenuPressKey);
}

TEST_F(TrayIcon, RightButtonReleaseOpensTheMenuByTheStateAndTheEvents) {
    CMainDlg& dlg = OpenMainWindow();
    MakeTray();
    CTray::ObserveMenu(&ObserveTrayMenu);
    struct SCase {
        int state;
        int events;
        bool connected;
        bool disabled;  // a modal dialog of the main window is open
        std::vector<UINT> commands;
        bool greyed;
    };
    const std::vector<UINT> plain = {CTray::CMD_OPTIONS, CTray::CMD_DISCONNECT, CTray::CMD_OPEN, 0, CTray::CMD_EXIT};
    const std::vector<UINT> withEvents = {CTray::CMD_SHOW_EVENTS, 0, CTray::CMD_OPTIONS, CTray::CMD_DISCONNECT,
                                          CTray::CMD_OPEN,        0, CTray::CMD_EXIT};
    // An empty command list means that no menu may open. In the cases with a menu, Disconnect is
    // greyed where no spot is connected.
    const std::vector<SCase> cases = {
        {12, 0, false, false, plain, true},
        {2, 0, true, false, plain, false},
        {2, 2, true, false, withEvents, false},
        // While connecting the events do not count: no event items.
        {0, 2, false, false, plain, true},
        // Closing: no menu at all; a modal dialog: no menu, the window rises.
        {3, 0, false, false, {}, false},
        {2, 0, true, true, {}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", " + std::to_string(c.events) + " events" +
                     (c.disabled ? ", modal" : ""));
        m_events = std::make_unique<CTrayIconTestEvents>();
        NConductorGlobals::SysEventsMan = m_events.get();
        AddWaitingEvents(c.events);
        g_trayIconState = c.state;
        if (c.connected) ConnectSpot("CafeNet");
        else CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        // A modal dialog disables its owner, so a disabled main window is enough to stand for one.
        dlg.EnableWindow(!c.disabled);
        // Hidden before every click, so a visible window at the end of the case can only have been
        // raised by that click.
        dlg.ShowWindow(SW_HIDE);
        // Cleared so that a case without a menu sees zero openings and no commands, not those of
        // the case before.
        g_trayMenuSeen = STrayMenuSeen();
        g_trayMenuKeys = {VK_ESCAPE};
        ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_RBUTTONUP));
        hl::DispatchPending();
        EXPECT_EQ(g_trayMenuSeen.opened, c.commands.empty() ? 0 : 1);
        EXPECT_EQ(g_trayMenuSeen.commands, c.commands);
        if (!c.commands.empty()) {
            EXPECT_EQ(g_trayMenuSeen.disconnectGreyed, c.greyed);
        }
        // Only the modal case raises the window.
        EXPECT_EQ(dlg.IsWindowVisible() != FALSE, c.disabled);
    }
    // The last case leaves the window disabled.
    dlg.EnableWindow(TRUE);
}

TEST_F(TrayIcon, MenuCommandsReachTheMainWindow) {
    CMainDlg& dlg = OpenMainWindow();
    MakeTray();
    CTray::ObserveMenu(&ObserveTrayMenu);
    g_trayIconState = CZuvoApp::TRAY_CONNECTED;
    ConnectSpot("CafeNet");
    // "Open Zuvo" (the second item marked O) brings the hidden window to the front.
    dlg.ShowWindow(SW_HIDE);
    // Options comes first in the menu and is marked O as well. With two such items the key only
    // moves the selection, so the second press reaches Open and Return chooses it.
    g_trayMenuKeys = {'O', 'O', VK_RETURN};
    ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_RBUTTONUP));
    hl::DispatchPending();
    EXPECT_TRUE(dlg.IsWindowVisible());
    // A double click does the same; while closing it does nothing.
    dlg.ShowWindow(SW_HIDE);
    g_trayIconState = CZuvoApp::TRAY_EXITING;
    ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_LBUTTONDBLCLK));
    hl::DispatchPending();
    EXPECT_FALSE(dlg.IsWindowVisible());
    g_trayIconState = CZuvoApp::TRAY_CONNECTED;
    // The same click on the same hidden window now works, which shows that the closing state alone
    // held it back before. No events wait in this test; with some, a double click shows an event.
    ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_LBUTTONDBLCLK));
    hl::DispatchPending();
    EXPECT_TRUE(dlg.IsWindowVisible());
}

TEST_F(TrayIcon, DoubleClickAndTheEventsItemShowTheFirstWaitingEvent) {
    OpenMainWindow();
    MakeTray();
    CTray::ObserveMenu(&ObserveTrayMenu);
    g_trayIconState = CZuvoApp::TRAY_CONNECTED;
    AddWaitingEvents(2);
    ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_LBUTTONDBLCLK));
    hl::DispatchPending();
    EXPECT_EQ(m_events->shown, 1);
    // Showing an event takes it off the waiting list: of the two, one is left for the menu below.
    EXPECT_EQ(m_events->GetNumMsgs(), 1);
    // The menu's first item.
    g_trayMenuKeys = {VK_DOWN, VK_RETURN};
    ASSERT_TRUE(hl::TrayEvent(CTray::ICON_ID, WM_RBUTTONUP));
    hl::DispatchPending();
    EXPECT_EQ(m_events->shown, 2);
    EXPECT_EQ(m_events->GetNumMsgs(), 0);
}

}  // namespace
