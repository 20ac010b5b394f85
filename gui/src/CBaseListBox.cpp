/*
 * Wraps a list box whose rows each carry one value, plain data or an icon handle, beside an
 * optional text. Rows go into the control first and get their value afterwards; Replace and MoveTo
 * take a row out and put it back through InsertRow, while Delete hands the value to FreeStoredData
 * before the row goes. Selection calls depend on the type GetSelType reads from the window style.
 * In a multiple-selection box GetSelection() fills m_Selected and GetSelection(n) reads from it,
 * so the first has to run before the second.
 */
#include "CBaseListBox.h"

#include "NResMan.h"
#include "platform/ui/Window.h"

CBaseListBox::CBaseListBox() = default;

CBaseListBox::~CBaseListBox() = default;

// Only an owner-drawn box can lack texts: without LBS_HASSTRINGS the control keeps just a value
// per row, and there is no string to ask it for.
bool CBaseListBox::HasStrings() const {
    const DWORD style = GetStyle();
    return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

int CBaseListBox::InsertRow(int index, const WCHAR* text, DWORD_PTR data) {
    if (!m_hWnd) return LB_ERR;
    // A box without texts keeps the value as the row itself.
    const int row = HasStrings() ? InsertString(index, text ? text : u"")
                                 : InsertString(index, reinterpret_cast<LPCWSTR>(data));
    // Errors are negative (LB_ERR, LB_ERRSPACE), so this test covers both.
    if (row >= 0) SetItemData(row, data);
    return row;
}

int CBaseListBox::Add(const WCHAR* text, DWORD_PTR data) {
    if (!m_hWnd) return LB_ERR;
    // AddString sorts the row in when the box has LBS_SORT, so the value must go to the returned
    // index, which need not be the last row.
    const int row = HasStrings() ? AddString(text ? text : u"") : AddString(reinterpret_cast<LPCWSTR>(data));
    if (row >= 0) SetItemData(row, data);
    return row;
}

int CBaseListBox::Add(const WCHAR* text, HICON icon) {
    if (!m_hWnd) return LB_ERR;
    const int row = AddString(text ? text : u"");
    if (row >= 0 && icon) SetItemData(row, reinterpret_cast<DWORD_PTR>(icon));
    return row;
}

int CBaseListBox::Add(UINT stringId, HICON icon) { return Add(NResMan::LoadResString(stringId).GetString(), icon); }

int CBaseListBox::Insert(int index, const WCHAR* text, HICON icon) {
    if (!m_hWnd) return LB_ERR;
    const int row = InsertString(index, text ? text : u"");
    if (row >= 0 && icon) SetItemData(row, reinterpret_cast<DWORD_PTR>(icon));
    return row;
}

int CBaseListBox::Insert(int index, const WCHAR* text, DWORD_PTR data) { return InsertRow(index, text, data); }

int CBaseListBox::Insert(int index, UINT stringId, DWORD_PTR data) {
    return InsertRow(index, NResMan::LoadResString(stringId).GetString(), data);
}

int CBaseListBox::Replace(int index, const WCHAR* text, DWORD_PTR data) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return LB_ERR;
    // The row's own value stays when no new one is given: it is the caller's
    // and must not be lost with the row.
    const DWORD_PTR kept = data ? data : GetItemData(index);
    // DeleteString is called directly, not DeleteRow, because a kept value lives on in the new row
    // and must not reach FreeStoredData. The index also holds for the last row: in a box of 3,
    // replacing row 2 leaves 2 rows, and inserting at 2 appends.
    DeleteString(static_cast<UINT>(index));
    const int row = InsertRow(index, text, kept);
    if (row >= 0) Select(row, TRUE);
    return row;
}

int CBaseListBox::Replace(int index, const WCHAR* text, HICON icon) {
    // A null icon becomes 0, which leaves the row's present value in place.
    return Replace(index, text, reinterpret_cast<DWORD_PTR>(icon));
}

int CBaseListBox::Delete(int index) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return LB_ERR;
    return DeleteRow(index);
}

int CBaseListBox::DeleteRow(int index) {
    // The value can be read only while the row still exists.
    FreeStoredData(GetData(static_cast<UINT>(index)));
    return DeleteString(static_cast<UINT>(index));
}

void CBaseListBox::DeleteSelection(CWnd* focusWhenEmpty) {
    if (!m_hWnd) return;
    const int first = GetSelection();
    // The selection is read again on each pass because a deletion shifts the rows below it: with 2
    // and 4 selected, deleting 2 turns 4 into 3.
    for (int row = first; row != NO_SEL; row = GetSelection()) {
        const int before = GetCount();
        Delete(row);
        // A row that would not go ends the walk rather than looping on it.
        if (GetCount() == before) break;
    }
    if (GetCount() > 0) {
        // The row above the first deleted one is selected next: 3 gives 2, and 0 stays 0.
        if (first != NO_SEL) Select(first > 0 ? first - 1 : 0, TRUE);
    } else if (focusWhenEmpty && focusWhenEmpty->GetSafeHwnd()) {
        focusWhenEmpty->SetFocus();
    }
}

void CBaseListBox::Clear() {
    if (m_hWnd) ResetContent();
    // Otherwise GetSelection(n) would go on returning rows that are gone.
    m_Selected.clear();
}

int CBaseListBox::SetData(UINT index, DWORD_PTR data) {
    return m_hWnd ? SetItemData(static_cast<int>(index), data) : LB_ERR;
}

DWORD_PTR CBaseListBox::GetData(UINT index) const {
    if (!m_hWnd) return 0;
    const DWORD_PTR data = GetItemData(static_cast<int>(index));
    // The control reports failure as -1, all bits set. That reads as 0 here, and so would a stored
    // value of -1.
    return data == static_cast<DWORD_PTR>(static_cast<LONG_PTR>(LB_ERR)) ? 0 : data;
}

int CBaseListBox::SetIcon(UINT index, HICON icon) { return SetData(index, reinterpret_cast<DWORD_PTR>(icon)); }

CString CBaseListBox::GetText(int index) const {
    CString text;
    if (!m_hWnd || !HasStrings() || index < 0 || index >= GetCount()) return text;
    CListBox::GetText(index, text);
    return text;
}

int CBaseListBox::Find(const WCHAR* text) const {
    // FindString matches the start of a row and ignores case, so "ann" also finds "Anna".
    return m_hWnd ? FindString(LIST_SEARCH_ALL, text ? text : u"") : LB_ERR;
}

int CBaseListBox::Find(UINT stringId) const { return Find(NResMan::LoadResString(stringId).GetString()); }

CBaseListBox::ESelType CBaseListBox::GetSelType() {
    // The type is cached once known, so a later style change goes unnoticed. Before the window
    // exists it stays SEL_UNKNOWN and the next call tries again.
    if (m_SelType == SEL_UNKNOWN && m_hWnd) {
        const DWORD style = GetStyle();
        if (style & LBS_NOSEL) m_SelType = SEL_NONE;
        else if (style & LBS_EXTENDEDSEL) m_SelType = SEL_MULTIPLE;
        else m_SelType = SEL_SINGLE;
    }
    return m_SelType;
}

void CBaseListBox::Select(int index, BOOL select) {
    if (!m_hWnd) return;
    // SetCurSel works only on single-selection boxes and SetSel only on multiple-selection ones,
    // hence the switch.
    switch (GetSelType()) {
    case SEL_SINGLE: SetCurSel(index); break;
    case SEL_MULTIPLE: SetSel(index, select); break;
    default: break;
    }
}

// In a multiple-selection box, SetSel takes -1 to mean every row.
void CBaseListBox::SelectAll() { Select(-1, TRUE); }

void CBaseListBox::RemoveSelection(int index) { Select(index, FALSE); }

bool CBaseListBox::IsSelected(int index) const { return m_hWnd && GetSel(index) > 0; }

int CBaseListBox::GetSelection() {
    if (!m_hWnd) return NO_SEL;
    if (GetSelType() != SEL_MULTIPLE) {
        const int row = GetCurSel();
        return row < 0 ? NO_SEL : row;
    }
    const int count = GetSelCount();
    m_Selected.assign(static_cast<size_t>(count > 0 ? count : 0), NO_SEL);
    if (count > 0) {
        const int got = GetSelItems(count, m_Selected.data());
        // The list is cut to what the control really filled in, so no NO_SEL placeholders remain
        // at its end.
        m_Selected.resize(static_cast<size_t>(got > 0 ? got : 0));
    }
    return m_Selected.empty() ? NO_SEL : m_Selected.front();
}

int CBaseListBox::GetSelection(UINT n) {
    if (GetSelType() != SEL_MULTIPLE) return n == 0 ? GetSelection() : NO_SEL;
    // This is the list as of the last GetSelection() call; rows added or removed since then are
    // not reflected.
    return n < m_Selected.size() ? m_Selected[n] : NO_SEL;
}

int CBaseListBox::GetSelNum() {
    if (!m_hWnd) return 0;
    if (GetSelType() == SEL_MULTIPLE) {
        const int count = GetSelCount();
        return count < 0 ? 0 : count;
    }
    return GetCurSel() < 0 ? 0 : 1;
}

bool CBaseListBox::HasSelection() { return GetSelNum() > 0; }

CRect CBaseListBox::GetSelRect() {
    CRect rect(0, 0, 0, 0);
    const int row = GetSelection();
    if (row == NO_SEL || GetItemRect(row, &rect) == LB_ERR) return CRect(0, 0, 0, 0);
    ClientToScreen(&rect);
    return rect;
}

void CBaseListBox::MoveTo(int delta) {
    const int row = GetSelection();
    if (row == NO_SEL) return;
    const int to = row + delta;
    if (to < 0 || to >= GetCount()) return;
    const CString text = GetText(row);
    const DWORD_PTR data = GetData(static_cast<UINT>(row));
    // Text and value were saved above, and FreeStoredData is not called since the value moves
    // along. The target needs no correction: moving row 1 to 2, old row 2 slides up to 1 and the
    // insertion at 2 lands after it.
    DeleteString(static_cast<UINT>(row));
    const int moved = InsertRow(to, text.GetString(), data);
    SetFocus();
    if (moved >= 0) Select(moved, TRUE);
}

void CBaseListBox::MoveUp() { MoveTo(-1); }

void CBaseListBox::MoveDown() { MoveTo(1); }

// Does nothing here, so a value remains the caller's after Delete.
void CBaseListBox::FreeStoredData(DWORD_PTR) {}
