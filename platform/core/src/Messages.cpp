#include "platform/Messages.h"
#include "platform/QueuedMessages.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/KernelObject.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/WakeWord.h"
#include "platform/WinError.h"

namespace {

// Messages waiting for one thread, in two parts: what other threads posted
// and the owner has not looked at yet (`posted`, under the lock), and what
// the owner has already moved out of it (`seen`, touched by the owner thread
// only). The owner moves everything posted at once and then works without
// the lock, so a busy poster and its reader rarely meet on it. Every message
// in `seen` is older than every one in `posted`, so the arrival order holds.
struct Queue : zuvo::msg::QueueHandle {
    std::mutex lock;
    zuvo::kernel::WakeWord arrived;
    int sleepers = 0;  // the owner, blocked in GetMessageW
    std::deque<MSG> posted;
    std::deque<MSG> seen;
    std::atomic<size_t> seenCount{0};  // for the posters' limit check
    bool quit = false;
    int quitCode = 0;
    // Set by WakeThread: the owner must run the window system's hooks again.
    bool kicked = false;
    std::atomic<bool> kickedFlag{false};
    // The descriptor is readable while posted messages or a quit request
    // wait that the owner has not looked at; it is kept in line only once
    // someone has asked for it, so a plain message loop costs no system call.
    bool fdUsed = false;
    bool fdSet = false;
    int fd = -1;
    DWORD thread = 0;

    Queue() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Queue() {
        if (fd >= 0) close(fd);
    }

    // Under `lock`: brings the descriptor in line with the queue's content
    // after a change. True when a sleeping owner must be woken: the caller
    // wakes `arrived` once it has let go of the lock, so that the owner does
    // not wake only to wait for it.
    [[nodiscard]] bool Changed(bool added) {
        bool waiting = quit || kicked || !posted.empty();
        if (!fdUsed) {
        } else if (waiting && !fdSet) {
            uint64_t one = 1;
            fdSet = write(fd, &one, sizeof one) == sizeof one;
        } else if (!waiting && fdSet) {
            uint64_t v;
            fdSet = read(fd, &v, sizeof v) != sizeof v;
        }
        return added && sleepers > 0;
    }

    // Owner thread, under `lock`: moves what was posted behind what was seen.
    void MoveSeen() {
        if (posted.empty()) return;
        for (MSG& m : posted) seen.push_back(m);
        posted.clear();
        seenCount.store(seen.size(), std::memory_order_relaxed);
        (void)Changed(false);
    }
};

struct Window {
    DWORD thread;
    std::shared_ptr<Queue> queue;
    std::atomic<WNDPROC> proc;
    void* data;
};

// Queues by thread and windows by handle. Handle values are never reused,
// so a stale handle cannot reach a newer window.
struct Registry {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t nextWindow = 0x10000;
};

Registry& TheRegistry() {
    static auto* r = new Registry;  // never destroyed: threads may post during exit
    return *r;
}

// The calling thread's queue, made on first use and removed, with the
// thread's windows, when the thread ends.
struct ThreadQueue {
    std::shared_ptr<Queue> queue;
    ~ThreadQueue() {
        if (!queue) return;
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        r.queues.erase(queue->thread);
        for (auto it = r.windows.begin(); it != r.windows.end();)
            it = it->second->queue == queue ? r.windows.erase(it) : std::next(it);
    }
};
thread_local ThreadQueue t_queue;

Queue* CurrentQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<Queue>();
        q->thread = GetCurrentThreadId();
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        r.queues[q->thread] = q;
        t_queue.queue = std::move(q);
    }
    return t_queue.queue.get();
}

std::shared_ptr<Window> FindWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == r.windows.end() ? nullptr : it->second;
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

BOOL Post(Queue& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
    std::unique_lock<std::mutex> g(q.lock);
    if (q.posted.size() + q.seenCount.load(std::memory_order_relaxed) >= ZUVO_POSTED_MESSAGE_LIMIT) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    q.posted.push_back(m);
    const bool wake = q.Changed(true);
    g.unlock();
    if (wake) q.arrived.Wake();
    return TRUE;
}

zuvo::msg::QueueHooks g_hooks;
std::atomic<bool> g_hooksSet{false};

const zuvo::msg::QueueHooks* Hooks() { return g_hooksSet.load(std::memory_order_acquire) ? &g_hooks : nullptr; }

// Owner thread: clears a wake request and runs the sent-message hook; true
// when messages were handled (the seen part may then have changed).
bool ServeSent(Queue& q, const zuvo::msg::QueueHooks* h) {
    if (!h) return false;
    if (q.kickedFlag.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(q.lock);
        q.kicked = false;
        q.kickedFlag.store(false, std::memory_order_relaxed);
        (void)q.Changed(false);
    }
    return h->serveSent && h->serveSent();
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd == kThreadMessagesOnly && m.hwnd != nullptr) return false;
    if (hwnd != nullptr && hwnd != kThreadMessagesOnly && m.hwnd != hwnd) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Owner thread: the first message within the filter from `from` on in the
// seen part, taken out when `remove` is set.
bool TakeSeen(Queue& q, size_t from, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = q.seen.begin() + static_cast<std::ptrdiff_t>(from); it != q.seen.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
        *out = *it;
        if (remove) {
            q.seen.erase(it);
            q.seenCount.store(q.seen.size(), std::memory_order_relaxed);
            const zuvo::msg::QueueHooks* h = Hooks();
            if (h && h->retrieved) h->retrieved(out);
        }
        return true;
    }
    return false;
}

// Owner thread: the first message within the filter, looking at what was
// seen before and then at what was posted since; WM_QUIT when a quit request
// waits and nothing else matches. With `wait` set, sleeps until something
// that may match arrives.
bool Take(Queue& q, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, bool wait) {
    const zuvo::msg::QueueHooks* h = Hooks();
    size_t from = 0;
    for (;;) {
        if (ServeSent(q, h)) from = 0;  // a nested loop may have taken seen messages
        if (from > q.seen.size()) from = 0;
        if (TakeSeen(q, from, out, hwnd, filterMin, filterMax, remove)) return true;
        std::unique_lock<std::mutex> g(q.lock);
        from = q.seen.size();  // older messages did not match: look only at the new ones
        q.MoveSeen();
        if (q.seen.size() > from) continue;
        if (q.quit) {
            *out = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(static_cast<intptr_t>(q.quitCode)),
                       0,       GetTickCount(), POINT{0, 0}};
            if (remove) {
                q.quit = false;
                (void)q.Changed(false);
            }
            return true;
        }
        uint64_t due = UINT64_MAX;
        if (h) {
            // The window system's hooks take its own lock: never under the queue's.
            g.unlock();
            if (h->synthesize && h->synthesize(out, hwnd, filterMin, filterMax, remove)) return true;
            if (!wait) return false;
            if (h->nextDue) due = h->nextDue(hwnd, filterMin, filterMax);
            g.lock();
        }
        if (!wait) return false;
        auto ready = [&q] { return q.quit || q.kicked || !q.posted.empty(); };
        // Until something may match, or the made message falls due.
        while (!ready()) {
            int64_t left = -1;
            if (due != UINT64_MAX) {
                uint64_t now = zuvo::kernel::MonotonicMs();
                if (due <= now) break;
                left = static_cast<int64_t>(due - now);
            }
            const uint32_t seen = q.arrived.Read();
            ++q.sleepers;
            g.unlock();
            q.arrived.Wait(seen, left);
            g.lock();
            --q.sleepers;
        }
    }
}

bool FilterOk(HWND hwnd) {
    if (hwnd == nullptr || hwnd == kThreadMessagesOnly) return true;
    if (FindWindow(hwnd)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

}  // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == reinterpret_cast<HWND>(0xffff)) {  // every top-level window
        const zuvo::msg::QueueHooks* h = Hooks();
        if (h && h->postBroadcast) return h->postBroadcast(msg, wParam, lParam);
        return TRUE;
    }
    if (!hwnd) return Post(*CurrentQueue(), nullptr, msg, wParam, lParam);
    auto w = FindWindow(hwnd);
    if (!w) {
        const zuvo::msg::QueueHooks* h = Hooks();
        if (h && h->postForeign) return h->postForeign(hwnd, msg, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Post(*w->queue, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> q;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.queues.find(threadId);
        if (it != r.queues.end()) q = it->second;
    }
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return Post(*q, nullptr, msg, wParam, lParam);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || !FilterOk(hwnd)) {
        if (!msg) SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Take(*CurrentQueue(), msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Queue& q = *CurrentQueue();
    if (!FilterOk(hwnd)) return FALSE;
    return Take(q, msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        const zuvo::msg::QueueHooks* h = Hooks();
        LRESULT r = 0;
        if (h && h->dispatchTimer && h->dispatchTimer(msg, &r)) return r;
    }
    if (!msg->hwnd) return 0;
    auto w = FindWindow(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC proc = w->proc.load();
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    Queue& q = *CurrentQueue();
    std::unique_lock<std::mutex> g(q.lock);
    q.quit = true;
    q.quitCode = exitCode;
    const bool wake = q.Changed(true);
    g.unlock();
    if (wake) q.arrived.Wake();
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    if (FindWindow(hwnd)) return TRUE;
    const zuvo::msg::QueueHooks* h = Hooks();
    return h && h->isForeignWindow && h->isForeignWindow(hwnd) ? TRUE : FALSE;
}

namespace zuvo::msg {

HWND CreateWindowHandle(WNDPROC proc, void* data, uintptr_t given) {
    CurrentQueue();
    auto w = std::make_shared<Window>();
    w->thread = GetCurrentThreadId();
    w->queue = t_queue.queue;
    w->proc = proc;
    w->data = data;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    uintptr_t value = given;
    if (value == 0) {
        // Multiples of 4, like the platform's other handle values, below the
        // shared range; a value comes round again only after the whole range
        // has been given out, and never while its window lives.
        do {
            value = r.nextWindow;
            r.nextWindow = r.nextWindow + 4 >= kSharedHandleBase ? 0x10000 : r.nextWindow + 4;
        } while (r.windows.count(value));
    } else if (r.windows.count(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    r.windows[value] = std::move(w);
    return reinterpret_cast<HWND>(value);
}

bool DestroyWindowHandle(HWND hwnd) {
    std::shared_ptr<Window> w;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.windows.find(reinterpret_cast<uintptr_t>(hwnd));
        if (it == r.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Only the owner thread destroys its window, as on the product's
        // platform; it alone may touch the messages it has seen.
        if (it->second->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        w = std::move(it->second);
        r.windows.erase(it);
    }
    // Messages posted to a window that is gone are never delivered.
    Queue& q = *w->queue;
    std::lock_guard<std::mutex> g(q.lock);
    q.MoveSeen();
    for (auto it = q.seen.begin(); it != q.seen.end();) it = it->hwnd == hwnd ? q.seen.erase(it) : it + 1;
    q.seenCount.store(q.seen.size(), std::memory_order_relaxed);
    return true;
}

void* WindowData(HWND hwnd) {
    auto w = FindWindow(hwnd);
    return w ? w->data : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    auto w = FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w->proc.exchange(proc);
}

DWORD WindowThread(HWND hwnd) {
    auto w = FindWindow(hwnd);
    return w ? w->thread : 0;
}

int QueueFd() {
    Queue& q = *CurrentQueue();
    std::lock_guard<std::mutex> g(q.lock);
    if (!q.fdUsed) {
        q.fdUsed = true;
        (void)q.Changed(false);
    }
    return q.fd;
}

void SetQueueHooks(const QueueHooks& hooks) {
    g_hooks = hooks;
    g_hooksSet.store(true, std::memory_order_release);
}

bool WakeThread(DWORD threadId) {
    std::shared_ptr<Queue> q;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.queues.find(threadId);
        if (it != r.queues.end()) q = it->second;
    }
    if (!q) return false;
    WakeQueue(*q);
    return true;
}

std::shared_ptr<QueueHandle> CurrentQueueHandle() {
    CurrentQueue();
    return t_queue.queue;
}

void WakeQueue(QueueHandle& handle) {
    auto& q = static_cast<Queue&>(handle);
    std::unique_lock<std::mutex> g(q.lock);
    q.kicked = true;
    q.kickedFlag.store(true, std::memory_order_release);
    const bool wake = q.Changed(true);
    g.unlock();
    if (wake) q.arrived.Wake();
}

void PostToFront(const MSG& msg) {
    Queue& q = *CurrentQueue();
    q.seen.push_front(msg);
    q.seenCount.store(q.seen.size(), std::memory_order_relaxed);
}

bool QueueHolds(UINT filterMin, UINT filterMax) {
    Queue& q = *CurrentQueue();
    auto within = [&](const MSG& m) { return m.message >= filterMin && m.message <= filterMax; };
    if (std::any_of(q.seen.begin(), q.seen.end(), within)) return true;
    std::lock_guard<std::mutex> g(q.lock);
    return std::any_of(q.posted.begin(), q.posted.end(), within);
}

}  // namespace zuvo::msg
