// The resize layout: every recorded control keeps the rectangle it had when
// it was recorded, moved and stretched by its four percentages of the
// window's growth beyond the window's initial size. Only growth counts: a
// window smaller than its initial size lays out as at its initial size.
#pragma once

#include <vector>

#include "GuiApi.h"
#include "platform/ui/UiTypes.h"

// One recorded control: its rectangle in its parent's client coordinates
// when it was recorded, and the shares (percent) of the growth by which it
// moves right and down and grows wider and higher.
struct ItemLayout {
    HWND hWnd = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int xPercent = 0;
    int yPercent = 0;
    int widthPercent = 0;
    int heightPercent = 0;
};

class GUI_API CResizeMan {
public:
    CResizeMan() = default;
    ~CResizeMan();
    CResizeMan(const CResizeMan&) = delete;
    CResizeMan& operator=(const CResizeMan&) = delete;

    // The dialog whose size drives the layout; its initial size is its
    // outer size with 4 taken off the width.
    void InitDialog(HWND hwnd);
    // The same for a form, whose initial size is its outer size.
    void InitForm(HWND hwnd);
    // Records the control with its current rectangle and the shares; a
    // control recorded before keeps its place and takes the new values.
    // Nothing for a handle that names no window.
    void DefineCtrlPos(HWND ctrl, long x, long y, long w, long h);
    // Lays every recorded control out for a window of cx by cy, in one
    // deferred positioning. Records of windows that are gone are dropped.
    void OnSize(int cx, int cy);
    // Corrects a sizing rectangle (edge: the WMSZ_ edge dragged, 0 for
    // none): the width becomes the initial width + 4 and the height at
    // least the initial height, the dragged side giving way.
    void OnSizing(long edge, RECT* rc);
    void GetOrigSize(POINT* size) const;
    void OffsetDlgOrigSize(int dx, int dy);
    // The record of the control, or null.
    ItemLayout* GetItemLayout(HWND ctrl);
    // Copies the record over every record of the same window.
    void SetItemLayout(ItemLayout* layout);
    // The control's recorded top becomes its current top.
    void ChangeCtrlTop(HWND ctrl);
    // The recorded height grows by delta (expand) or shrinks by it.
    void UpdateExpandCollapseItem(HWND ctrl, int delta, bool expand);
    // The recorded height shrinks by delta (show) or grows by it.
    void UpdateShowIEControlItem(HWND ctrl, int delta, bool show);

private:
    HWND m_hWnd = nullptr;
    int m_origWidth = 0;
    int m_origHeight = 0;
    std::vector<ItemLayout*> m_items;
};
