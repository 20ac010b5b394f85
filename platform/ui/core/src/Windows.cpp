// Classes, creation and destruction, window data, properties, text and the tree.
#include <algorithm>
#include <cstring>

#include "CrossProcess.h"
#include "WindowSystem.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

// Keeps the process's window records and implements the window calls on top of them. One State,
// guarded by its lock, holds the class list, the map from handle to Wnd, the top-level z-order and
// the per-thread records. Calls that send messages change records under the lock, release it,
// send, then look the handle up again, since a handler may have destroyed the window.
// CreateWindowExW builds a record and takes it through the creation messages; DestroyWindow takes
// it back down to RemoveRecord. Several queries fall back to the xproc table for handles that have
// no record here.
State& S() {
    static auto* s = new State;  // never destroyed: threads may still end after exit begins
    return *s;
}

// Needs S().lock held by the caller, and the pointer is good only while it stays held:
// RemoveRecord frees the Wnd. A null or unknown handle gives null, so callers can pass a parent or
// owner link without testing it first.
Wnd* Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& m = S().windows;
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : it->second.get();
}

// Like Find, for the caller that holds S().lock; a thread that has not gone through Me() has no
// record and gives null.
ThreadUi* ThreadOf(DWORD thread) {
    auto it = S().threads.find(thread);
    return it == S().threads.end() ? nullptr : it->second.get();
}

namespace {

void RemoveRecord(HWND hwnd);

// The calling thread's record. When the thread ends, its windows go (without
// messages: their procedures may belong to objects already gone) and threads
// still waiting for an answer from it are released with 0.
struct ThreadHolder {
    std::shared_ptr<ThreadUi> me;
    ~ThreadHolder() {
        if (!me) return;
        // The handles are gathered first because RemoveRecord erases from S().windows, which would
        // break a loop running over that map.
        std::vector<HWND> mine;
        {
            Guard g(S().lock);
            for (auto& [h, w] : S().windows)
                if (w->thread == me->thread) mine.push_back(h);
        }
        for (HWND h : mine) RemoveRecord(h);
        std::deque<std::shared_ptr<SendRecord>> left;
        {
            std::lock_guard<std::mutex> g(me->lock);
            // Marking the thread gone and taking its queue happen under one hold of me->lock, so
            // whoever takes that lock sees both or neither.
            me->gone = true;
            left.swap(me->incoming);
        }
        for (auto& r : left) {
            // A record without a sender has nobody waiting on it, so there is nothing to release.
            if (!r->sender) continue;
            {
                std::lock_guard<std::mutex> g(r->sender->lock);
                // done is set under the sender's own lock and the wake follows, so the sender
                // finds it true when it wakes.
                r->done = true;
            }
            r->sender->wake.Wake();
        }
        Guard g(S().lock);
        // The map entry goes last, since RemoveRecord above still walks S().threads to clear
        // focus, active window and timers.
        S().threads.erase(me->thread);
    }
};
thread_local ThreadHolder t_holder;

// Compares without regard to case for A to Z only: "EDIT" matches "Edit" because 'D' (68) + 32 is
// 'd' (100), while accented letters must match exactly.
bool SameName(const std::u16string& a, LPCWSTR b) {
    size_t n = 0;
    for (; b[n]; ++n) {
        // b is longer than a; stopping here keeps a[n] inside the string.
        if (n >= a.size()) return false;
        char16_t x = a[n], y = b[n];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    // Rejects a b that is merely the start of a: "But" against "Button" ends the loop with n = 3,
    // not 6.
    return n == a.size();
}

// Under the lock. Classes are one name space per process: module instances
// mean nothing here.
std::shared_ptr<Class> FindClass(LPCWSTR name) {
    if (!name) return nullptr;
    for (auto& c : S().classes) {
        // A small integer in place of a name is matched against the atom, which finds classes
        // registered by string too, as those also get an atom.
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                                 : SameName(c->name, name))
            return c;
    }
    return nullptr;
}

// Turns a property name into the map key. An integer atom 42 becomes "#42", so the string "#42"
// reaches the same entry. Unlike class names, the case is kept.
std::u16string PropKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        std::u16string k = u"#";
        for (char c : std::to_string(reinterpret_cast<ULONG_PTR>(name))) k += static_cast<char16_t>(c);
        return k;
    }
    return std::u16string(name);
}

// Unlinks a window from every structure and frees its handle.
void RemoveRecord(HWND hwnd) {
    bool top = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        // Already removed, for instance by a nested destruction; the callers rely on this being
        // harmless.
        if (!w) return;
        // Worked out now because the record is gone by the time the lock is released and the
        // answer is needed.
        top = !w->parent && !w->messageOnly;
        // Siblings goes by w->parent, so this must run while that link still leads to the list
        // that holds the window. For a message-only window it is the top-level list, where the
        // erase finds nothing.
        auto& sib = Siblings(*w);
        sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
        for (HWND c : w->children)
            if (Wnd* cw = Find(c)) cw->parent = nullptr;  // already destroyed children are gone; keep none dangling
        // UnregisterClassW refuses a class while this count is above zero, so it must fall once
        // for each record that CreateWindowExW counted.
        if (w->cls) --w->cls->windows;
        State& s = S();
        // From here on, each stored copy of the handle is cleared, so that no later input, timer
        // or focus change is aimed at a window that is gone.
        auto& followers = s.ancestorFollowers;
        followers.erase(std::remove(followers.begin(), followers.end(), hwnd), followers.end());
        if (s.foreground == hwnd) s.foreground = nullptr;
        if (s.capture == hwnd) s.capture = nullptr;
        if (s.tracking == hwnd) s.tracking = nullptr;
        if (s.dragging == hwnd) s.dragging = nullptr;
        if (s.lastClickWnd == hwnd) s.lastClickWnd = nullptr;
        for (auto& [id, t] : s.threads) {
            if (t->focus == hwnd) t->focus = nullptr;
            if (t->active == hwnd) t->active = nullptr;
            auto& tm = t->timers;
            tm.erase(std::remove_if(tm.begin(), tm.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), tm.end());
        }
        if (Wnd* o = Find(w->owner)) --o->ownedWindows;
        // The count spares a walk over the whole map when nothing is owned. Owned windows that are
        // still alive, such as those of another thread, go on without an owner.
        if (w->ownedWindows > 0)
            for (auto& [h, o] : s.windows)
                if (o->owner == hwnd) o->owner = nullptr;
        // Frees the Wnd: w must not be touched after this.
        s.windows.erase(hwnd);
    }
    // The handle itself and the outside listeners are dealt with after the lock is released.
    zuvo::msg::DestroyWindowHandle(hwnd);
    if (top) {
        zuvo::ui::xproc::Remove(hwnd);
        TheBackend().WindowDestroyed(hwnd);
    }
}

// Removes a window and anything made inside it, children first, without messages.
void RemoveTree(HWND hwnd) {
    std::vector<HWND> kids;
    {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) kids = w->children;
    }
    for (HWND c : kids) RemoveTree(c);
    RemoveRecord(hwnd);
}

// Parent first, then children. The child list is copied after the send, so children destroyed by
// the WM_DESTROY handler are no longer in it and ones it added are.
void SendDestroy(HWND hwnd) {
    Send(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) kids = w->children;
    }
    for (HWND c : kids) SendDestroy(c);
}

// Children first, and each record is removed right after its WM_NCDESTROY, the last message sent
// to it here. For a window P with children A and B the full order is WM_DESTROY to P, A, B, then
// WM_NCDESTROY to A, B, P.
void SendNcDestroy(HWND hwnd) {
    std::vector<HWND> kids;
    {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) kids = w->children;
    }
    for (HWND c : kids) SendNcDestroy(c);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    RemoveRecord(hwnd);
}

// Marks the whole subtree under the caller's lock. A handler that calls DestroyWindow on any
// window in it then gets TRUE at once instead of starting a second teardown.
void MarkDestroying(Wnd* w) {
    w->destroying = true;
    for (HWND c : w->children)
        if (Wnd* cw = Find(c)) MarkDestroying(cw);
}

// Tells the ancestors of a child that it came or goes (WM_PARENTNOTIFY),
// up to the first that is not a child or that asked not to be told.
void ParentNotify(HWND hwnd, UINT event) {
    HWND cur = hwnd;
    for (;;) {
        HWND parent = nullptr;
        LONG_PTR id = 0;
        {
            Guard g(S().lock);
            // Looked up afresh on each round, as the message just sent may have destroyed or moved
            // cur.
            Wnd* w = Find(cur);
            if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent) return;
            parent = w->parent;
            // The id is that of the window the news is about, not of cur, and that window may be
            // gone while its ancestors remain; then 0 is sent.
            id = Find(hwnd) ? Find(hwnd)->id : 0;
        }
        // The event is in the low word and the id in the high word: WM_CREATE (1) for a child with
        // id 5 gives 0x00050001.
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(hwnd));
        cur = parent;
    }
}

}  // namespace

// For code that must not create a record as a side effect; null until the thread has gone through
// Me().
ThreadUi* MeIfAny() { return t_holder.me.get(); }

// Creates the calling thread's record on first use and enters it in S().threads. The map and
// t_holder share it, and the holder's destructor takes it out when the thread ends.
ThreadUi& Me() {
    if (!t_holder.me) {
        auto t = std::make_shared<ThreadUi>();
        t->thread = GetCurrentThreadId();
        t->queue = zuvo::msg::CurrentQueueHandle();
        Guard g(S().lock);
        S().threads[t->thread] = t;
        t_holder.me = std::move(t);
    }
    return *t_holder.me;
}

// For holders that may outlive the thread: the shared pointer keeps the record's lock and wake
// usable after the thread has ended. Me() runs first so that there is a record to share.
std::shared_ptr<ThreadUi> MeShared() {
    Me();
    return t_holder.me;
}

// Returns the live list in z-order, front on top, so the caller must hold S().lock for as long as
// it uses the reference. A parent handle that no longer resolves falls back to the top-level list.
std::vector<HWND>& Siblings(const Wnd& w) {
    if (w.parent)
        if (Wnd* p = Find(w.parent)) return p->children;
    return S().topLevel;
}

// Climbs parent links only; owners play no part. An unknown handle gives null. The caller holds
// S().lock.
HWND Root(HWND hwnd) {
    Wnd* w = Find(hwnd);
    while (w && w->parent) {
        Wnd* p = Find(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

void TellAncestorFollowers(HWND hwnd) {
    // Followers are gathered under the lock and told after it, because Send runs window
    // procedures.
    std::vector<std::pair<HWND, DWORD>> told;
    {
        Guard g(S().lock);
        for (HWND follower : S().ancestorFollowers) {
            Wnd* w = Find(follower);
            if (!w) continue;
            // Starts at the parent, so a follower is not told about its own move.
            for (Wnd* up = Find(w->parent); up; up = Find(up->parent)) {
                if (up->hwnd != hwnd) continue;
                told.emplace_back(follower, w->thread);
                break;
            }
        }
    }
    // Another thread's window hears it in its own time: a send could wait
    // on a thread that waits on this one.
    for (const auto& [follower, thread] : told) {
        if (thread == GetCurrentThreadId()) Send(follower, zuvo::ui::kAncestorPlaced, 0, 0);
        else PostMessageW(follower, zuvo::ui::kAncestorPlaced, 0, 0);
    }
}

// Gives a window another owner (or none), keeping the owners' counts true.
void SetOwnerLocked(Wnd& w, HWND owner) {
    if (w.owner == owner) return;
    if (Wnd* old = Find(w.owner)) --old->ownedWindows;
    w.owner = owner;
    if (Wnd* now = Find(owner)) ++now->ownedWindows;
}

// A window counts as its own descendant. SetParent relies on that to refuse a window as its own
// parent, and EnableWindow to catch focus on the disabled window itself.
bool IsDescendant(HWND ancestor, HWND hwnd) {
    for (Wnd* w = Find(hwnd); w; w = Find(w->parent))
        if (w->hwnd == ancestor) return true;
    return false;
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // The extra bytes are allocated for each window, so their size is bounded here, once, rather
    // than at each creation.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > 4096 || wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(S().lock);
    // Names are compared without case and for the whole process, so "edit" is refused once "Edit"
    // exists, whatever the module instance.
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<Class>();
    // The copy still points at the caller's strings; the name and menu pointers are turned to the
    // Class's own copies below, so the caller may free its strings after this call.
    c->wc = *wc;
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        c->atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wc->lpszClassName));
        // The name is '#' followed by one character whose code is the atom, not its decimal digits
        // as in PropKey.
        c->name = u"#" + std::u16string(1, static_cast<char16_t>(c->atom));
    } else {
        c->name = wc->lpszClassName;
        c->atom = S().nextAtom++;
    }
    // Stays valid when the class list grows, since the list holds shared pointers and the Class
    // itself does not move.
    c->wc.lpszClassName = c->name.c_str();
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuName = wc->lpszMenuName;
        c->wc.lpszMenuName = c->menuName.c_str();
    }
    S().classes.push_back(c);
    return c->atom;
}

// Widens the structure and leaves the checks to RegisterClassExW; the small icon, which the older
// structure lacks, is null.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Guard g(S().lock);
    auto c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count rises in CreateWindowExW and falls in RemoveRecord, so a window still being torn
    // down keeps its class registered.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& v = S().classes;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    Guard g(S().lock);
    auto c = FindClass(className);
    if (!c || !wc) {
        SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = c->wc;  // the name pointers stay valid while the class is registered
    // The atom serves as the non-zero success value.
    return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int size) {
    // The name is copied out under the lock, so the xproc lookup and the copying to the caller
    // need no lock.
    std::u16string cls;
    {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) cls = w->cls->name;
    }
    zuvo::ui::xproc::WindowInfo info;
    // The table of other processes is asked only when there is no local record. On success the
    // second half also fills cls from info.
    if (cls.empty() && !(zuvo::ui::xproc::Lookup(hwnd, &info) && !(cls = info.cls).empty())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!name || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator: "Button" with size 4 gives "But" and returns 3.
    int n = std::min(static_cast<int>(cls.size()), size - 1);
    std::copy_n(cls.data(), n, name);
    name[n] = 0;
    return n;
}

// Runs in a fixed order: settle parent, owner and size, create the handle, enter the record, ask
// the hooks, then send WM_GETMINMAXINFO (framed top-level windows only), WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, and finally publish and show. Each step that runs
// outside code may destroy the window, hence the repeated IsWindow and Find checks. Failure gives
// null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    Me();
    // Kept because style is altered below, and the show step at the end goes by what the caller
    // asked for.
    const DWORD requested = style;
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) parent = nullptr, style &= ~(WS_VISIBLE | WS_CHILD);
    // A child of the desktop is a top-level window without an owner (the
    // product's hidden tray window is made this way).
    if ((style & WS_CHILD) && parent && parent == GetDesktopWindow())
        parent = nullptr, style = (style & ~WS_CHILD) | WS_POPUP;
    std::shared_ptr<Class> cls;
    HWND owner = nullptr;
    RECT work = TheBackend().WorkArea();
    {
        Guard g(S().lock);
        cls = FindClass(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (style & WS_CHILD) {
            if (!parent || !Find(parent)) {
                // WS_CHILD needs a parent; the two errors tell a missing parent from one that has
                // no record here.
                SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else if (parent) {
            if (!Find(parent)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // For a window that is not a child, the parent argument names an owner, and it is
            // raised to a root: giving a button as parent makes the button's top-level window the
            // owner.
            owner = Root(parent);
            parent = nullptr;
        }
    }
    if (!(style & WS_CHILD)) {
        // Neither WS_CHILD nor WS_POPUP means an overlapped window, which gets a caption whether
        // asked for or not.
        style |= WS_CLIPSIBLINGS;
        if (!(style & WS_POPUP)) style |= WS_CAPTION;
        // The default in x also replaces y, and the default in width also replaces height,
        // whatever was passed there.
        if (x == CW_USEDEFAULT) {
            x = work.left;
            y = work.top;
        }
        if (width == CW_USEDEFAULT) {
            // Three quarters of the work area: 1920 by 1040 gives 1440 by 780.
            width = (work.right - work.left) * 3 / 4;
            height = (work.bottom - work.top) * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;

    // A top-level window's handle names it among all of the user's processes.
    uintptr_t shared = (style & WS_CHILD) || messageOnly ? 0 : zuvo::ui::xproc::Reserve();
    HWND h = zuvo::msg::CreateWindowHandle(cls->wc.lpfnWndProc, nullptr, shared);
    if (!h) {
        // Gives the reserved handle value back, as no record will exist for RemoveRecord to
        // release it from.
        if (shared) zuvo::ui::xproc::Remove(reinterpret_cast<HWND>(shared));
        return nullptr;
    }
    {
        Guard g(S().lock);
        auto w = std::make_unique<Wnd>();
        w->hwnd = h;
        w->thread = GetCurrentThreadId();
        w->cls = cls;
        w->proc = cls->wc.lpfnWndProc;
        // The window starts hidden and neither minimized nor maximized; ShowWindow at the end
        // brings those states about with their messages.
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        w->parent = parent;
        SetOwnerLocked(*w, owner);
        w->messageOnly = messageOnly;
        w->rect = RECT{x, y, x + width, y + height};
        // The client area equals the whole window until WM_NCCALCSIZE has been answered.
        w->client = w->rect;
        w->restore = w->rect;
        w->instance = instance;
        // The menu argument is the control id of a child and a menu handle for other windows,
        // which is why GetMenu and SetMenu turn children away.
        if (style & WS_CHILD) w->id = reinterpret_cast<LONG_PTR>(menu);
        else w->menu = menu;
        w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        ++cls->windows;
        // The pointer survives the move below, since only the ownership of the Wnd passes to the
        // map.
        Wnd* raw = w.get();
        S().windows[h] = std::move(w);
        if (parent) {
            // A new child goes below its older siblings: creation order is tab order.
            Find(parent)->children.push_back(h);
        } else if (!messageOnly) {
            auto& top = S().topLevel;
            // Topmost windows form a block at the front. In the list T1, T2, A with the T's
            // topmost, a new normal window goes in at index 2, just above A, and a new topmost one
            // at index 0.
            auto at = top.begin();
            if (!(raw->exStyle & WS_EX_TOPMOST))
                while (at != top.end() && Find(*at) && (Find(*at)->exStyle & WS_EX_TOPMOST)) ++at;
            top.insert(at, h);
        }
    }

    // The order is that of CREATESTRUCTW, which has height before width and y before x.
    CREATESTRUCTW cs{param,     instance, menu, parent ? parent : owner,  height,
                     width,     y,        x,    static_cast<LONG>(style), windowName,
                     className, exStyle};
    // The thread's creation hooks see the window before its first message; a
    // refusal undoes the creation without any message reaching the window.
    CBT_CREATEWNDW cbt{&cs, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP};
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt))) {
        // The whole tree goes, since a hook may already have made children in the window.
        RemoveTree(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;  // a hook destroyed it
    if (!(style & WS_CHILD) && (style & (WS_THICKFRAME | WS_CAPTION))) {
        MINMAXINFO mm{};
        mm.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
        mm.ptMaxPosition = POINT{work.left, work.top};
        mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED) + 8, GetSystemMetrics(SM_CYMAXIMIZED) + 8};
        Send(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        if (style & WS_THICKFRAME) {
            // The inner max keeps the upper bound from falling below the lower, for which
            // std::clamp is undefined: a handler answering minimum 136 and maximum 100 gets
            // exactly 136.
            int cx = std::clamp<int>(width, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
            int cy = std::clamp<int>(height, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
            Guard g(S().lock);
            if (Wnd* w = Find(h)) w->rect = w->client = w->restore = RECT{x, y, x + cx, y + cy};
        }
    }
    if (!Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        // A refused WM_NCCREATE ends with WM_NCDESTROY but no WM_DESTROY, as the window was not
        // yet created.
        SendNcDestroy(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT r{};
    {
        Guard g(S().lock);
        Wnd* w = Find(h);
        if (!w) return nullptr;
        w->created = true;
        r = w->rect;
    }
    // The rectangle goes in as the window's outer bounds and comes back, as the handler left it,
    // as the client area.
    Send(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    {
        Guard g(S().lock);
        if (Wnd* w = Find(h)) w->client = r;
    }
    // Only -1 refuses the creation here. By now the window counts as created, so it takes the full
    // DestroyWindow path, unless the handler has already destroyed it.
    if (Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(h)) DestroyWindow(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    RECT client{};
    POINT origin{};
    {
        Guard g(S().lock);
        Wnd* w = Find(h);
        client = w->client;
    }
    origin = POINT{client.left, client.top};
    Send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    Send(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (style & WS_CHILD) ParentNotify(h, WM_CREATE);
    if (!IsWindow(h)) return nullptr;
    // Announced only once the creation messages have been accepted, so a window refused before
    // this is not published.
    if (!parent && !messageOnly) {
        zuvo::ui::xproc::Publish(h);
        TheBackend().WindowCreated(h);
    }
    if (requested & WS_VISIBLE) {
        // If both states are asked for, maximized wins.
        int cmd = (requested & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (requested & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        ShowWindow(h, cmd);
    }
    // Showing the window runs handlers too, so it may be gone by now.
    return IsWindow(h) ? h : nullptr;
}

// Tears down in a fixed order: mark the tree, tell the ancestors, destroy owned windows, hide,
// move the focus, forget input, then WM_DESTROY and WM_NCDESTROY through the tree.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    bool child = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            // Another process's window is destroyed by its own thread, later.
            if (zuvo::ui::xproc::IsForeign(hwnd))
                return zuvo::ui::xproc::Call(hwnd, zuvo::ui::xproc::Op::DestroyWindow);
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Window procedures run on the thread that made the window, so only that thread may
        // destroy it.
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler is destroying the window again from inside its own destruction; the outer call
        // finishes the work.
        if (w->destroying) return TRUE;
        MarkDestroying(w);
        child = (w->style & WS_CHILD) != 0;
        // The owned handles are collected here and destroyed after the lock is released, since
        // each destruction sends messages and erases from this map.
        if (w->ownedWindows > 0)
            for (auto& [h, o] : S().windows)
                if (o->owner == hwnd && !o->destroying) owned.push_back(h);
    }
    if (child) ParentNotify(hwnd, WM_DESTROY);
    // Destroying one owned window may take others with it, so each is checked just before its
    // turn.
    for (HWND o : owned)
        if (IsWindow(o)) DestroyWindow(o);
    bool visible = false;
    {
        Guard g(S().lock);
        if (Wnd* w = Find(hwnd)) visible = (w->style & WS_VISIBLE) != 0;
    }
    // Hidden while its record and children are still whole, so the messages this causes reach a
    // working window.
    if (visible)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A hidden child with the focus inside gives it to its parent as well.
    if (child)
        if (HWND parent = GetAncestor(hwnd, GA_PARENT); parent && parent != GetDesktopWindow())
            MoveFocusToParent(hwnd, parent);
    ForgetInput(hwnd);
    // WM_DESTROY must reach the whole tree before the first record goes, so a parent can still use
    // its children while handling it.
    SendDestroy(hwnd);
    SendNcDestroy(hwnd);
    return TRUE;
}

// Calls the procedure directly on the calling thread, without a switch to the window's own thread;
// a null procedure answers 0.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // Parent first, then owner, regardless of the style bits, unlike GetParent, which goes by the
    // style.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Going through LONG extends the sign: with a 64-bit LONG_PTR, WS_POPUP (0x80000000) comes
    // back as 0xFFFFFFFF80000000.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    // Negative indexes not handled above end here as well. With 16 extra bytes and an 8-byte
    // LONG_PTR, index 8 is the last that fits, since 8 + 8 = 16; index 9 is refused.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v;
    // Copied bytewise because the index may be any offset, aligned or not.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss{};
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        }
        ss.styleNew = static_cast<DWORD>(value);
        // The handler gets a pointer to ss and may change styleNew; what it leaves there is what
        // gets stored.
        Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            Guard g(S().lock);
            Wnd* w = Find(hwnd);
            // The WM_STYLECHANGING handler destroyed the window, so there is nothing left to
            // change.
            if (!w) return 0;
            if (index == GWL_STYLE) {
                w->style = ss.styleNew;
            } else {
                // Topmost is a place in the z-order: only SetWindowPos changes it.
                w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
            }
        }
        Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        NotifyChanged(hwnd);
        return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
    }
    // A return of 0 can mean failure or that the old value was 0.
    LONG_PTR old = 0;
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        // The message layer was given the procedure when the handle was created, so it must be
        // told of the new one along with the record.
        zuvo::msg::SetWindowProc(hwnd, w->proc);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // A window inside another has a parent and no owner; SetParent is the way to move it.
        if (w->parent) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // As in CreateWindowExW, the owner is raised to its root. Null or a handle without a
        // record here leaves the window without an owner.
        SetOwnerLocked(*w, Find(reinterpret_cast<HWND>(value)) ? Root(reinterpret_cast<HWND>(value)) : nullptr);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // The old bytes must be read before the new value goes over them.
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// Keeps the low 32 bits, so a pointer read this way loses its upper half where pointers are wider.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    // A procedure or a handle does not fit in 32 bits here: those indexes
    // keep their full width through the pointer-sized calls.
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Setting a name again replaces the earlier handle without closing it; the caller still owns
    // what it stored.
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

// Hands the stored handle back so that the caller can release it. Null means that the name or
// window was not found, or that null was stored.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

namespace {
// Tells whether the window has a record in this process, so that the text calls ask their own
// windows by message and take only the rest from the table.
bool Local(HWND hwnd) {
    Guard g(S().lock);
    return Find(hwnd) != nullptr;
}
}  // namespace

int GetWindowTextW(HWND hwnd, LPWSTR text, int size) {
    if (!text || size <= 0) return 0;
    // Leaves an empty string for the caller on every failure below.
    text[0] = 0;
    zuvo::ui::xproc::WindowInfo info;
    if (!Local(hwnd) && zuvo::ui::xproc::Lookup(hwnd, &info)) {
        // Another process's window: its caption as the table keeps it.
        int n = std::min(static_cast<int>(info.title.size()), size - 1);
        std::copy_n(info.title.data(), n, text);
        text[n] = 0;
        return n;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
    zuvo::ui::xproc::WindowInfo info;
    if (!Local(hwnd) && zuvo::ui::xproc::Lookup(hwnd, &info)) return static_cast<int>(info.title.size());
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Goes by style, not by link: a child gives its parent, a popup its owner, and an overlapped
// window gives null even when it has an owner.
HWND GetParent(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        zuvo::ui::xproc::WindowInfo info;
        if (zuvo::ui::xproc::Lookup(hwnd, &info)) return (info.style & WS_POPUP) ? info.owner : nullptr;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

// Moves the window on top of its new siblings, or of the top-level list for a null parent. The
// style bits are left alone, and since GetParent goes by WS_CHILD, its answer changes only when
// the caller changes the style as well.
HWND SetParent(HWND child, HWND newParent) {
    HWND old = nullptr;
    {
        Guard g(S().lock);
        Wnd* w = Find(child);
        // A window may not go inside itself or its own descendant, as the parent links would then
        // form a ring that Root climbs forever.
        if (!w || (newParent && !Find(newParent)) || (newParent && IsDescendant(child, newParent))) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = w->parent ? w->parent : GetDesktopWindow();
        // Must come before w->parent changes, since Siblings uses that link to find the list the
        // window is leaving.
        auto& from = Siblings(*w);
        from.erase(std::remove(from.begin(), from.end(), child), from.end());
        w->parent = newParent;
        if (newParent) {
            // A window with a parent keeps no owner; going through SetOwnerLocked lets the old
            // owner's count fall.
            SetOwnerLocked(*w, nullptr);
            Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
        } else {
            S().topLevel.insert(S().topLevel.begin(), child);
        }
    }
    InvalidateRect(child, nullptr, TRUE);
    NotifyChanged(child);
    return old;
}

HWND GetDesktopWindow() {
    // A handle of its own that no window of ours uses; its rectangle is the screen.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x8));
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    // Gives the real parent link or the desktop, never the owner.
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT: return Root(hwnd);
    case GA_ROOTOWNER: {
        // Owners are set as roots, so from the window's own root the climb follows owner links
        // alone.
        Wnd* r = Find(Root(hwnd));
        while (r && r->owner && Find(r->owner)) r = Find(r->owner);
        return r ? r->hwnd : nullptr;
    }
    default: return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        zuvo::ui::xproc::WindowInfo info;
        if (zuvo::ui::xproc::Lookup(hwnd, &info)) {
            if (relation == GW_OWNER) return info.owner;
            if (relation == GW_CHILD) return nullptr;  // another process's children stay its own
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The list runs from top to bottom, so GW_HWNDNEXT is the window just below and GW_HWNDPREV
    // the one just above.
    const auto& sib = Siblings(*w);
    // Not found is possible: a message-only window is in no list, and then it has neither next nor
    // previous.
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return sib.empty() ? nullptr : sib.front();
    case GW_HWNDLAST: return sib.empty() ? nullptr : sib.back();
    case GW_HWNDNEXT: return it == sib.end() || it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.end() || it == sib.begin() ? nullptr : *(it - 1);
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
        // The first match is the uppermost visible, enabled window owned by hwnd; unlike the
        // native call, null is returned when there is none.
        for (HWND t : S().topLevel) {
            Wnd* o = Find(t);
            if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return t;
        }
        return nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        Guard g(S().lock);
        return S().topLevel.empty() ? nullptr : S().topLevel.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

// Differs from IsDescendant: a window is not its own child, and the climb ends at an ancestor
// without WS_CHILD.
BOOL IsChild(HWND parent, HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w || w->hwnd == parent) return FALSE;
    for (Wnd* p = Find(w->parent); p; p = (p->style & WS_CHILD) ? Find(p->parent) : nullptr)
        if (p->hwnd == parent) return TRUE;
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    Guard g(S().lock);
    Wnd* w = Find(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children only; with duplicate ids the uppermost in z-order wins.
    for (HWND c : w->children)
        if (Wnd* cw = Find(c); cw && static_cast<int>(cw->id) == id) return c;
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Gathers the facts under one hold of the lock, so they belong to the same moment, which separate
// calls could not promise. When it returns false, *facts is untouched.
bool zuvo::ui::LookAtWindow(HWND hwnd, WindowFacts* facts) {
    if (!facts) return false;
    Guard g(S().lock);
    const Wnd* w = Find(hwnd);
    if (!w) return false;
    // The same answers as GetParent, GetDlgCtrlID and GetClientRect.
    facts->parent = (w->style & WS_CHILD) ? w->parent : (w->style & WS_POPUP) ? w->owner : nullptr;
    facts->id = (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
    // Moved to the origin: a client area of {10, 40, 210, 140} gives {0, 0, 200, 100}, and an
    // inverted one gives zero size rather than a negative one.
    facts->client = RECT{0, 0, std::max(0, w->client.right - w->client.left),
                         std::max(0, w->client.bottom - w->client.top)};
    facts->style = w->style;
    facts->data0 = 0;
    // data0 stays 0 when the class has too few extra bytes to hold one pointer-sized value.
    if (w->extra.size() >= sizeof(LONG_PTR)) std::memcpy(&facts->data0, w->extra.data(), sizeof(LONG_PTR));
    return true;
}

bool zuvo::ui::FollowAncestors(HWND hwnd, bool follow) {
    Guard g(S().lock);
    if (!Find(hwnd)) return false;
    auto& followers = S().ancestorFollowers;
    // Removing first keeps a handle in the list at most once, so following twice does not bring
    // TellAncestorFollowers twice.
    followers.erase(std::remove(followers.begin(), followers.end(), hwnd), followers.end());
    if (follow) followers.push_back(hwnd);
    return true;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    // The user's top-level windows of every process, topmost first.
    for (const auto& w : zuvo::ui::xproc::TopLevel())
        if (IsWindow(w.hwnd) && !proc(w.hwnd, lParam)) return FALSE;
    return TRUE;
}

namespace {
// Each child is followed at once by its own descendants: A with child A1, then B, gives A, A1, B.
// The caller holds S().lock.
void CollectChildren(HWND parent, std::vector<HWND>& out) {
    Wnd* w = Find(parent);
    if (!w) return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectChildren(c, out);
    }
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    // The list is a snapshot, and proc is called without the lock, so it may create or destroy
    // windows. Ones destroyed meanwhile are skipped, new ones are not seen, and an unknown parent
    // gives an empty list and TRUE.
    std::vector<HWND> list;
    {
        Guard g(S().lock);
        if (!parent) {
            for (HWND t : S().topLevel) {
                list.push_back(t);
                CollectChildren(t, list);
            }
        } else {
            CollectChildren(parent, list);
        }
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

namespace {
bool SameClassName(const std::u16string& a, LPCWSTR b) { return SameName(a, b); }
}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    // An atom has meaning only in this process's class table, so a search by atom without a parent
    // stays among the windows here and takes the lower path.
    if (!parent && (!className || !IS_INTRESOURCE(className))) {
        // Top-level windows of every process of the user, topmost first.
        HWND found = nullptr;
        // With childAfter given, entries are passed over up to and including it; if it does not
        // turn up, nothing is found.
        bool after = childAfter == nullptr;
        zuvo::ui::xproc::ForEachTop([&](const zuvo::ui::xproc::WindowInfo& w) {
            if (!after) {
                after = w.hwnd == childAfter;
                return true;
            }
            if (className && !SameClassName(w.cls, className)) return true;
            if (windowName && w.title != windowName) return true;
            // Passes over entries whose process is not running; asked last, so only an entry that
            // already matches by name costs this check.
            if (!zuvo::ui::xproc::Runs(w.pid)) return true;
            found = w.hwnd;
            return false;
        });
        // Clearing the error lets the caller tell "no match" from a bad argument, as null is
        // returned for both.
        if (!found) SetLastError(ERROR_SUCCESS);
        return found;
    }
    Guard g(S().lock);
    std::vector<HWND> list;
    if (parent) {
        Wnd* p = Find(parent);
        if (!p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        list = p->children;
    } else {
        list = S().topLevel;
    }
    auto it = list.begin();
    if (childAfter) {
        it = std::find(list.begin(), list.end(), childAfter);
        if (it == list.end()) return nullptr;
        ++it;
    }
    // The class is resolved once and then compared by pointer, so the case rules of SameName apply
    // here too.
    auto cls = className ? FindClass(className) : nullptr;
    if (className && !cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    for (; it != list.end(); ++it) {
        Wnd* w = Find(*it);
        if (!w) continue;
        if (cls && w->cls != cls) continue;
        // Compares the stored text exactly, including case, without sending WM_GETTEXT, which must
        // not happen under the lock.
        if (windowName && w->text != windowName) continue;
        return *it;
    }
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) {
        zuvo::ui::xproc::WindowInfo info;
        if (zuvo::ui::xproc::Lookup(hwnd, &info)) {
            if (processId) *processId = info.pid;
            return info.thread;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = GetCurrentProcessId();
    return w->thread;
}

BOOL IsWindowVisible(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    zuvo::ui::xproc::WindowInfo info;
    // For another process's window the table's own WS_VISIBLE bit decides; a local one is judged
    // by VisibleChain.
    if (!w) return zuvo::ui::xproc::Lookup(hwnd, &info) && (info.style & WS_VISIBLE) ? TRUE : FALSE;
    return VisibleChain(*w) ? TRUE : FALSE;
}

// Tests this window's own bit alone: a child of a disabled window still reports enabled. A handle
// without a record here gives FALSE.
BOOL IsWindowEnabled(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    zuvo::ui::xproc::WindowInfo info;
    if (!w) return zuvo::ui::xproc::Lookup(hwnd, &info) && (info.style & WS_MINIMIZE) ? TRUE : FALSE;
    return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The previous menu is only replaced, not destroyed; it stays the caller's to free.
        w->menu = menu;
    }
    // The menu takes room from the frame, so the client area has to be worked out again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    // A window without a menu gives FALSE just like an unknown one, as does a child.
    if (!GetMenu(hwnd)) return FALSE;
    InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return TRUE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
    }
    // Nothing changes and no message is sent when the state is already as asked: disabled and
    // enable = 0 compares true with true.
    if (wasDisabled == !enable) return wasDisabled;
    // Sent before the disabled bit is set, so the window can end a drag or capture while it still
    // counts as enabled.
    if (!enable) Send(hwnd, WM_CANCELMODE, 0, 0);
    HWND focusLost = nullptr;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        // The WM_CANCELMODE handler may have destroyed the window.
        if (!w) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        // A disabled window must not keep the keyboard, nor may a child inside it. Only the
        // window's own thread does this, as SetFocus works on the calling thread's focus.
        if (!enable)
            if (ThreadUi* t = ThreadOf(w->thread);
                t && t->focus && IsDescendant(hwnd, t->focus) && w->thread == GetCurrentThreadId())
                focusLost = t->focus;
    }
    // Done outside the lock, because changing the focus sends messages.
    if (focusLost) SetFocus(nullptr);
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateInternal(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return wasDisabled;
}
