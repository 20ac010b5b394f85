#include "CInfoListBox.h"

#include "CMainDlg.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/ControlNotify.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr UINT kToolAreaSpan = 1000;
constexpr int kStripWidth = 150;

// The owner-drawn menu of the program's main window, when there is one.
CODMenu* AppMenu() {
    auto* main = dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg);
    return main ? &main->Menu() : nullptr;
}

void MakeFont(CFont& font, int height, int weight, const WCHAR* face) {
    font.CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, face);
}

}  // namespace

CBaseBitmap CInfoListBox::s_UserPicture;
CBaseBitmap CInfoListBox::s_DefaultPicture;
CBaseBitmap CInfoListBox::s_BottomStrip;
CBaseBitmap CInfoListBox::s_CaptionOpen;
CBaseBitmap CInfoListBox::s_CaptionClosed;

BEGIN_MESSAGE_MAP(CInfoListBox, CODListBox)
    ON_COMMAND(IDOK, &CInfoListBox::OnIdOk)
    ON_CONTROL_REFLECT(LBN_DBLCLK, &CInfoListBox::OnDblClk)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, &CInfoListBox::OnSelChangeNotify)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CInfoListBox::CInfoListBox() : CODListBox(0) {
    MakeFont(m_NameFont, 13, FW_BOLD, u"Tahoma");
    MakeFont(m_BigFont, 20, FW_BOLD, u"Arial");
    MakeFont(m_CaptionFont, 13, FW_BOLD, u"Tahoma");
    // The rows' own font, Tahoma as the dialog font's face.
    if (!m_Font.GetSafeHandle()) MakeFont(m_Font, 13, FW_NORMAL, u"Tahoma");
}

CInfoListBox::~CInfoListBox() = default;

void CInfoListBox::PreSubclassWindow() {
    CODListBox::PreSubclassWindow();
    InitList();
    LoadSkinBitmaps();
}

void CInfoListBox::InitList() {
    m_nExpandedRow = -1;
    CWnd* parent = GetParent();
    if (!parent || !m_hWnd) return;
    // The list reaches one pixel below its parent's bottom edge.
    CRect own, client;
    GetWindowRect(&own);
    parent->ScreenToClient(&own);
    parent->GetClientRect(&client);
    SetWindowPos(nullptr, own.left, own.top, own.Width(), client.bottom + 1 - own.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CInfoListBox::LoadSkinBitmaps() {
    if (s_UserPicture.IsValid()) return;
    s_UserPicture.LoadBitmapW(IDB_74);
    s_DefaultPicture.LoadBitmapW(IDB_255);
    s_BottomStrip.LoadBitmapW(IDB_163);
    s_BottomStrip.Stretch(kStripWidth, 0);
    s_CaptionOpen.LoadBitmapW(IDB_29);
    s_CaptionClosed.LoadBitmapW(IDB_30);
}

void CInfoListBox::DrawItemRow(LPDRAWITEMSTRUCT) {}

void CInfoListBox::PrepareContextMenu(CMenu*) {}

int CInfoListBox::RowAt(CPoint point) const {
    if (!m_hWnd || GetCount() == 0) return -1;
    BOOL outside = FALSE;
    const UINT row = ItemFromPoint(point, outside);
    if (outside || static_cast<int>(row) >= GetCount()) return -1;
    CRect rect;
    if (GetItemRect(static_cast<int>(row), &rect) == LB_ERR || !rect.PtInRect(point)) return -1;
    return static_cast<int>(row);
}

void CInfoListBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
    if (!item) return;
    item->itemHeight = IsCaption(item->itemData) ? CAPTIONS_HEIGHT : ROW_HEIGHT;
}

void CInfoListBox::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || static_cast<int>(item->itemID) < 0 || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    if (IsCaption(item->itemData)) DrawCaptionRow(item);
    else DrawItemRow(item);
}

void CInfoListBox::DrawCaptionRow(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const int row = static_cast<int>(item->itemID);
    if (GetItemHeight(row) != CAPTIONS_HEIGHT) SetItemHeight(row, CAPTIONS_HEIGHT);
    CRect rect(item->rcItem);
    dc->FillSolidRect(&rect, BACK_COLOR);
    CFont* oldFont = dc->SelectObject(&m_CaptionFont);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(CAPTION_TEXT_COLOUR);
    CBaseBitmap& glyph = GetCaptionExpandedByPos(row) ? s_CaptionOpen : s_CaptionClosed;
    glyph.Draw(dc, rect.left + 5, rect.top + 5);
    CString text;
    text.Format(u"%s (%d)", GetCaptionText(row).GetString(), GetCaptionItemsBellow(row));
    CRect textRect(rect.left + glyph.Width() + 5 + 5, rect.top, rect.right, rect.bottom);
    dc->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}

void CInfoListBox::DrawExpandedFrame(CDC* dc, const CRect& row, COLORREF colour) {
    if (!dc) return;
    CRect frame(row);
    frame.DeflateRect(1, 1);
    CBrush brush(colour);
    dc->FrameRect(&frame, &brush);
    if (s_BottomStrip.IsValid())
        s_BottomStrip.Draw(dc, CRect(row.left + 1, row.top + SELECTED_ROW_HEIGHT - s_BottomStrip.Height(),
                                     row.right - 1, row.top + SELECTED_ROW_HEIGHT - 1));
}

void CInfoListBox::OnSelChange() {
    if (m_nExpandedRow >= 0 && m_nExpandedRow < GetCount() && !IsPosCaption(m_nExpandedRow))
        SetItemHeight(m_nExpandedRow, ROW_HEIGHT);
    const int selected = GetCurSel();
    if (selected >= 0 && IsPosCaption(selected)) {
        CorrectSel(selected);
    } else {
        m_nExpandedRow = selected;
    }
    if (m_nExpandedRow >= 0 && m_nExpandedRow < GetCount() && !IsPosCaption(m_nExpandedRow))
        SetItemHeight(m_nExpandedRow, m_bExpandSelected ? SELECTED_ROW_HEIGHT : ROW_HEIGHT);
    Invalidate();
}

void CInfoListBox::Select(int index, BOOL select) {
    if (m_nExpandedRow >= 0 && m_nExpandedRow < GetCount() && !IsPosCaption(m_nExpandedRow))
        SetItemHeight(m_nExpandedRow, ROW_HEIGHT);
    m_nExpandedRow = index;
    if (index >= 0 && index < GetCount() && !IsPosCaption(index)) {
        if (m_bExpandSelected) SetItemHeight(index, SELECTED_ROW_HEIGHT);
        CRect rect;
        if (GetItemRect(index, &rect) != LB_ERR) InvalidateRect(&rect);
    }
    CODListBox::Select(index, select);
}

BOOL CInfoListBox::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd)
        PostMessage(WM_COMMAND, IDOK, 0);
    return CODListBox::PreTranslateMessage(msg);
}

INT_PTR CInfoListBox::OnToolHitTest(CPoint point, TTTOOLINFOW* info) const {
    const int row = RowAt(point);
    if (row < 0 || row >= static_cast<int>(kToolAreaSpan)) return -1;
    CRect rect;
    GetItemRect(row, &rect);
    const UINT id = static_cast<UINT>(m_nHotArea) * kToolAreaSpan + static_cast<UINT>(row);
    if (info) {
        info->hwnd = m_hWnd;
        info->uId = id;
        info->rect = rect;
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return static_cast<INT_PTR>(id);
}

void CInfoListBox::OnIdOk() { OnActivateItem(); }

void CInfoListBox::OnDblClk() { OnActivateItem(); }

void CInfoListBox::OnSelChangeNotify() { OnSelChange(); }

void CInfoListBox::OnActivateItem() {}

void CInfoListBox::OnLButtonDown(UINT flags, CPoint point) {
    const int row = RowAt(point);
    if (row < 0 || IsPosCaption(row)) return;
    m_bButtonDown = true;
    CODListBox::OnLButtonDown(flags, point);
}

void CInfoListBox::OnLButtonUp(UINT flags, CPoint point) {
    m_bButtonDown = false;
    CODListBox::OnLButtonUp(flags, point);
}

void CInfoListBox::OnContextMenu(CWnd* wnd, CPoint point) {
    if (m_nContextMenuId == 0 || !IsValidRightClickItem()) return;
    // The selection made by the right click expands its row.
    OnSelChange();
    CMenu menu;
    if (!menu.Attach(NResMan::LoadResMenu(m_nContextMenuId))) return;
    CMenu* popup = menu.GetSubMenu(0);
    Invalidate();
    if (popup) {
        PrepareContextMenu(popup);
        NGuiGlobals::DropStraySeparators(popup);
        POINT at = point;
        if (point.x == -1 && point.y == -1) ::GetCursorPos(&at);
        NGuiGlobals::p_gContextMenuOwner = this;
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, wnd ? wnd : this);
        NGuiGlobals::p_gContextMenuOwner = nullptr;
    }
    menu.DestroyMenu();
}

void CInfoListBox::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnDrawItem(item);
        return;
    }
    CODListBox::OnDrawItem(id, item);
}

void CInfoListBox::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnMeasureItem(item);
        return;
    }
    CODListBox::OnMeasureItem(id, item);
}
