// The framework's tab control (owner drawing as CButton.h describes).
#pragma once

#include "platform/ui/CommonControls.h"
#include "platform/ui/afx/CWnd.h"

class CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const;
    LONG InsertItem(int item, LPCWSTR text);
    LONG InsertItem(int item, TCITEMW* tab);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    BOOL GetItem(int item, TCITEMW* tab) const;
    BOOL SetItem(int item, TCITEMW* tab);
    BOOL GetItemRect(int item, LPRECT rect) const;
    int GetCurSel() const;
    int SetCurSel(int item);
    HIMAGELIST SetImageList(HIMAGELIST images);
    void AdjustRect(BOOL larger, LPRECT rect);
    virtual void DrawItem(LPDRAWITEMSTRUCT item);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
