/*
 * Runs an owner-drawn list box in which the rows "Account Settings" and "Advanced" can be
 * unavailable, depending on flags set from outside. IsRowAvailable is the one test behind drawing,
 * key handling and notification. Mouse and keyboard changes end in OnSelChange, which tells the
 * handler about a row only when it differs from m_LastSel. Keys first go through the base class,
 * then SkipUnavailable corrects where the selection landed.
 */
#include "COptList.h"

#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr WCHAR kAccountSettingsRow[] = u"Account Settings";
constexpr WCHAR kAdvancedRow[] = u"Advanced";
constexpr int kBoldWeight = 700;
constexpr int kTextIndent = 3;

}  // namespace

BEGIN_MESSAGE_MAP(COptList, CODListBox)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, &COptList::OnSelChange)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
END_MESSAGE_MAP()

COptList::COptList() = default;

COptList::~COptList() = default;

void COptList::PreSubclassWindow() {
    CODListBox::PreSubclassWindow();
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    if (!font) font = ::GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW bold{};
    // Leaves m_Font empty; DrawItem then draws with whatever font the DC already has.
    if (::GetObjectW(font, sizeof bold, &bold) == 0) return;
    bold.lfWeight = kBoldWeight;
    if (m_Font.CreateFontIndirectW(&bold))
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.GetSafeHandle()), FALSE);
}

void COptList::SetListHandler(IListDlgEvents* handler) { m_pHandler = handler; }

void COptList::SetTop(bool top) { m_Frame.SetTop(top); }

void COptList::SetConToServer(bool connected) { m_ConToServer = connected; }

void COptList::SetShowAdvanced(bool show) { m_ShowAdvanced = show; }

bool COptList::IsRowAvailable(int row) const {
    const CString text = GetText(row);
    if (text == CString(kAccountSettingsRow) && !m_ConToServer) return false;
    if (text == CString(kAdvancedRow) && !m_ShowAdvanced) return false;
    return true;
}

void COptList::Select(UINT index, BOOL select) { Select(static_cast<int>(index), select); }

void COptList::Select(int index, BOOL select) {
    CODListBox::Select(index, select);
    // Recorded only if the selection really took, so a row chosen by code is not reported later as
    // a user's change.
    if (index >= 0 && GetSelection() == index) m_LastSel = index;
}

void COptList::OnSelChange() {
    if (!m_pHandler) return;
    const int row = GetSelection();
    // An unavailable row must not become m_LastSel, as SkipUnavailable may still move the
    // selection on from it.
    if (row == NO_SEL || !IsRowAvailable(row) || row == m_LastSel) return;
    m_LastSel = row;
    m_pHandler->OnListSelChange();
}

void COptList::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Read before the base class handles the key, since the old row gives the direction of travel.
    const int before = GetCurSel();
    CODListBox::OnKeyDown(key, repeat, flags);
    SkipUnavailable(before);
}

void COptList::OnChar(UINT ch, UINT repeat, UINT flags) {
    const int before = GetCurSel();
    CODListBox::OnChar(ch, repeat, flags);
    SkipUnavailable(before);
}

// With rows 0 to 4 and row 4 unavailable, End from row 1 gives now = 4 and step = 1. The first
// loop finds nothing beyond 4, the second walks back and stops at 3.
void COptList::SkipUnavailable(int before) {
    const int now = GetCurSel();
    if (now < 0 || now == before || IsRowAvailable(now)) return;
    // On in the direction the key moved; failing that, the nearest available
    // row back towards where it started (End onto an unavailable last row);
    // failing that, where it started.
    const int step = now > before ? 1 : -1;
    const int count = GetCount();
    int target = before;
    for (int row = now + step; row >= 0 && row < count; row += step)
        if (IsRowAvailable(row)) {
            target = row;
            break;
        }
    if (target == before)
        for (int row = now - step; row != before && row >= 0 && row < count; row -= step)
            if (IsRowAvailable(row)) {
                target = row;
                break;
            }
    SetCurSel(target);
    // SetCurSel sends no LBN_SELCHANGE, so the handler is told here. Back at the starting row
    // nothing has changed.
    if (target != before) OnSelChange();
}

BOOL COptList::PreTranslateMessage(MSG* msg) {
    if (msg && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        // Posted, not sent, so the parent acts on it after this message is done.
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_LIST_TAB, reinterpret_cast<WPARAM>(this), 0);
    }
    return CODListBox::PreTranslateMessage(msg);
}

void COptList::MeasureItem(LPMEASUREITEMSTRUCT item) {
    if (item) item->itemHeight = ROW_HEIGHT;
}

void COptList::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const int row = static_cast<int>(item->itemID);
    // An empty list is drawn with item ID -1.
    if (row < 0) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    // An unavailable row is never given the selection colours, even while it is selected.
    const bool enabled = IsWindowEnabled() && IsRowAvailable(row);
    COLORREF text = enabled ? 0 : UNAVAILABLE_TEXT_COLOR;
    COLORREF back = BACK_COLOR;
    if ((item->itemState & ODS_SELECTED) && enabled) {
        text = SELECTED_TEXT_COLOR;
        back = SELECTED_BACK_COLOR;
    }
    CRect rect(item->rcItem);
    dc->FillSolidRect(&rect, back);
    const CString label = GetText(row);
    CFont* old = m_Font.GetSafeHandle() ? dc->SelectObject(&m_Font) : nullptr;
    // Centred by the text's own height.
    CRect measured(rect);
    dc->DrawText(label, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // A 20 pixel row with 14 pixel text starts the text 3 pixels down.
    const int top = rect.top + (rect.Height() - measured.Height()) / 2;
    const COLORREF oldText = dc->SetTextColor(text);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->TextOut(rect.left + kTextIndent, top, label);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    if (old) dc->SelectObject(old);
}
