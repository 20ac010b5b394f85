/*
 * Draws the community page and switches its children between the users list, the connecting
 * animation and a state picture. Layout does nothing until the first draw has attached the
 * dialog's controls and set m_bControlsReady; from then on size, header and strip changes go
 * through LayoutChildren, which also fixes the width the compass bar is composed to. UpdateUsers
 * copies the records of CConductorDatabase into the list and settles m_bOwnUserListed, which
 * together with the guest test decides what a click on the state picture opens. A click on the
 * compass picks one of eight directions and passes it on to the list.
 */
#include "CUsersView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CBaseMsgBox.h"
#include "CCapLogic.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CODMenu.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SkinAnimation.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Input.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

CUsersView* s_pInstance = nullptr;

// A COLORREF keeps red in its lowest byte: 0x99 is blue 153, 0x33 is green 51, and red is 0.
constexpr COLORREF kTitleColour = 0x993300;  // RGB(0, 51, 153)
// The animation the view plays while the community connection is made.
constexpr UINT kAnimationGif = 344;
// The state picture's click area ends this far below its top.
constexpr int kStateClickBottom = 290;
constexpr int kGap = 2;
constexpr int kStatePictureTop = 20;

// Null when the frame is absent or is not a CMainDlg, so callers test the result.
CMainDlg* MainDlg() { return dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg); }

CODMenu* AppMenu() {
    CMainDlg* main = MainDlg();
    return main ? &main->Menu() : nullptr;
}

void MakeFont(CFont& font, int height, int weight) {
    font.CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
}

}  // namespace

BEGIN_MESSAGE_MAP(CUsersView, CBaseUsersView)
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CUsersView::CUsersView() : CBaseUsersView(IDD_609) { s_pInstance = this; }

CUsersView::~CUsersView() {
    // Clears the pointer only if it still names this view; a view constructed later keeps its
    // registration when an older one goes.
    if (s_pInstance == this) s_pInstance = nullptr;
}

CUsersView* CUsersView::GetInstance() { return s_pInstance; }

// ---- First draw and layout ----

void CUsersView::OnDraw(CDC* dc) {
    // Read before the base call, so that the answer describes the state before this draw.
    const bool first = IsFirstDraw();
    CBaseUsersView::OnDraw(dc);
    if (first) {
        OnFirstDraw();
        return;
    }
    if (m_GraphicList.m_hWnd && m_GraphicList.IsWindowVisible()) m_GraphicList.Invalidate();
}

// The order matters: controls are attached first, then the pictures are loaded because the layout
// takes its sizes from them, then the ready flag opens LayoutChildren. The compass bar and the
// graphic list come last, since they read the rectangles which that layout sets.
void CUsersView::OnFirstDraw() {
    SubClass(m_List, IDC_1404);
    SubClass(m_ListPlace, IDC_1718);
    SubClass(m_StatePicture, IDC_1626);
    SubClass(m_Animation, IDC_1627);
    SubClass(m_BarPlace, IDC_1615);
    if (m_StatePicture.m_hWnd) {
        // Gives the control a bitmap to be measured by later; the LayoutChildren call inside
        // returns at once, as m_bControlsReady is still false.
        ShowStatePicture(GUEST_COLLAPSED);
        m_StatePicture.ShowWindow(SW_HIDE);
    }
    if (m_List.m_hWnd) m_List.ShowWindow(SW_HIDE);
    m_BarLeft.LoadBitmapW(IDB_330);
    m_BarMiddle.LoadBitmapW(IDB_331);
    m_BarRight.LoadBitmapW(IDB_332);
    m_Compass.LoadBitmapW(COMPASS_PICTURE);
    // The rectangle and the centre are taken from the direction 0 picture and stay fixed. A 50 by
    // 50 picture gives x from 10 to 60 and the centre (35, 25); later pictures are drawn centred
    // on that point.
    m_CompassRect = CRect(10, 0, 10 + m_Compass.Width(), m_Compass.Height());
    m_CompassCentre = CPoint(m_Compass.Width() / 2 + 10, m_Compass.Height() / 2);
    MakeFont(m_NormalFont, 14, FW_NORMAL);
    MakeFont(m_BoldFont, 18, FW_BOLD);
    MakeFont(m_Font, 18, FW_BOLD);
    if (m_BarPlace.m_hWnd) m_BarPlace.ShowWindow(SW_HIDE);
    if (m_ListPlace.m_hWnd) m_ListPlace.ShowWindow(SW_HIDE);
    m_bControlsReady = true;
    LayoutChildren();
    ComposeCompassBar();
    if (m_List.m_hWnd) m_List.SetFocus();
    const CRect place = m_ListPlace.m_hWnd ? GetCtrlRect(m_ListPlace) : CRect(0, 0, 1, 1);
    if (m_GraphicList.Create(this, place)) {
        m_GraphicList.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Sent, not posted, so the paint is handled before the next line hides the list.
        m_GraphicList.SendMessage(WM_PAINT, 0, 0);
        m_GraphicList.ShowWindow(SW_HIDE);
    }
    LoadAnimation();
}

void CUsersView::LoadAnimation() {
    if (!m_Animation.m_hWnd) return;
    if (LoadSkinAnimation(m_Animation, kAnimationGif)) {
        // The animation's size is known only once it is loaded, so the layout runs again before
        // playing starts.
        LayoutChildren();
        m_Animation.Draw();
    }
}

void CUsersView::LayoutChildren() {
    if (!m_hWnd || !m_bControlsReady) return;
    CRect client;
    GetClientRect(&client);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Everything below hangs from this height. With a compass 60 high, a bar 50 high and a client
    // area of 300 by 400, the list gets top 62, left 2, right 298 and bottom 400. In a client area
    // shorter than 62 the list's bottom is held at its top, giving height 0.
    const int barHeight = std::max(m_Compass.Height(), m_BarMiddle.Height());
    if (m_BarPlace.m_hWnd)
        m_BarPlace.SetWindowPos(nullptr, 2, 0, std::max(0, client.Width() - 4), barHeight, flags | SWP_NOREDRAW);
    const CRect list(2, barHeight + kGap, client.right - 2, std::max<int>(barHeight + kGap, client.bottom));
    if (m_List.m_hWnd) {
        m_List.IgnoreRepaint(true);
        m_List.SetWindowPos(nullptr, list.left, list.top, list.Width(), list.Height(), flags);
        m_List.IgnoreRepaint(false);
    }
    if (m_ListPlace.m_hWnd)
        m_ListPlace.SetWindowPos(nullptr, list.left, list.top, list.Width(), list.Height(), flags | SWP_NOREDRAW);
    if (m_GraphicList.m_hWnd)
        m_GraphicList.SetWindowPos(nullptr, list.left, list.top, list.Width(), list.Height(), flags);
    if (m_StatePicture.m_hWnd) {
        const CSize picture(m_StatePicture.GetBitmapWidth(), m_StatePicture.GetBitmapHeight());
        // Negative when the picture is wider than the view: 340 in 300 gives -20, so both sides
        // are cut equally.
        const int x = (client.Width() - picture.cx) / 2;
        m_StatePicture.SetWindowPos(nullptr, x, list.top + kStatePictureTop, picture.cx, picture.cy, flags);
        // Kept in the picture's own client coordinates, so hit tests must convert the cursor with
        // the picture's ScreenToClient, not the view's.
        CRect click;
        m_StatePicture.GetClientRect(&click);
        click.bottom = kStateClickBottom;
        m_StateClickRect = click;
    }
    if (m_Animation.m_hWnd) {
        const SIZE size = m_Animation.GetSize();
        // Keeps the window at least 1 by 1 when the animation reports no size.
        const int cx = std::max<int>(1, size.cx), cy = std::max<int>(1, size.cy);
        m_Animation.SetWindowPos(nullptr, (client.Width() - cx) / 2, list.top + (list.Height() - cy) / 2, cx, cy,
                                 flags);
    }
}

// Must follow LayoutChildren, which sets the width of m_BarPlace. In a client area 300 wide the
// bar is 296 wide and m_nBarCentre becomes 148. For an empty place the previous bar and centre are
// kept.
void CUsersView::ComposeCompassBar() {
    if (!m_BarPlace.m_hWnd) return;
    CRect place = GetCtrlRect(m_BarPlace);
    place.OffsetRect(-place.left, -place.top);
    if (place.IsRectEmpty()) return;
    m_Bar.Release();
    m_Bar.CreateBitmap(place, m_BarLeft, m_BarMiddle, m_BarRight, nullptr, nullptr, false);
    m_nBarCentre = place.Width() / 2;
}

void CUsersView::SizeEvent() {
    LayoutChildren();
    ComposeCompassBar();
}

// Sizes that arrive before the first draw have no effect: LayoutChildren stops at its flag and
// ComposeCompassBar at the unattached bar window.
void CUsersView::OnSize(UINT, int, int) {
    LayoutChildren();
    ComposeCompassBar();
}

void CUsersView::OnDestroy() {
    // The animation's thread ends before the window does.
    m_Animation.Stop();
    CBaseUsersView::OnDestroy();
}

// ---- Painting ----

void CUsersView::OnPaint() {
    CPaintDC dc(this);
    // False on a paint that comes before OnFirstDraw; the OnDraw call at the end then does the
    // setup.
    if (m_bControlsReady) {
        if (m_Bar.IsValid()) m_Bar.Draw(&dc, 2, 0);
        if (m_Compass.IsValid())
            m_Compass.Draw(&dc, m_CompassCentre.x - m_Compass.Width() / 2, m_CompassCentre.y - m_Compass.Height() / 2);
        const COLORREF oldColour = dc.SetTextColor(kTitleColour);
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        CFont* oldFont = dc.SelectObject(&m_BoldFont);
        // The offsets are fixed and the text is not measured: with the centre at 148 the three
        // lines start at x 103, 80 and 113, whatever their length.
        dc.TextOut(m_nBarCentre - 45, 8, NResMan::LoadResString(IDS_631));
        dc.SelectObject(&m_NormalFont);
        dc.TextOut(m_nBarCentre - 68, 25, NResMan::LoadResString(IDS_632));
        dc.TextOut(m_nBarCentre - 35, 38, NResMan::LoadResString(IDS_633));
        // Puts the original font back, so that no member font stays selected in the device context
        // when it is released.
        if (oldFont) dc.SelectObject(oldFont);
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColour);
        const DWORD userId = CUserPrefs::GetInstance().GetUserID();
        // A change of user is noticed here, while painting. The id is stored before the update, so
        // a repaint caused by the new picture does not start another one.
        if (userId != m_nLastUserId) {
            m_nLastUserId = userId;
            UpdateStatePicture(m_bHeaderCollapsed);
        }
    }
    OnDraw(&dc);
}

void CUsersView::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    // Owner-drawn menu items are reported to the window that owns the menu, so they are handed to
    // the main dialog's menu. Without a main dialog they are dropped and do not reach the base
    // class.
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnDrawItem(item);
        return;
    }
    CBaseUsersView::OnDrawItem(id, item);
}

void CUsersView::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnMeasureItem(item);
        return;
    }
    CBaseUsersView::OnMeasureItem(id, item);
}

// ---- State pictures ----

void CUsersView::ShowStatePicture(UINT bitmap) {
    if (!m_StatePicture.m_hWnd) return;
    // Swaps the bitmap only; callers show or hide the window themselves. A new bitmap may differ
    // in size, hence the new layout.
    if (bitmap != m_nStateBitmap) {
        m_nStateBitmap = bitmap;
        m_StatePicture.SetBitmap(bitmap, true, true);
        LayoutChildren();
    }
}

UINT CUsersView::GetStatePicture() const {
    // The remembered bitmap outlives hiding, so visibility is tested too. IsWindowVisible is also
    // false while a parent is hidden.
    return m_StatePicture.m_hWnd && m_StatePicture.IsWindowVisible() ? m_nStateBitmap : 0;
}

void CUsersView::UpdateStatePicture(bool collapsed) {
    if (!m_StatePicture.m_hWnd) return;
    UINT bitmap;
    // The guest test comes first and overrides m_bOwnUserListed. A signed-in user who is listed,
    // with the header collapsed, gets 315.
    if (CCapLogic::GetInstance().IsGuestUser()) bitmap = collapsed ? GUEST_COLLAPSED : GUEST_EXPANDED;
    else if (m_bOwnUserListed) bitmap = collapsed ? ALONE_COLLAPSED : ALONE_EXPANDED;
    else bitmap = collapsed ? NOT_LISTED_COLLAPSED : NOT_LISTED_EXPANDED;
    ShowStatePicture(bitmap);
}

void CUsersView::OnStatePictureClick() {
    if (CCapLogic::GetInstance().IsGuestUser()) {
        if (CMainDlg* main = MainDlg()) {
            main->SetLoginControls(false);
            main->OpenRegistrationWizard(true);
        }
        return;
    }
    const int page = m_bOwnUserListed ? PAGE_OWN_LISTED : PAGE_NOT_LISTED;
    // Only a missing network is reported to the user; other results are ignored.
    if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(page)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(IDS_286);
}

BOOL CUsersView::PreTranslateMessage(MSG* msg) {
    // Catches the press before it is dispatched, even if a child window is its target. The cursor
    // position is used because the message's own point is relative to that target. The message
    // still goes on to the base class afterwards.
    if (msg && msg->message == WM_LBUTTONDOWN && m_StatePicture.m_hWnd && m_StatePicture.IsWindowVisible()) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        m_StatePicture.ScreenToClient(&cursor);
        if (m_StateClickRect.PtInRect(CPoint(cursor.x, cursor.y))) OnStatePictureClick();
    }
    return CBaseUsersView::PreTranslateMessage(msg);
}

BOOL CUsersView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    bool hand = false;
    if (m_StatePicture.m_hWnd && m_StatePicture.IsWindowVisible()) {
        POINT local = cursor;
        m_StatePicture.ScreenToClient(&local);
        hand = m_StateClickRect.PtInRect(CPoint(local.x, local.y)) != FALSE;
    }
    // The list's hover state is updated only when the cursor is not over the picture's click area.
    if (!hand && m_List.m_hWnd) hand = m_List.UpdateHover();
    if (hand) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // TRUE ends the handling, so the default cursor does not replace the hand.
        return TRUE;
    }
    return CBaseUsersView::OnSetCursor(wnd, hitTest, message);
}

// ---- The compass ----

int CUsersView::NearestCompassPoint(CPoint offset) {
    // Screen y grows downwards, so north is negative. The points lie about 100 from the centre, so
    // the nearest one gives the direction of the offset at any distance. For (30, -20) the squared
    // distances are 7300 to point 0, 4282 to point 1 and 5300 to point 2, so the result is 1. The
    // exact centre gives 0, with 10000 against 10082 for the diagonals.
    int best = 0;
    // Negative means that no point has been measured yet.
    long long bestDistance = -1;
    for (int i = 0; i < 8; ++i) {
        const long long dx = offset.x - kCompassPoints[i][0];
        const long long dy = offset.y - kCompassPoints[i][1];
        const long long distance = dx * dx + dy * dy;
        // The first of equal minima wins.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void CUsersView::TurnCompass(int direction) {
    // Wraps any value into 0 to 7: 8 becomes 0 and -1 becomes 7.
    direction &= 7;
    if (direction == m_nDirection) return;
    m_nDirection = direction;
    // Relies on the eight pictures having consecutive ids: direction 3 loads 339.
    m_Compass.LoadBitmapW(COMPASS_PICTURE + static_cast<UINT>(direction));
    if (m_hWnd) {
        // Draws at once for an immediate response; the invalidation then has OnPaint draw the same
        // area again, without erasing it first.
        CClientDC dc(this);
        if (m_Compass.IsValid())
            m_Compass.Draw(&dc, m_CompassCentre.x - m_Compass.Width() / 2, m_CompassCentre.y - m_Compass.Height() / 2);
        InvalidateRect(&m_CompassRect, FALSE);
    }
    m_List.SetRotation(direction);
}

void CUsersView::OnLButtonDown(UINT, CPoint point) {
    if (NGuiGlobals::IsKeyDown(VK_SHIFT) && NGuiGlobals::IsKeyDown(VK_CONTROL)) {
        // Works at any point of the view and returns first, so the compass does not turn as well.
        m_GraphicList.OpenLocationMap();
        return;
    }
    if (!m_CompassRect.PtInRect(point)) return;
    TurnCompass(NearestCompassPoint(CPoint(point.x - m_CompassCentre.x, point.y - m_CompassCentre.y)));
}

// ---- What the main window asks ----

void CUsersView::ShowConnecting() {
    if (CCapLogic::GetInstance().IsGuestUser()) {
        ShowStatePicture(m_bHeaderCollapsed ? GUEST_COLLAPSED : GUEST_EXPANDED);
        if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_SHOW);
        if (m_List.m_hWnd) m_List.ShowWindow(SW_HIDE);
        // A guest sees no animation, so one still running from before is ended.
        StopAnimation();
        return;
    }
    if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_HIDE);
    if (m_List.m_hWnd) m_List.ShowWindow(SW_HIDE);
    if (m_Animation.m_hWnd) {
        m_Animation.ShowWindow(SW_SHOW);
        if (!m_Animation.IsPlaying()) m_Animation.Draw();
    }
}

void CUsersView::StopAnimation() {
    if (!m_Animation.m_hWnd) return;
    m_Animation.ShowWindow(SW_HIDE);
    m_Animation.Stop();
}

void CUsersView::ShowNotListed() {
    if (m_List.m_hWnd) m_List.ShowWindow(SW_HIDE);
    if (m_GraphicList.m_hWnd) m_GraphicList.ShowWindow(SW_HIDE);
    if (m_Animation.m_hWnd) m_Animation.Stop();
    ShowStatePicture(m_bHeaderCollapsed ? NOT_LISTED_COLLAPSED : NOT_LISTED_EXPANDED);
    if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_SHOW);
}

// A call made while the list is busy is dropped, not queued; the list stays as it is until the
// next call.
void CUsersView::UpdateUsers() {
    // 1. Not while a dialog the list opened is up.
    if (!m_List.m_hWnd || m_List.IsBusy()) return;
    // 2.
    m_List.SendMessage(WM_SETREDRAW, FALSE, 0);
    // List redrawing is off from here until WM_SETREDRAW is sent with TRUE, so a return added in
    // between would leave it off. The groups are refilled only when the own user is listed with
    // others; otherwise they stay empty.
    m_GraphicList.ClearGroups();
    // 3. The model's users, rebuilt on this thread.
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    // Must come before the fetch below, which reads the list that this call rebuilds.
    model.PrepareGuiUserInfoList();
    std::vector<CRefCountPtr<SGuiUserInfo>> users;
    model.GetGuiUserInfoList(users);
    // 4. The own user: its rank and mapped spots go to the profile header.
    m_bOwnUserListed = false;
    const DWORD ownId = CUserPrefs::GetInstance().GetUserID();
    CRefCountPtr<SGuiUserInfo> own;
    for (const auto& user : users)
        if (user && user->m_userId == ownId) {
            own = user;
            break;
        }
    if (own) {
        if (CMainDlg* main = MainDlg()) {
            main->ProfileHeader().SetRank(static_cast<int>(own->m_extraValue2));
            main->ProfileHeader().SetMappedSpots(static_cast<int>(own->m_extraValue1));
        }
        m_bOwnUserListed = true;
        // Takes out a row left for the own user; the loop below skips that record too.
        m_List.RemoveUser(own);
        // 5.
        m_List.ShowWindow(SW_SHOW);
        if (m_GraphicList.m_hWnd) m_GraphicList.ShowWindow(SW_HIDE);
        if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_HIDE);
        if (m_Animation.m_hWnd) m_Animation.Stop();
        // The count includes the own record: 1 means nobody else is near, 2 means one other user.
        if (users.size() == 1) {
            m_List.ShowWindow(SW_HIDE);
            if (m_GraphicList.m_hWnd) m_GraphicList.ShowWindow(SW_HIDE);
            ShowStatePicture(m_bHeaderCollapsed ? ALONE_COLLAPSED : ALONE_EXPANDED);
            if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_SHOW);
        } else {
            m_List.BeginRefresh();
            for (const auto& user : users) {
                // The graphic list receives the own user as well; the visible list gets only the
                // others.
                m_GraphicList.AddItem(user->GetKey());
                if (user != own) m_List.AddOrUpdateUser(user);
            }
            m_List.EndRefresh();
        }
    } else {
        // 6.
        ShowNotListed();
    }
    // 7. Rows whose records are gone.
    std::vector<void*> items;
    // Keys are collected first and removed afterwards, so the list does not change while its items
    // are walked. A row stays as long as the model still finds its key, even if the record is not
    // among the users fetched above.
    m_List.CollectAllItems(items);
    std::vector<LONG> gone;
    for (void* item : items) {
        const LONG key = CUsersListBox::ItemKey(item);
        if (!model.GetUserByPointer(key)) gone.push_back(key);
    }
    m_List.RemoveItemsOf(gone);
    // 8. The rows rebuilt.
    const bool changed = m_List.AreCaptionsReqUpdate();
    m_List.Redraw(false);
    m_List.SetAllCaptionsReqUpdate(false);
    m_List.OnSelChange();
    m_List.SendMessage(WM_SETREDRAW, TRUE, 0);
    // Changes made while redrawing was off were not painted, so the list is invalidated once it is
    // on again.
    if (changed) m_List.Invalidate();
    // 9.
    if (m_bOwnUserListed && users.size() >= 2) {
        if (m_StatePicture.m_hWnd) m_StatePicture.ShowWindow(SW_HIDE);
        m_List.ShowWindow(SW_SHOW);
        // Hides the animation window as well as stopping it.
        StopAnimation();
    }
}

void CUsersView::ApplyUsersSort() { m_List.ReloadSortMode(); }

CString CUsersView::GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>& user) {
    return user ? m_List.GetDistanceText(user) : CString();
}

// The argument is not used: the icon belongs to the last distance text the list produced. Call
// GetUserDistanceText for the same user first, with no other user in between; a null record there
// leaves the earlier icon in place.
UINT CUsersView::GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>&) { return m_List.GetCurrentDirectionIcon(); }

CRefCountPtr<SGuiUserInfo> CUsersView::FindUserByNick(const WCHAR* name) { return m_List.FindUserByNick(name); }

// ---- Layout with the main window ----

void CUsersView::OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight) {
    // Compared before the member is overwritten; the new value must be stored before the picture
    // and layout updates that follow.
    const bool changed = collapsed != m_bHeaderCollapsed;
    m_bHeaderCollapsed = collapsed;
    const int grown = m_Place.OnHeader(*this, collapsed, rc, headerHeight);
    // The size goes in as an amount and the sign as a flag: 40 gives (40, true), -40 gives (40,
    // false).
    if (grown != 0 && m_bInitialized) UpdateExpandCollapseResize(std::abs(grown), grown > 0);
    if (changed) UpdateStatePicture(collapsed);
    LayoutChildren();
    if (m_hWnd) Invalidate();
}

void CUsersView::OnBrowserStripShown(bool shown, const CRect& rc) {
    // The member starts as true, so a first call with true leaves the list's background alone.
    if (shown != m_bBrowserStripShown) {
        m_bBrowserStripShown = shown;
        if (m_List.m_hWnd) m_List.ShowBackImg(!shown);
    }
    const int grown = m_Place.OnStrip(*this, shown, rc, MainDlg() ? MainDlg()->GetBannerGap() : 0);
    // The flag is the reverse of the one in OnHeaderCollapsed: true stands for a view that shrank,
    // so -60 gives (60, true).
    if (grown != 0 && m_bInitialized) UpdateShowIEControlResize(std::abs(grown), grown < 0);
    LayoutChildren();
    if (m_List.m_hWnd) m_List.Invalidate();
}
