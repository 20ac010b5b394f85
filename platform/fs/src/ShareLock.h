// Windows share modes between our processes, kept as open-file-description
// locks on far-away bytes of the file itself: each open handle holds a
// shared lock on one byte per access it has (read, write, delete) and one
// byte per sharing it refuses. An open asks, under a short exclusive guard,
// whether any other handle refuses what it wants or has what it refuses.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zuvo::fs {

enum ShareBits : unsigned { kRead = 1, kWrite = 2, kDelete = 4, kAll = 7 };

class ShareLock {
public:
    ShareLock() = default;
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    // Opens a lock descriptor on the file behind `fd` (or on `hostPath` when
    // fd is -1) and, when access is not empty, checks for a conflict and
    // records this handle's access and refusals. False with
    // ERROR_SHARING_VIOLATION on a conflict; a file that cannot be opened for
    // locking is not shared-checked.
    bool Acquire(int fd, const std::string& hostPath, unsigned access, unsigned share);
    void Release();

private:
    int m_fd = -1;
};

// Whether the file at hostPath may be opened with `access` and full sharing
// at this moment (used by delete, move and rewrite, which hold no handle).
bool MayAccess(const std::string& hostPath, unsigned access);

}  // namespace zuvo::fs
