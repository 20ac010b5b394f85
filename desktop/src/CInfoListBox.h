// The desktop's information list: the caption-grouped owner-drawn list box
// with rows 25 pixels high that grow to 83 when selected, caption rows with
// their expand glyph and item count, a context menu from the language
// bundle, Enter and double click both activating the item, and tooltips
// keyed by the area under the mouse (area x 1000 + row). The spots list
// derives from it.
#pragma once

#include "CBaseBitmap.h"
#include "CODListBox.h"
#include "platform/ui/CGdiObject.h"

class CMenu;

class CInfoListBox : public CODListBox {
public:
    static constexpr int ROW_HEIGHT = 25;
    static constexpr int SELECTED_ROW_HEIGHT = 83;
    static constexpr COLORREF CAPTION_TEXT_COLOUR = 0x993300;  // RGB(0, 51, 153)

    CInfoListBox();
    ~CInfoListBox() override;

    void SetContextMenuId(UINT id) { m_nContextMenuId = id; }
    UINT GetContextMenuId() const { return m_nContextMenuId; }
    // A modal dialog opened from the list is up: refreshes leave it alone.
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy) { m_bBusy = busy; }
    void SetExpandSelected(bool expand) { m_bExpandSelected = expand; }
    int GetHotArea() const { return m_nHotArea; }
    int GetHoverRow() const { return m_nHoverRow; }
    int GetExpandedRow() const { return m_nExpandedRow; }

    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void Select(int index, BOOL select) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOW* info) const override;

    // Selection moved: the old row shrinks, the new one grows (a caption
    // moves the selection to the nearest item row).
    virtual void OnSelChange();
    virtual void OnActivateItem();
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);

    // The caption and item row under a client point (-1: none).
    int RowAt(CPoint point) const;

protected:
    virtual void ItemHook(int, int) {}
    // Adjusts the popup before it is tracked.
    virtual void PrepareContextMenu(CMenu* popup);
    // From PreSubclassWindow: no expanded row, no captions; derived lists add theirs.
    virtual void InitList();
    virtual void DrawItemRow(LPDRAWITEMSTRUCT item);
    virtual void LoadSkinBitmaps();

    void PreSubclassWindow() override;
    void DrawCaptionRow(LPDRAWITEMSTRUCT item);
    // The frame of an expanded row: one pixel inside, and the bottom strip.
    void DrawExpandedFrame(CDC* dc, const CRect& row, COLORREF colour);

    void OnContextMenu(CWnd* wnd, CPoint point);
    // Enter activates the selected row, a double click the row under the mouse.
    virtual void OnIdOk();
    virtual void OnDblClk();
    void OnSelChangeNotify();
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);

    CFont m_NameFont;
    CFont m_BigFont;
    CFont m_CaptionFont;
    UINT m_nContextMenuId = 0;
    bool m_bBusy = false;
    bool m_bExpandSelected = true;
    bool m_bButtonDown = false;
    int m_nHotArea = 0;
    int m_nHoverRow = 0;
    int m_nExpandedRow = -1;

    // Shared by every information list.
    static CBaseBitmap s_UserPicture;     // 74
    static CBaseBitmap s_DefaultPicture;  // 255
    static CBaseBitmap s_BottomStrip;     // 163
    static CBaseBitmap s_CaptionOpen;     // 29
    static CBaseBitmap s_CaptionClosed;   // 30

    DECLARE_MESSAGE_MAP()
};
