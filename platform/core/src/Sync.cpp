#include "platform/Sync.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "NamedObject.h"
#include "platform/FileLock.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/PrivateEvent.h"
#include "platform/Text.h"
#include "platform/Threads.h"

using zuvo::kernel::ObjectPtr;

namespace {

// A recursive mutex. A named one also holds an exclusive lock on a file of
// the run folder: the host releases that lock when the owner process dies,
// and the owner's process id written into the file tells the next owner that
// the mutex was abandoned.
class MutexObject : public zuvo::kernel::Object {
public:
    explicit MutexObject(int lockFd, std::string path = {}) : m_fd(lockFd), m_path(std::move(path)) {}
    ~MutexObject() override { zuvo::kernel::named::ClosePresence(m_fd, m_path); }

    DWORD TryAcquire() override { return Acquire(0, true); }
    DWORD AcquireUntil(uint64_t deadlineMs) override { return Acquire(deadlineMs, false); }
    void Undo() override { Release(); }
    bool IsSignalled() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_owner == 0 || m_owner == GetCurrentThreadId();
    }

    DWORD Acquire(uint64_t deadlineMs, bool once) {
        DWORD me = GetCurrentThreadId();
        std::unique_lock<std::mutex> g(m_lock);
        if (m_owner == me) {
            ++m_count;
            return WAIT_OBJECT_0;
        }
        while (m_owner != 0) {
            if (!ThreadAlive(m_owner)) {
                // Its owner thread ended without releasing it: the mutex is
                // abandoned and passes to this thread (the file lock, held by
                // this process, stays taken).
                m_owner = me;
                m_count = 1;
                return WAIT_ABANDONED;
            }
            if (once) return WAIT_TIMEOUT;
            // Waits in slices, so that an owner thread's end is noticed.
            uint64_t slice = kOwnerCheckMs;
            if (deadlineMs != UINT64_MAX) {
                uint64_t now = zuvo::kernel::MonotonicMs();
                if (now >= deadlineMs) return WAIT_TIMEOUT;
                slice = std::min<uint64_t>(slice, deadlineMs - now);
            }
            m_freed.wait_for(g, std::chrono::milliseconds(slice));
        }
        m_owner = me;  // reserved in this process while the file lock is taken
        g.unlock();
        DWORD result = WAIT_OBJECT_0;
        if (m_fd >= 0) {
            result = LockFile(deadlineMs, once);
            if (result == WAIT_TIMEOUT) {
                g.lock();
                m_owner = 0;
                m_freed.notify_one();
                return WAIT_TIMEOUT;
            }
        }
        g.lock();
        m_count = 1;
        return result;
    }

    bool Release() {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_owner != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--m_count == 0) {
            if (m_fd >= 0) {
                int zero = 0;
                (void)!pwrite(m_fd, &zero, sizeof zero, 0);
                zuvo::kernel::UnlockFileRange(m_fd, kOwnerByte, 1);
            }
            m_owner = 0;
            m_freed.notify_one();
        }
        return true;
    }

    // A named mutex made afresh: no earlier owner's record counts.
    static bool ClearOwnerRecord(int fd) {
        int32_t zero = 0;
        return pwrite(fd, &zero, sizeof zero, 0) == sizeof zero;
    }

private:
    static constexpr uint64_t kOwnerCheckMs = 50;
    // Byte 0 of the file carries the presence locks of every holder (see
    // NamedObject.h); ownership is a lock on the next byte.
    static constexpr off_t kOwnerByte = 1;

    static bool ThreadAlive(DWORD tid) {
        return syscall(SYS_tgkill, getpid(), static_cast<pid_t>(tid), 0) == 0 || errno != ESRCH;
    }

    // The owner holds the lock file's owner byte exclusively; a waiter in
    // another process sleeps in the lock call until the host hands it over
    // (at the owner's release or death) or its deadline passes.
    DWORD LockFile(uint64_t deadlineMs, bool once) {
        if (!zuvo::kernel::LockFileRange(m_fd, F_WRLCK, kOwnerByte, 1, once ? 0 : deadlineMs)) return WAIT_TIMEOUT;
        int32_t previous = 0;
        bool abandoned = pread(m_fd, &previous, sizeof previous, 0) == sizeof previous && previous != 0;
        int32_t pid = static_cast<int32_t>(getpid());
        (void)!pwrite(m_fd, &pid, sizeof pid, 0);
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    std::mutex m_lock;
    std::condition_variable m_freed;
    DWORD m_owner = 0;
    int m_count = 0;
    int m_fd;
    std::string m_path;
};

// Named mutexes opened in this process share one object per name, as the
// kernel object of one name is one object.
std::mutex g_namedLock;
std::map<std::string, std::weak_ptr<MutexObject>>& NamedMutexes() {
    static auto* m = new std::map<std::string, std::weak_ptr<MutexObject>>;
    return *m;
}

std::shared_ptr<MutexObject> GetNamedMutex(const WCHAR* name, bool create, bool& existed) {
    if (!zuvo::kernel::named::NameFits(name)) return nullptr;
    std::string path = zuvo::machine::NamedObjectPath("mutex", name);
    std::lock_guard<std::mutex> g(g_namedLock);
    auto& map = NamedMutexes();
    if (auto it = map.find(path); it != map.end()) {
        if (auto obj = it->second.lock()) {
            existed = true;
            return obj;
        }
    }
    // The file outlives the mutex; the mutex exists while some process holds
    // the file's presence lock.
    zuvo::kernel::named::Rules rules;
    rules.owner = zuvo::kernel::named::OwnerRule();
    int fd = zuvo::kernel::named::OpenPresence(
        path, create, existed, [](int fd, bool fresh) { return !fresh || MutexObject::ClearOwnerRecord(fd); }, rules);
    if (fd < 0) return nullptr;
    auto obj = std::make_shared<MutexObject>(fd, path);
    map[path] = obj;
    return obj;
}

template <typename T>
std::shared_ptr<T> As(HANDLE h) {
    auto obj = zuvo::kernel::Lookup(h);
    auto typed = std::dynamic_pointer_cast<T>(obj);
    if (!typed) SetLastError(ERROR_INVALID_HANDLE);
    return typed;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name && *name) {
        bool existed = false;
        auto obj = zuvo::kernel::CreateNamedEvent(manualReset != 0, initialState != 0, name, existed);
        if (!obj) return nullptr;
        HANDLE h = zuvo::kernel::Insert(std::move(obj));
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return h;
    }
    auto ev = std::make_shared<zuvo::kernel::EventObject>(manualReset != 0, initialState != 0);
    if (!ev->Ok()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return zuvo::kernel::Insert(std::move(ev));
}

HANDLE CreateEventForUserW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name, DWORD user) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto obj = zuvo::kernel::CreateNamedEventFor(manualReset != 0, initialState != 0, name, user, existed);
    if (!obj) return nullptr;
    HANDLE h = zuvo::kernel::Insert(std::move(obj));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE CreatePrivateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto obj = zuvo::kernel::CreatePrivateNamedEvent(manualReset != 0, initialState != 0, name, existed);
    if (!obj) return nullptr;
    HANDLE h = zuvo::kernel::Insert(std::move(obj));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto obj = zuvo::kernel::OpenNamedEvent(name);
    return obj ? zuvo::kernel::Insert(std::move(obj)) : nullptr;
}

BOOL SetEvent(HANDLE h) {
    auto ev = As<zuvo::kernel::EventLike>(h);
    if (!ev) return FALSE;
    ev->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto ev = As<zuvo::kernel::EventLike>(h);
    if (!ev) return FALSE;
    ev->Reset();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    std::shared_ptr<MutexObject> m;
    bool existed = false;
    if (name && *name) {
        m = GetNamedMutex(name, true, existed);
        if (!m) return nullptr;
    } else {
        m = std::make_shared<MutexObject>(-1);
    }
    if (initialOwner && !existed) m->AcquireUntil(UINT64_MAX);
    HANDLE h = zuvo::kernel::Insert(m);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto m = GetNamedMutex(name, false, existed);
    return m ? zuvo::kernel::Insert(m) : nullptr;
}

BOOL ReleaseMutex(HANDLE h) {
    auto m = As<MutexObject>(h);
    return m && m->Release() ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE h) { return zuvo::kernel::Remove(h) ? TRUE : FALSE; }

BOOL DuplicateHandle(HANDLE, HANDLE src, HANDLE, HANDLE* dst, DWORD, BOOL, DWORD) {
    auto obj = zuvo::kernel::Lookup(src);
    if (!obj || !dst) return FALSE;
    *dst = zuvo::kernel::Insert(std::move(obj));
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    auto obj = zuvo::kernel::Lookup(h);
    if (!obj) return WAIT_FAILED;
    return obj->AcquireUntil(zuvo::kernel::DeadlineAfter(ms));
}

namespace {

// A wait for any of the objects. The lowest signalled index wins, and only
// its signal is taken. An object with a descriptor is tried only when a poll
// found its descriptor readable (it is readable whenever the object is
// signalled): a waiter on many named events, woken by one, takes that one
// with one poll and one read instead of a read of every event before it.
// Objects without a descriptor are tried on every look.
DWORD WaitForAny(ObjectPtr* objs, DWORD count, uint64_t deadline) {
    pollfd fds[MAXIMUM_WAIT_OBJECTS];
    int fdOf[MAXIMUM_WAIT_OBJECTS];      // the object's entry in fds, or -1
    int fdsBelow[MAXIMUM_WAIT_OBJECTS];  // how many entries of fds are of lower objects
    int nfds = 0;
    bool polled = false;  // an object without a descriptor needs a short interval
    for (DWORD i = 0; i < count; ++i) {
        fdsBelow[i] = nfds;
        const int fd = objs[i]->WaitFd();
        fdOf[i] = fd < 0 ? -1 : nfds;
        if (fd < 0) polled = true;
        else fds[nfds++] = pollfd{fd, POLLIN, 0};
    }
    auto looked = [&](DWORD i) { return fdOf[i] < 0 || fds[fdOf[i]].revents != 0; };
    int timeout = 0;  // the first look: what is signalled already
    for (;;) {
        if (poll(fds, static_cast<nfds_t>(nfds), timeout) < 0)
            for (int f = 0; f < nfds; ++f) fds[f].revents = POLLIN;  // interrupted: try them all
        for (DWORD i = 0; i < count; ++i) {
            if (!looked(i)) continue;
            const DWORD r = objs[i]->TryAcquire();
            if (r == WAIT_FAILED) return WAIT_FAILED;  // a handle nobody can wait on
            if (r == WAIT_TIMEOUT) continue;
            // The poll looked at the descriptors one after the other, not at
            // one instant: a lower object signalled meanwhile (before the one
            // taken, say, by the same thread) still wins, and the one taken
            // gets its signal back.
            if (i > 0 && poll(fds, static_cast<nfds_t>(fdsBelow[i]), 0) < 0)
                for (int f = 0; f < fdsBelow[i]; ++f) fds[f].revents = POLLIN;
            for (DWORD lower = 0; lower < i; ++lower) {
                if (!looked(lower)) continue;
                const DWORD l = objs[lower]->TryAcquire();
                if (l == WAIT_TIMEOUT) continue;
                objs[i]->Undo();
                return l == WAIT_FAILED ? WAIT_FAILED : l + lower;
            }
            return r + i;
        }
        const uint64_t now = zuvo::kernel::MonotonicMs();
        if (deadline != UINT64_MAX && now >= deadline) return WAIT_TIMEOUT;
        timeout = deadline == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30));
        if (polled) timeout = (timeout < 0 || timeout > 2) ? 2 : timeout;
    }
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ObjectPtr objs[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        objs[i] = zuvo::kernel::Lookup(handles[i]);
        if (!objs[i]) return WAIT_FAILED;
    }
    if (count == 1) return objs[0]->AcquireUntil(zuvo::kernel::DeadlineAfter(ms));
    const uint64_t deadline = zuvo::kernel::DeadlineAfter(ms);
    if (!waitAll) return WaitForAny(objs, count, deadline);
    pollfd fds[MAXIMUM_WAIT_OBJECTS];
    for (;;) {
        DWORD taken = 0;
        bool abandoned = false;
        for (; taken < count; ++taken) {
            DWORD r = objs[taken]->TryAcquire();
            if (r == WAIT_FAILED) {
                while (taken > 0) objs[--taken]->Undo();
                return WAIT_FAILED;
            }
            if (r == WAIT_TIMEOUT) break;
            abandoned |= (r == WAIT_ABANDONED);
        }
        if (taken == count) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        while (taken > 0) objs[--taken]->Undo();
        uint64_t now = zuvo::kernel::MonotonicMs();
        if (deadline != UINT64_MAX && now >= deadline) return WAIT_TIMEOUT;
        int nfds = 0;
        bool polled = false;  // an object without a descriptor needs a short interval
        for (DWORD i = 0; i < count; ++i) {
            int fd = objs[i]->WaitFd();
            if (fd < 0) {
                polled = true;
                continue;
            }
            // An object already signalled would wake the poll at once; watch
            // only the ones still missing.
            if (objs[i]->IsSignalled()) continue;
            fds[nfds++] = pollfd{fd, POLLIN, 0};
        }
        int timeout = deadline == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30));
        if (polled || nfds < static_cast<int>(count)) timeout = (timeout < 0 || timeout > 2) ? 2 : timeout;
        poll(fds, nfds, timeout);
    }
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { new (cs->opaque) std::recursive_mutex(); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    InitializeCriticalSection(cs);
    return TRUE;
}

static std::recursive_mutex& MutexOf(LPCRITICAL_SECTION cs) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->opaque));
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return MutexOf(cs).try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).unlock(); }
void DeleteCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).~recursive_mutex(); }

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }
BOOL CCriticalSection::Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
}
BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

LONG InterlockedIncrement(volatile LONG* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
LONG InterlockedExchangeAdd(volatile LONG* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
