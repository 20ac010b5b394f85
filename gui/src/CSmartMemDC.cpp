#include "CSmartMemDC.h"

#include "NGuiGlobals.h"
#include "platform/ui/Menu.h"
#include "platform/ui/afx/CWnd.h"

CSmartMemDC::CSmartMemDC(const RECT& rc, CDC* dc, CWnd* wnd, bool redrawParent) : m_pTargetDC(dc), m_Rect(rc) {
    m_Width = rc.right - rc.left;
    m_Height = rc.bottom - rc.top;
    InternalInit(dc);
    if (redrawParent) NGuiGlobals::RedrawParent(this, wnd);
    m_bFlipped = false;
}

CSmartMemDC::CSmartMemDC(DRAWITEMSTRUCT* item, bool redrawParent)
    : CSmartMemDC(item->rcItem, CDC::FromHandle(item->hDC), CWnd::FromHandle(item->hwndItem), redrawParent) {}

CSmartMemDC::CSmartMemDC(DRAWITEMSTRUCT* item, CBitmap* kept)
    : m_pTargetDC(CDC::FromHandle(item->hDC)), m_Rect(item->rcItem) {
    m_Width = m_Rect.right - m_Rect.left;
    m_Height = m_Rect.bottom - m_Rect.top;
    InternalInit(m_pTargetDC, kept);
}

CSmartMemDC::~CSmartMemDC() {
    if (!m_bFlipped) Flip();
}

void CSmartMemDC::Flip() {
    if (m_bFlipped) return;
    m_bFlipped = true;
    if (m_pTargetDC) m_pTargetDC->BitBlt(m_Rect.left, m_Rect.top, m_Width, m_Height, this, 0, 0, SRCCOPY);
}
