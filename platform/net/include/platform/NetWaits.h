// Bounds on the blocking network calls of one thread. A caller that must not
// hang on the outside world (an upload thread, a name lookup with a time-out)
// opens a scope; while it lives, the calls made on that thread honour it:
// - connect() waits at most connectMs for the connection;
// - send() waits at most sendMs for the whole buffer to be taken;
// - a name lookup (DnsQuery_A) waits at most lookupMs for its answer;
// - an HTTP request ends at most requestMs after it was sent, however the
//   server answers (a reply that drips in, each byte within the receive
//   time-out, included), with ERROR_INTERNET_TIMEOUT;
// - setting the cancel event ends every one of these waits at once, and also
//   the waits of recv(), accept(), WSAPoll() and of the HTTP requests, which
//   then fail with WSAEINTR (or ERROR_INTERNET_OPERATION_CANCELLED).
// A time-out reports WSAETIMEDOUT (a lookup: ERROR_TIMEOUT). 0 (or a null
// cancel) takes the value of the enclosing scope, and without one leaves the
// call as it is. Scopes nest; the inner one is closed first.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/WinTypes.h"

namespace zuvo::kernel {
class Object;
}

namespace zuvo::net {

struct WaitLimits {
    DWORD connectMs = 0;
    DWORD sendMs = 0;
    DWORD lookupMs = 0;
    DWORD requestMs = 0;
    HANDLE cancel = nullptr;  // an event; never closed by the scope
};

class ScopedWaitLimits {
public:
    explicit ScopedWaitLimits(const WaitLimits& limits);
    ~ScopedWaitLimits();
    ScopedWaitLimits(const ScopedWaitLimits&) = delete;
    ScopedWaitLimits& operator=(const ScopedWaitLimits&) = delete;

    // The merged limits in force inside this scope.
    const WaitLimits& Limits() const { return m_limits; }
    int CancelFd() const;

private:
    WaitLimits m_limits;
    std::shared_ptr<zuvo::kernel::Object> m_cancel;  // kept alive while waited on
    const ScopedWaitLimits* m_outer;
};

// The calling thread's limits in force, or null outside every scope.
const WaitLimits* CurrentWaitLimits();

// The descriptor that becomes readable when the thread's cancel event is
// set, or -1 when the thread has none (or it is no event).
int CurrentCancelFd();

// Whether the thread's cancel event is set now.
bool CancelRequested();

// Monotonic milliseconds, real time, for network deadlines.
uint64_t NetNowMs();

}  // namespace zuvo::net
