// Sending between threads, timers, made messages (WM_PAINT, WM_TIMER) and
// waits that include the message queue.
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "CrossProcess.h"
#include "WindowSystem.h"
#include "platform/KernelObject.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/TimeScale.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

namespace {

std::shared_ptr<ThreadUi> Shared(DWORD thread) {
    Guard g(S().lock);
    auto it = S().threads.find(thread);
    return it == S().threads.end() ? nullptr : it->second;
}

// On the receiving thread: handles one record and answers its sender.
void Serve(const std::shared_ptr<SendRecord>& r) {
    // The count is a depth, not a flag: the procedure called here may send a message itself and,
    // while awaiting that answer, serve another record on this thread. InSendMessage reads it.
    ThreadUi& me = Me();
    ++me.inSend;
    LRESULT result = 0;
    if (r->call) {
        result = r->call();
    } else {
        WNDPROC proc = nullptr;
        {
            // The lock is held only to fetch the procedure. The call is made after it is released,
            // because a window procedure may send, set timers or do other work that takes the same
            // lock. If the window is gone by now, proc stays null, the result is 0 and the sender
            // is still answered.
            Guard g(S().lock);
            if (Wnd* w = Find(r->hwnd)) proc = w->proc;
        }
        if (proc) result = proc(r->hwnd, r->msg, r->wParam, r->lParam);
    }
    --me.inSend;
    // Records queued without waiting carry no sender, so their result is dropped.
    if (!r->sender) return;
    {
        // AwaitAnswer tests done while holding this same lock, so it sees the result together with
        // the flag. The record's senderKeep holds the sender's ThreadUi alive even if that thread
        // gave up waiting.
        std::lock_guard<std::mutex> g(r->sender->lock);
        r->result = result;
        r->done = true;
    }
    r->sender->wake.Wake();
}

// Drains the records other threads queued for this one and returns whether anything was handled.
// The lock is taken anew for each record and released before Serve, so senders can keep queueing
// while a procedure runs; what they add meanwhile is picked up by the same loop.
bool ServeIncoming() {
    ThreadUi* me = MeIfAny();
    if (!me) return false;
    // Input joins the queue behind the messages other threads sent.
    if (me->pending.load(std::memory_order_acquire) == 0) return ServeInput();
    bool any = false;
    for (;;) {
        std::shared_ptr<SendRecord> r;
        {
            std::lock_guard<std::mutex> g(me->lock);
            if (me->incoming.empty()) break;
            r = std::move(me->incoming.front());
            me->incoming.pop_front();
            me->pending.fetch_sub(1, std::memory_order_relaxed);
        }
        Serve(r);
        any = true;
    }
    // ServeInput stands first so that it runs even when records were served; the other way round,
    // the short circuit would skip it.
    return ServeInput() || any;
}

}  // namespace
bool AwaitAnswer(const std::shared_ptr<ThreadUi>& me, SendRecord& r, uint64_t deadline, bool block);
namespace {

// Queues the record for the owner thread; with `wait`, blocks until it is
// answered (serving what is sent to this thread meanwhile unless `block`)
// or the deadline passes. False on time-out or when the owner is gone.
// The owner's record is given by a caller that already looked it up.
bool Deliver(const std::shared_ptr<ThreadUi>& target, const std::shared_ptr<SendRecord>& r, bool wait,
             uint64_t deadline, bool block) {
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::shared_ptr<ThreadUi> me;
    // The sender fields must be filled before the record is queued, since the owner may serve it
    // as soon as the target's lock is released. Without wait they stay empty and Serve answers
    // nobody.
    if (wait) {
        me = MeShared();
        r->sender = me.get();
        r->senderKeep = me;
    }
    {
        std::lock_guard<std::mutex> g(target->lock);
        // Tested under the same lock as the push, so a record is not added to a thread already
        // marked as gone.
        if (target->gone) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // The release increment pairs with the acquire load in ServeIncoming, which skips the lock
        // when the count is zero. Every pop lowers the count under the lock, keeping it in step
        // with the deque.
        target->incoming.push_back(r);
        target->pending.fetch_add(1, std::memory_order_release);
    }
    target->wake.Wake();  // the owner may itself be waiting for an answer
    // The first wake reaches an owner sleeping in AwaitAnswer on its wake word; this one reaches
    // an owner waiting on its message queue. The sender can't tell which applies, so both are
    // sent.
    zuvo::msg::WakeQueue(*target->queue);
    if (!wait) return true;
    return AwaitAnswer(me, *r, deadline, block);
}

}  // namespace

// Waits on the calling thread's own wake word, which is raised both by an answer and by a new
// incoming record, so each pass of the loop checks for both. An answer already stored wins over a
// deadline that has passed, as done is tested first.
bool AwaitAnswer(const std::shared_ptr<ThreadUi>& me, SendRecord& r, uint64_t deadline, bool block) {
    std::unique_lock<std::mutex> l(me->lock);
    while (!r.done) {
        // Two threads sending to each other would deadlock if neither served the other while
        // waiting. With block set, incoming records stay queued until later.
        if (!block && !me->incoming.empty()) {
            auto in = std::move(me->incoming.front());
            me->incoming.pop_front();
            me->pending.fetch_sub(1, std::memory_order_relaxed);
            // Serve runs foreign code and takes a sender's lock, so this thread's lock must be
            // released first. The loop then starts over, as the answer may have come in the
            // meantime.
            l.unlock();
            Serve(in);
            l.lock();
            continue;
        }
        // A value of -1 means no limit. Otherwise the remainder is worked out again on every pass:
        // with a deadline of 5000 and a clock at 4980, the wait is 20 ms, however many wakes came
        // before.
        int64_t left = -1;
        if (deadline != UINT64_MAX) {
            uint64_t now = zuvo::kernel::MonotonicMs();
            if (now >= deadline) {
                // Giving up does not withdraw the record. The owner may still serve it later and
                // write its result, which is why the record is shared and not on the sender's
                // stack.
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
            left = static_cast<int64_t>(deadline - now);
        }
        // Read under the lock: an answer or a send stored after it changes the word.
        const uint32_t seen = me->wake.Read();
        l.unlock();
        me->wake.Wait(seen, left);
        l.lock();
    }
    if (r.error) {
        SetLastError(r.error);
        return false;
    }
    return true;
}

namespace {

// Looks the owner up by thread id. An unknown thread gives a null target, which the other overload
// turns into an invalid-handle error.
bool Deliver(DWORD owner, const std::shared_ptr<SendRecord>& r, bool wait, uint64_t deadline, bool block) {
    return Deliver(Shared(owner), r, wait, deadline, block);
}

// A window needs drawing when it has an update region, a requested internal paint or a pending
// frame, but only if it and its chain are visible and redrawing is switched on.
bool WantsPaint(const Wnd& w) {
    return (w.style & WS_VISIBLE) && w.redraw && (!w.update.empty() || w.internalPaint || w.frame) && VisibleChain(w);
}

// Under the lock: the first window of the thread that needs drawing,
// parents before their children, top-level windows in z-order.
HWND FindPaintable(const std::vector<HWND>& list, DWORD thread, HWND filter) {
    for (HWND h : list) {
        Wnd* w = Find(h);
        // A hidden window is skipped with its whole subtree, since its children can't be seen
        // either.
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (w->thread == thread && (!filter || filter == h) && WantsPaint(*w)) return h;
        // The search descends even when this window belongs to another thread or fails the filter,
        // because a child may still match. The filter picks a single window, not the window with
        // its children.
        if (HWND c = FindPaintable(w->children, thread, filter)) return c;
    }
    return nullptr;
}

// A range of 0 to 0 means no filter; otherwise both ends are included.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// A filter of -1 selects timers without a window, null selects all of the thread's timers, and any
// other value selects that window's timers.
bool TimerMatches(const Timer& t, HWND filter) {
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return t.hwnd == nullptr;
    return !filter || t.hwnd == filter;
}

// Makes a message that is never stored in the queue. Painting is tried before timers, so a due
// timer waits while a window in range still needs drawing its client area.
bool Synthesize(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    ThreadUi* me = MeIfAny();
    if (!me) return false;
    const DWORD tick = GetTickCount();
    const bool threadOnly = hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    if (!threadOnly && InRange(WM_PAINT, lo, hi)) {
        for (;;) {
            HWND target = nullptr;
            bool frame = false, client = false;
            POINT cursor{};
            {
                Guard g(S().lock);
                target = FindPaintable(S().topLevel, me->thread, hwnd);
                if (!target) break;
                Wnd* w = Find(target);
                frame = w->frame;
                // Cleared before the frame is drawn, so the next pass does not find this window
                // for the same reason again. A window that needed only its frame yields no message
                // and the loop goes on to the next one.
                w->frame = false;
                client = !w->update.empty() || w->internalPaint;
                cursor = S().cursor;
            }
            // Sent outside the lock, since the window procedure runs here. This happens even when
            // the caller only peeks, as the frame is drawn by a direct call and not by a returned
            // message.
            if (frame) Send(target, WM_NCPAINT, 1, 0);
            if (client) {
                *out = MSG{target, WM_PAINT, 0, 0, tick, cursor};
                // The update region is left as it is, so the same window is reported again on
                // later calls until its pending paint state is cleared elsewhere.
                return true;
            }
        }
    }
    if (!InRange(WM_TIMER, lo, hi)) return false;
    const uint64_t now = zuvo::kernel::MonotonicMs();
    Guard g(S().lock);
    for (Timer& t : me->timers) {
        if (t.due > now || !TimerMatches(t, hwnd)) continue;
        *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), tick, S().cursor};
        // The next due time counts from now and not from the missed one, so a late thread gets one
        // tick, not a burst. With a real period of 100 ms, a timer due at 1000 and taken at 1350
        // is next due at 1450. A peek leaves it due.
        if (remove) t.due = now + zuvo::timescale::ToReal(t.periodMs);
        return true;
    }
    return false;
}

// Earliest time at which a matching timer falls due, for limiting a wait; UINT64_MAX stands for
// none. The result can lie in the past when a timer is overdue.
uint64_t NextDue(HWND hwnd, UINT lo, UINT hi) {
    ThreadUi* me = MeIfAny();
    if (!me || !InRange(WM_TIMER, lo, hi)) return UINT64_MAX;
    uint64_t due = UINT64_MAX;
    Guard g(S().lock);
    for (const Timer& t : me->timers)
        if (TimerMatches(t, hwnd)) due = std::min(due, t.due);
    return due;
}

// Only a live timer's own procedure is called: a WM_TIMER posted by anyone
// else with an arbitrary address in lParam reaches the window procedure.
bool DispatchTimer(const MSG* m, LRESULT* result) {
    ThreadUi* me = MeIfAny();
    if (!me) return false;
    TIMERPROC proc = nullptr;
    {
        // Window, id and procedure must all match a timer of this thread, so a message taken
        // before its timer was killed no longer reaches the callback.
        Guard g(S().lock);
        for (const Timer& t : me->timers)
            if (t.hwnd == m->hwnd && t.id == m->wParam && reinterpret_cast<LPARAM>(t.proc) == m->lParam) proc = t.proc;
    }
    if (!proc) return false;
    // Called without the lock because a timer procedure may call SetTimer or KillTimer, which take
    // the lock and change the list searched above.
    proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
    *result = 0;
    return true;
}

// Every top-level window of the user's processes.
std::vector<HWND> Everyone() {
    std::vector<HWND> v;
    for (const auto& w : zuvo::ui::xproc::TopLevel()) v.push_back(w.hwnd);
    return v;
}

// Reports success whatever the individual posts returned.
BOOL PostBroadcast(UINT msg, WPARAM wParam, LPARAM lParam) {
    for (HWND h : Everyone()) PostMessageW(h, msg, wParam, lParam);
    return TRUE;
}

BOOL PostForeign(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return zuvo::ui::xproc::Post(hwnd, msg, wParam, lParam);
}

bool IsForeignWindow(HWND hwnd) { return zuvo::ui::xproc::IsForeign(hwnd); }

// The key state as the messages this thread has taken show it.
thread_local BYTE t_keys[256];

// Updates t_keys as key messages are taken, with bit 0x80 for held down and bit 0x01 for the Caps
// Lock toggle. Character messages lie within the same numeric range, so they are excluded by name.
void Retrieved(const MSG* m) {
    if (m->message < WM_KEYFIRST || m->message > WM_SYSKEYUP || m->message == WM_CHAR || m->message == WM_DEADCHAR)
        return;
    const UINT vk = static_cast<UINT>(m->wParam) & 0xFF;
    const bool down = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
    if (down) {
        // Toggles only on the change from up to down, so auto-repeat does not flip it. Starting
        // from 0x00, a press gives 0x81 and the release 0x01; the next press gives 0x80 and its
        // release 0x00.
        if (vk == VK_CAPITAL && !(t_keys[vk] & 0x80)) t_keys[vk] ^= 0x01;
        t_keys[vk] |= 0x80;
    } else {
        t_keys[vk] &= static_cast<BYTE>(~0x80);
    }
}

// The constructor of the global below runs during static initialization and connects the message
// queue to the functions here; the queue code reaches them only through these pointers.
struct InstallHooks {
    InstallHooks() {
        zuvo::msg::QueueHooks h;
        h.serveSent = &ServeIncoming;
        h.synthesize = &Synthesize;
        h.nextDue = &NextDue;
        h.dispatchTimer = &DispatchTimer;
        h.postBroadcast = &PostBroadcast;
        h.retrieved = &Retrieved;
        h.postForeign = &PostForeign;
        h.isForeignWindow = &IsForeignWindow;
        zuvo::msg::SetQueueHooks(h);
    }
} g_installHooks;

bool PaintPending(DWORD thread) {
    Guard g(S().lock);
    return FindPaintable(S().topLevel, thread, nullptr) != nullptr;
}

bool TimerDue(ThreadUi* me) {
    if (!me) return false;
    uint64_t now = zuvo::kernel::MonotonicMs();
    Guard g(S().lock);
    for (const Timer& t : me->timers)
        if (t.due <= now) return true;
    return false;
}

// A zero time-out makes this a test that never sleeps.
bool FdReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Describes what is waiting at this moment. A readable queue descriptor does not tell which kind
// of message is there, so it counts as posted messages and as input alike.
DWORD QueueKinds() {
    ThreadUi* me = MeIfAny();
    DWORD kinds = 0;
    if (FdReadable(zuvo::msg::QueueFd())) kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT;
    if (me && me->pending.load() > 0) kinds |= QS_SENDMESSAGE;
    if (InputReady()) kinds |= QS_INPUT;
    if (TimerDue(me)) kinds |= QS_TIMER;
    if (PaintPending(GetCurrentThreadId())) kinds |= QS_PAINT;
    return kinds;
}

}  // namespace

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, msg, wParam, lParam); }

// Runs fn on the thread that owns the window and returns its result. Returns 0 when the window is
// not found or delivery fails, which the caller can't tell from a result of 0. On the owner thread
// fn is called directly; queueing it there would make the thread wait for itself.
LRESULT RunOnOwner(HWND hwnd, std::function<LRESULT()> fn) {
    DWORD owner = 0;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return 0;
        owner = w->thread;
    }
    if (owner == GetCurrentThreadId()) return fn();
    auto r = std::make_shared<SendRecord>();
    r->hwnd = hwnd;
    r->call = std::move(fn);
    return Deliver(owner, r, true, UINT64_MAX, false) ? r->result : 0;
}

// Does not wait when another thread owns the window, so fn may run after the caller has returned
// and must own whatever it captures. On the owner thread it runs before this returns. True means
// run or queued, not finished.
bool RunOnOwnerLater(HWND hwnd, std::function<LRESULT()> fn) {
    DWORD owner = 0;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) return false;
        owner = w->thread;
    }
    if (owner == GetCurrentThreadId()) {
        fn();
        return true;
    }
    auto r = std::make_shared<SendRecord>();
    r->hwnd = hwnd;
    r->call = std::move(fn);
    return Deliver(owner, r, false, UINT64_MAX, false);
}

BYTE SyncKeyState(UINT vk) { return t_keys[vk & 0xFF]; }

// The calling thread is plainly awake, so only other threads need the wake.
void WakeOwner(DWORD thread) {
    if (thread != GetCurrentThreadId()) zuvo::msg::WakeThread(thread);
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Windows are asked one after the other without a time limit, and their results are discarded.
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : Everyone()) SendMessageW(h, msg, wParam, lParam);
        return 0;
    }
    DWORD owner = 0;
    WNDPROC proc = nullptr;
    std::shared_ptr<ThreadUi> target;
    const DWORD self = GetCurrentThreadId();
    bool foreign = false;
    {
        // One pass under the lock finds the window and, for another
        // thread's window, that thread's record.
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) foreign = true;
        else owner = w->thread, proc = w->proc;
        if (w && owner != self) {
            auto it = S().threads.find(owner);
            if (it != S().threads.end()) target = it->second;
        }
    }
    if (foreign) {
        // Another process's window, or none.
        LRESULT result = 0;
        auto p = zuvo::ui::xproc::Start(hwnd, msg, wParam, lParam, true);
        return p && zuvo::ui::xproc::Finish(p, UINT64_MAX, false, &result) ? result : 0;
    }
    // A window of the calling thread gets a plain function call, past any queued records, and
    // outside the lock taken above.
    if (owner == self) return proc ? proc(hwnd, msg, wParam, lParam) : 0;
    auto r = std::make_shared<SendRecord>();
    r->hwnd = hwnd, r->msg = msg, r->wParam = wParam, r->lParam = lParam;
    // No deadline is set, but records sent to this thread are served during the wait. A failed
    // delivery also yields 0.
    return Deliver(target, r, true, UINT64_MAX, false) ? r->result : 0;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            PDWORD_PTR result) {
    if (hwnd == HWND_BROADCAST) {
        // Other processes' windows are asked all at once, so that each has
        // the whole time-out and a hung one delays nobody else; this
        // process's windows are then sent to one after the other. As for
        // one process's windows, a window that did not answer in time does
        // not make the broadcast fail.
        const uint64_t deadline = zuvo::kernel::DeadlineAfter(timeoutMs);
        std::vector<std::shared_ptr<zuvo::ui::xproc::PendingSend>> asked;
        std::vector<HWND> mine;
        for (const auto& w : zuvo::ui::xproc::TopLevel()) {
            if (w.pid == static_cast<DWORD>(getpid())) {
                mine.push_back(w.hwnd);
                continue;
            }
            if (auto p = zuvo::ui::xproc::Start(w.hwnd, msg, wParam, lParam, true)) asked.push_back(std::move(p));
        }
        // The full time-out is given to each window anew, so several hung windows add up: three of
        // them at 1000 ms can take about 3000 ms.
        for (HWND h : mine) SendMessageTimeoutW(h, msg, wParam, lParam, flags, timeoutMs, nullptr);
        for (auto& p : asked) zuvo::ui::xproc::Finish(p, deadline, (flags & SMTO_BLOCK) != 0, nullptr);
        if (result) *result = 0;
        return TRUE;
    }
    DWORD owner = 0;
    WNDPROC proc = nullptr;
    bool foreign = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (!w) foreign = true;
        else owner = w->thread, proc = w->proc;
    }
    LRESULT value = 0;
    if (foreign) {
        // Another process's window, or none.
        auto p = zuvo::ui::xproc::Start(hwnd, msg, wParam, lParam, true);
        if (!p ||
            !zuvo::ui::xproc::Finish(p, zuvo::kernel::DeadlineAfter(timeoutMs), (flags & SMTO_BLOCK) != 0, &value))
            return 0;
    } else if (owner == GetCurrentThreadId()) {
        // A direct call can't be interrupted, so the time-out has no effect for the thread's own
        // windows.
        value = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    } else {
        auto r = std::make_shared<SendRecord>();
        r->hwnd = hwnd, r->msg = msg, r->wParam = wParam, r->lParam = lParam;
        // On failure the caller's result is left unwritten; it is set only when an answer came.
        if (!Deliver(owner, r, true, zuvo::kernel::DeadlineAfter(timeoutMs), (flags & SMTO_BLOCK) != 0)) return 0;
        value = r->result;
    }
    if (result) *result = static_cast<DWORD_PTR>(value);
    return TRUE;
}

// Calls the procedure directly for the thread's own window, and otherwise queues the message and
// returns without an answer. True for another thread's window means only that it was queued.
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : Everyone()) SendNotifyMessageW(h, msg, wParam, lParam);
        return TRUE;
    }
    DWORD owner = 0;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        if (w) owner = w->thread;
    }
    // Owner 0 means the handle was not found in this process, so the cross-process path is tried
    // without asking for an answer.
    if (!owner) return zuvo::ui::xproc::Start(hwnd, msg, wParam, lParam, false) ? TRUE : FALSE;
    if (owner == GetCurrentThreadId()) {
        SendMessageW(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto r = std::make_shared<SendRecord>();
    r->hwnd = hwnd, r->msg = msg, r->wParam = wParam, r->lParam = lParam;
    return Deliver(owner, r, false, UINT64_MAX, false) ? TRUE : FALSE;
}

BOOL InSendMessage() {
    ThreadUi* me = MeIfAny();
    return me && me->inSend > 0 ? TRUE : FALSE;
}

namespace {

// Key presses from the display with the text its keyboard layout gave them,
// oldest first; a press that nobody translated is dropped when a later one is.
struct KeyText {
    UINT vk;
    std::u16string text;
};
thread_local std::deque<KeyText> t_keyText;

}  // namespace

// Keeps at most 64 entries by dropping the oldest, so a thread that never translates its key
// presses does not collect text without end. The key code is cut to eight bits, as
// TranslateMessage does before comparing.
void zuvo::ui::detail::NoteKeyText(UINT vk, std::u16string text) {
    constexpr size_t kKept = 64;
    if (t_keyText.size() >= kKept) t_keyText.pop_front();
    t_keyText.push_back(KeyText{vk & 0xFF, std::move(text)});
}

// Turns a key-down message into character messages, preferring the text noted for that press and
// falling back to the tracked key state. Entries for other keys ahead of the match are discarded;
// with entries A, B and a press of B, A is dropped and B used. If none matches, the whole list is
// emptied.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam) & 0xFF;
    while (!t_keyText.empty() && t_keyText.front().vk != vk) t_keyText.pop_front();
    if (!t_keyText.empty()) {
        std::u16string text = std::move(t_keyText.front().text);
        t_keyText.pop_front();
        // Control characters of the layout (Tab, Enter, Escape, Backspace) come
        // as they are; the text goes to the front of the queue in order.
        MSG c = *msg;
        c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // Each post goes to the very front, so the text is walked backwards: for "ab", b is posted
        // first and then a, which leaves a ahead of b.
        for (auto it = text.rbegin(); it != text.rend(); ++it) {
            c.wParam = *it;
            zuvo::msg::PostToFront(c);
        }
        // An entry with empty text means the layout produced no character, so the press ends here
        // and does not reach the fallback below.
        return text.empty() ? FALSE : TRUE;
    }
    // These come from the messages this thread has taken, not from the keyboard's present state,
    // so a Shift released since the press was queued still counts.
    const bool shift = (t_keys[VK_SHIFT] & 0x80) != 0;
    const bool caps = (t_keys[VK_CAPITAL] & 0x01) != 0;
    const bool ctrl = (t_keys[VK_CONTROL] & 0x80) != 0;
    char16_t ch = VkToChar(static_cast<UINT>(msg->wParam), shift, caps, ctrl);
    if (!ch) return FALSE;
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    zuvo::msg::PostToFront(c);
    return TRUE;
}

// Creates a timer for the calling thread, or restarts one with the same window and id. A window's
// timer can be set only by the thread that owns the window, because due timers are looked up in
// the calling thread's own list.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    static std::atomic<UINT_PTR> nextThreadTimer{0x7FF0};
    ThreadUi& me = Me();
    // Limits the period to between 10 ms and 0x7FFFFFFF ms, so a request for 0 becomes 10.
    elapseMs = std::clamp<UINT>(elapseMs, 10u, 0x7FFFFFFFu);
    Guard g(S().lock);
    if (hwnd) {
        Wnd* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->thread != me.thread) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // The due time is on the real clock, while periodMs keeps the unscaled period; Synthesize
    // converts it again for each tick.
    const uint64_t due = zuvo::kernel::MonotonicMs() + zuvo::timescale::ToReal(elapseMs);
    for (Timer& t : me.timers) {
        // A match replaces period, procedure and due time in place, so no second timer arises.
        // With neither window nor id there is nothing to match, and each such call makes a new
        // timer.
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
            t.periodMs = elapseMs, t.proc = proc, t.due = due;
            return hwnd ? (id ? id : 1) : id;
        }
    }
    // Without a window, an unmatched id is ignored and a fresh one is assigned, so the caller must
    // keep the returned value. The counter is shared by all threads and incremented first, so the
    // first id is 0x7FF1.
    if (!hwnd) id = ++nextThreadTimer;
    me.timers.push_back(Timer{hwnd, id, elapseMs, proc, due});
    return hwnd ? (id ? id : 1) : id;
}

std::vector<zuvo::ui::ThreadTimer> zuvo::ui::ThreadTimers() {
    std::vector<ThreadTimer> out;
    ThreadUi* me = MeIfAny();
    if (!me) return out;
    Guard g(S().lock);
    for (const Timer& t : me->timers) out.push_back(ThreadTimer{t.hwnd, t.id, t.periodMs});
    return out;
}

// Searches only the calling thread's timers, so another thread's timer can't be stopped from here.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadUi* me = MeIfAny();
    Guard g(S().lock);
    if (me) {
        auto& v = me->timers;
        auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != v.end()) {
            v.erase(it);
            return TRUE;
        }
    }
    SetLastError(hwnd && !Find(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask) {
    // One index is reserved for the message queue, which is reported as WAIT_OBJECT_0 + count, so
    // at most MAXIMUM_WAIT_OBJECTS - 1 handles fit. The same limit leaves room for the queue's
    // descriptor in fds.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    Me();
    zuvo::kernel::ObjectPtr objs[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        // The pointers are held for the whole wait, so the loop does not look the handles up
        // again.
        objs[i] = zuvo::kernel::Lookup(handles[i]);
        if (!objs[i]) return WAIT_FAILED;
    }
    const uint64_t deadline = zuvo::kernel::DeadlineAfter(ms);
    const int qfd = zuvo::msg::QueueFd();
    for (;;) {
        if (count && !waitAll) {
            for (DWORD i = 0; i < count; ++i) {
                DWORD r = objs[i]->TryAcquire();
                if (r == WAIT_FAILED) return WAIT_FAILED;
                // The result carries either the signaled or the abandoned base, so adding the
                // index serves both. The lowest index wins when several objects are ready.
                if (r != WAIT_TIMEOUT) return r + i;
            }
        } else if (count) {
            // Waiting for all means all or nothing: objects are acquired in order, and at the
            // first one not available those already taken are undone in reverse. With three
            // objects and the third busy, the second and then the first are given back.
            DWORD taken = 0;
            bool abandoned = false;
            for (; taken < count; ++taken) {
                DWORD r = objs[taken]->TryAcquire();
                if (r == WAIT_FAILED || r == WAIT_TIMEOUT) break;
                abandoned |= r == WAIT_ABANDONED;
            }
            if (taken == count) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            while (taken > 0) objs[--taken]->Undo();
        }
        // Objects are tried before the queue, so a ready object is reported ahead of a waiting
        // message.
        if (QueueKinds() & wakeMask) return WAIT_OBJECT_0 + count;
        uint64_t now = zuvo::kernel::MonotonicMs();
        if (deadline != UINT64_MAX && now >= deadline) return WAIT_TIMEOUT;
        uint64_t until = deadline;
        // A timer falling due makes no descriptor readable, so the sleep must end by then for the
        // next pass to see it.
        if (wakeMask & QS_TIMER) until = std::min(until, NextDue(nullptr, 0, 0));
        pollfd fds[MAXIMUM_WAIT_OBJECTS];
        int n = 0;
        bool polled = false;
        for (DWORD i = 0; i < count; ++i) {
            int fd = objs[i]->WaitFd();
            // An object without a descriptor can't wake poll, so it has to be tried again at short
            // intervals.
            if (fd < 0) {
                polled = true;
                continue;
            }
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
        fds[n++] = pollfd{qfd, POLLIN, 0};
        int timeout = -1;
        // An overdue time gives 0 and not an underflow. The cap keeps the value within an int; a
        // longer wait simply goes round the loop again.
        if (until != UINT64_MAX) timeout = static_cast<int>(std::min<uint64_t>(until > now ? until - now : 0, 1000000));
        // Limits the sleep to 10 ms while some object has no descriptor, including when there is
        // no deadline at all.
        if (polled && (timeout < 0 || timeout > 10)) timeout = 10;
        // The result is not examined: whatever ended the sleep, the next pass tests objects, queue
        // and deadline afresh.
        poll(fds, static_cast<nfds_t>(n), timeout);
    }
}

BOOL WaitMessage() {
    // With no handles, the queue has index 0, so WAIT_OBJECT_0 here means a message is waiting.
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

DWORD GetQueueStatus(UINT flags) {
    DWORD k = QueueKinds() & flags;
    // Both halves carry the same kinds, so flags of 0x0020 that are met give 0x00200020.
    return MAKELONG(k, k);
}

DWORD GetMessagePos() {
    Guard g(S().lock);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(S().cursor.x), static_cast<WORD>(S().cursor.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(GetTickCount()); }
