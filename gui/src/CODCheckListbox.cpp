#include "CODCheckListbox.h"

#include "platform/ShellStrings.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr DWORD kCheckBoxStyle = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
constexpr int kRowTop = 2;
constexpr int kTextGap = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CODCheckListbox, CODListBox)
    ON_WM_CHAR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CODCheckListbox::CODCheckListbox() : m_pCheckSize(&CCheckButton::m_MinCheckSize) {}

CODCheckListbox::~CODCheckListbox() {
    // The rows' records go with the window, while this object can still
    // free them.
    if (m_hWnd) DestroyWindow();
}

int CODCheckListbox::Add(const WCHAR* text, bool checked) {
    auto* item = new SCheckListItem;
    item->m_Text = text ? text : u"";
    item->m_Checked = checked;
    return Add(item);
}

int CODCheckListbox::Add(SCheckListItem* item) {
    if (!item) return LB_ERR;
    if (!m_hWnd || !item->m_CheckBox.Create(u"", kCheckBoxStyle, CRect(0, 0, 0, 0), this, CHECK_BOX_CTRL_ID)) {
        FreeStoredData(reinterpret_cast<DWORD_PTR>(item));
        return LB_ERR;
    }
    if (item->m_Checked) item->m_CheckBox.Check(true);
    const int row = AddString(reinterpret_cast<LPCWSTR>(item));
    if (row < 0) FreeStoredData(reinterpret_cast<DWORD_PTR>(item));
    return row;
}

SCheckListItem* CODCheckListbox::GetItem(int row) const {
    if (!m_hWnd || row < 0 || row >= GetCount()) return nullptr;
    return static_cast<SCheckListItem*>(GetItemDataPtr(row));
}

int CODCheckListbox::CompareItem(LPCOMPAREITEMSTRUCT item) {
    if (!item) return 0;
    const auto* a = reinterpret_cast<const SCheckListItem*>(item->itemData1);
    const auto* b = reinterpret_cast<const SCheckListItem*>(item->itemData2);
    // A row without a record goes first.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return StrCmpW(a->m_Text.GetString(), b->m_Text.GetString());
}

void CODCheckListbox::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    auto* row = reinterpret_cast<SCheckListItem*>(item->itemData);
    if (static_cast<int>(item->itemID) < 0 || !row) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const bool enabled = IsWindowEnabled() != FALSE;
    COLORREF text = enabled ? 0 : DISABLED_TEXT_COLOR;
    COLORREF back = BACK_COLOR;
    if ((item->itemState & ODS_SELECTED) && enabled) {
        text = SELECTED_TEXT_COLOR;
        back = SELECTED_BACK_COLOR;
    }
    const CSize box = *m_pCheckSize;
    CRect fill(item->rcItem);
    fill.left += box.cx;
    fill.top += kRowTop;
    dc->FillSolidRect(&fill, back);
    const COLORREF oldText = dc->SetTextColor(text);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->TextOut(item->rcItem.left + box.cx + kTextGap, item->rcItem.top + kRowTop, row->m_Text);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    if (row->m_CheckBox.GetSafeHwnd())
        row->m_CheckBox.SetWindowPos(nullptr, item->rcItem.left, item->rcItem.top, box.cx, box.cy,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CODCheckListbox::OnChar(UINT ch, UINT repeat, UINT flags) {
    CODListBox::OnChar(ch, repeat, flags);
    if (ch != VK_SPACE) return;
    if (SCheckListItem* row = GetItem(GetSelection())) row->m_CheckBox.Flip();
}

BOOL CODCheckListbox::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != CHECK_BOX_CTRL_ID) return CODListBox::OnCommand(wParam, lParam);
    // The row whose box was clicked: the one under the cursor for a mouse
    // click, and also right for a box toggled from the keyboard.
    const auto box = reinterpret_cast<HWND>(lParam);
    const int count = GetCount();
    int row = -1;
    for (int i = 0; i < count && row < 0; ++i)
        if (SCheckListItem* item = GetItem(i); item && item->m_CheckBox.GetSafeHwnd() == box) row = i;
    if (row >= 0 && GetSelection() != row) Select(row, TRUE);
    return TRUE;
}

void CODCheckListbox::FreeStoredData(DWORD_PTR data) {
    auto* row = reinterpret_cast<SCheckListItem*>(data);
    if (!row) return;
    if (row->m_CheckBox.GetSafeHwnd()) {
        // While the list itself is being destroyed its boxes end only after
        // it: each is handed back to its class, which ends it then.
        if (m_Destroying) row->m_CheckBox.UnsubclassWindow();
        else row->m_CheckBox.DestroyWindow();
    }
    delete row;
}

void CODCheckListbox::OnDestroy() {
    m_Destroying = true;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        FreeStoredData(GetData(static_cast<UINT>(i)));
        SetItemData(i, 0);
    }
    CODListBox::OnDestroy();
    m_Destroying = false;
}
