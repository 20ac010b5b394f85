/*
 * Turns each list box call into an LB_ message to the window, which holds the items, selection and
 * scroll state; nothing is cached here. Results mostly come back unchanged, so LB_ERR (-1) reports
 * a bad index or a failed call. Owner-draw notifications travel the other way, through
 * OnChildNotify to OwnerDrawNotify, before the base class sees them.
 */
#include "platform/ui/afx/CListBox.h"

#include "OwnerDrawNotify.h"

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"ListBox", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) {
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}
int CListBox::GetHorizontalExtent() const { return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT)); }
void CListBox::SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
// LB_ERR comes back as all bits set, which looks the same as an item whose stored data is -1.
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
void* CListBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CListBox::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
// The low word is the nearest item and the high word is nonzero when the point lies outside the
// client area: 0x00010004 gives item 4 with outside TRUE. The index therefore has only 16 bits.
// The point is in client coordinates.
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
    DWORD r = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
    outside = HIWORD(r) ? TRUE : FALSE;
    return LOWORD(r);
}
// The height travels in the low word, so it is limited to 16 bits. The index matters only for
// lists with variable item heights; others take 0.
int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
}
int CListBox::GetItemHeight(int index) const {
    return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
// Positive when selected, 0 when not, LB_ERR on a bad index, so a plain truth test would count an
// error as selected.
int CListBox::GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
// The message takes no buffer size: the caller must provide GetTextLen(index) + 1 characters.
int CListBox::GetText(int index, LPWSTR buffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
    const int n = GetTextLen(index);
    // A negative length means the index was bad; the caller's string is emptied rather than left
    // with old text.
    if (n < 0) {
        text = CString();
        return;
    }
    // GetBuffer(n) leaves room for n characters and the terminator: "abc" gives n = 3 and four
    // characters. ReleaseBuffer then sets the string's length from the terminator.
    GetText(index, text.GetBuffer(n));
    text.ReleaseBuffer();
}
int CListBox::GetTextLen(int index) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
// Passing -1 clears the selection; the message returns LB_ERR in that case too.
int CListBox::SetCurSel(int select) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(select))); }
// For multiple-selection lists. The flag goes in wParam and the index in lParam, the reverse of
// the parameter order here; index -1 applies to all items.
int CListBox::SetSel(int index, BOOL select) {
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index));
}
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
// The array must have room for maxItems entries. A single-selection list gives LB_ERR.
int CListBox::GetSelItems(int maxItems, int* indexes) const {
    return static_cast<int>(
        SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(indexes)));
}
// Both ends share one lParam, first in the low word and last in the high word, so indexes above
// 65535 don't fit.
int CListBox::SelItemRange(BOOL select, int first, int last) {
    return static_cast<int>(SendMessage(LB_SELITEMRANGE, static_cast<WPARAM>(select), MAKELPARAM(first, last)));
}
int CListBox::GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
// TRUE is satisfied with a partly visible item; FALSE scrolls until it is fully visible.
int CListBox::SetCaretIndex(int index, BOOL scroll) {
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll));
}
int CListBox::GetAnchorIndex() const { return static_cast<int>(SendMessage(LB_GETANCHORINDEX)); }
void CListBox::SetAnchorIndex(int index) { SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(index)); }
// In a sorted list the item lands at its sorted place, so use the returned index rather than
// assuming the end.
int CListBox::AddString(LPCWSTR item) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
// Index -1 appends. The item goes where asked even when the list has the sort style.
int CListBox::InsertString(int index, LPCWSTR item) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
// Matches a prefix without regard to case, starting after startAfter and wrapping round; -1
// searches from the top. FindStringExact compares the whole text instead.
int CListBox::FindString(int startAfter, LPCWSTR item) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)));
}
int CListBox::FindStringExact(int startAfter, LPCWSTR item) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)));
}
int CListBox::SelectString(int startAfter, LPCWSTR item) {
    return static_cast<int>(
        SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)));
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero ranks two items as equal, so this default gives an owner-drawn sorted list no order of its
// own.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (zuvo::afx::OwnerDrawNotify(this, message, lParam, result)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}
