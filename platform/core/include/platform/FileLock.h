// Waiting for a lock that another process holds on a file: the wait blocks
// on the lock itself (the host wakes it when the holder lets go or dies) and
// still ends at a deadline.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace zuvo::kernel {

// Takes an open-file-description lock (F_RDLCK or F_WRLCK) on `length` bytes
// of fd from `start`, waiting until deadlineMs (MonotonicMs; UINT64_MAX: no
// end; 0 or past: one try). False with errno set: EAGAIN when the deadline
// passed, another errno when the lock cannot be taken at all.
bool LockFileRange(int fd, short type, off_t start, off_t length, uint64_t deadlineMs);
// Gives the range back.
void UnlockFileRange(int fd, off_t start, off_t length);

}  // namespace zuvo::kernel
