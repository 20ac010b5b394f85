#include "CBaseTree.h"

#include "NResMan.h"
#include "platform/ui/CommonControls.h"

CBaseTree::CBaseTree() = default;

CBaseTree::~CBaseTree() = default;

HTREEITEM CBaseTree::Add(const WCHAR* text, DWORD_PTR data, HTREEITEM parent) {
    return Insert(text, data, parent, TVI_LAST);
}

HTREEITEM CBaseTree::Add(UINT stringId, DWORD_PTR data, HTREEITEM parent) {
    return Insert(NResMan::LoadResString(stringId).GetString(), data, parent, TVI_LAST);
}

HTREEITEM CBaseTree::Insert(const WCHAR* text, DWORD_PTR data, HTREEITEM parent, HTREEITEM after) {
    if (!m_hWnd) return nullptr;
    HTREEITEM item = InsertItem(text ? text : u"", parent ? parent : TVI_ROOT, after ? after : TVI_LAST);
    if (item) SetItemData(item, data);
    return item;
}

HTREEITEM CBaseTree::Insert(UINT stringId, DWORD_PTR data, HTREEITEM parent, HTREEITEM after) {
    return Insert(NResMan::LoadResString(stringId).GetString(), data, parent, after);
}

bool CBaseTree::Exists(HTREEITEM item) const {
    if (!m_hWnd || !item || item == TVI_ROOT) return false;
    TVITEMW probe{};
    probe.mask = TVIF_HANDLE | TVIF_PARAM;
    probe.hItem = item;
    return GetItem(&probe) != FALSE;
}

BOOL CBaseTree::Delete(HTREEITEM item) {
    if (!Exists(item)) return FALSE;
    FreeStoredData(GetData(item));
    return DeleteItem(item);
}

void CBaseTree::Clear() {
    if (m_hWnd) DeleteItem(TVI_ROOT);
}

BOOL CBaseTree::Select(HTREEITEM item) { return m_hWnd ? SelectItem(item) : FALSE; }

HTREEITEM CBaseTree::GetSelection() const { return m_hWnd ? GetNextItem(nullptr, TVGN_CARET) : nullptr; }

bool CBaseTree::HasSelection() const { return GetSelection() != nullptr; }

void CBaseTree::RemoveSelection() {
    if (HTREEITEM caret = GetSelection()) SetItemState(caret, 0, TVIS_SELECTED);
}

bool CBaseTree::IsSelected(HTREEITEM item) const {
    return Exists(item) && (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
}

BOOL CBaseTree::SetData(HTREEITEM item, DWORD_PTR data) { return Exists(item) ? SetItemData(item, data) : FALSE; }

DWORD_PTR CBaseTree::GetData(HTREEITEM item) const { return Exists(item) ? GetItemData(item) : 0; }

CString CBaseTree::GetText(HTREEITEM item) const { return Exists(item) ? GetItemText(item) : CString(); }

CRect CBaseTree::GetSelRect() const {
    CRect rect(0, 0, 0, 0);
    HTREEITEM caret = GetSelection();
    if (!caret || !GetItemRect(caret, &rect, FALSE)) return CRect(0, 0, 0, 0);
    ClientToScreen(&rect);
    return rect;
}

void CBaseTree::FreeStoredData(DWORD_PTR) {}
