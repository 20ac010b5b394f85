// The owner-drawn menus of the desktop: an icon column, check marks and
// accelerator texts right-aligned. One object is made at the start, installed
// on the main window (it sees the window's messages through a hook), told
// which command shows which icon, and measures and draws the items of every
// popup the main window shows.
#pragma once

#include "CSubclassWnd.h"
#include "GuiApi.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CPtrArray.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"

// What an owner-drawn item shows.
struct GUI_API SMenuData {
    // Commands from this id on are never drawn by the menu object.
    static constexpr UINT kFirstPlainCommand = 100000;

    CString m_strText;  // with the accelerator after a tab
    UINT m_nCmdID = 0;
    HICON m_hIcon = nullptr;  // none: null

    bool IsODMenu() const { return m_nCmdID < kFirstPlainCommand; }
};

class GUI_API CODMenu : public CSubclassWnd {
public:
    // The menu's texts hold this many characters at most when a popup opens.
    static constexpr int kTextBuffer = 260;
    static constexpr int kIconSize = 16;
    static constexpr int kIconBox = 20;

    CODMenu();
    ~CODMenu() override;

    // Hooks the application's main window; FALSE without one.
    BOOL Install();
    // Taken at the next opening of a popup.
    void SetShowBitmaps(bool show);
    bool GetShowBitmaps() const { return m_bShowBitmaps; }
    // The command's item (in `menu`, null: the main window's menu) becomes
    // owner-drawn with the icon (0: none) from the skin.
    void SetItemIcon(UINT commandId, UINT iconId, CMenu* menu = nullptr);

    virtual BOOL OnMeasureItem(LPMEASUREITEMSTRUCT item);
    virtual BOOL OnDrawItem(LPDRAWITEMSTRUCT item);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL systemMenu);
    LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);
    SMenuData* FindMenuData(UINT commandId);
    // The text before the first tab at the left, the rest at the right.
    void DrawMenuText(CDC& dc, CRect rect, CString& text, COLORREF color);
    void Draw3DCheckmark(CDC& dc, const CRect& box, bool selected, HBITMAP bitmap);
    void FillRect(CDC& dc, const CRect& rect, COLORREF color);

    bool m_bShowBitmaps = true;
    CFont m_fontMenu;
    CPtrArray m_arMenuData;  // owned SMenuData*
    CImageList m_ImageList;
    CSize m_szBitmap{kIconSize, kIconSize};
    CSize m_szButton{kIconBox, kIconBox};
};
