// The non-client scroll bars' information and the calls on it, the bar
// layout shared with the drawing layer and the "ScrollBar" control, and the
// tracking of a press on a non-client bar.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "WindowSystem.h"
#include "platform/WinError.h"
#include "platform/ui/ScrollBar.h"

namespace {

struct BarState {
    // Range 0..100, no page, position 0: the same values GetScrollInfo reports for a window
    // without an entry.
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    UINT disabledArrows = 0;
};
struct WindowBars {
    BarState bars[2];  // SB_HORZ, SB_VERT
};

// Kept for the process; entries of windows that are gone are dropped now and then.
std::mutex& g_lock = *new std::mutex;
// Guarded by g_lock, as is g_purgeAt. An entry appears on the first write for a window; plain
// reads use find and add none.
std::unordered_map<HWND, WindowBars>& g_bars = *new std::unordered_map<HWND, WindowBars>;
size_t g_purgeAt = 64;

// The caller holds g_lock. The full sweep runs only when the map has reached g_purgeAt, which is
// then set to twice the survivors: if 40 of 64 windows still exist, the next sweep waits for 80
// entries. That keeps the cost per call low.
void PurgeLocked() {
    if (g_bars.size() < g_purgeAt) return;
    for (auto it = g_bars.begin(); it != g_bars.end();) {
        if (!IsWindow(it->first)) it = g_bars.erase(it);
        else ++it;
    }
    g_purgeAt = std::max<size_t>(64, g_bars.size() * 2);
}

// The page within [0, range] and the position within [min, max - page + 1].
void Clamp(SCROLLINFO& si) {
    // An inverted range shrinks to the single position nMin. Example for what follows: range
    // 0..100 with page 10 gives a last position of 100 - 9 = 91, so a position of 95 becomes 91.
    // The sums use long long because nMax - nMin + 1 can exceed an int.
    if (si.nMax < si.nMin) si.nMax = si.nMin;
    const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (static_cast<long long>(si.nPage) > range) si.nPage = static_cast<UINT>(range);
    const long long top = static_cast<long long>(si.nMax) -
                          std::max<long long>(static_cast<long long>(si.nPage) - 1, 0);
    si.nPos = static_cast<int>(std::clamp<long long>(si.nPos, si.nMin, std::max<long long>(top, si.nMin)));
    si.nTrackPos = static_cast<int>(std::clamp<long long>(si.nTrackPos, si.nMin, std::max<long long>(top, si.nMin)));
}

// Must pass before `bar` is used as an index into WindowBars::bars, which has room for these two
// values only.
bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

void RedrawFrame(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN); }

void SendScroll(HWND hwnd, int bar, UINT code, int pos) {
    // Only the low 16 bits of the position fit into the message: 70000 arrives as 4464. During a
    // thumb drag the full value can be read through GetScrollInfo with SIF_TRACKPOS.
    SendMessageW(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

int Along(const POINT& p, bool vertical) { return vertical ? p.y : p.x; }

}  // namespace

namespace zuvo::ui {

// Computes every part from the bar's rectangle and the scroll values, in the coordinates of `bar`.
// When there is nothing to scroll or no room for a thumb, it returns early with the arrows set and
// the thumb left at its default.
ScrollBarParts LayOutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info, UINT disabledArrows) {
    ScrollBarParts p;
    p.bar = bar;
    p.vertical = vertical;
    p.disabledArrows = disabledArrows;
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // Arrows are square unless the bar is too short for two of them.
    const int arrow = std::max(0, std::min(thickness, length / 2));
    if (vertical) {
        p.arrowBack = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
        p.arrowForward = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    } else {
        p.arrowBack = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
        p.arrowForward = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
    }
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    // A page of 0 counts as 1. Range 0..100 with page 10 gives 101 - 10 = 91 steps, so the
    // positions run from 0 to 91.
    const long long steps = range - std::max<long long>(info.nPage, 1);  // positions beyond the first
    const int track = length - 2 * arrow;
    // One disabled arrow leaves the bar usable; only both together disable it.
    p.enabled = steps > 0 && disabledArrows != ESB_DISABLE_BOTH;
    // Limited by the track, so that the clamp of the thumb below never gets a lower bound above
    // its upper one.
    const int minThumb = std::min(8, track);
    if (!p.enabled || track < minThumb || track <= 0) return p;
    // The thumb is to the track as the page is to the range. A bar 200 long and 16 thick has a
    // track of 168; with range 0..100 and page 10 the thumb is 168 * 10 / 101 = 16. Without a page
    // it is as long as an arrow.
    int thumb = info.nPage ? static_cast<int>(static_cast<long long>(track) * info.nPage / range) : arrow;
    thumb = std::clamp(thumb, minThumb, track);
    const int room = track - thumb;
    // With a room of 152 and 91 steps, position 45 lies at offset 75 and position 91 at 152, where
    // the thumb touches the forward arrow. `steps` is above zero here, as `enabled` has been
    // checked.
    const int offset = static_cast<int>(room * (static_cast<long long>(info.nPos) - info.nMin) / steps);
    const int start = (vertical ? bar.top : bar.left) + arrow + std::clamp(offset, 0, room);
    p.thumb = vertical ? RECT{bar.left, start, bar.right, start + thumb}
                       : RECT{start, bar.top, start + thumb, bar.bottom};
    return p;
}

// Gives the layout relative to the window's top left corner, not the screen or the client area.
// False when the window's style does not include the bar.
bool GetNonClientScrollBar(HWND hwnd, int bar, ScrollBarParts* parts) {
    if (!ValidBar(bar)) return false;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
    RECT wr{}, cr{};
    if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return false;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Where the client area begins inside the window: client origin (108,130) on the screen and
    // window at (100,100) give (8,30). The bars sit directly right of and below the client area,
    // and the corner between them belongs to neither.
    const int x = origin.x - wr.left, y = origin.y - wr.top;
    RECT r = bar == SB_VERT ? RECT{x + cr.right, y, x + cr.right + GetSystemMetrics(SM_CXVSCROLL), y + cr.bottom}
                            : RECT{x, y + cr.bottom, x + cr.right, y + cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // Called before g_lock is taken below, because GetScrollInfo locks that same non-recursive
    // mutex.
    GetScrollInfo(hwnd, bar, &si);
    UINT disabled = 0;
    {
        std::lock_guard lock(g_lock);
        auto it = g_bars.find(hwnd);
        if (it != g_bars.end()) disabled = it->second.bars[bar].disabledArrows;
    }
    *parts = LayOutScrollBar(r, bar == SB_VERT, si, disabled);
    return true;
}

// The inverse of the thumb placement in LayOutScrollBar. `coordinate` runs along the bar in the
// coordinates of `parts`, and `grabOffset` is the distance from the thumb's start to the point
// where it was seized.
int ScrollPosFromThumb(const ScrollBarParts& parts, const SCROLLINFO& info, int coordinate, int grabOffset) {
    const bool v = parts.vertical;
    const int trackStart = v ? parts.arrowBack.bottom : parts.arrowBack.right;
    const int trackEnd = v ? parts.arrowForward.top : parts.arrowForward.left;
    const int thumb = v ? parts.thumb.bottom - parts.thumb.top : parts.thumb.right - parts.thumb.left;
    const int room = trackEnd - trackStart - thumb;
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    const long long steps = range - std::max<long long>(info.nPage, 1);
    // A full track or a single position leaves nothing to choose, and `room` is the divisor below.
    if (room <= 0 || steps <= 0) return info.nMin;
    // A mouse beyond either end of the track holds the thumb at that end. With room 152 and 91
    // steps, offset 75 gives (75 * 91 + 76) / 152 = 45, the position that LayOutScrollBar draws at
    // offset 75.
    const int offset = std::clamp(coordinate - grabOffset - trackStart, 0, room);
    // Rounded to the nearest position.
    return info.nMin + static_cast<int>((offset * steps + room / 2) / room);
}

}  // namespace zuvo::ui

// Returns the position after clamping, which may differ from the one asked for. 0 is also the
// result of a failure, so it alone does not tell one.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info || !IsWindow(hwnd)) {
        SetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (!ValidBar(bar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = 0;
    {
        std::lock_guard lock(g_lock);
        PurgeLocked();
        SCROLLINFO& si = g_bars[hwnd].bars[bar].info;
        // Only the masked fields change, and the clamp then works on the merged state. Setting the
        // range 0..50 alone on a bar without a page at position 90 therefore moves it to 50.
        if (info->fMask & SIF_RANGE) si.nMin = info->nMin, si.nMax = info->nMax;
        if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
        if (info->fMask & SIF_POS) si.nPos = info->nPos;
        Clamp(si);
        pos = si.nPos;
    }
    // After the lock is released: code reached by the redraw may ask for the bar's values, which
    // takes g_lock again.
    if (redraw) RedrawFrame(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || !IsWindow(hwnd)) {
        SetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    if (!ValidBar(bar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, 0, 0, 100, 0, 0, 0};
    {
        std::lock_guard lock(g_lock);
        auto it = g_bars.find(hwnd);
        if (it != g_bars.end()) si = it->second.bars[bar].info;
    }
    // A window that never set its bar reads as the default range 0..100.
    if (info->fMask & SIF_RANGE) info->nMin = si.nMin, info->nMax = si.nMax;
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si)) return 0;
    const int old = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    if (!IsWindow(hwnd)) return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!minPos || !maxPos || !GetScrollInfo(hwnd, bar, &si)) return FALSE;
    *minPos = si.nMin, *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD bits = bar == SB_VERT   ? WS_VSCROLL
                 : bar == SB_HORZ ? WS_HSCROLL
                 : bar == SB_BOTH ? WS_VSCROLL | WS_HSCROLL
                                  : 0;
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    DWORD wanted = show ? (style | bits) : (style & ~bits);
    if (wanted != style) {
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        // A changed style bit alone does not resize the client area; SWP_FRAMECHANGED has the
        // frame worked out anew, while the other flags keep size, place, order and activation.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (bar == SB_CTL) return SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    {
        std::lock_guard lock(g_lock);
        WindowBars& w = g_bars[hwnd];
        // The mask replaces the earlier one rather than adding to it, so 0 enables both arrows
        // again.
        if (bar == SB_VERT || bar == SB_BOTH) w.bars[SB_VERT].disabledArrows = arrows & ESB_DISABLE_BOTH;
        if (bar == SB_HORZ || bar == SB_BOTH) w.bars[SB_HORZ].disabledArrows = arrows & ESB_DISABLE_BOTH;
    }
    RedrawFrame(hwnd);
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN__*, LPRECT updateRect,
                   UINT flags) {
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return 0;  // ERROR
    RECT area = scroll ? *scroll : client;
    if (clip) IntersectRect(&area, &area, clip);
    if (flags & SW_SCROLLCHILDREN) {
        // Every child moves, whether or not it lies in the scrolled area. Its screen position is
        // turned into the parent's client coordinates, which SetWindowPos expects for a child, and
        // SWP_NOZORDER keeps the sibling order that this walk follows.
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            ScreenToClient(hwnd, &p);
            SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The content is drawn again rather than copied: the whole scrolled area
    // needs painting.
    if (updateRect) *updateRect = area;
    if (flags & SW_INVALIDATE)
        RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u));
    return IsRectEmpty(&area) ? 1 : 2;  // NULLREGION or SIMPLEREGION
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Without a scroll rectangle the children move along. An empty area returns 1 from
    // ScrollWindowEx and so still counts as success; only 0 is a failure.
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (scroll ? 0u : SW_SCROLLCHILDREN)) != 0;
}

namespace zuvo::ui::detail {

// DefWindowProc's press on a non-client bar: the arrows scroll a line, the
// track a page, and the thumb follows the mouse (SB_THUMBTRACK) until the
// button comes up (SB_THUMBPOSITION); SB_ENDSCROLL ends every press. The
// press is served by a loop of its own, as a menu is.
void TrackNonClientScrollBar(HWND hwnd, int hit, POINT screen) {
    const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    zuvo::ui::ScrollBarParts parts;
    // The layout, the window's place and the scroll values are read once at the press and serve
    // for the whole drag, so the mapping from mouse to position stays steady even if the window
    // changes its position meanwhile.
    if (!zuvo::ui::GetNonClientScrollBar(hwnd, bar, &parts) || !parts.enabled) return;
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    POINT at{screen.x - wr.left, screen.y - wr.top};
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &si);
    const bool vertical = parts.vertical;
    bool thumb = false;
    int grab = 0;
    if (PtInRect(&parts.arrowBack, at)) {
        // An arrow or the track sends one step per press; the loop below does not repeat it while
        // the button is held.
        if (!(parts.disabledArrows & ESB_DISABLE_LTUP)) SendScroll(hwnd, bar, SB_LINEUP, 0);
    } else if (PtInRect(&parts.arrowForward, at)) {
        if (!(parts.disabledArrows & ESB_DISABLE_RTDN)) SendScroll(hwnd, bar, SB_LINEDOWN, 0);
    } else if (PtInRect(&parts.thumb, at)) {
        thumb = true;
        // Pressing at 95 on a thumb that starts at 91 gives 4. Subtracting this on each move keeps
        // the thumb from jumping to the mouse.
        grab = Along(at, vertical) - (vertical ? parts.thumb.top : parts.thumb.left);
    } else if (Along(at, vertical) < (vertical ? parts.thumb.top : parts.thumb.left)) {
        SendScroll(hwnd, bar, SB_PAGEUP, 0);
    } else {
        SendScroll(hwnd, bar, SB_PAGEDOWN, 0);
    }
    SetCapture(hwnd);
    int pos = si.nPos;
    MSG m{};
    // Ends when the button comes up, when the window loses the capture, or on WM_QUIT, for which
    // GetMessageW returns 0.
    while (GetCapture() == hwnd && GetMessageW(&m, nullptr, 0, 0)) {
        if ((m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) && m.hwnd == hwnd) {
            if (!thumb) continue;
            // Client coordinates, or screen coordinates for a move the bar itself got.
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            if (m.message == WM_MOUSEMOVE) ClientToScreen(hwnd, &p);
            POINT inWindow{p.x - wr.left, p.y - wr.top};
            int now = zuvo::ui::ScrollPosFromThumb(parts, si, Along(inWindow, vertical), grab);
            if (now != pos) {
                pos = now;
                {
                    std::lock_guard lock(g_lock);
                    // Stored before SB_THUMBTRACK goes out so that the handler can read it, and
                    // the lock is released first because GetScrollInfo takes it too. nPos is left
                    // for the window to set.
                    g_bars[hwnd].bars[bar].info.nTrackPos = pos;
                }
                SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
            }
            continue;
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
        // Other mouse input is dropped during the press, while keys, timers and painting are still
        // dispatched, so the window can redraw as it scrolls.
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || m.message == WM_NCMOUSEMOVE) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // This loop has taken WM_QUIT off the queue; posting it again lets the outer message loop end
    // as well.
    if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
    if (GetCapture() == hwnd) ReleaseCapture();
    // Sent also when the drag ended by losing the capture. A thumb that was pressed but not moved
    // reports the position it had at the press.
    if (thumb) SendScroll(hwnd, bar, SB_THUMBPOSITION, pos);
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
}

}  // namespace zuvo::ui::detail
