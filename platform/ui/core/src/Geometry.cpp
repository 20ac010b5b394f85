// Positions, sizes, z-order, showing and hit testing.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "CrossProcess.h"
#include "WindowSystem.h"
#include "platform/ChildProcess.h"
#include "platform/KernelObject.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

// An inverted rectangle counts as empty too, not only one of zero width or height.
bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Gives the thickness of the non-client area on each side, worked out from styles and system
// metrics alone. With a sizing frame of 4 and a caption of 19, a captioned, resizable window
// yields {4, 23, 4, 4}.
RECT FrameFor(DWORD style, DWORD exStyle, bool menu) {
    int edge = 0;
    // One edge style wins, the thickest kind first. WS_CAPTION contains both the WS_DLGFRAME and
    // WS_BORDER bits, so the dialog frame must be tested before the plain border.
    if (style & WS_THICKFRAME) edge = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) edge = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER) edge = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    RECT f{edge, edge, edge, edge};
    // Both bits of WS_CAPTION must be set; a plain nonzero test would give a caption to a window
    // that has just a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // A child window has no menu bar, whatever the caller passes for menu.
    if (menu && !(style & WS_CHILD)) f.top += GetSystemMetrics(SM_CYMENU);
    if (style & WS_VSCROLL) f.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) f.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return f;
}

// Window and client rectangles are stored relative to the parent's client area, so the screen
// position is the sum of the client corners up the parent chain. A grandparent client at (100, 50)
// and a parent client at (10, 20) within it give (110, 70). It takes no lock itself; its users
// here hold S().lock.
POINT ParentOrigin(const Wnd& w) {
    POINT o{0, 0};
    for (Wnd* p = Find(w.parent); p; p = Find(p->parent)) {
        o.x += p->client.left;
        o.y += p->client.top;
    }
    return o;
}

POINT ClientOrigin(const Wnd& w) {
    POINT o = ParentOrigin(w);
    return POINT{o.x + w.client.left, o.y + w.client.top};
}

RECT ScreenRect(const Wnd& w) {
    POINT o = ParentOrigin(w);
    return RECT{w.rect.left + o.x, w.rect.top + o.y, w.rect.right + o.x, w.rect.bottom + o.y};
}

// Follows parents, not owners: a hidden owner does not make a window count as hidden here.
bool VisibleChain(const Wnd& w) {
    for (const Wnd* p = &w; p; p = Find(p->parent))
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

namespace {

// A fixed handle for the whole screen. It is compared by value before Find is tried, and the
// answers for it come from the backend's screen or the origin (0, 0).
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x8));

// Topmost windows form a band at the front of the top-level list; this gives the index just behind
// it, where the highest ordinary window belongs. The count also stops at a handle that Find does
// not know.
size_t FirstPlain(const std::vector<HWND>& top) {
    size_t i = 0;
    while (i < top.size() && Find(top[i]) && (Find(top[i])->exStyle & WS_EX_TOPMOST)) ++i;
    return i;
}

}  // namespace

// Moves a window within its sibling list, which runs from the top of the z-order to the bottom,
// and keeps WS_EX_TOPMOST in step for top-level windows. The caller holds the lock, because both
// the list and the style change here.
void PlaceZ(Wnd& w, HWND after, bool moveOwned) {
    auto& sib = Siblings(w);
    const bool top = !w.parent;
    // Removal comes first, so that the position below is counted in a list without the window.
    // Moving C behind A in [A, B, C] leaves [A, B], finds index 1 and gives [A, C, B].
    sib.erase(std::remove(sib.begin(), sib.end(), w.hwnd), sib.end());
    size_t at = 0;
    if (after == HWND_TOPMOST) {
        if (top) w.exStyle |= WS_EX_TOPMOST;
        at = 0;
    } else if (after == HWND_NOTOPMOST) {
        if (top) w.exStyle &= ~WS_EX_TOPMOST;
        at = top ? FirstPlain(sib) : 0;
    } else if (after == HWND_TOP) {
        // HWND_TOP raises an ordinary window only as far as the topmost band; a topmost window or
        // a child goes to the very front.
        at = top && !(w.exStyle & WS_EX_TOPMOST) ? FirstPlain(sib) : 0;
    } else if (after == HWND_BOTTOM) {
        if (top) w.exStyle &= ~WS_EX_TOPMOST;
        at = sib.size();
    } else {
        auto it = std::find(sib.begin(), sib.end(), after);
        at = it == sib.end() ? 0 : static_cast<size_t>(it - sib.begin()) + 1;
    }
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), w.hwnd);
    if (!top || !moveOwned) return;
    // Windows it owns stay above it.
    std::vector<HWND> owned;
    // Collected in list order, so the owned windows keep their order among themselves. Only direct
    // ownership counts: windows owned by these are not gathered.
    for (HWND h : sib)
        if (Wnd* o = Find(h); o && o->owner == w.hwnd) owned.push_back(h);
    if (owned.empty()) return;
    for (HWND h : owned) sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    // Looked up again because the erasing above shifts positions. Inserting at this spot puts the
    // owned windows directly in front of their owner.
    auto me = std::find(sib.begin(), sib.end(), w.hwnd);
    sib.insert(me, owned.begin(), owned.end());
}

// Another top-level window of the calling thread to activate when `gone`
// stops being active: its owner when visible, else the topmost visible one.
HWND NextToActivate(HWND gone) {
    // Takes the lock itself; SetWindowPos and ShowWindow release theirs before calling it.
    Guard g(S().lock);
    Wnd* w = Find(gone);
    DWORD me = GetCurrentThreadId();
    // A disabled owner is passed over, here and in the loop below. Code that disables an owner
    // during a modal dialog must therefore enable it again before hiding the dialog, or activation
    // goes to another window.
    if (w && w->owner)
        if (Wnd* o = Find(w->owner); o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && o->thread == me)
            return o->hwnd;
    for (HWND h : S().topLevel) {
        Wnd* o = Find(h);
        if (h != gone && o && o->thread == me && (o->style & WS_VISIBLE) && !(o->style & WS_MINIMIZE) &&
            !(o->style & WS_DISABLED) && !(o->exStyle & WS_EX_NOACTIVATE))
            return h;
    }
    return nullptr;
}

namespace {

// The right and bottom edges are outside: {0, 0, 10, 10} holds (9, 9) but not (10, 9), so
// adjoining windows do not both claim a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest visible window at a screen point among `list` (z-order, top
// first), skipping windows that answer HTTRANSPARENT. Disabled children
// leave the point to their parent.
HWND HitIn(std::vector<HWND> list, POINT pt) {
    // The list is a copy. Send below can run window procedures that reorder or destroy windows,
    // and the loop must survive that; a handle that has gone by its turn is skipped.
    for (HWND h : list) {
        RECT r{}, client{};
        std::vector<HWND> kids;
        bool disabledChild = false;
        {
            Guard g(S().lock);
            Wnd* w = Find(h);
            if (!w || !(w->style & WS_VISIBLE) || w->messageOnly) continue;
            // Everything needed is copied out while the lock is held, so that the recursion and
            // Send run without it.
            r = ScreenRect(*w);
            POINT o = ClientOrigin(*w);
            client = RECT{o.x, o.y, o.x + w->client.right - w->client.left, o.y + w->client.bottom - w->client.top};
            kids = w->children;
            disabledChild = (w->style & WS_CHILD) && (w->style & WS_DISABLED);
        }
        if (!Contains(r, pt)) continue;
        if (disabledChild) return nullptr;
        HWND found = h;
        // Children are searched only under the client area; a point on the frame or caption
        // belongs to the window itself.
        if (Contains(client, pt)) {
            bool sawDisabled = false;
            for (HWND k : kids) {
                Guard g(S().lock);
                Wnd* kw = Find(k);
                if (kw && (kw->style & WS_VISIBLE) && (kw->style & WS_DISABLED) && Contains(ScreenRect(*kw), pt)) {
                    sawDisabled = true;
                    break;
                }
            }
            if (!sawDisabled)
                if (HWND c = HitIn(kids, pt)) found = c;
        }
        if (Send(found, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTTRANSPARENT) {
            // A child in found has already been through this test in the recursion, so only the
            // window's own HTTRANSPARENT passes the point on to the next window below.
            if (found == h) continue;
        }
        return found;
    }
    return nullptr;
}

}  // namespace

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, LPCRECT src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// A null pointer counts as empty.
BOOL IsRectEmpty(LPCRECT r) { return !r || RectEmpty(*r) ? TRUE : FALSE; }
BOOL EqualRect(LPCRECT a, LPCRECT b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(LPCRECT r, POINT p) { return r && Contains(*r, p) ? TRUE : FALSE; }
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}
// Negative amounts shrink, and nothing clamps the result: -6 on a rectangle from 0 to 10 leaves
// left at 6 and right at 4, which RectEmpty treats as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}
// The result is built in a local first, so dst may be the same rectangle as a or b. {0, 0, 10, 10}
// and {5, 5, 20, 20} give {5, 5, 10, 10}; rectangles that merely touch give FALSE and a zeroed
// dst.
BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (RectEmpty(r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    if (RectEmpty(*a) && RectEmpty(*b)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // An empty rectangle adds nothing, wherever it lies. Without this case, joining {0, 0, 0, 0}
    // to {5, 5, 9, 9} would stretch the result to the origin.
    if (RectEmpty(*a)) {
        *dst = *b;
    } else if (RectEmpty(*b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}
// Taking {60, 0, 200, 50} from {0, 0, 100, 50} overlaps at full height on the right side and
// leaves {0, 0, 60, 50}. A cut in a corner or in the middle leaves a as it was, and a full cover
// leaves an empty rectangle and returns FALSE.
BOOL SubtractRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    RECT r = *a;
    RECT i{};
    if (IntersectRect(&i, a, b)) {
        // Only a cut that leaves a rectangle changes it.
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        }
    }
    *dst = r;
    return RectEmpty(r) ? FALSE : TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    if (hwnd == kDesktop) {
        *rect = TheBackend().Screen();
        return TRUE;
    }
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        // A handle unknown in this process may belong to another one, whose rectangle is then
        // taken from the cross-process lookup.
        zuvo::ui::xproc::WindowInfo info;
        if (zuvo::ui::xproc::Lookup(hwnd, &info)) {
            *rect = info.rect;
            return TRUE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ScreenRect(*w);
    return TRUE;
}

// The result starts at (0, 0), so right and bottom are the client width and height. Negative
// sizes, possible when the frame is larger than the window, are reported as 0.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    if (hwnd == kDesktop) {
        RECT s = TheBackend().Screen();
        *rect = RECT{0, 0, s.right - s.left, s.bottom - s.top};
        return TRUE;
    }
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, std::max(0, w->client.right - w->client.left), std::max(0, w->client.bottom - w->client.top)};
    return TRUE;
}

namespace {
// Gives the screen position of a client area. Null and the desktop handle stand for the screen
// itself, which MapWindowPoints relies on; ClientToScreen and ScreenToClient refuse null before
// they get here.
bool OriginOf(HWND hwnd, POINT* o) {
    if (!hwnd || hwnd == kDesktop) {
        *o = POINT{0, 0};
        return true;
    }
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *o = ClientOrigin(*w);
    return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT p) {
    POINT o;
    if (!p || !hwnd || !OriginOf(hwnd, &o)) return FALSE;
    p->x += o.x, p->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT p) {
    POINT o;
    if (!p || !hwnd || !OriginOf(hwnd, &o)) return FALSE;
    p->x -= o.x, p->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a, b;
    // A return of 0 can also mean that both origins coincide, so the error is cleared first and
    // the caller can tell the two cases apart with GetLastError.
    SetLastError(ERROR_SUCCESS);
    if (!OriginOf(from, &a) || !OriginOf(to, &b)) return 0;
    // From a client origin of (110, 70) to one of (100, 50) the shift is (10, 20), so (1, 2)
    // becomes (11, 22). The result carries dx in the low word and dy in the high word, each cut to
    // 16 bits.
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    // The scroll bar styles are masked out because this call does not count scroll bars; callers
    // add their size themselves. With an edge of 4 and a caption of 19, {0, 0, 200, 100} becomes
    // {-4, -23, 204, 104}.
    RECT f = FrameFor(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu != FALSE);
    rect->left -= f.left, rect->top -= f.top, rect->right += f.right, rect->bottom += f.bottom;
    return TRUE;
}

// Moving, showing, hiding and restacking in this part of the window system all come through here.
// It takes a snapshot, lets the window alter the request, works out the new rectangles, stores
// them under the lock, and then repaints, passes on activation or focus and notifies.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    RECT oldRect{}, oldClient{}, oldInParent{};
    bool wasVisible = false, isTop = false;
    HWND parent = nullptr;
    DWORD owner = 0;
    {
        // Held just for the snapshot. The messages below go out without the lock, since their
        // handlers may call back into the window system.
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            // Another process's window: its own thread moves it, later.
            if (zuvo::ui::xproc::IsForeign(hwnd))
                return zuvo::ui::xproc::Call(hwnd, zuvo::ui::xproc::Op::SetWindowPos, insertAfter, x, y, cx, cy, flags);
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        oldRect = w->rect;
        oldClient = w->client;
        oldInParent = w->rect;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        isTop = !w->parent;
        parent = w->parent;
        owner = w->thread;
    }
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Unused fields are filled with the current values, so the WM_WINDOWPOSCHANGING handler sees
    // the real position and size rather than whatever the caller passed.
    if (flags & SWP_NOMOVE) wp.x = oldRect.left, wp.y = oldRect.top;
    if (flags & SWP_NOSIZE) wp.cx = oldRect.right - oldRect.left, wp.cy = oldRect.bottom - oldRect.top;
    if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler may have changed the flags as well as the numbers, so the request is read back
    // from wp from here on.
    flags = wp.flags;
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
    RECT newRect = oldRect;
    // A move shifts all four edges first, and then a resize sets right and bottom from the new
    // corner. Moving {10, 10, 110, 60} to x 30 gives {30, 10, 130, 60}, and a width of 50 then
    // sets right to 80.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&newRect, wp.x - oldRect.left, wp.y - oldRect.top);
    if (!(flags & SWP_NOSIZE)) newRect.right = newRect.left + wp.cx, newRect.bottom = newRect.top + wp.cy;
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    const bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
                       newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
    // A pure move carries the client area along by the same distance; WM_NCCALCSIZE is needed only
    // when the size or the frame changes.
    RECT newClient = oldClient;
    OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
    if (sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p{};
        // On the way in, the first rectangle is the proposed window; on return it holds the new
        // client area, in the same parent coordinates.
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        newClient = p.rgrc[0];
    }
    bool nowVisible = wasVisible;
    {
        Guard g(S().lock);
        // Looked up again, because a handler may have destroyed the window while the lock was
        // free.
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        w->rect = newRect;
        w->client = newClient;
        if (!(flags & SWP_NOZORDER) && !w->messageOnly) PlaceZ(*w, wp.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
        if ((flags & SWP_SHOWWINDOW) && !w->messageOnly) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        nowVisible = (w->style & WS_VISIBLE) != 0;
    }
    // WM_WINDOWPOSCHANGED should report what really happened, so a move or resize that changed
    // nothing is marked as not done.
    if (!moved) flags |= SWP_NOMOVE;
    if (!sized) flags |= SWP_NOSIZE;
    wp.flags = flags;
    wp.x = newRect.left, wp.y = newRect.top;
    wp.cx = newRect.right - newRect.left, wp.cy = newRect.bottom - newRect.top;

    if (!(flags & SWP_NOREDRAW)) {
        if (nowVisible && (sized || !wasVisible || (flags & SWP_FRAMECHANGED)))
            InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // The parent repaints the place the window has left or changed, given by the old
        // rectangle, which is already in the parent's client coordinates.
        if (parent && wasVisible && (!nowVisible || moved || sized))
            InvalidateInternal(parent, &oldInParent, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (isTop && owner == GetCurrentThreadId()) {
        // Showing a hidden window activates it, and so does restacking one that is already
        // visible, unless SWP_NOACTIVATE is set. Only the window's own thread does this.
        if (nowVisible && !(flags & SWP_NOACTIVATE) && (!wasVisible || !(flags & SWP_NOZORDER))) {
            Activate(hwnd, WA_ACTIVE);
        } else if (!nowVisible && wasVisible) {
            bool active = false;
            {
                Guard g(S().lock);
                // Me() is the calling thread's state. Activation moves on only if the hidden
                // window held it, and it is already invisible when NextToActivate searches.
                active = Me().active == hwnd;
            }
            if (active) Activate(NextToActivate(hwnd), WA_ACTIVE);
        }
    }
    // A hidden child takes the focus from itself and its descendants: the
    // parent gets it (the focus window hears WM_KILLFOCUS first).
    if (!isTop && parent && wasVisible && !nowVisible && owner == GetCurrentThreadId()) MoveFocusToParent(hwnd, parent);
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (isTop) NotifyChanged(hwnd);
    // A top-level window's move leaves its children where they are in it.
    if (nowVisible != wasVisible || sized || (moved && !isTop) || (flags & SWP_FRAMECHANGED))
        TellAncestorFollowers(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// The record behind an HDWP: the moves collected so far, one per window.
struct HDWP__ {
    // Kept in the order in which the windows were first added, which is the order
    // EndDeferWindowPos applies them in.
    std::vector<WINDOWPOS> moves;
};

// The count only reserves room; more windows than that may be added later.
HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* d = new HDWP__;
    d->moves.reserve(static_cast<size_t>(count));
    return d;
}

// The caller must go on with the returned handle. After a null return for a bad window, the old
// handle has been freed and must not be passed to EndDeferWindowPos.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        delete info;  // as on the product's platform, a failed defer frees the whole set
        return nullptr;
    }
    for (WINDOWPOS& m : info->moves) {
        if (m.hwnd != hwnd) continue;
        // A second move of one window merges into the first.
        if (!(flags & SWP_NOMOVE)) m.x = x, m.y = y, m.flags &= ~SWP_NOMOVE;
        if (!(flags & SWP_NOSIZE)) m.cx = cx, m.cy = cy, m.flags &= ~SWP_NOSIZE;
        if (!(flags & SWP_NOZORDER)) m.hwndInsertAfter = insertAfter, m.flags &= ~SWP_NOZORDER;
        // Showing, hiding and frame changes add up over the merged calls, while SWP_NOACTIVATE and
        // SWP_NOREDRAW survive only if every call for this window asked for them.
        m.flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
        if (!(flags & SWP_NOACTIVATE)) m.flags &= ~SWP_NOACTIVATE;
        if (!(flags & SWP_NOREDRAW)) m.flags &= ~SWP_NOREDRAW;
        return info;
    }
    info->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    if (!info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BOOL ok = TRUE;
    // A window destroyed since it was added is skipped without counting as a failure. One failed
    // move makes the result FALSE, but the remaining moves are still applied.
    for (const WINDOWPOS& m : info->moves)
        if (IsWindow(m.hwnd) && !SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags)) ok = FALSE;
    // The set is freed whether or not the moves succeeded, so the handle ends here.
    delete info;
    return ok;
}

namespace {

// The starter's show command, taken out of the environment when the window
// system is loaded (before the program's own threads run), so that the
// programs this one starts never see it.
int TakeStartShow() {
    int command = -1;
    if (const char* text = std::getenv(zuvo::process::kStartShowVariable)) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number within the show commands: "3" is taken, while "3x" and
        // an empty text leave -1, meaning no command. The variable is removed in either case.
        if (end != text && *end == '\0' && value >= SW_HIDE && value <= SW_SHOWDEFAULT)
            command = static_cast<int>(value);
        unsetenv(zuvo::process::kStartShowVariable);
    }
    return command;
}

const int g_startShow = TakeStartShow();
// Whether a top-level window has taken the starter's command.
std::atomic<bool> g_startShowTaken{false};

}  // namespace

int zuvo::ui::StartShowCommand() { return g_startShow; }

// Returns whether the window was visible before the call, not whether the call succeeded. Each
// command is turned into a state change in the style bits, where needed, followed by one
// SetWindowPos.
BOOL ShowWindow(HWND hwnd, int command) {
    bool wasVisible = false, child = false, minimized = false, maximized = false;
    RECT frame{};
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            // Another process's window: its own thread shows it, later; the
            // answer is whether the table has it visible now.
            zuvo::ui::xproc::WindowInfo info;
            if (zuvo::ui::xproc::Lookup(hwnd, &info)) {
                if (!zuvo::ui::xproc::Call(hwnd, zuvo::ui::xproc::Op::ShowWindow, nullptr, command)) return FALSE;
                return (info.style & WS_VISIBLE) ? TRUE : FALSE;
            }
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        // The exchange stands last so that children, message-only windows and SW_HIDE do not use
        // up the starter's command; the first other window to be shown takes it in place of its
        // own.
        if (!child && !w->messageOnly && command != SW_HIDE && g_startShow >= 0 && !g_startShowTaken.exchange(true))
            command = g_startShow;
        else if (command == SW_SHOWDEFAULT) command = g_startShow >= 0 ? g_startShow : SW_SHOWNORMAL;
        minimized = (w->style & WS_MINIMIZE) != 0;
        maximized = (w->style & WS_MAXIMIZE) != 0;
        frame = FrameFor(w->style, w->exStyle, false);
    }
    // Child windows are not activated by being shown.
    const UINT noAct = child ? SWP_NOACTIVATE : 0;
    if (command == SW_HIDE) {
        // Hiding a hidden window sends no messages at all.
        if (!wasVisible) return FALSE;
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // Changes the state bits under the lock and hands back the saved normal rectangle. That
    // rectangle is recorded only when the window is neither minimized nor maximized: one at {100,
    // 100, 500, 400} that is maximized and then minimized still restores to that place, not to the
    // maximized one.
    auto setState = [&](DWORD add, DWORD remove, bool keepRestore) {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return RECT{};
        if (keepRestore && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore = w->rect;
        w->style = (w->style & ~remove) | add;
        return w->restore;
    };
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: {
        if (!minimized) setState(WS_MINIMIZE, WS_MAXIMIZE, true);
        bool activate = command == SW_SHOWMINIMIZED && !child;
        // A minimized window keeps WS_VISIBLE and is parked far off the screen instead of being
        // hidden.
        SetWindowPos(hwnd, HWND_TOP, -32000, -32000, GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | (activate ? 0u : SWP_NOACTIVATE) | noAct |
                         (activate ? 0u : SWP_NOZORDER));
        // SWP_NOACTIVATE kept SetWindowPos from touching activation, so a window that was active
        // has to give it up here. NextToActivate passes over minimized windows.
        if (!activate && !child) {
            bool active = false;
            {
                Guard g(S().lock);
                active = Me().active == hwnd;
            }
            if (active) Activate(NextToActivate(hwnd), WA_ACTIVE);
        }
        break;
    }
    case SW_SHOWMAXIMIZED: {
        if (!maximized) setState(WS_MAXIMIZE, WS_MINIMIZE, true);
        RECT r{};
        // A child fills its parent's client area, in the parent's coordinates; a top-level window
        // fills the work area of the screen.
        if (child) {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            if (Wnd* p = w ? Find(w->parent) : nullptr)
                r = RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
        } else {
            r = TheBackend().WorkArea();
        }
        r.left -= frame.left, r.right += frame.right, r.bottom += frame.bottom;
        // The side edge is used here, not frame.top, which also includes the caption. Only the
        // border goes beyond the top, and the caption stays in view.
        r.top -= frame.left;
        SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | noAct);
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    // This can still arrive when the starter's own command was SW_SHOWDEFAULT, and then it means a
    // normal show.
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
        UINT act = command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : noAct;
        if (minimized || maximized) {
            // The state bits are cleared before SetWindowPos, so the window already has its normal
            // style when WM_NCCALCSIZE reaches it.
            RECT r = setState(0, WS_MINIMIZE | WS_MAXIMIZE, false);
            SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | act | (act ? SWP_NOZORDER : 0u));
        } else {
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | act | (act ? SWP_NOZORDER : 0u));
        }
        break;
    }
    case SW_SHOWNA:
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    // Leaves a minimized or maximized state as it is. Command values not listed above are treated
    // the same way.
    case SW_SHOW:
    default:
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct | (noAct ? SWP_NOZORDER : 0u));
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

// Without SWP_NOACTIVATE, this also activates a visible top-level window of the calling thread.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool visible = IsWindowVisible(hwnd) != FALSE;
    if ((flags & AW_HIDE) ? !visible : visible) return FALSE;  // nothing to animate, as the platform reports
    // AW_HIDE outranks AW_ACTIVATE, and without either the window appears without taking
    // activation.
    const int show = (flags & AW_HIDE) ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA;
    bool top = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        top = w && !w->parent;
    }
    zuvo::ui::Backend& display = TheBackend();
    // Anything but a timed blend of a top-level window on a backend that shows windows is a plain
    // show or hide, still reported as success.
    if (!(flags & AW_BLEND) || !top || !display.Shows() || time == 0) {
        ShowWindow(hwnd, show);
        return TRUE;
    }
    // A fade in steps of about a frame, on the calling thread, as the
    // platform does it.
    const bool hide = (flags & AW_HIDE) != 0;
    const uint64_t start = zuvo::kernel::MonotonicMs();
    // Opacity goes to 0 before the window is shown, so it does not appear at full strength for a
    // moment.
    if (!hide) {
        display.WindowFade(hwnd, 0);
        ShowWindow(hwnd, show);
    }
    for (;;) {
        const uint64_t spent = zuvo::kernel::MonotonicMs() - start;
        if (spent >= time) break;
        // The step follows elapsed time, not a count of rounds, so slow drawing does not lengthen
        // the fade. At 50 of 200 ms it is 63, which a hiding window turns into 192.
        const int step = static_cast<int>(255 * spent / time);
        display.WindowFade(hwnd, hide ? 255 - step : step);
        Sleep(16);
    }
    // A fading window is hidden before the closing WindowFade call, whose -1 lies outside the 0 to
    // 255 steps.
    if (hide) ShowWindow(hwnd, show);
    display.WindowFade(hwnd, -1);
    return TRUE;
}

BOOL FlashWindowEx(PFLASHWINFO info) {
    if (!info || info->cbSize != sizeof(FLASHWINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND root = nullptr;
    bool active = false;
    {
        Guard g(S().lock);
        if (!Find(info->hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The flash goes to the root window, and the foreground test is made against it too, so a
        // child's handle works as well.
        root = Root(info->hwnd);
        active = S().foreground == root;
    }
    // Until the window comes to the foreground: one that is there needs none.
    bool on = (info->dwFlags & FLASHW_ALL) != 0;
    // FLASHW_TIMERNOFG includes the FLASHW_TIMER bit, so the whole mask is compared; otherwise a
    // plain FLASHW_TIMER request would match as well.
    if ((info->dwFlags & FLASHW_TIMERNOFG) == FLASHW_TIMERNOFG && active) on = false;
    TheBackend().WindowFlash(root, on);
    return active ? TRUE : FALSE;
}

BOOL FlashWindow(HWND hwnd, BOOL) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    return S().foreground == Root(hwnd) ? TRUE : FALSE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED)) {
            // A window that exists but lacks WS_EX_LAYERED is a parameter error; an unknown handle
            // is a handle error.
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->layeredKey = key;
        w->layeredAlpha = alpha;
        w->layeredFlags = flags;
    }
    NotifyChanged(hwnd);
    InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each output is optional, and a null pointer skips that value.
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->layeredAlpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::vector<HWND> top;
    {
        Guard g(S().lock);
        // The z-order is copied so that HitIn can send its messages without the lock.
        top = S().topLevel;
    }
    return HitIn(top, point);
}

// The point is in the parent's client coordinates, and only direct children are tried, topmost
// first. No message is sent, and hidden or disabled children count too. A point outside the client
// area gives null, and one on no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    Guard g(S().lock);
    Wnd* p = Find(parent);
    if (!p) return nullptr;
    RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!Contains(client, point)) return nullptr;
    for (HWND c : p->children) {
        Wnd* w = Find(c);
        if (w && Contains(RECT{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom}, point)) return c;
    }
    return parent;
}
