// The page the program builds its panes, wizard pages and list-dialog pages
// from: a form from a child template, hidden until its holder shows it,
// painted solid or with a gradient and an optional picture at its bottom,
// with tooltips. It tells its holder of Enter (WM_COMMAND 1324), Escape
// (WM_COMMAND IDCANCEL) and a Tab that wrapped to a control above (message
// 1325 with the form; lParam 1 for a Shift+Tab that wrapped to a control
// below); a press on a free spot drags the holder. The holder owns the form:
// its window's end does not delete it.
#pragma once

#include <utility>
#include <vector>

#include "CBaseBitmap.h"
#include "CResizeForm.h"
#include "GuiApi.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CToolTipCtrl.h"

class GUI_API CBaseForm : public CResizeForm {
    DECLARE_DYNCREATE(CBaseForm)

public:
    // Sent to the holder: Enter in an edit field; posted: the Tab order wrapped.
    static constexpr UINT CMD_ENTER = WM_USER + 300;
    static constexpr UINT WM_FORM_TAB = WM_USER + 301;
    // lParam of WM_FORM_TAB: the order wrapped going forwards, or backwards (Shift+Tab).
    static constexpr LPARAM TAB_FORWARD = 0;
    static constexpr LPARAM TAB_BACKWARD = 1;
    static constexpr int MAX_TIP_WIDTH = 500;

    explicit CBaseForm(UINT templateId = 0, UINT bottomBitmapId = 0, COLORREF backColour = 0xFFFFFF);
    ~CBaseForm() override;

    // A hidden child (id 0) of `parent` in `rc`, with its tooltips; FALSE
    // when the template is missing or is no child template.
    virtual BOOL Create(CWnd* parent, const CRect& rc);
    using CResizeForm::Create;
    void SetBackColor(COLORREF colour);
    // 0: no gradient.
    void SetGradColor(COLORREF colour);
    COLORREF GetBackColor() const { return m_BackColor; }
    COLORREF GetGradColor() const { return m_GradColor; }
    // Every direct child but `except`, then one redraw of the form and its
    // children.
    void EnableAllControls(BOOL enable, HWND except);
    void SubClass(CWnd& ctrl, UINT ctrlId);
    void SetToolTipText(CWnd& ctrl, const WCHAR* text);
    void SetToolTipText(CWnd& ctrl, UINT stringId);
    // The control's window rectangle in the form's client coordinates.
    CRect GetCtrlRect(CWnd& ctrl);
    // The holder's answer to WM_FORM_TAB: when the focus is on this page, it
    // goes to the holder's next tab stop after the page (the previous one
    // before it when `backward`), so that Tab leaves the page as it entered.
    void LeaveByTab(bool backward);
    bool IsFirstDraw() const { return m_bFirstDraw; }
    // The page's tooltip control: a page with tips makes its window when it
    // is first asked for or the mouse first moves over the page (a page never
    // shown makes none); a page without tips has no window.
    CToolTipCtrl& ToolTip() {
        MakeToolTip();
        return m_ToolTip;
    }

    // The page stores its input.
    virtual void SaveChanges();
    // False, with the reason in `error`, when the page's input is not acceptable.
    virtual bool VerifyData(CString& error);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // Tells the holder to cancel.
    virtual void EscapePressed();

    void OnDraw(CDC* dc) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PostNcDestroy() override;
    // Tells the holder that Enter was pressed.
    void OnEnterPressed();
    // The tooltip window with the tips given so far, once there is a tip.
    void MakeToolTip();

    bool m_bFirstDraw = true;
    CBaseBitmap m_BottomBitmap;
    COLORREF m_BackColor;
    COLORREF m_GradColor = 0;
    CToolTipCtrl m_ToolTip;
    // The tips given before the tooltip window is made, in their order.
    std::vector<std::pair<HWND, CString>> m_PendingTips;

    DECLARE_MESSAGE_MAP()
};
