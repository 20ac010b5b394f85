/*
 * Wraps the list-view common control: each method fills an LVCOLUMNW or LVITEMW where needed and
 * sends one LVM_ message. The control owns the rows, columns and their state, and the structures
 * live only for the length of the call. Failures come back as the message's own result, -1 for
 * indexes and FALSE for BOOL calls, except in the getters that have to unpack a structure.
 */
#include "platform/ui/afx/CListCtrl.h"

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEWW, nullptr, style, rect, parent, id);
}
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    // A zero mask makes the message replace the whole set of extended styles. To add one, combine
    // it with those already set; the return value is the previous set.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle)));
}
int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = const_cast<LPWSTR>(heading);
    // For width and subItem, -1 means "not given": the mask bit stays clear and the control
    // ignores the field.
    if (width != -1) c.mask |= LVCF_WIDTH, c.cx = width;
    if (subItem != -1) c.mask |= LVCF_SUBITEM, c.iSubItem = subItem;
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
}
BOOL CListCtrl::DeleteColumn(int column) {
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
}
int CListCtrl::GetColumnWidth(int column) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}
BOOL CListCtrl::SetColumnWidth(int column, int width) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
// A sorted control may choose another position, so later calls should use the returned index.
int CListCtrl::InsertItem(int item, LPCWSTR text) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPWSTR>(text);
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}
// The row must already exist. Sub-item 0 is the row's own label and 1 is the next column.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}
CString CListCtrl::GetItemText(int item, int subItem) const {
    WCHAR buffer[1024];
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = buffer;
    it.cchTextMax = 1024;
    // If the message fails the buffer is still a valid empty string. Longer text is cut to 1023
    // characters and a terminator.
    buffer[0] = 0;
    SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return CString(buffer);
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}
// Zero means either failure or a stored value of 0.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}
// Only the bits in mask change: state 0 with mask LVIS_SELECTED deselects the row and leaves its
// focus alone. Item -1 applies to all rows.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMW it{};
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}
BOOL CListCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item)));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int item) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, item)); }
// The search starts after the given item, so -1 includes the first row. Passing each result back
// in walks the matches until -1 comes back.
int CListCtrl::GetNextItem(int item, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
}
// With partialOk TRUE, a row that is already partly visible causes no scrolling.
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
}
