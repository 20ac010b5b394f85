// "msctls_progress32": a bar filled to its position within its range, in
// blocks or smooth, or (PBS_MARQUEE, which may be set at run time) a block
// that runs across it on a timer of the window system's time scale.
#include <algorithm>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

constexpr UINT_PTR kMarqueeTimer = 1;
constexpr UINT kDefaultMarqueeMs = 30;

// State of one bar, independent of its style. Low may be greater than high, so code that limits
// the position sorts the two first.
struct ProgressRecord {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
    bool marquee = false;
    // Measured to the run's right end, so at 0 the run still lies wholly outside on the left.
    int marqueeAt = 0;  // the running block's offset in pixels
};

void Paint(HWND hwnd, ProgressRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH back = r.back == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(r.back);
    FillRect(dc, &rc, back);
    // Only brushes made here are deleted; those from GetSysColorBrush belong to the system. The
    // bar brush below follows the same rule.
    if (r.back != CLR_DEFAULT) DeleteObject(back);
    RECT edge = rc;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    const int width = std::max<int>(0, inner.right - inner.left);
    HBRUSH bar = r.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(r.bar);
    const DWORD style = StyleOf(hwnd);
    const int block = std::max(2, static_cast<int>((inner.bottom - inner.top) * 2 / 3));
    // Needs both the style and a PBM_SETMARQUEE that switched it on. Otherwise the position is
    // drawn as usual.
    if ((style & PBS_MARQUEE) && r.marquee) {
        // A run of five blocks (or a fifth of a smooth bar) moving to the right.
        const int length = (style & PBS_SMOOTH) ? std::max(4, width / 5) : 5 * (block + 2);
        RECT run{inner.left + r.marqueeAt - length, inner.top, inner.left + r.marqueeAt, inner.bottom};
        // The run enters and leaves at the sides, so it is cut to the inside of the frame.
        IntersectRect(&run, &run, &inner);
        FillRect(dc, &run, bar);
    } else {
        // At least 1, so an empty range does not divide by zero. The 64-bit type keeps the
        // difference and the product below from overflowing.
        const long long span = std::max<long long>(1, static_cast<long long>(r.high) - r.low);
        // A width of 200 at position 25 of 0 to 100 fills 50 pixels.
        const int filled = static_cast<int>(width * (static_cast<long long>(r.pos) - r.low) / span);
        if (style & PBS_SMOOTH) {
            RECT part{inner.left, inner.top, inner.left + filled, inner.bottom};
            FillRect(dc, &part, bar);
        } else {
            // Blocks stand 2 pixels apart, and the last one is cut at the filled length: with
            // blocks of 10 and 50 filled, the fifth runs from 48 to 50.
            for (int x = 0; x < filled; x += block + 2) {
                RECT b{inner.left + x, inner.top, inner.left + std::min(x + block, filled), inner.bottom};
                FillRect(dc, &b, bar);
            }
        }
    }
    if (r.bar != CLR_DEFAULT) DeleteObject(bar);
}

// Position changes from PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT end here. The limits are sorted
// because std::clamp needs the lower one first. The old position is returned as the message
// result.
int SetPos(HWND hwnd, ProgressRecord& r, int pos) {
    const int old = r.pos;
    r.pos = std::clamp(pos, std::min(r.low, r.high), std::max(r.low, r.high));
    if (r.pos != old) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT SetRange(HWND hwnd, ProgressRecord& r, int low, int high) {
    // Packed before the fields are overwritten; each limit is cut to its low 16 bits.
    const LRESULT old = MAKELRESULT(static_cast<WORD>(r.low), static_cast<WORD>(r.high));
    r.low = low, r.high = high;
    // A position outside the new range is pulled in: 80 becomes 50 when the range shrinks to 0 to
    // 50.
    r.pos = std::clamp(r.pos, std::min(low, high), std::max(low, high));
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) MakeRecord<ProgressRecord>(hwnd);
    ProgressRecord* rp = RecordOf<ProgressRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ProgressRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<ProgressRecord>(hwnd); return 0;
    // The timer is stopped while the window still exists; the record stays until WM_NCDESTROY.
    case WM_DESTROY: KillTimer(hwnd, kMarqueeTimer); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kMarqueeTimer) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            // For an inner width of 200 a tick adds 10, and the offset wraps at 241. A smooth run
            // of 40 has then just left on the right.
            const int width = std::max<int>(1, rc.right - 2);
            // Each tick moves the run on; it comes back in from the left.
            r.marqueeAt = (r.marqueeAt + std::max(2, width / 20)) % (width + width / 5 + 1);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    // The limits are unsigned words here, 0 to 65535. PBM_SETRANGE32 takes full integers, negative
    // ones included.
    case PBM_SETRANGE: return SetRange(hwnd, r, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(hwnd, r, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{r.low, r.high};
        return wParam ? r.low : r.high;
    case PBM_SETPOS: return SetPos(hwnd, r, static_cast<int>(wParam));
    case PBM_GETPOS: return r.pos;
    case PBM_DELTAPOS: return SetPos(hwnd, r, r.pos + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        const int old = r.step;
        r.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        const int old = r.pos;
        // With a range of 0 to 100, 95 plus 10 gives 105 and wraps to 5; a step of -10 from 5
        // wraps to 95. Landing exactly on 100 stays there. A step larger than the range is limited
        // by SetPos.
        int next = r.pos + r.step;
        if (next > std::max(r.low, r.high)) next = std::min(r.low, r.high) + (next - std::max(r.low, r.high));
        if (next < std::min(r.low, r.high)) next = std::max(r.low, r.high) - (std::min(r.low, r.high) - next);
        SetPos(hwnd, r, next);
        return old;
    }
    case PBM_SETBARCOLOR: {
        const COLORREF old = r.bar;
        r.bar = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETBKCOLOR: {
        const COLORREF old = r.back;
        r.back = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETMARQUEE:
        r.marquee = wParam != 0;
        // Setting the same timer again replaces it, so a repeated message just changes the
        // interval. The offset is not reset, and a restarted run goes on from where it stopped.
        if (r.marquee) SetTimer(hwnd, kMarqueeTimer, lParam ? static_cast<UINT>(lParam) : kDefaultMarqueeMs, nullptr);
        else KillTimer(hwnd, kMarqueeTimer);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls

BOOL InitCommonControlsEx(LPINITCOMMONCONTROLSEX init) {
    // The size must match exactly. The requested class flags are not looked at: the same
    // registration runs whatever they say.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    return zuvo::ui::RegisterStandardControls() ? TRUE : FALSE;
}

void InitCommonControls() { zuvo::ui::RegisterStandardControls(); }
