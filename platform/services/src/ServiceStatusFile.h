// The status record of one service in the run folder, and its control
// socket's path. Both are named after a hash of the service's name folded to
// lower case (names are case-insensitive), which also keeps the socket's path
// within the host's limit for socket names.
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
// The status record and its lock file: owner and group read and write.
inline constexpr unsigned kStatusFileMode = 0660;

std::string FoldedName(const std::u16string& name);
std::string StatusPath(const std::u16string& name);
std::string SocketPath(const std::u16string& name);

// Reads the record as stored; false when there is none (never started) or it
// is not a whole record of ours.
bool ReadStatus(const std::u16string& name, StatusRecord& rec);
// Replaces the record atomically (temporary file, flush, rename).
bool WriteStatus(const std::u16string& name, const StatusRecord& rec);

// Holds the service's status lock (a lock file beside the record) so that a
// read-change-write of the record by the starter and by the service itself
// never interleave.
class StatusLock {
public:
    explicit StatusLock(const std::u16string& name);
    ~StatusLock();
    StatusLock(const StatusLock&) = delete;
    StatusLock& operator=(const StatusLock&) = delete;

private:
    int m_fd = -1;
};

// Start time of a live process (field 22 of its stat record); 0 when the
// process does not exist or is a zombie.
uint64_t ProcessStartTicks(uint32_t pid);

// The status as callers see it: a dead process reads as stopped, a simulated
// start completes after its delay, a start whose process never appeared
// gives up after a while.
SERVICE_STATUS EffectiveStatus(const std::u16string& name, DWORD serviceType, bool simulated);

}  // namespace zuvo::services::detail
