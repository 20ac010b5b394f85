// "msctls_trackbar32": a thumb on a channel, moved by the mouse and keys,
// telling its parent WM_HSCROLL (WM_VSCROLL when vertical). Each paint asks
// the parent about custom drawing (NM_CUSTOMDRAW): at the start, and, when
// the parent wants items, before the ticks, the channel and the thumb, each
// of which the parent may draw itself (CDRF_SKIPDEFAULT).
#include <algorithm>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

constexpr int kThumbHalf = 5;  // the thumb is 11 pixels across
// The margin exceeds the thumb's half width, so the thumb still fits at either end of the channel:
// with the position at low its near edge lies 8 - 5 = 3 pixels inside the client area.
constexpr int kMargin = kThumbHalf + 3;

// State of one control. TBM_SETPOS, the range messages and Move all clamp pos into [low, max(low,
// high)], and new code that writes pos, low or high has to keep that rule.
struct TrackRecord {
    int low = 0, high = 100, pos = 0;
    int page = 20, line = 1, ticFreq = 1;
    bool dragging = false;
    // Distance from the thumb's centre to the point where it was pressed, along the channel. It
    // has meaning only while dragging is set.
    int grab = 0;
    bool focused = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// The channel across the control, in client coordinates (along x when horizontal).
RECT Channel(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    if (Vertical(hwnd)) {
        // Centres a channel 4 pixels thick: a client width of 30 gives x = 13 and a channel from
        // 13 to 17. In a narrow control the channel stays at kMargin, which leaves room for the
        // thumb's 8 pixel overhang.
        const int x = std::max<int>(kMargin, (rc.right - 4) / 2);
        // The far end is at least one pixel past the near one, so a tiny window still gets a
        // channel of positive length.
        return RECT{x, kMargin, x + 4, std::max<LONG>(kMargin + 1, rc.bottom - kMargin)};
    }
    const int y = std::max<int>(kMargin, (rc.bottom - 4) / 2);
    return RECT{kMargin, y, std::max<LONG>(kMargin + 1, rc.right - kMargin), y + 4};
}

// Maps a position to the client coordinate of its point on the channel. With a channel from 8 to
// 208 and a range of 0 to 100, position 20 gives 8 + 200 * 20 / 100 = 48.
int Along(HWND hwnd, const TrackRecord& r, int pos) {
    const RECT c = Channel(hwnd);
    const bool v = Vertical(hwnd);
    const int length = v ? c.bottom - c.top : c.right - c.left;
    // The difference is taken in 64 bits because high - low can exceed an int, and the minimum of
    // 1 keeps an empty range from dividing by zero.
    const long long span = std::max<long long>(1, static_cast<long long>(r.high) - r.low);
    return (v ? c.top : c.left) + static_cast<int>(length * (static_cast<long long>(pos) - r.low) / span);
}

// Centred on Along and reaching 8 pixels past the channel on both sides. The extra + 1 is there
// because a RECT's right and bottom edges are exclusive.
RECT Thumb(HWND hwnd, const TrackRecord& r) {
    const RECT c = Channel(hwnd);
    const int at = Along(hwnd, r, r.pos);
    if (Vertical(hwnd)) return RECT{c.left - 8, at - kThumbHalf, c.right + 8, at + kThumbHalf + 1};
    return RECT{at - kThumbHalf, c.top - 8, at + kThumbHalf + 1, c.bottom + 8};
}

// The inverse of Along, used while dragging. Coordinates beyond the channel are clamped to its
// ends.
int PosAt(HWND hwnd, const TrackRecord& r, int coordinate) {
    const RECT c = Channel(hwnd);
    const bool v = Vertical(hwnd);
    const int start = v ? c.top : c.left, length = std::max<int>(1, v ? c.bottom - c.top : c.right - c.left);
    const long long span = static_cast<long long>(r.high) - r.low;
    const int offset = std::clamp(coordinate - start, 0, length);
    // Adding length / 2 rounds to the nearest position instead of down. With length 200 and a
    // range of 0 to 100, an offset of 41 gives (4100 + 100) / 200 = 21.
    return r.low + static_cast<int>((offset * span + length / 2) / length);
}

// The high word carries just the low 16 bits of the position, so for larger ranges the parent gets
// the full value from TBM_GETPOS.
void Tell(HWND hwnd, UINT code, int pos) {
    SendMessageW(GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// One NM_CUSTOMDRAW question to the parent.
LRESULT AskParent(HWND hwnd, HDC dc, DWORD stage, DWORD_PTR item, const RECT& rc, UINT state) {
    NMCUSTOMDRAW cd{};
    cd.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), NM_CUSTOMDRAW};
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rc;
    cd.dwItemSpec = item;
    cd.uItemState = state;
    return SendMessageW(GetParent(hwnd), WM_NOTIFY, cd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
}

void Paint(HWND hwnd, TrackRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (back) FillRect(dc, &rc, back);
    const UINT state = (r.focused ? CDIS_FOCUS : 0u) | (IsWindowEnabled(hwnd) ? 0u : CDIS_DISABLED);
    const LRESULT pre = AskParent(hwnd, dc, CDDS_PREPAINT, 0, rc, state);
    // A parent that skips the default here has taken over the whole picture, so no item stages and
    // no CDDS_POSTPAINT follow.
    if (pre & CDRF_SKIPDEFAULT) return;
    const bool items = (pre & CDRF_NOTIFYITEMDRAW) != 0;
    // Runs one item through ask, draw and post-paint. If the parent did not want items, the answer
    // is CDRF_DODEFAULT and the item is simply drawn. The calls below go from back to front, so
    // the thumb covers the channel.
    auto part = [&](DWORD_PTR item, const RECT& box, auto draw) {
        LRESULT answer = items ? AskParent(hwnd, dc, CDDS_ITEMPREPAINT, item, box, state) : CDRF_DODEFAULT;
        if (!(answer & CDRF_SKIPDEFAULT)) draw();
        if (answer & CDRF_NOTIFYPOSTPAINT) AskParent(hwnd, dc, CDDS_ITEMPOSTPAINT, item, box, state);
    };
    const RECT channel = Channel(hwnd);
    const bool v = Vertical(hwnd);
    part(TBCD_TICS, rc, [&] {
        if (StyleOf(hwnd) & TBS_NOTICKS) return;
        // A frequency of zero or less would keep the loop below from ever ending.
        const int freq = std::max(1, r.ticFreq);
        // The 64-bit counter can step past high even when high is near the int limit. Ticks are
        // counted from low: a range of 0 to 10 with frequency 3 gives 0, 3, 6 and 9, and none at
        // 10.
        for (long long p = r.low; p <= r.high; p += freq) {
            const int at = Along(hwnd, r, static_cast<int>(p));
            // Ticks begin 10 pixels from the channel, 2 beyond the thumb's overhang, so the thumb
            // does not cover them.
            RECT tick = v ? RECT{channel.right + 10, at, channel.right + 14, at + 1}
                          : RECT{at, channel.bottom + 10, at + 1, channel.bottom + 14};
            FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNTEXT));
        }
    });
    part(TBCD_CHANNEL, channel, [&] {
        RECT c = channel;
        FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
        DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
    });
    const RECT thumb = Thumb(hwnd, r);
    part(TBCD_THUMB, thumb, [&] {
        RECT t = thumb;
        FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    });
    if (pre & CDRF_NOTIFYPOSTPAINT) AskParent(hwnd, dc, CDDS_POSTPAINT, 0, rc, state);
}

// The common path for user input. It repaints only if the position changed but tells the parent
// either way, so a key pressed at the end of the range is still reported.
void Move(HWND hwnd, TrackRecord& r, int pos, UINT code) {
    const int old = r.pos;
    r.pos = std::clamp(pos, r.low, std::max(r.low, r.high));
    if (r.pos != old) InvalidateRect(hwnd, nullptr, TRUE);
    Tell(hwnd, code, r.pos);
}

}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE goes on to DefWindowProcW after the record is made, since that result decides
    // whether creation continues.
    if (msg == WM_NCCREATE) MakeRecord<TrackRecord>(hwnd);
    TrackRecord* rp = RecordOf<TrackRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TrackRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<TrackRecord>(hwnd); return 0;
    // Paint fills the background itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        r.focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_GETPOS: return r.pos;
    case TBM_GETRANGEMIN: return r.low;
    case TBM_GETRANGEMAX: return r.high;
    case TBM_SETPOS:
        // Setting the position by message sends no scroll notice; those come from the mouse and
        // keys.
        r.pos = std::clamp(static_cast<int>(lParam), r.low, std::max(r.low, r.high));
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        // The two limits are signed 16-bit halves, so a low word of 0xFFF6 means -10. The MIN and
        // MAX messages take a full int instead.
        if (msg == TBM_SETRANGE)
            r.low = static_cast<SHORT>(LOWORD(lParam)), r.high = static_cast<SHORT>(HIWORD(lParam));
        if (msg == TBM_SETRANGEMIN) r.low = static_cast<int>(lParam);
        if (msg == TBM_SETRANGEMAX) r.high = static_cast<int>(lParam);
        r.pos = std::clamp(r.pos, r.low, std::max(r.low, r.high));
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETTICFREQ:
        r.ticFreq = static_cast<int>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = r.page;
        r.page = static_cast<int>(lParam);
        return old;
    }
    case TBM_SETLINESIZE: {
        const int old = r.line;
        r.line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETCHANNELRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(hwnd);
        return 0;
    case TBM_GETTHUMBRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(hwnd, r);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT thumb = Thumb(hwnd, r);
        const bool v = Vertical(hwnd);
        const int at = v ? p.y : p.x;
        if (PtInRect(&thumb, p)) {
            r.dragging = true;
            // Remembering the offset keeps the thumb from jumping under the pointer: pressed 3
            // pixels past its centre, it stays 3 pixels behind during the drag.
            r.grab = at - Along(hwnd, r, r.pos);
            SetCapture(hwnd);
        } else {
            // Beside the thumb: a page towards the press.
            Move(hwnd, r, at < Along(hwnd, r, r.pos) ? r.pos - r.page : r.pos + r.page,
                 at < Along(hwnd, r, r.pos) ? TB_PAGEUP : TB_PAGEDOWN);
            Tell(hwnd, TB_ENDTRACK, r.pos);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (r.dragging && GetCapture() == hwnd) {
            const int at = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            const int pos = PosAt(hwnd, r, at - r.grab);
            if (pos != r.pos) Move(hwnd, r, pos, TB_THUMBTRACK);
        }
        return 0;
    case WM_LBUTTONUP:
        if (r.dragging) {
            // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with
            // the flag still set, that handler would send a TB_ENDTRACK of its own.
            r.dragging = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            Tell(hwnd, TB_THUMBPOSITION, r.pos);
            Tell(hwnd, TB_ENDTRACK, r.pos);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture in mid-drag. The position stays where the drag left it,
        // and the parent still hears that tracking ended.
        if (r.dragging && reinterpret_cast<HWND>(lParam) != hwnd) {
            r.dragging = false;
            Tell(hwnd, TB_ENDTRACK, r.pos);
        }
        return 0;
    case WM_KEYDOWN: {
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: Move(hwnd, r, r.pos - r.line, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: Move(hwnd, r, r.pos + r.line, TB_LINEDOWN); break;
        case VK_PRIOR: Move(hwnd, r, r.pos - r.page, TB_PAGEUP); break;
        case VK_NEXT: Move(hwnd, r, r.pos + r.page, TB_PAGEDOWN); break;
        case VK_HOME: Move(hwnd, r, r.low, TB_TOP); break;
        case VK_END: Move(hwnd, r, r.high, TB_BOTTOM); break;
        // Keys that do not move the thumb leave here, before the TB_ENDTRACK below.
        default: return 0;
        }
        Tell(hwnd, TB_ENDTRACK, r.pos);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
