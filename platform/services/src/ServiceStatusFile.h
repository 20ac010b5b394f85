// The status record of one service, its status lock and its control
// socket's path. They are named after a hash of the service's name folded to
// lower case (names are case-insensitive), which also keeps the socket's path
// within the host's limit for socket names.
//
// Where they live decides who may forge them. A service that runs a program
// keeps them in the services folder of the machine root (0750, written only
// by the root's owner and root: the service's user and the manager), so no
// member of the product's group can create, replace or lock them. A service
// of the simulated machine has no process: every member changes the
// simulated machine, so its record and lock stay in the run folder, opened
// through safeopen like every name there.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Services.h"

namespace zuvo::services::detail {

struct StatusRecord {
    uint32_t magic;
    uint32_t version;
    SERVICE_STATUS status;
    uint32_t pid;             // the service's process; 0 before it is known or for a simulated service
    uint64_t pidStartTicks;   // the process's start time (host clock ticks), so a reused pid is not mistaken
    uint64_t pendingSinceMs;  // monotonic ms when a start was asked for
    uint64_t readyAtMs;       // simulated services: monotonic ms when a pending start completes
};
static_assert(sizeof(StatusRecord) == 64);

inline constexpr uint32_t kStatusMagic = 0x5356535Au;  // "ZSVS"
inline constexpr uint32_t kStatusVersion = 1;

// The folder of the services that run a program: "<root>/services", made
// when missing if `make` is set (by a writer: readers find no record in a
// folder that is not there). Empty when the root is refused.
std::string ServicesFolder(bool make);

std::string FoldedName(const std::u16string& name);
// `simulated` chooses the folder (see above); `make` makes it when missing.
std::string StatusPath(const std::u16string& name, bool simulated, bool make = false);
// Removes the temporaries of the service's record that writers which are
// gone left (every writer holds the status lock while it has one): at each
// start, since a process sweeps its folders once only.
void RemoveStatusLeftovers(const std::u16string& name, bool simulated);
std::string SocketPath(const std::u16string& name, bool make = false);

// Whether this process may start, stop and send power controls to a service
// that runs a program, and write its status: root or the root's owner.
bool MayManagePrograms();

// Reads the record as stored; false when there is none (never started) or it
// is not a whole record of ours.
bool ReadStatus(const std::u16string& name, bool simulated, StatusRecord& rec);
// Replaces the record atomically (temporary file, flush, rename). The first
// write of a process also removes the temporaries of writers that are gone.
bool WriteStatus(const std::u16string& name, bool simulated, const StatusRecord& rec);

// Holds the service's status lock (a lock file beside the record) so that a
// read-change-write of the record by the starter and by the service itself
// never interleave. A lock that another holder keeps past a few seconds is
// not waited for (without `wait`, not at all): Held() is then false and the
// caller fails with Error() (ERROR_SERVICE_DATABASE_LOCKED;
// ERROR_ACCESS_DENIED when the lock file cannot be opened, or is not a file
// this process may trust).
class StatusLock {
public:
    StatusLock(const std::u16string& name, bool simulated, bool wait = true);
    ~StatusLock();
    StatusLock(const StatusLock&) = delete;
    StatusLock& operator=(const StatusLock&) = delete;
    bool Held() const { return m_held; }
    DWORD Error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_held = false;
    DWORD m_error = ERROR_ACCESS_DENIED;
};

// Start time of a live process (field 22 of its stat record); 0 when the
// process does not exist or is a zombie whose every thread has ended.
uint64_t ProcessStartTicks(uint32_t pid);

// The status as callers see it: a dead process reads as stopped, a simulated
// start completes after its delay, a start whose process never appeared
// gives up after a while.
// `pid` (when given) receives the service's process when it lives, else 0.
SERVICE_STATUS EffectiveStatus(const std::u16string& name, DWORD serviceType, bool simulated, uint32_t* pid = nullptr);

}  // namespace zuvo::services::detail
