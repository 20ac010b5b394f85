// A tree control that keeps a value with every item, inserts by text or
// string id, and lets derived trees free an item's value when it is deleted.
#pragma once

#include "GuiApi.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CTreeCtrl.h"

class GUI_API CBaseTree : public CTreeCtrl {
public:
    static constexpr int NO_SEL = -1;

    CBaseTree();
    ~CBaseTree() override;

    // The new last child of `parent` (the root when null); null on failure.
    HTREEITEM Add(const WCHAR* text, DWORD_PTR data, HTREEITEM parent);
    HTREEITEM Add(UINT stringId, DWORD_PTR data, HTREEITEM parent);
    // The new item after `after` under `parent`; the value is stored only
    // when the item was made.
    HTREEITEM Insert(const WCHAR* text, DWORD_PTR data, HTREEITEM parent, HTREEITEM after);
    HTREEITEM Insert(UINT stringId, DWORD_PTR data, HTREEITEM parent, HTREEITEM after);

    // Frees the item's value, then deletes it; FALSE (freeing nothing) for
    // an item that does not exist.
    virtual BOOL Delete(HTREEITEM item);
    // Deletes every item without freeing their values.
    void Clear();
    // The item becomes the caret item.
    virtual BOOL Select(HTREEITEM item);
    HTREEITEM GetSelection() const;
    bool HasSelection() const;
    // The caret item stays; it only no longer shows as selected.
    void RemoveSelection();
    bool IsSelected(HTREEITEM item) const;

    BOOL SetData(HTREEITEM item, DWORD_PTR data);
    // 0 for an item that does not exist.
    DWORD_PTR GetData(HTREEITEM item) const;
    CString GetText(HTREEITEM item) const;
    // The caret item's row in screen coordinates; empty when none.
    CRect GetSelRect() const;

protected:
    // Derived trees free an item's value here.
    virtual void FreeStoredData(DWORD_PTR data);

private:
    bool Exists(HTREEITEM item) const;
};
