#include "CResizeObject.h"

#include "platform/ui/afx/CWnd.h"

namespace {

void Record(CResizeMan& man, const CWnd& ctrl, long x, long y, long w, long h) {
    man.DefineCtrlPos(ctrl.GetSafeHwnd(), x, y, w, h);
}

}  // namespace

void CResizeObject::DontMove(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 0, 0, 0, 0); }
void CResizeObject::SetDefPos(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 100, 0, 0, 0); }
void CResizeObject::SetBottom(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 0, 100, 0, 0); }
void CResizeObject::SetAutoWidth(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 0, 0, 100, 0); }
void CResizeObject::SetAutoHeight(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 0, 0, 0, 100); }
void CResizeObject::SetAutoWidthHeight(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 0, 0, 100, 100); }
void CResizeObject::SetAlignWidthCenter(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 50, 0, 0, 0); }
void CResizeObject::SetAlignCenter(const CWnd& ctrl) { Record(m_ResizeMan, ctrl, 50, 50, 0, 0); }

void CResizeObject::DefineCtrlPos(CWnd& ctrl, long x, long y, long w, long h) { Record(m_ResizeMan, ctrl, x, y, w, h); }

void CResizeObject::ChangeDefTop(const CWnd& ctrl) { m_ResizeMan.ChangeCtrlTop(ctrl.GetSafeHwnd()); }

CSize CResizeObject::GetOrigSize() const {
    POINT p{};
    m_ResizeMan.GetOrigSize(&p);
    return CSize(p.x, p.y);
}
