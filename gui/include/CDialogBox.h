// The base of the program's secondary dialogs and message boxes: run modally
// or modeless, listed while open (so that the program can close them all at
// exit), tracked as the current modal dialog (the parent of message boxes),
// painted on a solid skin background with an optional picture at the bottom.
// A modeless dialog made with new deletes itself when its window is gone;
// one made any other way is never deleted by the library.
#pragma once

#include <cstddef>

#include "CBaseBitmap.h"
#include "CBaseDlg.h"
#include "GuiApi.h"
#include "platform/ui/afx/CPtrArray.h"

class GUI_API CDialogBox : public CBaseDlg {
public:
    CDialogBox(UINT templateId, CWnd* parent, UINT bottomBitmapId);
    ~CDialogBox() override;

    // Marks dialogs made with new, the only ones that may delete themselves.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // Runs the dialog modally as the current dialog; the one current before
    // is current again afterwards.
    INT_PTR DoModal() override;
    // Makes the dialog modeless from its template. FALSE when it has no
    // template or the template cannot be made; TRUE, changing nothing, when
    // its window is open already.
    BOOL Create(CWnd* parent);
    // The same as its own taskbar window with the application icon, shown.
    BOOL DoModless(CWnd* parent);
    // Activates the window with a one-second blend.
    void AnimateDialog();

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    virtual void OnDestroy();
    void OnNcDestroy();

    // Deletes every modeless dialog of the list (a dialog not made with new
    // has its window destroyed instead), then empties the list.
    static void CloseAllModelessDlgs();
    // Ends every modal dialog of the list with IDCANCEL, innermost first.
    static void CloseAllModalDlgs();
    // Hides every dialog of the list.
    static void HideAllDlgs();

    // The open dialogs, in the order they were initialised.
    static CPtrArray m_OpenDlgs;
    // The current modal dialog, or null.
    static CWnd* sCurrDlg;

protected:
    // Places the dialog beside a rectangle of the screen, on the work area.
    void PositionAtRect(const CRect& rc);
    // Where a window of this size goes to lie whole on the screen's work
    // area: (x, y) when it does there already, else the nearest place that
    // does (the work area's top-left corner for a window larger than it).
    static CPoint OnWorkArea(int x, int y, int width, int height);
    void SetBackColor(COLORREF colour);

    UINT m_nTemplateId;
    bool m_bModeless = false;
    bool m_bTrackCurrent = true;
    CBaseBitmap m_BottomBitmap;
    CWnd* m_pPrevCurrDlg = nullptr;
    COLORREF m_BackColor = 0xEBF5F4;

    DECLARE_MESSAGE_MAP()

private:
    // A dialog box is made from its own template (Create, DoModless); the
    // framework's other ways stay reachable only through its bases.
    using CWnd::Create;
    BOOL Create(UINT templateId, CWnd* parent) override;
    BOOL Create(LPCWSTR templateName, CWnd* parent) override;

    bool m_bMadeWithNew = false;
    bool m_bDestroying = false;
};
