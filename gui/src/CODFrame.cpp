/*
 * Draws a bitmap border in a sibling window behind a control and keeps the two aligned. Create
 * puts the frame under the control; each WINDOWPOS the control receives is then to go through
 * FollowControl, which gives the frame the full rectangle and shrinks the control by GetGaps.
 * OnPaint uses the same gaps, so layout and drawing agree. The bitmaps are static, shared between
 * frames and loaded on first need.
 */
#include "CODFrame.h"

#include <algorithm>

#include "NGuiGlobals.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kCornerIds[4] = {62, 64, 66, 68};
constexpr UINT kSideIds[4] = {70, 71, 72, 73};
// The top and bottom sides are tiled in pieces of this width.
constexpr int kSideTileWidth = 40;
// The frame's bottom edge sits this far above the window's.
constexpr int kBottomInset = 2;
enum { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };
enum { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

}  // namespace

CBaseBitmap CODFrame::m_CornersBMP[4];
CBaseBitmap CODFrame::m_SidesBMP[4];

BEGIN_MESSAGE_MAP(CODFrame, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CODFrame::CODFrame() = default;

CODFrame::~CODFrame() = default;

void CODFrame::LoadImages() {
    // The top left corner stands for the whole set: once it is valid, later calls from this or
    // another frame neither reload nor stretch again.
    if (m_CornersBMP[kTopLeft].IsValid()) return;
    for (int i = 0; i < 4; ++i) {
        m_CornersBMP[i].LoadBitmapW(kCornerIds[i]);
        m_SidesBMP[i].LoadBitmapW(kSideIds[i]);
    }
    m_SidesBMP[kTop].Stretch(kSideTileWidth, 0);
    m_SidesBMP[kBottom].Stretch(kSideTileWidth, 0);
}

void CODFrame::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    LoadImages();
    m_DrawTop = true;
}

BOOL CODFrame::Create(CWnd* control) {
    CRect empty(0, 0, 0, 0);
    return Create(control, empty);
}

BOOL CODFrame::Create(CWnd* control, CRect& rc) {
    m_pControl = control;
    if (!control || !control->GetSafeHwnd()) return FALSE;
    LoadImages();
    m_DrawTop = true;
    if (!CWnd::Create(nullptr, u"", WS_CHILD | WS_CLIPSIBLINGS, rc, control->GetParent(), 0)) return FALSE;
    // Naming the control as the insert-after window puts the frame just below it in the z-order.
    SetWindowPos(control, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_SHOWWINDOW);
    return TRUE;
}

// Create sets the flag back to true, so this has to be called after it. The change shows at the
// next layout and paint.
void CODFrame::SetTop(bool top) { m_DrawTop = top; }

void CODFrame::Resize(WINDOWPOS* wp) {
    if (!wp || !m_hWnd) return;
    SetWindowPos(nullptr, wp->x, wp->y, wp->cx, wp->cy,
                 (wp->flags & (SWP_NOMOVE | SWP_NOSIZE)) | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// x, y, width and height keep the outer rectangle, control plus border, between calls. Working
// from it and not from the control's already shrunken size keeps the gaps from being subtracted
// again at each move. Before the first call the caller has to fill x and y.
void CODFrame::FollowControl(WINDOWPOS* pos, const CRect& ownRect, bool& recorded, int& x, int& y, int& width,
                             int& height) {
    if (!pos) return;
    if (!recorded) {
        width = (pos->flags & SWP_NOSIZE) ? ownRect.Width() : pos->cx;
        height = (pos->flags & SWP_NOSIZE) ? ownRect.Height() : pos->cy;
        recorded = true;
    } else {
        if (!(pos->flags & SWP_NOMOVE)) {
            x = pos->x;
            y = pos->y;
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            width = pos->cx;
            height = pos->cy;
        }
    }
    // A request to only move or only resize still sets both, since the control's place is derived
    // from the outer rectangle.
    pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    WINDOWPOS frame = *pos;
    frame.x = x;
    frame.y = y;
    frame.cx = width;
    frame.cy = height;
    Resize(&frame);
    // For an outer rectangle at 10, 20 of 200 x 100 and gaps of, say, 4, 0, 4 and 6, the control
    // goes to 14, 20 with 192 x 94.
    const CRect gaps = GetGaps();
    pos->x = x + gaps.left;
    pos->y = y + gaps.top;
    pos->cx = std::max(0, width - gaps.left - gaps.right);
    pos->cy = std::max(0, height - gaps.top - gaps.bottom);
}

CRect CODFrame::GetGaps() {
    LoadImages();
    return CRect(m_CornersBMP[kTopLeft].Width(), m_DrawTop ? m_CornersBMP[kTopLeft].Height() : 0,
                 m_CornersBMP[kBottomRight].Width(), m_CornersBMP[kBottomRight].Height());
}

BOOL CODFrame::OnEraseBkgnd(CDC*) { return TRUE; }

void CODFrame::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    const int b = r.bottom - kBottomInset;
    const CRect gaps = GetGaps();
    // The parent shows only outside the framed control and the sides.
    const int saved = dc.SaveDC();
    // In a 100 x 50 client with gaps of 6 at the sides and bottom, b is 48: what stays open is the
    // two 6 x 6 bottom corners and the last two rows.
    dc.ExcludeClipRect(gaps.left, 0, r.right - gaps.right, b);
    dc.ExcludeClipRect(0, 0, r.right, b - gaps.bottom);
    NGuiGlobals::RedrawParent(&dc, this);
    dc.RestoreDC(saved);
    const int spanRight = r.right - m_SidesBMP[kRight].Width();
    if (m_DrawTop)
        m_SidesBMP[kTop].DrawHorizFill(&dc, CRect(gaps.left, r.top, spanRight, r.top + m_SidesBMP[kTop].Height()));
    m_SidesBMP[kBottom].DrawHorizFill(
        &dc, CRect(gaps.left, b - gaps.bottom, spanRight, b - gaps.bottom + m_SidesBMP[kBottom].Height()));
    // The horizontal fills stop at the side's width, not the corner's, so the corners come later
    // and cover any overlap.
    if (m_DrawTop) {
        m_CornersBMP[kTopLeft].Draw(&dc, r.left, r.top);
        m_CornersBMP[kTopRight].Draw(&dc, r.right - m_CornersBMP[kTopRight].Width(), r.top);
    }
    m_CornersBMP[kBottomRight].Draw(&dc, r.right - gaps.right, b - gaps.bottom);
    m_CornersBMP[kBottomLeft].Draw(&dc, r.left, b - m_CornersBMP[kBottomLeft].Height());
    const int top = r.top + (m_DrawTop ? m_CornersBMP[kTopLeft].Height() : 0);
    m_SidesBMP[kLeft].DrawVertFill(&dc, CRect(r.left, top, r.left + m_SidesBMP[kLeft].Width(), b - gaps.bottom));
    m_SidesBMP[kRight].DrawVertFill(&dc, CRect(r.right - m_SidesBMP[kRight].Width(), top, r.right, b - gaps.bottom));
}
