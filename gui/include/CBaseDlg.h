// The skinned dialog every window of the program builds on: the resize
// layout, a gradient background, tooltips, the application icon, a caption
// from a string id, and dragging by the caption band or, with the left
// button held, by any free spot of the client area. With the skin frame
// the window is enlarged around its template by the skin's border sizes
// and draws an etched frame.
#pragma once

#include "CBaseBitmap.h"
#include "CResizeDlg.h"
#include "GuiApi.h"
#include "platform/ui/afx/CToolTipCtrl.h"

class GUI_API CBaseDlg : public CResizeDlg {
public:
    explicit CBaseDlg(UINT templateId = 0, CWnd* parent = nullptr, bool hasIcon = true, bool appWindow = true);
    ~CBaseDlg() override;

    // The dialog's icon becomes that skin icon.
    void SetIcon(UINT skinIconId);
    using CResizeDlg::SetIcon;
    // The window text becomes that string.
    void SetCaption(UINT stringId);
    // Joins the dialog's control with that id to the control object.
    void SubClass(CWnd& ctrl, UINT ctrlId);
    // Makes the system compute the window's frame again.
    void UpdateWinFrame();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    virtual void OnPaint();
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // A hook the library itself does not call.
    virtual bool AllowCancel();
    // Whether the dialog comes to the foreground when it starts.
    virtual bool IsStartVisible();

    HCURSOR OnQueryDragIcon();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

    // Shared by every dialog, loaded by the first one made.
    static HICON s_AppIcon;
    static CBaseBitmap s_LeftBorderImg;
    static CBaseBitmap s_RightBorderImg;
    static CBaseBitmap s_BottomImg;
    static CBaseBitmap s_SimpleCaptionImg;

protected:
    // The dialog's tooltip control is made with its first tip: a dialog
    // without tips has no tooltip window.
    void SetToolTipText(CWnd& ctrl, const WCHAR* text);
    void SetToolTipText(CWnd& ctrl, UINT stringId);
    // The control's window rectangle in this window's client coordinates.
    CRect GetCtrlRect(CWnd& ctrl);
    // The cursor in client coordinates.
    CPoint GetMousePoint();
    // The etched frame of a skin-framed dialog.
    void DrawBorderFrame(CDC* dc);
    // Applies the skin frame.
    void ResizeWindow();
    // A move drag of the whole window, as a press on its caption starts,
    // from `point` (client coordinates of the mouse message that starts it).
    void StartMoveDrag(CPoint point);

    bool m_bMovable = true;
    bool m_bSkinFrame = false;
    bool m_bHasIcon;
    bool m_bAppWindow;
    int m_nCaptionBandHeight;
    HICON m_hIcon;
    CToolTipCtrl m_ToolTip;

    DECLARE_MESSAGE_MAP()

private:
    static void LoadBitmaps();
};
