// The kernel objects behind HANDLEs. Every waitable object exposes a file
// descriptor that becomes readable when it may be signalled, so that one
// poll() serves a wait on any mix of objects; objects without one (mutexes)
// are polled at a short interval. Platform areas add their own kinds
// (named events, processes) by deriving from Object.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"

namespace zuvo::kernel {

class Object {
public:
    virtual ~Object() = default;
    // Descriptor to poll for readability, or -1 when the object is polled.
    virtual int WaitFd() const { return -1; }
    // Takes the signal for the calling thread: consumes an auto-reset event,
    // acquires a mutex. Returns WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT
    // (not signalled now).
    virtual DWORD TryAcquire() = 0;
    // Gives back what TryAcquire took (a wait-all that could not complete).
    virtual void Undo() {}
    // Whether the object is signalled, without taking the signal.
    virtual bool IsSignalled() = 0;
    // Blocks until acquired or the deadline (monotonic ms, or UINT64_MAX) has
    // passed; objects with a descriptor use the generic poll loop instead.
    virtual DWORD AcquireUntil(uint64_t deadlineMs);
};

using ObjectPtr = std::shared_ptr<Object>;

// The process's handle table: HANDLE values are small multiples of 4.
HANDLE Insert(ObjectPtr obj);
ObjectPtr Lookup(HANDLE h);  // null (and ERROR_INVALID_HANDLE) for a bad handle
bool Remove(HANDLE h);

// Anything SetEvent and ResetEvent work on.
class EventLike : public Object {
public:
    virtual void Set() = 0;
    virtual void Reset() = 0;
};

// A manual- or auto-reset event over an eventfd.
class EventObject : public EventLike {
public:
    EventObject(bool manualReset, bool initiallySet);
    ~EventObject() override;
    bool Ok() const { return m_fd >= 0; }
    int WaitFd() const override { return m_fd; }
    DWORD TryAcquire() override;
    void Undo() override;
    bool IsSignalled() override;
    DWORD AcquireUntil(uint64_t deadlineMs) override;
    void Set() override;
    void Reset() override;
    bool ManualReset() const { return m_manual; }

private:
    int m_fd = -1;
    bool m_manual;
    // A manual-reset event's state, kept beside its counter so that setting
    // a set event or resetting a clear one costs no system call (a queue sets
    // its event for every message that arrives).
    std::mutex m_stateLock;
    bool m_set = false;
};

// Named events, shared by the processes of one machine root. `existed` tells
// whether the name was already in use. Null, with the last error set, on failure.
ObjectPtr CreateNamedEvent(bool manualReset, bool initiallySet, const WCHAR* name, bool& existed);
// The same for an object made on behalf of user (see CreateEventForUserW).
ObjectPtr CreateNamedEventFor(bool manualReset, bool initiallySet, const WCHAR* name, uint32_t user, bool& existed);
// A client's own event that the service signals (see CreatePrivateEventW).
ObjectPtr CreatePrivateNamedEvent(bool manualReset, bool initiallySet, const WCHAR* name, bool& existed);
ObjectPtr OpenNamedEvent(const WCHAR* name);
// Removes the files of the named events no process holds any more: the
// holders of each ended without closing it (killed, or left without exit
// work), as the last holder's close would have. Returns how many went. The
// service calls it as it starts: a client session's events have names of
// their own, so nobody would ever open, and so end, them again.
size_t SweepLeftoverEvents();

// Monotonic milliseconds (real, not scaled) for deadlines.
uint64_t MonotonicMs();
// Deadline for a wait of `ms` product milliseconds (scaled; INFINITE never ends).
uint64_t DeadlineAfter(DWORD ms);
// Waits for fd readability until the deadline; false on time-out.
bool WaitFdUntil(int fd, uint64_t deadlineMs);

}  // namespace zuvo::kernel
