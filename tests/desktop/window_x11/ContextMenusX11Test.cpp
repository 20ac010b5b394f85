// The main window's context menus on a real X server, opened as a user
// opens them: a real right click on a spots row, on the connection-status
// panel and on a users row, and Shift+F10 or the menu key over a spots row.
// Each menu shows on the screen with the items that fit what it was opened
// on. ZUVO_CONTEXT_MENU_PNG_DIR names a folder for the screen as each menu
// shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CSpotsListBox.h"
#include "CUserPrefs.h"
#include "CUsersListBox.h"
#include "CUsersView.h"
#include "MainWindowOnX11.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SGuiUserInfo.h"
#include "SpotDrawing.h"
#include "X11TestSupport.h"
#include "platform/ui/Menu.h"
#include "platform/ui/X11.h"

namespace {

// The menus offered to one window: each WM_INITMENUPOPUP's items, read as
// the menu opens (the window's procedure is chained in front of its own).
struct MenuSpy {
    HWND owner = nullptr;
    WNDPROC before = nullptr;
    std::vector<std::vector<UINT>> menus;
};
MenuSpy* g_menuSpy = nullptr;

LRESULT MenuSpyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MenuSpy* spy = g_menuSpy;
    if (spy && hwnd == spy->owner && msg == WM_INITMENUPOPUP) {
        HMENU menu = reinterpret_cast<HMENU>(wParam);
        std::vector<UINT> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) items.push_back(GetMenuItemID(menu, i));
        spy->menus.push_back(items);
    }
    return CallWindowProcW(spy ? spy->before : nullptr, hwnd, msg, wParam, lParam);
}

CRefCountPtr<SGuiAPInfo> Spot(const char* name, float signal, unsigned char macTail, int state) {
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.assign(name, static_cast<unsigned>(std::strlen(name)));
    ap->m_availability = 2;
    ap->m_preferred = true;
    ap->m_normalRssi = signal;
    ap->m_apType = 1;
    ap->m_connectionState = state;
    const unsigned char mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, macTail};
    ap->m_bssid = CMacAddr(mac);
    return ap;
}

bool Has(const std::vector<UINT>& items, UINT id) { return std::find(items.begin(), items.end(), id) != items.end(); }

// Where a menu's items show a separator at an end or two together (as
// positions; empty when none do). A separator's id is 0.
std::string StraySeparators(const std::vector<UINT>& items) {
    std::string where;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] != 0) continue;
        if (i == 0 || i + 1 == items.size() || items[i + 1] == 0) where += " " + std::to_string(i);
    }
    return where;
}

class ContextMenus : public zuvo::test::MainWindowOnX11 {
protected:
    void TearDown() override {
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        db.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        db.SetGuiApInfoList({});
        CUsersMan::GetInstance().Clear();
        MainWindowOnX11::TearDown();
    }

    // The main window on the screen with two spots, "Station Hall"
    // connected, the spots page showing them.
    void ShowWithSpots() {
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        db.SetManualMode(true);
        CRefCountPtr<SGuiAPInfo> hall = Spot("Station Hall", 6.0f, 2, 5);
        db.SetGuiApInfoList({Spot("Harbour Cafe", 8.0f, 1, 0), hall});
        db.SetConnectedAP(hall);
        ASSERT_TRUE(CreateMainWindow());
        ShowMainWindow();
        ASSERT_NE(PlacedXWindow(m_dlg->m_hWnd), 0u);
        CSpotsListBox& list = m_dlg->SpotsView().List();
        // The page makes its controls at its first paint; the refresh lists the spots then.
        ASSERT_TRUE(PumpUntil([&] {
            m_dlg->SpotsView().ShowSpotsView();
            m_dlg->SpotsView().RefreshSpots(false);
            return list.IsWindowVisible() && list.GetCount() > 2;
        }));
        m_dlg->UpdateWindow();
    }

    // The screen point of the middle of a spots row's left part.
    POINT SpotRow(const char* name) {
        CSpotsListBox& list = m_dlg->SpotsView().List();
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        for (int r = 0; r < list.GetCount(); ++r) {
            CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(list.GetRowKey(r));
            auto hold = db.Hold();
            if (!ap || SsidText(ap->m_ssid) != CString(name)) continue;
            CRect rect;
            if (list.GetItemRect(r, &rect) == LB_ERR) break;
            POINT at{rect.left + 40, rect.top + 12};
            ClientToScreen(list.m_hWnd, &at);
            return at;
        }
        ADD_FAILURE() << "no row " << name;
        return POINT{-1, -1};
    }

    // Plays the user (`act`) from a thread of its own while this thread
    // serves the windows, until a menu shows on the X server; then the
    // screen is kept as `shot` and the menu closed (as a message box
    // closes one). The items of each menu offered to `owner`.
    std::vector<std::vector<UINT>> MenusFrom(HWND owner, const std::function<bool()>& act, const char* shot) {
        MenuSpy spy;
        spy.owner = owner;
        g_menuSpy = &spy;
        spy.before = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuSpyProc)));
        std::atomic<bool> done{false}, acted{false}, shown{false}, back{false};
        std::thread user([&] {
            acted = act();
            HWND popup = nullptr;
            shown = PollUntil([&] { return (popup = FindWindowW(u"#32768", nullptr)) != nullptr; }, 15000) &&
                    MappedXWindow(popup, false) != 0;
            if (shown) Shoot(shot);
            PostMessageW(owner, WM_CANCELMODE, 0, 0);
            done = true;
            // A menu of another kind (the menu bar's) keeps this thread's
            // loop: the user's Escape ends it.
            for (int attempt = 0; attempt < 3 && !PollUntil([&] { return back.load(); }, 10000); ++attempt)
                zuvo::test::RunProgram({"xdotool", "key", "Escape"});
        });
        const bool ended = PumpUntil([&] { return done && !FindWindowW(u"#32768", nullptr); }, 60000);
        back = true;
        user.join();
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spy.before));
        g_menuSpy = nullptr;
        EXPECT_TRUE(acted) << shot << ": xdotool failed";
        EXPECT_TRUE(shown) << shot << ": no menu showed on the screen";
        EXPECT_TRUE(ended) << shot << ": the menu did not close";
        return spy.menus;
    }

    static void Shoot(const char* name) {
        const char* dir = std::getenv("ZUVO_CONTEXT_MENU_PNG_DIR");
        if (!dir) return;
        zuvo::test::TestPicture screen;
        screen.pixels = zuvo::test::x11client::Grab(zuvo::test::x11client::ForeignWindow::Root(), &screen.width,
                                                    &screen.height);
        zuvo::test::WriteTestPicture(screen, std::string(dir) + "/" + name + ".png");
    }
};

TEST_F(ContextMenus, ARightClickOnASpotsRowOpensTheSpotsMenu) {
    ShowWithSpots();
    if (HasFatalFailure()) return;
    const POINT at = SpotRow("Harbour Cafe");
    const auto menus = MenusFrom(
        m_dlg->SpotsView().List().m_hWnd, [&] { return zuvo::test::ClickAt(at.x, at.y, "3"); }, "spots-row-menu");
    ASSERT_EQ(menus.size(), 1u);
    // Not connected, available: connect, no disconnect.
    EXPECT_TRUE(Has(menus[0], CSpotsListBox::CMD_CONNECT));
    EXPECT_FALSE(Has(menus[0], CSpotsListBox::CMD_DISCONNECT));
}

// The spots menu of a spot that is no login spot and cannot be forgotten
// loses every item between its two separators and after the last: what is
// left shows no separator at an end nor two together.
TEST_F(ContextMenus, TheSpotsMenuWithoutItsLoginItemsShowsNoSeparatorAtAnEndOrTwoTogether) {
    ShowWithSpots();
    if (HasFatalFailure()) return;
    const struct {
        const char* row;
        UINT kept;
        const char* shot;
    } cases[] = {{"Harbour Cafe", CSpotsListBox::CMD_CONNECT, "spots-row-menu-plain"},
                 {"Station Hall", CSpotsListBox::CMD_DISCONNECT, "spots-row-menu-connected"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const POINT at = SpotRow(c.row);
        const auto menus = MenusFrom(
            m_dlg->SpotsView().List().m_hWnd, [&] { return zuvo::test::ClickAt(at.x, at.y, "3"); }, c.shot);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_TRUE(Has(menus[0], c.kept));
        EXPECT_EQ(StraySeparators(menus[0]), "") << "separators at these positions of " << menus[0].size();
    }
}

TEST_F(ContextMenus, ARightClickOnTheStatusPanelOpensTheConnectedSpotsMenu) {
    ShowWithSpots();
    if (HasFatalFailure()) return;
    COptimizerView& view = m_dlg->SpotsView();
    const CRect panel = view.StatusPanel().GetRect();
    ASSERT_FALSE(panel.IsRectEmpty());
    POINT at{panel.left + panel.Width() / 2, panel.top + 20};
    ClientToScreen(view.m_hWnd, &at);
    const auto menus = MenusFrom(
        view.m_hWnd, [&] { return zuvo::test::ClickAt(at.x, at.y, "3"); }, "status-panel-menu");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_TRUE(Has(menus[0], CSpotsListBox::CMD_DISCONNECT));
}

TEST_F(ContextMenus, ARightClickOnAUsersRowOpensTheUsersMenu) {
    CUsersMan::GetInstance().Clear();
    CConductorDatabase::GetInstance().SetMaxDist(100000);
    CConductorDatabase::GetInstance().SetCAPConnected(false);
    ASSERT_TRUE(CreateMainWindow());
    ShowMainWindow();
    ASSERT_NE(PlacedXWindow(m_dlg->m_hWnd), 0u);
    CUserPrefs::GetInstance().SetUserID(7);
    // The own user and one other, mapped, one mile north.
    for (auto [id, nick] : {std::pair<unsigned, const char*>{7, "me"}, {43, "Otto"}}) {
        auto* entry = new CUsersDataLocationInfo;
        entry->m_info.m_userId = id;
        std::strncpy(entry->m_info.m_nickName, nick, sizeof entry->m_info.m_nickName - 1);
        std::strncpy(entry->m_info.m_tagLine, "null", sizeof entry->m_info.m_tagLine - 1);
        entry->m_info.m_relation = 0;
        entry->m_info.m_presence = 1;
        entry->m_info.m_location = 1;
        entry->m_info.m_latitude = id == 7 ? 0 : 1 / 69.0434;
        entry->m_info.m_extra1 = 4;
        std::memcpy(entry->m_info.m_ssid, "Cafe", 4);
        CUsersMan::GetInstance().GetUsersMap()->emplace(id, entry);
    }
    CUsersListBox& list = m_dlg->UsersView().List();
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] {
        m_dlg->ShowUsersPage();
        m_dlg->UsersView().UpdateUsers();
        row = -1;
        for (int r = 0; r < list.GetCount() && row < 0; ++r)
            if (CRefCountPtr<SGuiUserInfo> u = CConductorDatabase::GetInstance().GetUserByPointer(list.GetRowKey(r)))
                if (u->m_userId == 43) row = r;
        return list.IsWindowVisible() && row >= 0;
    })) << "rows "
        << list.GetCount() << ", visible " << list.IsWindowVisible() << ", view visible "
        << m_dlg->UsersView().IsWindowVisible() << ", list window " << (list.m_hWnd != nullptr);
    m_dlg->UpdateWindow();
    CRect rect;
    ASSERT_NE(list.GetItemRect(row, &rect), LB_ERR);
    POINT at{rect.left + 60, rect.top + 12};
    ClientToScreen(list.m_hWnd, &at);
    const auto menus = MenusFrom(
        list.m_hWnd, [&] { return zuvo::test::ClickAt(at.x, at.y, "3"); }, "users-row-menu");
    ASSERT_EQ(menus.size(), 1u);
    // Another user, mapped, not logged in to the community.
    EXPECT_EQ(menus[0], (std::vector<UINT>{CUsersListBox::CMD_PROFILE, CUsersListBox::CMD_FRIEND_REQUEST,
                                           CUsersListBox::CMD_SPOTS_PAGE}));
}

TEST_F(ContextMenus, ShiftF10AndTheMenuKeyOverTheFocusedSpotsListOpenItsMenu) {
    ShowWithSpots();
    if (HasFatalFailure()) return;
    const POINT at = SpotRow("Harbour Cafe");
    HWND list = m_dlg->SpotsView().List().m_hWnd;
    // A click gives the list the focus; the pointer stays over the row.
    ASSERT_TRUE(zuvo::test::ClickAt(at.x, at.y));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == list; }));
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        const auto menus = MenusFrom(
            list,
            [&] {
                return zuvo::test::RunProgram({"xdotool", "key", key}).exitCode == 0;
            },
            std::strcmp(key, "Menu") == 0 ? "spots-menu-key" : "spots-shift-f10");
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_TRUE(Has(menus[0], CSpotsListBox::CMD_CONNECT));
    }
}

}  // namespace
