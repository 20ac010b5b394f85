// The framework's standard controls: thin objects over the "Button",
// "Static", "Edit", "ListBox", "ComboBox" and "ScrollBar" windows. Owner
// drawing reaches the control's own object: the parent's WM_DRAWITEM,
// WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM are offered back to it
// (OnChildNotify) and call its DrawItem, MeasureItem, CompareItem and DeleteItem.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/afx/CWnd.h"

class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    UINT GetState() const;
    void SetState(BOOL highlight);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Does nothing: an owner-drawn button's class draws it.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
