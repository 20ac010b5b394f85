#include "CResizeForm.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CRect.h"

CResizeForm::CResizeForm(UINT templateId) : CFormView(templateId) {}

CResizeForm::~CResizeForm() = default;

void CResizeForm::DefineCtrlPos(UINT ctrlId, long x, long y, long w, long h) {
    if (!m_hWnd) return;
    if (HWND ctrl = ::GetDlgItem(m_hWnd, static_cast<int>(ctrlId))) m_ResizeMan.DefineCtrlPos(ctrl, x, y, w, h);
}

void CResizeForm::SetBottom(UINT ctrlId) { DefineCtrlPos(ctrlId, 0, 100, 0, 0); }

void CResizeForm::OnDraw(CDC* dc) {
    if (!m_bInitialized) {
        // The form's layout starts from the size it has when it is first seen.
        m_bInitialized = true;
        m_ResizeMan.InitForm(m_hWnd);
        POINT size{};
        m_ResizeMan.GetOrigSize(&size);
        m_nOrigWidth = size.x;
        m_nOrigHeight = size.y;
    }
    CFormView::OnDraw(dc);
}

void CResizeForm::SizeEvent() {}

void CResizeForm::SetParentRectangle(const CRect& rc) { m_ParentRect = rc; }

void CResizeForm::OnSizeEvent() {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    m_ResizeMan.OnSize(client.Width(), client.Height());
    SizeEvent();
}

void CResizeForm::OnSizingEvent(RECT* rc) {
    if (!rc || ::EqualRect(rc, &m_LastSizingRect)) return;
    m_LastSizingRect = *rc;
    if (!m_hWnd) return;
    const int width = m_nOrigWidth + (rc->right - m_ParentRect.right) + (m_ParentRect.left - rc->left);
    const int height = m_bFollowHeight
                           ? m_nOrigHeight + (rc->bottom - m_ParentRect.bottom) + (m_ParentRect.top - rc->top)
                           : m_nOrigHeight;
    SetWindowPos(&wndTop, 0, 0, width, height, SWP_NOMOVE | SWP_DEFERERASE);
}

void CResizeForm::UpdateExpandCollapseResize(int delta, bool expand) {
    const int d = expand ? delta : -delta;
    m_ResizeMan.OffsetDlgOrigSize(0, d);
    m_nOrigHeight += d;
}

void CResizeForm::UpdateShowIEControlResize(int delta, bool show) {
    const int d = show ? delta : -delta;
    m_ResizeMan.OffsetDlgOrigSize(0, -d);
    m_nOrigHeight -= d;
}
