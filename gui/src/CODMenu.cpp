#include "CODMenu.h"

#include <algorithm>

#include "NResMan.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWinThread.h"
#include "platform/ui/afx/CWnd.h"

namespace {

// The non-client metrics record of the systems the program was written for
// (without the padded border width that later systems added).
constexpr UINT kOldNonClientMetricsSize = 500;
static_assert(sizeof(NONCLIENTMETRICSW) - sizeof(int) == kOldNonClientMetricsSize);
// The image list: room for this many icons, growing by this many.
constexpr int kImagesInitial = 100;
constexpr int kImagesGrow = 10;
// Command ids above this in the system menu are the system's own.
constexpr UINT kLastOwnSystemCommand = 0xEFFF;
// Room the text keeps to the icon box and to the item's right edge.
constexpr int kTextGap = 3;
constexpr int kRightGap = 20;
constexpr int kWidthExtra = 6;

WCHAR MenuUpper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - (u'a' - u'A')) : c; }

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

CODMenu::CODMenu() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = kOldNonClientMetricsSize;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kOldNonClientMetricsSize, &metrics, 0))
        m_fontMenu.CreateFontIndirectW(&metrics.lfMenuFont);
    m_ImageList.Create(m_szBitmap.cx, m_szBitmap.cy, ILC_COLOR32 | ILC_MASK, kImagesInitial, kImagesGrow);
}

CODMenu::~CODMenu() {
    for (INT_PTR i = 0; i < m_arMenuData.GetSize(); ++i) {
        auto* data = static_cast<SMenuData*>(m_arMenuData[i]);
        if (data->m_hIcon) DestroyIcon(data->m_hIcon);
        delete data;
    }
    m_arMenuData.RemoveAll();
}

BOOL CODMenu::Install() {
    CWnd* main = AfxGetMainWnd();
    return main ? HookWindow(main) : FALSE;
}

void CODMenu::SetShowBitmaps(bool show) { m_bShowBitmaps = show; }

SMenuData* CODMenu::FindMenuData(UINT commandId) {
    for (INT_PTR i = 0; i < m_arMenuData.GetSize(); ++i) {
        auto* data = static_cast<SMenuData*>(m_arMenuData[i]);
        if (data->m_nCmdID == commandId) return data;
    }
    return nullptr;
}

void CODMenu::SetItemIcon(UINT commandId, UINT iconId, CMenu* menu) {
    HMENU handle = menu ? menu->GetSafeHmenu() : nullptr;
    if (!menu) {
        CWnd* main = AfxGetMainWnd();
        handle = main ? ::GetMenu(main->GetSafeHwnd()) : nullptr;
    }
    if (!handle) return;
    WCHAR text[kTextBuffer] = {};
    if (::GetMenuStringW(handle, commandId, text, kTextBuffer, MF_BYCOMMAND) <= 0 &&
        ::GetMenuState(handle, commandId, MF_BYCOMMAND) == static_cast<UINT>(-1))
        return;  // no such item
    SMenuData* data = FindMenuData(commandId);
    if (!data) {
        data = new SMenuData;
        data->m_strText = text;
        data->m_nCmdID = commandId;
        data->m_hIcon = iconId ? NResMan::LoadResIcon(iconId) : nullptr;
        m_arMenuData.Add(data);
    }
    // An item the menu object never draws stays an item the system draws:
    // made owner-drawn it would show nothing.
    if (!data->IsODMenu()) return;
    const UINT state = ::GetMenuState(handle, commandId, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuW(handle, commandId, MF_BYCOMMAND | MF_OWNERDRAW | state, commandId, reinterpret_cast<LPCWSTR>(data));
}

LRESULT CODMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DRAWITEM:
        if (OnDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) return 1;
        break;
    case WM_MEASUREITEM:
        if (OnMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam))) return 1;
        break;
    case WM_INITMENUPOPUP:
        // The window updates the menu first; its items are then prepared.
        CSubclassWnd::WindowProc(msg, wParam, lParam);
        if (::IsMenu(reinterpret_cast<HMENU>(wParam)))
            OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MENUCHAR:
        if (::IsMenu(reinterpret_cast<HMENU>(lParam))) {
            const LRESULT answer = OnMenuChar(LOWORD(wParam), HIWORD(wParam),
                                              CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
            if (answer) return answer;
        }
        break;
    default: break;
    }
    return CSubclassWnd::WindowProc(msg, wParam, lParam);
}

void CODMenu::OnInitMenuPopup(CMenu* menu, UINT, BOOL systemMenu) {
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int position = 0; position < count; ++position) {
        // Longer texts are cut to the buffer.
        WCHAR text[kTextBuffer] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA | MIIM_ID | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = kTextBuffer;
        if (!menu->GetMenuItemInfo(static_cast<UINT>(position), &info, TRUE)) continue;
        auto* data = reinterpret_cast<SMenuData*>(info.dwItemData);
        if (info.fType & MFT_SEPARATOR) continue;
        if (data && !data->IsODMenu()) continue;
        if (systemMenu && info.wID > kLastOwnSystemCommand) continue;

        MENUITEMINFOW changed{};
        changed.cbSize = sizeof changed;
        if (m_bShowBitmaps) {
            if (info.fType & MFT_OWNERDRAW) continue;
            if (text[0] == 0) continue;
            // Numbered entries ("1 File") stay as they are.
            if (text[1] && IsDigit(text[1]) && text[2] == u' ') continue;
            if (!data) {
                data = FindMenuData(info.wID);
                if (!data || data->m_strText.Str() != text) return;  // the rest stays as it is
                if (!data->IsODMenu()) continue;
            }
            data->m_strText = text;
            changed.fMask = MIIM_FTYPE | MIIM_DATA;
            changed.fType = info.fType | MFT_OWNERDRAW;
            changed.dwItemData = reinterpret_cast<ULONG_PTR>(data);
        } else {
            if (!(info.fType & MFT_OWNERDRAW) || !data) continue;
            // The item shows its text again, drawn by the system.
            changed.fMask = MIIM_FTYPE | MIIM_STRING;
            changed.fType = info.fType & ~MFT_OWNERDRAW;
            changed.dwTypeData = const_cast<LPWSTR>(data->m_strText.GetString());
        }
        menu->SetMenuItemInfo(static_cast<UINT>(position), &changed, TRUE);
    }
}

LRESULT CODMenu::OnMenuChar(UINT ch, UINT, CMenu* menu) {
    const WCHAR wanted = MenuUpper(static_cast<WCHAR>(ch));
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        if (!menu->GetMenuItemInfo(static_cast<UINT>(position), &info, TRUE)) continue;
        auto* data = reinterpret_cast<SMenuData*>(info.dwItemData);
        if (!(info.fType & MFT_OWNERDRAW) || !data) continue;
        // The letter after an "&" ("&&" shows an ampersand and marks nothing).
        const std::u16string& text = data->m_strText.Str();
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&') continue;
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            if (MenuUpper(text[i + 1]) == wanted) return MAKELRESULT(position, MNC_EXECUTE);
            break;
        }
    }
    return 0;
}

BOOL CODMenu::OnMeasureItem(LPMEASUREITEMSTRUCT item) {
    if (!item || item->CtlType != ODT_MENU || !item->itemID) return FALSE;
    auto* data = reinterpret_cast<SMenuData*>(item->itemData);
    if (!data || !data->IsODMenu()) return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* previous = m_fontMenu.GetSafeHandle() ? dc.SelectObject(&m_fontMenu) : nullptr;
    CRect text(0, 0, 0, 0);
    dc.DrawText(data->m_strText, &text, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    if (previous) dc.SelectObject(previous);
    item->itemHeight = static_cast<UINT>(std::max(text.Height(), GetSystemMetrics(SM_CYMENU)));
    item->itemWidth = static_cast<UINT>(
        std::max(0, text.Width() + 2 * kIconBox - GetSystemMetrics(SM_CXMENUCHECK) + kWidthExtra));
    return TRUE;
}

BOOL CODMenu::OnDrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || item->CtlType != ODT_MENU || !item->itemID) return FALSE;
    auto* data = reinterpret_cast<SMenuData*>(item->itemData);
    if (!data || !data->IsODMenu()) return FALSE;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect whole(item->rcItem);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool checked = (item->itemState & ODS_CHECKED) != 0;
    const bool grayed = (item->itemState & ODS_GRAYED) != 0;
    const int boxTop = whole.top + (whole.Height() - m_szButton.cy) / 2;
    const CRect box(whole.left, boxTop, whole.left + m_szButton.cx, boxTop + m_szButton.cy);

    if (data->m_hIcon) {
        FillRect(*dc, box, GetSysColor(checked && !selected ? COLOR_3DLIGHT : COLOR_MENU));
        // The icon goes through the list for its transparent drawing only.
        const int index = m_ImageList.Add(data->m_hIcon);
        if (index >= 0) {
            m_ImageList.Draw(
                dc, index,
                CPoint(box.left + (box.Width() - m_szBitmap.cx) / 2, box.top + (box.Height() - m_szBitmap.cy) / 2),
                ILD_TRANSPARENT);
            m_ImageList.Remove(index);
        }
    } else {
        MENUITEMINFOW marks{};
        marks.cbSize = sizeof marks;
        marks.fMask = MIIM_CHECKMARKS;
        ::GetMenuItemInfoW(reinterpret_cast<HMENU>(item->hwndItem), item->itemID, FALSE, &marks);
        if (checked) Draw3DCheckmark(*dc, box, selected, marks.hbmpChecked);
        else if (marks.hbmpUnchecked) Draw3DCheckmark(*dc, box, selected, marks.hbmpUnchecked);
    }

    const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (selected || (item->itemAction & ODA_SELECT))
        FillRect(*dc, CRect(box.right + 1, whole.top, whole.right, whole.bottom), background);

    CRect text(box.right + kTextGap, whole.top, whole.right - kRightGap, whole.bottom);
    dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = GetSysColor(grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    CFont* previous = m_fontMenu.GetSafeHandle() ? dc->SelectObject(&m_fontMenu) : nullptr;
    // A grayed item is embossed: its text first drawn once more, one pixel
    // right and down, in the highlight colour.
    if (grayed && (!selected || colour == background)) {
        CRect emboss = text;
        emboss.OffsetRect(1, 1);
        DrawMenuText(*dc, emboss, data->m_strText, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    DrawMenuText(*dc, text, data->m_strText, colour);
    if (previous) dc->SelectObject(previous);
    return TRUE;
}

void CODMenu::DrawMenuText(CDC& dc, CRect rect, CString& text, COLORREF color) {
    const int tab = text.Find(u'\t');
    const CString left = tab < 0 ? text : text.Left(tab);
    dc.SetTextColor(color);
    dc.DrawText(left, &rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (tab >= 0) {
        const CString right = text.Mid(tab + 1);
        dc.DrawText(right, &rect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

void CODMenu::Draw3DCheckmark(CDC& dc, const CRect& box, bool selected, HBITMAP bitmap) {
    HBITMAP loaded = nullptr;
    if (!bitmap) {
        loaded = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
        bitmap = loaded;
    }
    if (!bitmap) return;
    BITMAP size{};
    ::GetObjectW(bitmap, sizeof size, &size);
    const bool narrower = size.bmWidth < box.Width();
    CRect target = box;
    int sourceX = 0, sourceY = 0;
    if (narrower) {
        const int cy = std::min<int>(size.bmHeight, box.Height());
        target = CRect(box.left + (box.Width() - size.bmWidth) / 2, box.top + (box.Height() - cy) / 2,
                       box.left + (box.Width() - size.bmWidth) / 2 + size.bmWidth,
                       box.top + (box.Height() - cy) / 2 + cy);
    } else {
        // The box shows the bitmap's centre.
        sourceX = (size.bmWidth - box.Width()) / 2;
        sourceY = std::max(0, (size.bmHeight - box.Height()) / 2);
    }
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ previous = ::SelectObject(memory.GetSafeHdc(), bitmap);
    const COLORREF oldBack = dc.SetBkColor(GetSysColor(selected ? COLOR_MENU : COLOR_3DLIGHT));
    dc.BitBlt(target.left, target.top, target.Width(), target.Height(), &memory, sourceX, sourceY, SRCCOPY);
    dc.SetBkColor(oldBack);
    ::SelectObject(memory.GetSafeHdc(), previous);
    memory.DeleteDC();
    if (narrower) target.InflateRect(1, 1);
    dc.DrawEdge(&target, BDR_SUNKENOUTER, BF_RECT);
    if (loaded) ::DeleteObject(loaded);
}

void CODMenu::FillRect(CDC& dc, const CRect& rect, COLORREF color) {
    CBrush brush;
    brush.CreateSolidBrush(color);
    CBrush* previous = dc.SelectObject(&brush);
    dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATCOPY);
    dc.SelectObject(previous);
}
