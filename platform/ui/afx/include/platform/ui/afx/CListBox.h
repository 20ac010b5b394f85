// The framework's list box (see CButton.h for owner drawing).
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/afx/CWnd.h"

class CListBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int extent);
    DWORD_PTR GetItemData(int index) const;
    void* GetItemDataPtr(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int SetItemDataPtr(int index, void* data);
    int GetItemRect(int index, LPRECT rect) const;
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int GetSel(int index) const;
    int GetText(int index, LPWSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int GetCurSel() const;
    int SetCurSel(int select);
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* indexes) const;
    int SelItemRange(BOOL select, int first, int last);
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetAnchorIndex() const;
    void SetAnchorIndex(int index);
    int AddString(LPCWSTR item);
    int DeleteString(UINT index);
    int InsertString(int index, LPCWSTR item);
    void ResetContent();
    int FindString(int startAfter, LPCWSTR item) const;
    int FindStringExact(int startAfter, LPCWSTR item) const;
    int SelectString(int startAfter, LPCWSTR item);

    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
    // Negative when item 1 sorts before item 2, 0 when they are equal, positive after.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT item);
    virtual void DeleteItem(LPDELETEITEMSTRUCT item);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
