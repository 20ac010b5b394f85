// Update regions: invalidation, validation and painting now.
#include <algorithm>

#include "WindowSystem.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

namespace {

// `a` minus `b` as up to four rectangles.
void Cut(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    // Example: cutting (2,3)-(5,6) out of (0,0)-(10,10) yields the strips (0,0)-(10,3) and
    // (0,6)-(10,10), then (0,3)-(2,6) and (5,3)-(10,6) beside the hole. The upper and lower strips
    // take the full width and the side pieces only the height of the overlap, so no two pieces
    // overlap.
    RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(i)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Past this many pieces a region becomes its bounding box: drawing a little
// more is cheaper than tracking many slivers.
constexpr size_t kMaxPieces = 32;

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Only the parts of `r` that no existing piece covers are appended, so the pieces added here never
// overlap older ones. An `r` covered by several pieces together leaves nothing and ends early.
void AddRect(std::vector<RECT>& region, const RECT& r) {
    // Most often the rectangle lies in one piece already (a control that
    // invalidates itself again and again before it is painted).
    for (const RECT& e : region)
        if (Contains(e, r)) return;
    std::vector<RECT> pieces{r}, next;
    for (const RECT& e : region) {
        next.clear();
        for (const RECT& p : pieces) Cut(p, e, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    region.insert(region.end(), pieces.begin(), pieces.end());
    // The box replaces the whole list, so the region goes on as one piece and later additions are
    // cut against that one.
    if (region.size() > kMaxPieces) {
        RECT box = region.front();
        for (const RECT& e : region) UnionRect(&box, &box, &e);
        region.assign(1, box);
    }
}

// Each piece that `r` crosses may split into up to four. The limit of kMaxPieces is not applied
// here, only when AddRect appends.
void RemoveRect(std::vector<RECT>& region, const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& e : region) Cut(e, r, out);
    region.swap(out);
}

// The client area moved to its own origin, which is the coordinate system of `update`. A client
// rectangle turned inside out counts as size 0.
RECT ClientBox(const Wnd& w) {
    return RECT{0, 0, std::max(0, w.client.right - w.client.left), std::max(0, w.client.bottom - w.client.top)};
}

}  // namespace

// Changes the update state of one window and then, by recursion, of its children. A null `rect`
// means the whole client area. False means only that the window was not found: a hidden window
// still gives true, though nothing is added to it.
bool InvalidateInternal(HWND hwnd, const RECT* rect, UINT flags) {
    struct Child {
        HWND hwnd;
        RECT rect;
    };
    std::vector<Child> kids;
    bool added = false;
    DWORD owner = 0;
    Backend* backend = nullptr;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return false;
        owner = w->thread;
        backend = &TheBackendLocked();
        RECT box = ClientBox(*w);
        RECT r = box;
        if (rect) IntersectRect(&r, rect, &box);
        // Hidden windows and those with redrawing off collect nothing new, but the validation
        // below still works on them.
        const bool shows = VisibleChain(*w) && w->redraw;
        if ((flags & RDW_INVALIDATE) && shows) {
            if (!RectEmpty(r)) {
                AddRect(w->update, r);
                if (flags & RDW_ERASE) w->erase = true;
                added = true;
            }
            if (flags & RDW_FRAME) w->frame = added = true;
            if (flags & RDW_INTERNALPAINT) w->internalPaint = added = true;
        }
        if (flags & RDW_VALIDATE) {
            if (rect) RemoveRect(w->update, r);
            else w->update.clear();
            if (flags & RDW_NOFRAME) w->frame = false;
            if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
        }
        // A pending erase belongs to the region: once validation has emptied that, there is no
        // background left to erase.
        if ((flags & RDW_NOERASE) || w->update.empty()) w->erase = false;
        // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither, the children are included unless
        // the window has WS_CLIPCHILDREN.
        const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (children && !RectEmpty(r)) {
            for (HWND c : w->children) {
                Wnd* cw = Find(c);
                if (!cw) continue;
                RECT inChild{};
                if (!IntersectRect(&inChild, &r, &cw->rect)) continue;
                // From the parent's client coordinates into the child's. With the child's client
                // area starting at (12,12), an overlap of (10,10)-(20,20) becomes (-2,-2)-(8,8);
                // the part below zero lies on the child's frame and is clipped by the recursive
                // call.
                OffsetRect(&inChild, -cw->client.left, -cw->client.top);
                kids.push_back(Child{c, inChild});
            }
        }
    }
    // Runs after the guard's scope has ended, as each call takes the lock itself. The handles are
    // looked up again there, so a child destroyed in between is simply skipped.
    for (const Child& k : kids) InvalidateInternal(k.hwnd, &k.rect, flags & ~RDW_UPDATENOW);
    // Only new work wakes the owning thread; pure validation does not. Children that gained
    // something wake their own owner in their own call.
    if (added) {
        WakeOwner(owner);
        backend->WindowInvalidated(hwnd);
    }
    return true;
}

// Decides under the lock what is due and sends the messages after releasing it, since window
// procedures may call back into functions that lock. The window's own messages go out before its
// children are visited.
void PaintNow(HWND hwnd, bool children) {
    bool frame = false, client = false;
    std::vector<HWND> kids;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return;
        const bool shows = VisibleChain(*w) && w->redraw;
        frame = shows && w->frame;
        // Cleared before WM_NCPAINT is sent, so a frame invalidated again during that message
        // stays marked. The update region is not cleared here; TakeUpdateState is what empties it.
        if (frame) w->frame = false;
        client = shows && (!w->update.empty() || w->internalPaint);
        if (children) kids = w->children;
    }
    if (frame) Send(hwnd, WM_NCPAINT, 1, 0);
    if (client) Send(hwnd, WM_PAINT, 0, 0);
    for (HWND c : kids) PaintNow(c, true);
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0u);
    if (!hwnd) {
        std::vector<HWND> top;
        {
            Guard g(S().lock);
            top = S().topLevel;
        }
        // Works on a copy of the list, because InvalidateInternal takes the lock itself. `rect`
        // plays no part for a null window: every top-level window is marked whole, with frame and
        // children.
        for (HWND h : top) InvalidateInternal(h, nullptr, flags | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
    }
    // This process's window is found once; another process's is only checked.
    if (InvalidateInternal(hwnd, rect, flags) || IsWindow(hwnd)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Validating without a rectangle also drops a pending internal paint; with one, that request
    // stays. Children keep their regions in both cases.
    InvalidateInternal(hwnd, rect, RDW_VALIDATE | RDW_NOCHILDREN | (rect ? 0u : RDW_NOINTERNALPAINT));
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    RECT box{0, 0, 0, 0};
    bool pendingErase = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The result is the bounding box of all pieces, and the region itself stays as it is. The
        // box is taken before the erase hook runs, so nothing the hook does changes the answer.
        for (const RECT& r : w->update) UnionRect(&box, &box, &r);
        pendingErase = w->erase;
    }
    if (erase && pendingErase) {
        void (*hook)(HWND);
        {
            Guard g(S().lock);
            hook = S().paintHooks.eraseNow;
            if (Wnd* w = Find(hwnd)) w->erase = false;
        }
        if (hook) hook(hwnd);
    }
    if (rect) *rect = box;
    return RectEmpty(box) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PaintNow(hwnd, true);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void* region, UINT flags) {
    if (!hwnd) hwnd = nullptr;
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A region is taken as the whole client area: drawing more than asked
    // for is always correct.
    if (region) rect = nullptr;
    if (!hwnd) {
        InvalidateRect(nullptr, nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
        return TRUE;
    }
    InvalidateInternal(hwnd, rect, flags);
    // Comes before RDW_UPDATENOW so that the background is erased before WM_PAINT draws on it.
    // Without a hook the erase flag stays set and is left for the painting. Only this window is
    // erased here, not its children.
    if (flags & RDW_ERASENOW) {
        bool pending = false;
        void (*hook)(HWND) = nullptr;
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            pending = w && w->erase;
            hook = S().paintHooks.eraseNow;
            if (pending && hook) w->erase = false;
        }
        if (pending && hook) hook(hwnd);
    }
    if (flags & RDW_UPDATENOW) PaintNow(hwnd, !(flags & RDW_NOCHILDREN));
    return TRUE;
}

namespace zuvo::ui {

bool GetUpdateState(HWND hwnd, UpdateState* out) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w || !out) return false;
    out->rects = w->update;
    out->erase = w->erase;
    out->internalPaint = w->internalPaint;
    out->frame = w->frame;
    return true;
}

// Hands the pending work to the caller and clears it in one step under the lock, so an
// invalidation that comes later starts a new region. `frame` is only reported; PaintNow clears it.
// An unknown window yields a default state.
UpdateState TakeUpdateState(HWND hwnd) {
    UpdateState s;
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return s;
    s.rects.swap(w->update);
    s.erase = w->erase;
    s.internalPaint = w->internalPaint;
    s.frame = w->frame;
    w->erase = w->internalPaint = false;
    return s;
}

bool IsDrawable(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w && VisibleChain(*w) && w->redraw;
}

bool GetClientScreenRect(HWND hwnd, RECT* out) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w || !out) return false;
    POINT o = ClientOrigin(*w);
    *out = RECT{o.x, o.y, o.x + std::max(0, w->client.right - w->client.left),
                o.y + std::max(0, w->client.bottom - w->client.top)};
    return true;
}

void SetPaintHooks(const PaintHooks& hooks) {
    Guard g(S().lock);
    S().paintHooks = hooks;
}

namespace {
std::mutex& MenuBarLock() {
    static auto* m = new std::mutex;  // lives until the process ends
    return *m;
}
// The caller must hold MenuBarLock while using the reference; the getter below therefore returns a
// copy made under the lock.
MenuBarHooks& MenuBar() {
    static auto* h = new MenuBarHooks;
    return *h;
}
}  // namespace

void SetMenuBarHooks(const MenuBarHooks& hooks) {
    std::lock_guard<std::mutex> g(MenuBarLock());
    MenuBar() = hooks;
}

MenuBarHooks GetMenuBarHooks() {
    std::lock_guard<std::mutex> g(MenuBarLock());
    return MenuBar();
}

// Null means either an unknown window or a class without a background brush.
HBRUSH ClassBackground(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w ? w->cls->wc.hbrBackground : nullptr;
}

}  // namespace zuvo::ui
