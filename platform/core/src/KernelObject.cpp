#include "platform/KernelObject.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/TimeScale.h"
#include "platform/WinError.h"

namespace zuvo::kernel {

namespace {

// Handle values are (slot + 1) * 4, as small and as aligned as the values
// the product was used to; freed slots are reused.
struct Table {
    std::mutex lock;
    std::vector<ObjectPtr> slots;
    std::vector<size_t> freeSlots;
};

Table& TheTable() {
    static Table* t = new Table;  // never destroyed: threads may close handles during exit
    return *t;
}

bool SlotOf(HANDLE h, size_t& slot) {
    auto v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || (v & 3) != 0) return false;
    slot = v / 4 - 1;
    return true;
}

}  // namespace

HANDLE Insert(ObjectPtr obj) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    size_t slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
        t.slots[slot] = std::move(obj);
    } else {
        slot = t.slots.size();
        t.slots.push_back(std::move(obj));
    }
    return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

ObjectPtr Lookup(HANDLE h) {
    size_t slot;
    if (SlotOf(h, slot)) {
        Table& t = TheTable();
        std::lock_guard<std::mutex> g(t.lock);
        if (slot < t.slots.size() && t.slots[slot]) return t.slots[slot];
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool Remove(HANDLE h) {
    ObjectPtr victim;  // destroyed outside the table lock
    size_t slot;
    if (SlotOf(h, slot)) {
        Table& t = TheTable();
        std::lock_guard<std::mutex> g(t.lock);
        if (slot < t.slots.size() && t.slots[slot]) {
            victim = std::move(t.slots[slot]);
            t.slots[slot] = nullptr;
            t.freeSlots.push_back(slot);
            return true;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t DeadlineAfter(DWORD ms) {
    if (ms == INFINITE) return UINT64_MAX;
    return MonotonicMs() + timescale::ToReal(ms);
}

namespace {
int PollTimeout(uint64_t deadlineMs, int cap = -1) {
    if (deadlineMs == UINT64_MAX) return cap;
    uint64_t now = MonotonicMs();
    int left = deadlineMs > now ? static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1u << 30)) : 0;
    return (cap >= 0 && left > cap) ? cap : left;
}
}  // namespace

bool WaitFdUntil(int fd, uint64_t deadlineMs) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, PollTimeout(deadlineMs));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

DWORD Object::AcquireUntil(uint64_t deadlineMs) {
    // Objects without a descriptor are polled at a short interval.
    for (;;) {
        DWORD r = TryAcquire();
        if (r != WAIT_TIMEOUT) return r;
        int t = PollTimeout(deadlineMs, 2);
        if (t == 0 && deadlineMs != UINT64_MAX) return WAIT_TIMEOUT;
        poll(nullptr, 0, t);
    }
}

EventObject::EventObject(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {
    m_fd = eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
}

EventObject::~EventObject() {
    if (m_fd >= 0) close(m_fd);
}

void EventObject::Set() {
    // Writes add to the counter; one read drains it, so several sets before a
    // wait merge into one signal. A manual-reset event's counter changes only
    // here and in Reset (waits merely look at it), so its state is known.
    std::unique_lock<std::mutex> state(m_stateLock, std::defer_lock);
    if (m_manual) {
        state.lock();
        if (m_set) return;
        m_set = true;
    }
    uint64_t one = 1;
    ssize_t r = write(m_fd, &one, sizeof one);
    (void)r;
}

void EventObject::Reset() {
    std::unique_lock<std::mutex> state(m_stateLock, std::defer_lock);
    if (m_manual) {
        state.lock();
        if (!m_set) return;
        m_set = false;
    }
    uint64_t v;
    ssize_t r = read(m_fd, &v, sizeof v);
    (void)r;
}

bool EventObject::IsSignalled() {
    if (m_manual) {
        // The state under its lock, which Set took: what the setter wrote
        // before setting is seen by the waiter that finds the event set (a
        // look at the counter alone orders nothing for ThreadSanitizer, and
        // a thread's end is such an event).
        std::lock_guard<std::mutex> state(m_stateLock);
        return m_set;
    }
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

DWORD EventObject::TryAcquire() {
    if (m_manual) return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    uint64_t v;
    return read(m_fd, &v, sizeof v) == sizeof v ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void EventObject::Undo() {
    if (!m_manual) Set();
}

DWORD EventObject::AcquireUntil(uint64_t deadlineMs) {
    for (;;) {
        DWORD r = TryAcquire();
        if (r != WAIT_TIMEOUT) return r;
        if (!WaitFdUntil(m_fd, deadlineMs)) return TryAcquire();
    }
}

}  // namespace zuvo::kernel
