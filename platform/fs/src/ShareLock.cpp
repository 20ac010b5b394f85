#include "ShareLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/WinError.h"

namespace zuvo::fs {

namespace {

// Far beyond any real file size, so the lock bytes never meet file data.
constexpr off_t kLockBase = off_t(1) << 62;
constexpr int kAccessByte[3] = {0, 1, 2};
constexpr int kDenyByte[3] = {3, 4, 5};

bool Locked(int fd, int byte) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + byte;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool Hold(int fd, int byte) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + byte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int OpenLockFd(int fd, const std::string& hostPath) {
    int lfd = -1;
    if (fd >= 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        lfd = open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } else {
        lfd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    return lfd;
}

// The guard around a check-and-record is held by our own openers for a few
// system calls only. Anyone else who can open the file could hold it for
// ever, so it is never waited for without an end: a guard still taken after
// this long means a stranger holds it, and the open fails as a sharing
// conflict does.
constexpr int kGuardWaitMs = 200;

bool TakeGuard(int lfd) {
    int slept = 0;
    for (int pause = 1;;) {
        if (flock(lfd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || slept >= kGuardWaitMs) return false;
        usleep(static_cast<useconds_t>(pause) * 1000);
        slept += pause;
        pause = pause < 16 ? pause * 2 : 16;
    }
}

bool Conflicts(int lfd, unsigned access, unsigned share) {
    for (int i = 0; i < 3; ++i) {
        unsigned bit = 1u << i;
        if ((access & bit) && Locked(lfd, kDenyByte[i])) return true;
        if (!(share & bit) && Locked(lfd, kAccessByte[i])) return true;
    }
    return false;
}

}  // namespace

ShareLock::~ShareLock() { Release(); }

void ShareLock::Release() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool ShareLock::Acquire(int fd, const std::string& hostPath, unsigned access, unsigned share) {
    Release();
    access &= kAll;
    share &= kAll;
    // An open that touches no data (attributes only) is never refused.
    if (access == 0) return true;
    int lfd = OpenLockFd(fd, hostPath);
    if (lfd < 0) return true;
    if (!TakeGuard(lfd)) {
        close(lfd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    bool ok = !Conflicts(lfd, access, share);
    if (ok) {
        for (int i = 0; i < 3; ++i) {
            unsigned bit = 1u << i;
            if (access & bit) Hold(lfd, kAccessByte[i]);
            if (!(share & bit)) Hold(lfd, kDenyByte[i]);
        }
    }
    flock(lfd, LOCK_UN);
    if (!ok) {
        close(lfd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    m_fd = lfd;
    return true;
}

bool MayAccess(const std::string& hostPath, unsigned access) {
    int lfd = OpenLockFd(-1, hostPath);
    if (lfd < 0) return true;
    if (!TakeGuard(lfd)) {
        close(lfd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    bool ok = !Conflicts(lfd, access & kAll, kAll);
    flock(lfd, LOCK_UN);
    close(lfd);
    if (!ok) SetLastError(ERROR_SHARING_VIOLATION);
    return ok;
}

}  // namespace zuvo::fs
