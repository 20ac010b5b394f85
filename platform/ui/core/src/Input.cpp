// Focus, activation, capture, the cursor, the keyboard, dialog navigation
// and the routing of the user's input to windows.
#include <algorithm>
#include <cstdlib>

#include "CrossProcess.h"
#include "WindowSystem.h"
#include "platform/KernelObject.h"
#include "platform/Messages.h"
#include "platform/QueuedMessages.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

namespace {

// Punctuation keys of the common US layout: key, plain, shifted.
struct PunctKey {
    UINT vk;
    char16_t plain;
    char16_t shifted;
};
constexpr PunctKey kPunct[] = {
    {0xBA, u';', u':'},  {0xBB, u'=', u'+'}, {0xBC, u',', u'<'},  {0xBD, u'-', u'_'},
    {0xBE, u'.', u'>'},  {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'},  {0xDB, u'[', u'{'},
    {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'},
};
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

std::vector<HWND> ThreadTopLevels(DWORD thread) {
    Guard g(S().lock);
    std::vector<HWND> v;
    for (HWND h : S().topLevel)
        if (Wnd* w = Find(h); w && w->thread == thread) v.push_back(h);
    return v;
}

DWORD ThreadOfWindow(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w ? w->thread : 0;
}

// Under the lock: the mouse buttons and shift keys as MK_ flags.
WPARAM MouseKeysLocked() {
    const BYTE* k = S().keys;
    WPARAM m = 0;
    if (k[VK_LBUTTON] & 0x80) m |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) m |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) m |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) m |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) m |= MK_CONTROL;
    return m;
}

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Under the lock: the deepest visible window at a screen point by the
// windows' own rectangles, without asking any window (its thread may be
// busy), leaving out the windows in `skip`. Disabled children leave the
// point to their parent; a disabled top-level window keeps it from its
// children.
HWND RectHit(const std::vector<HWND>& list, POINT pt, const std::vector<HWND>& skip) {
    for (HWND h : list) {
        Wnd* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE) || w->messageOnly) continue;
        if (std::find(skip.begin(), skip.end(), h) != skip.end()) continue;
        if (!InRect(ScreenRect(*w), pt)) continue;
        if ((w->style & WS_CHILD) && (w->style & WS_DISABLED)) return nullptr;
        if (w->style & WS_DISABLED) return h;
        const POINT o = ClientOrigin(*w);
        const RECT client{o.x, o.y, o.x + w->client.right - w->client.left, o.y + w->client.bottom - w->client.top};
        if (!InRect(client, pt)) return h;
        for (HWND k : w->children) {
            Wnd* kw = Find(k);
            if (kw && (kw->style & WS_VISIBLE) && (kw->style & WS_DISABLED) && InRect(ScreenRect(*kw), pt)) return h;
        }
        HWND c = RectHit(w->children, pt, skip);
        return c ? c : h;
    }
    return nullptr;
}

// Under the lock: where a mouse event goes by the window system's state:
// the window being dragged, the capture window, or the window under it.
HWND MouseRoute(POINT pt) {
    State& s = S();
    if (s.dragging && Find(s.dragging)) return s.dragging;
    if (s.capture && Find(s.capture)) return s.capture;
    return RectHit(s.topLevel, pt, {});
}

DWORD OwnerLocked(HWND hwnd) {
    Wnd* w = Find(hwnd);
    return w ? w->thread : 0;
}

// Queues the event to the thread that owns its target (nothing when either
// is gone). While a busy thread has a long backlog, mouse moves that wait
// there behind one another become one.
void QueueInput(RawInput ev) {
    std::shared_ptr<ThreadUi> owner;
    {
        Guard g(S().lock);
        auto it = S().threads.find(OwnerLocked(ev.target));
        if (it == S().threads.end()) return;
        owner = it->second;
    }
    {
        std::lock_guard<std::mutex> g(owner->lock);
        if (owner->gone) return;
        auto& q = owner->input;
        constexpr size_t kBacklog = 32;
        if (ev.kind == RawInput::Kind::Move && q.size() >= kBacklog && q.back().kind == RawInput::Kind::Move &&
            q.back().target == ev.target && q.back().skip.empty() && ev.skip.empty()) {
            q.back().pt = ev.pt;
            q.back().keys = ev.keys;
            q.back().ms = ev.ms;
        } else {
            q.push_back(std::move(ev));
            owner->inputPending.fetch_add(1, std::memory_order_release);
        }
    }
    zuvo::msg::WakeQueue(*owner->queue);
}

// An event whose window belongs to another thread goes on to that thread's
// queue (a bounded number of times, so windows that hand the point back and
// forth cannot keep it going).
void PassOn(RawInput ev, HWND to) {
    if (++ev.hops > 8) return;
    ev.target = to;
    QueueInput(std::move(ev));
}

void EndTracking(HWND target, int ht) {
    HWND leave = nullptr;
    {
        Guard g(S().lock);
        State& s = S();
        if (s.tracking && (s.tracking != target || ht != HTCLIENT)) {
            leave = s.tracking;
            s.tracking = nullptr;
        }
    }
    if (leave) PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
}

LPARAM ClientPoint(HWND hwnd, POINT pt) {
    ScreenToClient(hwnd, &pt);
    return MAKELPARAM(pt.x, pt.y);
}

void MoveDragged(POINT pt) {
    HWND h;
    RECT start;
    POINT from;
    {
        Guard g(S().lock);
        h = S().dragging;
        start = S().dragRect;
        from = S().dragStart;
    }
    UINT edge = 0;
    {
        Guard g(S().lock);
        edge = S().dragging == h ? S().dragEdge : 0;
    }
    if (!h) return;
    const int dx = pt.x - from.x, dy = pt.y - from.y;
    if (!edge) {
        SetWindowPos(h, nullptr, start.left + dx, start.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT r = start;
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
    // The dragged edge never passes the smallest frame the system allows.
    const int minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
    if (r.right - r.left < minW) {
        if (r.left != start.left) r.left = r.right - minW;
        else r.right = r.left + minW;
    }
    if (r.bottom - r.top < minH) {
        if (r.top != start.top) r.top = r.bottom - minH;
        else r.bottom = r.top + minH;
    }
    r = OfferSizing(h, edge, r);
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Under the lock: the focus window of the foreground window's thread, else
// the foreground window.
HWND KeyboardTargetLocked() {
    State& s = S();
    Wnd* fg = Find(s.foreground);
    if (!fg) return nullptr;
    ThreadUi* t = ThreadOf(fg->thread);
    if (t && t->focus && Find(t->focus)) return t->focus;
    return s.foreground;
}

HWND KeyboardTarget() {
    Guard g(S().lock);
    return KeyboardTargetLocked();
}

}  // namespace

char16_t VkToChar(UINT vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
        return static_cast<char16_t>((shift != caps) ? vk : vk + 32);
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_TAB: return u'\t';
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    default: break;
    }
    for (const PunctKey& p : kPunct)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    return 0;
}

bool CharToVk(char16_t ch, UINT* vk, bool* shift) {
    *shift = false;
    if (ch >= u'a' && ch <= u'z') return *vk = ch - 32, true;
    if (ch >= u'A' && ch <= u'Z') return *vk = ch, *shift = true, true;
    if (ch >= u'0' && ch <= u'9') return *vk = ch, true;
    for (int d = 0; d < 10; ++d)
        if (kShiftedDigits[d] == ch) return *vk = static_cast<UINT>('0' + d), *shift = true, true;
    switch (ch) {
    case u' ': return *vk = VK_SPACE, true;
    case u'\r':
    case u'\n': return *vk = VK_RETURN, true;
    case u'\t': return *vk = VK_TAB, true;
    default: break;
    }
    for (const PunctKey& p : kPunct) {
        if (p.plain == ch) return *vk = p.vk, true;
        if (p.shifted == ch) return *vk = p.vk, *shift = true, true;
    }
    return false;
}

namespace {
HWND EnabledOwnedPopup(HWND hwnd);
}  // namespace

void Activate(HWND hwnd, UINT how) {
    // A window disabled under a modal box it owns hands the activation to
    // the box, however it was asked for (brought back from the tray, shown,
    // clicked): the disabled window takes no keys, so nothing would.
    if (hwnd && how != WA_INACTIVE) hwnd = EnabledOwnedPopup(hwnd);
    ThreadUi& me = Me();
    HWND old = nullptr, prevFg = nullptr;
    DWORD prevThread = 0;
    {
        Guard g(S().lock);
        if (hwnd && !Find(hwnd)) return;
        old = me.active;
        if (old && !Find(old)) old = nullptr;
        if (old == hwnd && (!hwnd || S().foreground == hwnd)) return;
        prevFg = S().foreground;
        Wnd* f = Find(prevFg);
        prevThread = f ? f->thread : 0;
    }
    if (old && old != hwnd) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
    {
        Guard g(S().lock);
        me.active = hwnd;
        if (hwnd) {
            S().foreground = hwnd;
            if (Wnd* w = Find(hwnd)) PlaceZ(*w, HWND_TOP, true);
        } else if (S().foreground == old) {
            S().foreground = nullptr;
        }
    }
    if (hwnd && prevThread != me.thread) {
        // Another thread's window had the foreground: it loses it first.
        if (prevThread && prevFg) {
            RunOnOwnerLater(prevFg, [] {
                ThreadUi& t = Me();
                HWND was = nullptr;
                {
                    Guard g(S().lock);
                    was = t.active;
                    t.active = nullptr;
                }
                if (was) {
                    SendMessageW(was, WM_NCACTIVATE, FALSE, 0);
                    SendMessageW(was, WM_ACTIVATE, WA_INACTIVE, 0);
                }
                if (GetFocus()) SetFocus(nullptr);
                return LRESULT{0};
            });
            for (HWND h : ThreadTopLevels(prevThread)) SendNotifyMessageW(h, WM_ACTIVATEAPP, FALSE, me.thread);
        }
        for (HWND h : ThreadTopLevels(me.thread)) SendMessageW(h, WM_ACTIVATEAPP, TRUE, prevThread);
    }
    if (hwnd) {
        SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
        NotifyChanged(hwnd);
    } else if (GetFocus()) {
        SetFocus(nullptr);
    }
}

void ForgetInput(HWND hwnd) {
    HWND capture = nullptr, focus = nullptr;
    {
        Guard g(S().lock);
        if (S().capture && IsDescendant(hwnd, S().capture)) capture = S().capture;
        if (ThreadUi* t = MeIfAny(); t && t->focus && IsDescendant(hwnd, t->focus)) {
            focus = t->focus;
            t->focus = nullptr;
        }
    }
    if (capture) ReleaseCapture();
    if (focus) SendMessageW(focus, WM_KILLFOCUS, 0, 0);
}

void StartCaptionDrag(HWND hwnd, POINT from) {
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        // The button may already be up: then there is nothing to drag. A
        // drag already under way goes on from where it started: a move
        // queued before it began must not start it again from a later point.
        if (!w || !(S().keys[VK_LBUTTON] & 0x80) || (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) || S().dragging == hwnd)
            return;
        S().dragging = hwnd;
        S().dragStart = from;
        S().dragRect = w->rect;
        S().dragEdge = 0;
    }
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
}

void StartSizeDrag(HWND hwnd, UINT edge, POINT from) {
    if (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT) return;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w || !(S().keys[VK_LBUTTON] & 0x80) || !(w->style & WS_THICKFRAME) ||
            (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) || S().dragging == hwnd)
            return;
        S().dragging = hwnd;
        S().dragStart = from;
        S().dragRect = w->rect;
        S().dragEdge = edge;
    }
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
}

RECT OfferSizing(HWND hwnd, UINT edge, RECT r) {
    SendMessageW(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    // Whatever the window answers, it stays within the sizes the system can hold.
    constexpr int kMaxSide = 32767;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right - r.left > kMaxSide) r.right = r.left + kMaxSide;
    if (r.bottom - r.top > kMaxSide) r.bottom = r.top + kMaxSide;
    return r;
}

void EndCaptionDrag() {
    HWND h;
    {
        Guard g(S().lock);
        h = S().dragging;
        S().dragging = nullptr;
        S().dragEdge = 0;
    }
    if (!h) return;
    if (GetCapture() == h) ReleaseCapture();
    SendMessageW(h, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

HWND SetFocus(HWND hwnd) {
    ThreadUi& me = Me();
    if (hwnd) {
        // A window of a thread whose input is joined with ours takes the
        // focus at once, on its own thread.
        const DWORD owner = GetWindowThreadProcessId(hwnd, nullptr);
        if (owner && owner != me.thread && InputAttached(me.thread, owner)) {
            HWND old = nullptr;
            RunOnOwner(hwnd, [&] {
                old = SetFocus(hwnd);
                return LRESULT{0};
            });
            return old;
        }
        HWND root = nullptr;
        bool active = false;
        bool foreign = false;
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            if (!w && !(foreign = zuvo::ui::xproc::IsForeign(hwnd))) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (foreign) {
                root = me.focus && Find(me.focus) ? me.focus : nullptr;
            } else {
                if (w->thread != me.thread) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return nullptr;
                }
                root = Root(hwnd);
                active = me.active == root && S().foreground == root;
            }
        }
        if (foreign) {
            // Another process's window: its owner thread takes the focus
            // (and the activation it needs) soon after, as a cross-process
            // SetForegroundWindow does. The caller gets this thread's focus.
            return zuvo::ui::xproc::Call(hwnd, zuvo::ui::xproc::Op::SetFocus) ? root : nullptr;
        }
        if (!active) Activate(root, WA_ACTIVE);
    }
    HWND old;
    {
        Guard g(S().lock);
        old = me.focus;
        if (old && !Find(old)) old = nullptr;
        if (old == hwnd) return old;
        me.focus = hwnd;
    }
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && GetFocus() == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    ThreadUi* me = MeIfAny();
    if (!me) return nullptr;
    Guard g(S().lock);
    return me->focus;
}

HWND SetActiveWindow(HWND hwnd) {
    ThreadUi& me = Me();
    HWND old;
    {
        Guard g(S().lock);
        old = me.active;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            if (!w || w->thread != me.thread) {
                SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            hwnd = Root(hwnd);
        }
    }
    Activate(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    ThreadUi* me = MeIfAny();
    if (!me) return nullptr;
    Guard g(S().lock);
    return me->active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    HWND root;
    DWORD thread;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            if (zuvo::ui::xproc::IsForeign(hwnd))
                return zuvo::ui::xproc::Call(hwnd, zuvo::ui::xproc::Op::SetForegroundWindow);
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        root = Root(hwnd);
        thread = Find(root)->thread;
    }
    if (thread == GetCurrentThreadId()) {
        Activate(root, WA_ACTIVE);
    } else if (InputAttached(GetCurrentThreadId(), thread)) {
        // Joined input: the change is made before the call returns.
        RunOnOwner(root, [root] {
            Activate(root, WA_ACTIVE);
            return LRESULT{0};
        });
    } else {
        RunOnOwnerLater(root, [root] {
            Activate(root, WA_ACTIVE);
            return LRESULT{0};
        });
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    Guard g(S().lock);
    return S().foreground;
}

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        Guard g(S().lock);
        if (hwnd && !Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = S().capture;
        S().capture = hwnd;
    }
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Guard g(S().lock);
        old = S().capture;
        S().capture = nullptr;
    }
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Guard g(S().lock);
    Wnd* w = Find(S().capture);
    return w && w->thread == GetCurrentThreadId() ? S().capture : nullptr;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (t->dwFlags & TME_QUERY) {
        Guard g(S().lock);
        t->hwndTrack = S().tracking;
        t->dwFlags = S().tracking ? S().trackingFlags : 0;
        t->dwHoverTime = 0;
        return TRUE;
    }
    if (!IsWindow(t->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t->dwFlags & TME_CANCEL) {
        Guard g(S().lock);
        if (S().tracking == t->hwndTrack) S().tracking = nullptr;
        return TRUE;
    }
    if (!(t->dwFlags & TME_LEAVE)) return TRUE;
    POINT pt;
    GetCursorPos(&pt);
    HWND under = WindowFromPoint(pt);
    if (under != t->hwndTrack) {
        // Already outside: the leave comes at once.
        PostMessageW(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    Guard g(S().lock);
    S().tracking = t->hwndTrack;
    S().trackingFlags = t->dwFlags & (TME_LEAVE | TME_NONCLIENT);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    Guard g(S().lock);
    *p = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    zuvo::ui::InputMouseMove(POINT{x, y});
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    if (instance || !IS_INTRESOURCE(name) || id < 32512 || id > 32650) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // System cursors are named by their number.
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    {
        Guard g(S().lock);
        old = S().cursorShape;
        S().cursorShape = cursor;
    }
    if (old != cursor) TheBackend().CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() {
    Guard g(S().lock);
    return S().cursorShape;
}

SHORT GetKeyState(int vk) {
    BYTE k = SyncKeyState(static_cast<UINT>(vk));
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    Guard g(S().lock);
    return static_cast<SHORT>((S().keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

namespace {

bool Eligible(const Wnd* w) { return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED); }

}  // namespace

namespace zuvo::ui::detail {

void MoveFocusToParent(HWND hwnd, HWND parent) {
    bool inside = false;
    {
        Guard g(S().lock);
        HWND focus = Me().focus;
        inside = focus && (focus == hwnd || IsDescendant(hwnd, focus));
    }
    if (inside) SetFocus(parent);
}

}  // namespace zuvo::ui::detail

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Guard g(S().lock);
    Wnd* d = Find(dialog);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The controls in tab order: children in order, and the controls of a
    // visible, enabled child with WS_EX_CONTROLPARENT (a form inside the
    // dialog) in its place instead of the child itself.
    std::vector<HWND> kids;
    auto collect = [&](auto&& self, const Wnd& parent, int depth) -> void {
        for (HWND c : parent.children) {
            Wnd* w = Find(c);
            if (!w) continue;
            if ((w->exStyle & WS_EX_CONTROLPARENT) && depth < 16) {
                if (Eligible(w)) self(self, *w, depth + 1);
            } else {
                kids.push_back(c);
            }
        }
    };
    collect(collect, *d, 0);
    const int n = static_cast<int>(kids.size());
    if (n == 0) return nullptr;
    int at = static_cast<int>(std::find(kids.begin(), kids.end(), control) - kids.begin());
    const int step = previous ? -1 : 1;
    if (at >= n) at = previous ? 0 : n - 1;  // no current control: start from the first (or last)
    for (int i = 1; i <= n; ++i) {
        HWND c = kids[static_cast<size_t>(((at + step * i) % n + n) % n)];
        Wnd* w = Find(c);
        if (Eligible(w) && (w->style & WS_TABSTOP)) return c;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Guard g(S().lock);
    Wnd* d = Find(dialog);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const auto& kids = d->children;
    const int n = static_cast<int>(kids.size());
    int at = static_cast<int>(std::find(kids.begin(), kids.end(), control) - kids.begin());
    if (at >= n) return n ? kids.front() : nullptr;
    // The group runs from the nearest WS_GROUP control at or before this one
    // up to the next WS_GROUP control.
    int first = at;
    while (first > 0 && !(Find(kids[static_cast<size_t>(first)])->style & WS_GROUP)) --first;
    int last = at + 1;
    while (last < n && !(Find(kids[static_cast<size_t>(last)])->style & WS_GROUP)) ++last;
    const int size = last - first;
    for (int i = 1; i <= size; ++i) {
        int pos = first + (((at - first) + (previous ? -i : i)) % size + size) % size;
        HWND c = kids[static_cast<size_t>(pos)];
        if (Eligible(Find(c))) return c;
    }
    return control;
}

namespace zuvo::ui::detail {

namespace {

constexpr UINT kButtonDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};

// On the owner thread: the mouse event's window and the part of it hit,
// asking the windows (WM_NCHITTEST, then WM_SETCURSOR); a window that answers
// HTTRANSPARENT hands the point to the window beneath it, which may be
// another thread's (then the event goes on there and `passed` is set).
// A disabled top-level window's visible, enabled window that it owns (on
// its thread), which takes the activation in its place; else the window.
HWND EnabledOwnedPopup(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w || w->parent || !(w->style & WS_DISABLED)) return hwnd;
    for (HWND h : S().topLevel) {
        Wnd* o = Find(h);
        if (o && o->owner == hwnd && o->thread == w->thread && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
            return h;
    }
    return hwnd;
}

HWND HitOnOwner(RawInput& ev, UINT msg, int* ht, bool* passed) {
    const DWORD self = GetCurrentThreadId();
    HWND target = ev.target, capture;
    DWORD owner;
    {
        Guard g(S().lock);
        capture = Find(S().capture) ? S().capture : nullptr;
        // Without a capture now, the window under the point now takes the
        // event: the capture it was routed by when it came may be gone (a
        // release this thread took after the event came, while the user
        // already moved on and pressed again), or its window may be gone.
        if (!capture) target = RectHit(S().topLevel, ev.pt, ev.skip);
        owner = OwnerLocked(capture ? capture : target);
    }
    if (capture) {
        if (owner != self) return *passed = true, PassOn(std::move(ev), capture), nullptr;
        *ht = HTCLIENT;
        return capture;
    }
    for (;;) {
        if (!target) {
            *ht = HTNOWHERE;
            return nullptr;
        }
        if (owner != self) return *passed = true, PassOn(std::move(ev), target), nullptr;
        if (!IsWindowEnabled(target)) {
            // A disabled window is not asked where the point lies and hears
            // no mouse message: only the cursor's question, with HTERROR.
            *ht = HTERROR;
            break;
        }
        *ht = static_cast<int>(SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y)));
        if (*ht != HTTRANSPARENT) break;
        ev.skip.push_back(target);
        Guard g(S().lock);
        target = RectHit(S().topLevel, ev.pt, ev.skip);
        owner = OwnerLocked(target);
    }
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(*ht, msg));
    return target;
}

// On the owner thread: WM_MOUSEACTIVATE and activation for a press on a
// window whose top-level window is not the foreground; false when the
// window ate the click.
bool ClickActivates(HWND target, int ht, UINT msg) {
    HWND root;
    bool capture;
    {
        Guard g(S().lock);
        root = Root(target);
        capture = S().capture != nullptr;
    }
    if (capture || !root || GetForegroundWindow() == root) return true;
    LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(ht, msg));
    if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
        if (ThreadOfWindow(root) == GetCurrentThreadId()) Activate(root, WA_CLICKACTIVE);
        else
            RunOnOwnerLater(root, [root] {
                Activate(root, WA_CLICKACTIVE);
                return LRESULT{0};
            });
    }
    return ma != MA_ACTIVATEANDEAT && ma != MA_NOACTIVATEANDEAT;
}

// Under the lock: a second press on the same window soon enough and near
// enough is a double click (for the client area only with CS_DBLCLKS).
UINT CountClick(HWND target, int ht, UINT msg, const RawInput& ev) {
    State& s = S();
    Wnd* w = Find(target);
    const bool dblOk = ht != HTCLIENT || (w && (w->cls->wc.style & CS_DBLCLKS));
    if (dblOk && s.lastClickWnd == target && s.lastClickMsg == msg && ev.ms - s.lastClickMs <= 500 &&
        std::abs(ev.pt.x - s.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(ev.pt.y - s.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        s.lastClickWnd = nullptr;
        return msg + 2;  // ...BUTTONDBLCLK follows ...BUTTONUP
    }
    s.lastClickWnd = target;
    s.lastClickMsg = msg;
    s.lastClickPt = ev.pt;
    s.lastClickMs = ev.ms;
    return msg;
}

void HandleMouse(RawInput ev) {
    const DWORD self = GetCurrentThreadId();
    HWND dragging;
    DWORD dragOwner;
    {
        Guard g(S().lock);
        dragging = Find(S().dragging) ? S().dragging : nullptr;
        dragOwner = OwnerLocked(dragging);
    }
    if (dragging && ev.kind != RawInput::Kind::Wheel) {
        // The window follows the mouse until the left button comes up.
        if (dragOwner != self) return PassOn(std::move(ev), dragging);
        MoveDragged(ev.pt);
        if (ev.kind == RawInput::Kind::Button && ev.button == MouseButton::Left && !ev.down) EndCaptionDrag();
        return;
    }
    const int b = static_cast<int>(ev.button);
    UINT msg = ev.kind == RawInput::Kind::Move ? WM_MOUSEMOVE : ev.down ? kButtonDown[b] : kButtonDown[b] + 1;
    int ht = HTNOWHERE;
    bool passed = false;
    HWND target = HitOnOwner(ev, msg, &ht, &passed);
    if (passed) return;  // went on to another thread
    EndTracking(target, ht);
    if (target && ht == HTERROR && ev.kind == RawInput::Kind::Button && ev.down) {
        // A press on a window disabled under a dialog it owns brings the
        // dialog forward.
        HWND to = EnabledOwnedPopup(target);
        if (to != target) {
            Activate(to, WA_ACTIVE);
            NotifyChanged(to);  // the display focuses it
        }
    }
    if (!target || ht == HTERROR || ht == HTNOWHERE) return;
    if (ev.kind == RawInput::Kind::Move) {
        if (ht == HTCLIENT) PostMessageW(target, WM_MOUSEMOVE, ev.keys, ClientPoint(target, ev.pt));
        else PostMessageW(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(ht), MAKELPARAM(ev.pt.x, ev.pt.y));
        return;
    }
    if (ev.down) {
        if (!ClickActivates(target, ht, msg)) return;
        Guard g(S().lock);
        msg = CountClick(target, ht, msg, ev);
    }
    if (ht == HTCLIENT) PostMessageW(target, msg, ev.keys, ClientPoint(target, ev.pt));
    else
        PostMessageW(target, msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, static_cast<WPARAM>(ht),
                     MAKELPARAM(ev.pt.x, ev.pt.y));
}

void HandleInput(RawInput ev) {
    switch (ev.kind) {
    case RawInput::Kind::Move:
    case RawInput::Kind::Button: HandleMouse(std::move(ev)); return;
    case RawInput::Kind::Wheel:
        if (IsWindow(ev.target))
            PostMessageW(ev.target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(ev.keys), static_cast<WORD>(ev.delta)),
                         MAKELPARAM(ev.pt.x, ev.pt.y));
        return;
    case RawInput::Kind::Key: {
        // The focus as it is now, when the thread takes the key.
        HWND target = KeyboardTarget();
        if (!target) return;
        const UINT vk = ev.vk;
        const bool sys = ev.alt || vk == VK_MENU || vk == VK_F10;
        UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lp = 1;
        if (ev.alt) lp |= 1 << 29;
        if (ev.wasDown) lp |= 1 << 30;
        if (!ev.down) lp |= static_cast<LPARAM>(0xC0000000u);
        if (ev.down && ev.hasText) NoteKeyText(vk, std::move(ev.text));
        PostMessageW(target, msg, vk, lp);
        return;
    }
    }
}

// Feeding side, under no lock: a mouse event with nothing under it only
// ends mouse tracking.
void FeedMouse(RawInput ev) {
    if (ev.target) return QueueInput(std::move(ev));
    HWND leave = nullptr;
    {
        Guard g(S().lock);
        leave = S().tracking;
        S().tracking = nullptr;
    }
    if (leave) PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

namespace {

// A key message, or a button message, that earlier input made and the
// thread has not taken out of its queue yet.
bool EarlierInputQueued() {
    return zuvo::msg::QueueHolds(WM_KEYFIRST, WM_KEYLAST) || zuvo::msg::QueueHolds(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK) ||
           zuvo::msg::QueueHolds(WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN + 8);  // to the middle double click
}

// Under the thread's lock: whether the next event must wait. A key waits
// until the keys and clicks before it have been taken from the queue, so its
// target is the focus they leave (a Tab moves the focus before the letters
// typed after it are given a window); a click or a move waits the same way,
// so its window is the one the capture those left gives (a button's release
// ends its capture only when the thread takes it); what comes after it
// waits with it.
bool InputHeld(ThreadUi& me) {
    return !me.input.empty() && me.input.front().kind != RawInput::Kind::Wheel && EarlierInputQueued();
}

}  // namespace

bool InputReady() {
    ThreadUi* me = MeIfAny();
    if (!me || me->inputPending.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> g(me->lock);
    return !me->input.empty() && !InputHeld(*me);
}

bool ServeInput() {
    ThreadUi* me = MeIfAny();
    if (!me || me->inputPending.load(std::memory_order_acquire) == 0) return false;
    bool any = false;
    for (;;) {
        RawInput ev;
        {
            std::lock_guard<std::mutex> g(me->lock);
            if (me->input.empty() || InputHeld(*me)) break;
            ev = std::move(me->input.front());
            me->input.pop_front();
            me->inputPending.fetch_sub(1, std::memory_order_relaxed);
        }
        HandleInput(std::move(ev));
        any = true;
    }
    return any;
}

}  // namespace zuvo::ui::detail

namespace {
void InputKeyFrom(UINT vk, bool down, const std::u16string* text);
}  // namespace

// The display's feed: it updates the cursor and the keys at once, finds the
// target from the window system's own state and queues the event to the
// thread that owns it. Nothing here waits for a window's thread.
namespace zuvo::ui {

void InputMouseMove(POINT pt) {
    RawInput ev;
    ev.kind = RawInput::Kind::Move;
    ev.pt = pt;
    ev.ms = zuvo::kernel::MonotonicMs();
    {
        Guard g(S().lock);
        S().cursor = pt;
        ev.keys = MouseKeysLocked();
        ev.target = MouseRoute(pt);
    }
    FeedMouse(std::move(ev));
}

void InputCursorAt(POINT pt) {
    Guard g(S().lock);
    S().cursor = pt;
}

void InputMouseButton(MouseButton button, bool down, POINT pt) {
    static constexpr UINT kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int b = static_cast<int>(button);
    RawInput ev;
    ev.kind = RawInput::Kind::Button;
    ev.button = button;
    ev.down = down;
    ev.pt = pt;
    ev.ms = zuvo::kernel::MonotonicMs();
    {
        Guard g(S().lock);
        S().cursor = pt;
        if (down) S().keys[kVk[b]] |= 0x80;
        else S().keys[kVk[b]] &= static_cast<BYTE>(~0x80);
        ev.keys = MouseKeysLocked();
        ev.target = MouseRoute(pt);
    }
    FeedMouse(std::move(ev));
}

void InputMouseWheel(int delta, POINT pt) {
    RawInput ev;
    ev.kind = RawInput::Kind::Wheel;
    ev.pt = pt;
    ev.delta = delta;
    ev.ms = zuvo::kernel::MonotonicMs();
    {
        Guard g(S().lock);
        S().cursor = pt;
        ev.keys = MouseKeysLocked();
        ev.target = KeyboardTargetLocked();
        if (!ev.target) ev.target = RectHit(S().topLevel, pt, {});
    }
    if (ev.target) QueueInput(std::move(ev));
}

void InputKey(UINT vk, bool down) { InputKeyFrom(vk, down, nullptr); }

void InputKeyText(UINT vk, bool down, const std::u16string& text) { InputKeyFrom(vk, down, &text); }

void InputActivate(HWND hwnd, bool active) {
    bool foreground = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w || w->parent) return;
        foreground = S().foreground == hwnd;
    }
    if (active == foreground) return;
    RunOnOwnerLater(hwnd, [hwnd, active] {
        // Checked again on the owner: the window system may have moved on.
        const bool now = GetForegroundWindow() == hwnd;
        if (active && !now && IsWindowVisible(hwnd)) {
            // A window disabled under a modal dialog hands the activation to
            // the enabled window it owns, as a click on it does.
            HWND to = EnabledOwnedPopup(hwnd);
            if (to != hwnd) {
                Activate(to, WA_ACTIVE);
                NotifyChanged(to);  // the display gives the focus back where it belongs
            } else {
                Activate(hwnd, WA_ACTIVE);
            }
        } else if (!active && now) {
            // Another program took the focus.
            Activate(nullptr, WA_INACTIVE);
            for (HWND h : ThreadTopLevels(GetCurrentThreadId())) SendMessageW(h, WM_ACTIVATEAPP, FALSE, 0);
        }
        return LRESULT{0};
    });
}

void InputCloseRequest(HWND hwnd) {
    if (IsWindow(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputMoved(HWND hwnd, const RECT& r) {
    if (!IsWindow(hwnd)) return;
    RunOnOwnerLater(hwnd, [hwnd, r] {
        RECT now{};
        if (IsIconic(hwnd) || !GetWindowRect(hwnd, &now) || EqualRect(&now, &r)) return LRESULT{0};
        RECT to = r;
        if (to.right - to.left != now.right - now.left || to.bottom - to.top != now.bottom - now.top) {
            // A size the window manager chose is offered to the window like a
            // drag of the edges that moved, so its own limits hold there too.
            const bool left = to.left != now.left && to.right == now.right;
            const bool top = to.top != now.top && to.bottom == now.bottom;
            static constexpr UINT kEdges[2][2] = {{WMSZ_BOTTOMRIGHT, WMSZ_BOTTOMLEFT}, {WMSZ_TOPRIGHT, WMSZ_TOPLEFT}};
            to = zuvo::ui::detail::OfferSizing(hwnd, kEdges[top][left], to);
        }
        SetWindowPos(hwnd, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return LRESULT{0};
    });
}

void InputIconic(HWND hwnd, bool iconic) {
    if (IsWindow(hwnd) && (IsIconic(hwnd) != FALSE) != iconic)
        PostMessageW(hwnd, WM_SYSCOMMAND, iconic ? SC_MINIMIZE : SC_RESTORE, 0);
}

void ScreenChanged(bool screenSizeChanged) {
    SendNotifyMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    if (screenSizeChanged)
        SendNotifyMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32,
                           MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

}  // namespace zuvo::ui

namespace {

void InputKeyFrom(UINT vk, bool down, const std::u16string* text) {
    vk &= 0xFF;
    RawInput ev;
    if (text) ev.hasText = true, ev.text = *text;
    ev.kind = RawInput::Kind::Key;
    ev.vk = vk;
    ev.down = down;
    ev.ms = zuvo::kernel::MonotonicMs();
    {
        Guard g(S().lock);
        BYTE* k = S().keys;
        ev.wasDown = (k[vk] & 0x80) != 0;
        if (down) {
            if (!ev.wasDown && vk == VK_CAPITAL) k[vk] ^= 0x01;
            k[vk] |= 0x80;
        } else {
            k[vk] &= static_cast<BYTE>(~0x80);
        }
        // The side-specific keys also move the common one.
        auto side = [k](UINT common, UINT l, UINT r) {
            k[common] = static_cast<BYTE>((k[common] & 0x01) | ((k[l] | k[r]) & 0x80));
        };
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) side(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) side(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        ev.alt = (k[VK_MENU] & 0x80) != 0;
        ev.target = KeyboardTargetLocked();
    }
    if (ev.target) QueueInput(std::move(ev));
}

}  // namespace
