#include "platform/Threads.h"

#include "platform/ChildProcess.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Crash.h"
#include "platform/KernelObject.h"
#include "platform/Text.h"
#include "platform/TimeScale.h"

namespace {

// A thread object: signalled for good when the thread ends.
class ThreadObject : public zuvo::kernel::EventObject {
public:
    ThreadObject() : EventObject(true, false) {}
    std::atomic<DWORD> tid{0};
    std::atomic<DWORD> exitCode{STILL_ACTIVE};
    // A thread created suspended runs its body only once resumed as often as
    // it was suspended.
    std::mutex suspendLock;
    std::condition_variable resumed;
    DWORD suspendCount = 0;
};

// Thread objects by id, while any handle keeps them alive.
std::mutex g_threadsLock;
std::map<DWORD, std::weak_ptr<ThreadObject>>& Threads() {
    static auto* m = new std::map<DWORD, std::weak_ptr<ThreadObject>>;
    return *m;
}

thread_local std::u16string t_name;

struct StartBlock {
    std::shared_ptr<ThreadObject> self;
    std::function<DWORD()> body;
    HANDLE closeAtExit = nullptr;  // the runtime's own handle of _beginthread
};

// A thread's end as its handle tells it.
void RecordEnd(std::shared_ptr<ThreadObject> self, DWORD code, HANDLE closeAtExit) {
    self->exitCode = code;
    {
        // The thread's own reference goes under the lock that OpenThread
        // takes: a waiter woken by the end that closes its handles and then
        // opens the id again finds the object gone, not kept by this one.
        std::lock_guard<std::mutex> g(g_threadsLock);
        self->Set();
        self.reset();
    }
    if (closeAtExit) CloseHandle(closeAtExit);
}

// Ends of threads, recorded only once each host thread is gone. A body that
// returned is not yet the thread's end: its thread_local objects and the
// per-thread state that libraries keep under thread keys (the crypto
// library's, for one) are destroyed after it. A program that waits for its
// threads and then exits runs its exit handlers, which tear down those
// libraries' shared state: told the end before that clean-up, a program's
// exit freed the crypto library's per-thread block a second time while the
// ended thread freed it, and the heap broke. One thread of the process joins
// each ended thread and then records its end, one after the other, as ends
// of threads are told one at a time on the platform this code was written for.
class EndRecorder {
public:
    static EndRecorder& Get() {
        static auto* recorder = new EndRecorder;  // never destroyed: threads end during exit
        return *recorder;
    }

    // The calling thread's body returned; false when no recorder could be
    // started (the caller then records the end itself).
    bool Ended(pthread_t thread, std::shared_ptr<ThreadObject> self, DWORD code, HANDLE closeAtExit) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_started) {
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            pthread_t recorder;
            m_started = pthread_create(&recorder, &attr, &EndRecorder::Main, this) == 0;
            pthread_attr_destroy(&attr);
            if (!m_started) return false;
        }
        m_ending.push_back(Ending{thread, std::move(self), code, closeAtExit});
        m_arrived.notify_one();
        return true;
    }

private:
    struct Ending {
        pthread_t thread;
        std::shared_ptr<ThreadObject> self;
        DWORD code;
        HANDLE closeAtExit;
    };

    static void* Main(void* p) {
        static_cast<EndRecorder*>(p)->Run();
        return nullptr;
    }

    void Run() {
        for (;;) {
            Ending e;
            {
                std::unique_lock<std::mutex> g(m_lock);
                m_arrived.wait(g, [this] { return !m_ending.empty(); });
                e = std::move(m_ending.front());
                m_ending.pop_front();
            }
            pthread_join(e.thread, nullptr);
            RecordEnd(std::move(e.self), e.code, e.closeAtExit);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Ending> m_ending;
    bool m_started = false;
};

void* ThreadMain(void* p) {
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(p));
    zuvo::crash::PrepareThread();
    DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> g(g_threadsLock);
        auto& all = Threads();
        for (auto it = all.begin(); it != all.end();) it = it->second.expired() ? all.erase(it) : std::next(it);
        all[tid] = start->self;
        // Published only now: a starter that returns the id to its caller
        // must find the thread by that id at once.
        start->self->tid = tid;
    }
    {
        std::unique_lock<std::mutex> g(start->self->suspendLock);
        start->self->resumed.wait(g, [&] { return start->self->suspendCount == 0; });
    }
    DWORD code = start->body();
    // The object (and so its id) lives on while any handle refers to it.
    std::shared_ptr<ThreadObject> self = std::move(start->self);
    HANDLE closeAtExit = start->closeAtExit;
    start.reset();
    if (!EndRecorder::Get().Ended(pthread_self(), self, code, closeAtExit)) {
        pthread_detach(pthread_self());
        RecordEnd(std::move(self), code, closeAtExit);
    }
    return nullptr;
}

// Starts a host thread, joined by the end recorder once its body returned;
// the returned handle refers to its object.
HANDLE Start(std::function<DWORD()> body, bool runtimeOwnsHandle, DWORD* idOut, bool suspended = false) {
    auto self = std::make_shared<ThreadObject>();
    if (!self->Ok()) return nullptr;
    self->suspendCount = suspended ? 1 : 0;
    HANDLE h = zuvo::kernel::Insert(self);
    auto* block = new StartBlock{self, std::move(body), runtimeOwnsHandle ? h : nullptr};
    // The id is known only once the thread runs; callers that ask for it wait.
    pthread_t th;
    int rc = pthread_create(&th, nullptr, ThreadMain, block);
    if (rc != 0) {
        delete block;
        zuvo::kernel::Remove(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (idOut) {
        while (self->tid == 0) sched_yield();
        *idOut = self->tid;
    }
    return h;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID arg, DWORD flags,
                    LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Start([start, arg] { return start(arg); }, false, threadId, (flags & CREATE_SUSPENDED) != 0);
}

DWORD ResumeThread(HANDLE thread) {
    // The thread handle of a host program started suspended.
    if (auto child = std::dynamic_pointer_cast<zuvo::process::ChildProcess>(zuvo::kernel::Lookup(thread)))
        return child->Resume() ? 1 : 0;
    auto obj = std::dynamic_pointer_cast<ThreadObject>(zuvo::kernel::Lookup(thread));
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    DWORD previous = 0;
    {
        std::lock_guard<std::mutex> g(obj->suspendLock);
        previous = obj->suspendCount;
        if (obj->suspendCount > 0) --obj->suspendCount;
    }
    obj->resumed.notify_all();
    return previous;
}

uintptr_t _beginthread(void (*start)(void*), unsigned, void* arg) {
    if (!start) return static_cast<uintptr_t>(-1);
    HANDLE h = Start(
        [start, arg] {
            start(arg);
            return DWORD(0);
        },
        true, nullptr);
    return h ? reinterpret_cast<uintptr_t>(h) : static_cast<uintptr_t>(-1);
}

uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* arg, unsigned, unsigned* threadId) {
    if (!start) return 0;
    DWORD id = 0;
    HANDLE h = Start([start, arg] { return static_cast<DWORD>(start(arg)); }, false, threadId ? &id : nullptr);
    if (threadId) *threadId = id;
    return reinterpret_cast<uintptr_t>(h);
}

HANDLE OpenThread(DWORD, BOOL, DWORD threadId) {
    std::shared_ptr<ThreadObject> obj;
    {
        std::lock_guard<std::mutex> g(g_threadsLock);
        auto it = Threads().find(threadId);
        if (it != Threads().end()) obj = it->second.lock();
    }
    if (!obj) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return zuvo::kernel::Insert(obj);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD code) {
    auto obj = std::dynamic_pointer_cast<ThreadObject>(zuvo::kernel::Lookup(thread));
    if (!obj || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *code = obj->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
    if (thread == GetCurrentThread()) return GetCurrentThreadId();
    auto obj = std::dynamic_pointer_cast<ThreadObject>(zuvo::kernel::Lookup(thread));
    if (!obj) return 0;
    while (obj->tid == 0 && !obj->IsSignalled()) sched_yield();
    return obj->tid;
}

DWORD GetCurrentThreadId() {
    static thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

HRESULT SetThreadDescription(HANDLE thread, PCWSTR name) {
    if (thread != GetCurrentThread() && GetThreadId(thread) != GetCurrentThreadId())
        return static_cast<HRESULT>(0x80070057);
    t_name = name ? std::u16string(name) : std::u16string();
    // The host keeps 15 bytes of a thread's name.
    std::string host = zuvo::text::ToUtf8(t_name).substr(0, 15);
    pthread_setname_np(pthread_self(), host.c_str());
    return 0;
}

const WCHAR* ZuvoCurrentThreadName() { return t_name.c_str(); }

void Sleep(DWORD ms) {
    if (ms == INFINITE) {
        for (;;) pause();
    }
    uint64_t real = zuvo::timescale::ToReal(ms);
    timespec ts{static_cast<time_t>(real / 1000), static_cast<long>((real % 1000) * 1000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    int niceness = 0;
    int policy = SCHED_OTHER;
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        policy = SCHED_IDLE;
        niceness = 19;
        break;
    case THREAD_PRIORITY_LOWEST: niceness = 19; break;
    case THREAD_PRIORITY_BELOW_NORMAL: niceness = 10; break;
    case THREAD_PRIORITY_NORMAL: niceness = 0; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: niceness = -5; break;
    case THREAD_PRIORITY_HIGHEST: niceness = -10; break;
    case THREAD_PRIORITY_TIME_CRITICAL: niceness = -20; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // The host's id of the thread; 0 is the calling thread. An ended
    // thread's id may already name another thread: it is not used.
    pid_t tid = 0;
    if (thread != GetCurrentThread()) {
        auto obj = std::dynamic_pointer_cast<ThreadObject>(zuvo::kernel::Lookup(thread));
        if (obj)
            while (obj->tid == 0 && !obj->IsSignalled()) sched_yield();
        if (!obj || obj->IsSignalled()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (obj->tid != GetCurrentThreadId()) tid = static_cast<pid_t>(obj->tid.load());
    }
    // The class first: a thread leaving the idle class takes its niceness
    // only as a normal thread.
    const sched_param none{};
    if (sched_setscheduler(tid, policy, &none) != 0 ||
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceness) != 0) {
        SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
