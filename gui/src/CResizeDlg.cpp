#include "CResizeDlg.h"

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CRect.h"

namespace {

// The width the sizing correction adds back to the initial width.
constexpr int kDialogWidthAllowance = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CResizeDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_SIZING()
END_MESSAGE_MAP()

CResizeDlg::CResizeDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent),
      m_nCaptionHeight(::GetSystemMetrics(SM_CYCAPTION)),
      m_nMenuHeight(::GetSystemMetrics(SM_CYMENU)),
      m_nFrameHeight(::GetSystemMetrics(SM_CYFRAME)),
      m_nEdgeWidth(::GetSystemMetrics(SM_CXEDGE)),
      m_nBorderWidth(::GetSystemMetrics(SM_CXBORDER)) {}

CResizeDlg::~CResizeDlg() = default;

BOOL CResizeDlg::OnInitDialog() {
    // The layout's initial size is the window's outer size as it is now: the
    // estimate of later sizes counts a menu bar only when there is one.
    m_bHasMenu = ::GetMenu(m_hWnd) != nullptr;
    m_ResizeMan.InitDialog(m_hWnd);
    return CDialog::OnInitDialog();
}

void CResizeDlg::DefineCtrlPos(UINT ctrlId, long x, long y, long w, long h) {
    if (!m_hWnd) return;
    if (HWND ctrl = ::GetDlgItem(m_hWnd, static_cast<int>(ctrlId))) m_ResizeMan.DefineCtrlPos(ctrl, x, y, w, h);
}

void CResizeDlg::SetBottom(UINT ctrlId) { DefineCtrlPos(ctrlId, 0, 100, 0, 0); }

void CResizeDlg::SetResizeHandler(IResizeDlgEvents* handler) {
    if (!handler) return;
    m_Handlers.push_back(handler);
    CRect rc;
    if (m_hWnd) GetWindowRect(&rc);
    handler->SetParentRectangle(rc);
}

void CResizeDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED) return;
    // The outer size around this client size, taken as the layout's initial
    // size was: the window's own frame, caption and (when it has one) menu
    // bar, less the width allowance the sizing correction adds back. An
    // estimate that differed from it by any pixel would move every control
    // at the first size change, even one that ends where it began.
    RECT outer{0, 0, cx, cy};
    ::AdjustWindowRectEx(&outer, GetStyle(), m_bHasMenu ? TRUE : FALSE, GetExStyle());
    const int width = outer.right - outer.left - kDialogWidthAllowance;
    const int height = outer.bottom - outer.top;
    m_ResizeMan.OnSize(width, height);
    if (type == SIZE_MAXIMIZED || (type == SIZE_RESTORED && m_bWasMaximized)) {
        m_bWasMaximized = type == SIZE_MAXIMIZED;
        CRect rc(0, 0, width + kDialogWidthAllowance, height);
        m_ResizeMan.OnSizing(0, &rc);
        for (IResizeDlgEvents* handler : m_Handlers) handler->OnSizingEvent(&rc);
    }
    for (IResizeDlgEvents* handler : m_Handlers) handler->OnSizeEvent();
}

void CResizeDlg::OnSizing(UINT edge, RECT* rc) {
    CDialog::OnSizing(edge, rc);
    m_ResizeMan.OnSizing(static_cast<long>(edge), rc);
    for (IResizeDlgEvents* handler : m_Handlers) handler->OnSizingEvent(rc);
}
