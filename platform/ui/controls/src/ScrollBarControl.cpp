// "ScrollBar": a scroll bar as a child window (SBS_VERT or SBS_HORZ). It
// keeps its own information (SBM_ messages, which SetScrollInfo with SB_CTL
// sends) and tells its parent WM_VSCROLL / WM_HSCROLL with its own handle.
#include <algorithm>

#include "ControlCommon.h"
#include "platform/ui/ScrollBarPaint.h"

namespace zuvo::controls {

namespace {

// Draws a scroll bar control and turns mouse and keyboard input into scroll messages for the
// parent. Each window has a BarRecord, made on WM_NCCREATE and dropped on WM_NCDESTROY, which the
// SBM_ messages read and write, with Clamp run after each change of range, page or position. Input
// never changes the stored position: the parent hears of it through Tell and has to set the new
// position itself. A mouse press is remembered until the button goes up or the capture is lost,
// and both end it with SB_ENDSCROLL.
enum class Press { None, Arrow, Page, Thumb };

struct BarRecord {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    UINT disabledArrows = 0;
    Press press = Press::None;
    // Distance from the thumb's leading edge to the point where it was seized, valid during a
    // thumb press.
    int grab = 0;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// Worked out afresh from the client area on each call, so there is no layout to refresh after a
// resize or a new range. A disabled window counts as having both arrows disabled.
zuvo::ui::ScrollBarParts Parts(HWND hwnd, const BarRecord& r) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return zuvo::ui::LayOutScrollBar(rc, Vertical(hwnd), r.info,
                                     IsWindowEnabled(hwnd) ? r.disabledArrows : ESB_DISABLE_BOTH);
}

// Brings range, page and position into agreement, in that order, since each limit depends on the
// one before. With 0 to 99 and a page of 10 the last position is 99 - 9 = 90, so 95 becomes 90;
// with a page of 0 it is 99. The sums use long long because a range from INT_MIN to INT_MAX
// doesn't fit an int.
void Clamp(SCROLLINFO& si) {
    if (si.nMax < si.nMin) si.nMax = si.nMin;
    const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (static_cast<long long>(si.nPage) > range) si.nPage = static_cast<UINT>(range);
    const long long top = static_cast<long long>(si.nMax) -
                          std::max<long long>(static_cast<long long>(si.nPage) - 1, 0);
    si.nPos = static_cast<int>(std::clamp<long long>(si.nPos, si.nMin, std::max<long long>(top, si.nMin)));
}

// The handle in lParam tells the parent this is a control and not its own bar. The position has
// just 16 bits here, so 70000 arrives as 4464; the full value can be read with SIF_TRACKPOS.
void Tell(HWND hwnd, UINT code, int pos) {
    SendMessageW(GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int Along(HWND hwnd, LPARAM lParam) { return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) MakeRecord<BarRecord>(hwnd);
    BarRecord* rp = RecordOf<BarRecord>(hwnd);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no record and get the
    // default handling.
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    BarRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<BarRecord>(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
        zuvo::gdi::DrawScrollBar(dc, Parts(hwnd, r));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case SBM_SETSCROLLINFO: {
        auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!in) return 0;
        if (in->fMask & SIF_RANGE) r.info.nMin = in->nMin, r.info.nMax = in->nMax;
        if (in->fMask & SIF_PAGE) r.info.nPage = in->nPage;
        if (in->fMask & SIF_POS) r.info.nPos = in->nPos;
        // Runs once all the fields are in, so a new position is measured against the new range.
        // The value returned is the clamped one.
        Clamp(r.info);
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return r.info.nPos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out) return FALSE;
        if (out->fMask & SIF_RANGE) out->nMin = r.info.nMin, out->nMax = r.info.nMax;
        if (out->fMask & SIF_PAGE) out->nPage = r.info.nPage;
        if (out->fMask & SIF_POS) out->nPos = r.info.nPos;
        if (out->fMask & SIF_TRACKPOS) out->nTrackPos = r.info.nTrackPos;
        return TRUE;
    }
    case SBM_SETPOS: {
        const int old = r.info.nPos;
        r.info.nPos = static_cast<int>(wParam);
        Clamp(r.info);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS: return r.info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = r.info.nPos;
        r.info.nMin = static_cast<int>(wParam), r.info.nMax = static_cast<int>(lParam);
        Clamp(r.info);
        if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    // Either pointer may be null when the caller wants just one end.
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = r.info.nMin;
        if (lParam) *reinterpret_cast<int*>(lParam) = r.info.nMax;
        return 0;
    case SBM_ENABLE_ARROWS:
        r.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two fast clicks comes as a double click. It must
    // count as a press, or quick clicking on an arrow would lose every other step.
    case WM_LBUTTONDBLCLK: {
        zuvo::ui::ScrollBarParts p = Parts(hwnd, r);
        if (!p.enabled) return 0;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool v = Vertical(hwnd);
        if (PtInRect(&p.arrowBack, at)) {
            r.press = Press::Arrow;
            // A disabled arrow sends no line message but still starts a press, so the release ends
            // with SB_ENDSCROLL as usual.
            if (!(p.disabledArrows & ESB_DISABLE_LTUP)) Tell(hwnd, SB_LINEUP, 0);
        } else if (PtInRect(&p.arrowForward, at)) {
            r.press = Press::Arrow;
            if (!(p.disabledArrows & ESB_DISABLE_RTDN)) Tell(hwnd, SB_LINEDOWN, 0);
        } else if (PtInRect(&p.thumb, at)) {
            r.press = Press::Thumb;
            // With the thumb's top at 40 and the click at 46, grab is 6. It is taken into account
            // on each move, so the thumb doesn't jump to the pointer.
            r.grab = Along(hwnd, lParam) - (v ? p.thumb.top : p.thumb.left);
            r.info.nTrackPos = r.info.nPos;
        } else {
            r.press = Press::Page;
            Tell(hwnd, Along(hwnd, lParam) < (v ? p.thumb.top : p.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN, 0);
        }
        // Keeps the moves and the release coming here when the pointer leaves the bar.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (r.press == Press::Thumb && GetCapture() == hwnd) {
            const int pos = zuvo::ui::ScrollPosFromThumb(Parts(hwnd, r), r.info, Along(hwnd, lParam), r.grab);
            // Reports just real changes, not each mouse move that gives the same position.
            if (pos != r.info.nTrackPos) {
                r.info.nTrackPos = pos;
                Tell(hwnd, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (r.press == Press::None) return 0;
        const Press was = r.press;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
        // otherwise send a second SB_ENDSCROLL.
        r.press = Press::None;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (was == Press::Thumb) Tell(hwnd, SB_THUMBPOSITION, r.info.nTrackPos);
        Tell(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture in mid-press. The parent gets the end of the scroll but
        // no SB_THUMBPOSITION.
        if (r.press != Press::None && reinterpret_cast<HWND>(lParam) != hwnd) {
            r.press = Press::None;
            Tell(hwnd, SB_ENDSCROLL, 0);
        }
        return 0;
    // Without this the dialog manager would use the arrow keys to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        const bool v = Vertical(hwnd);
        // Both pairs of arrow keys work whatever the bar's direction. Other keys return before the
        // SB_ENDSCROLL below.
        switch (wParam) {
        case VK_UP:
        case VK_LEFT: Tell(hwnd, SB_LINEUP, 0); break;
        case VK_DOWN:
        case VK_RIGHT: Tell(hwnd, SB_LINEDOWN, 0); break;
        case VK_PRIOR: Tell(hwnd, SB_PAGEUP, 0); break;
        case VK_NEXT: Tell(hwnd, SB_PAGEDOWN, 0); break;
        case VK_HOME: Tell(hwnd, SB_TOP, 0); break;
        case VK_END: Tell(hwnd, SB_BOTTOM, 0); break;
        default: return 0;
        }
        (void)v;
        Tell(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
