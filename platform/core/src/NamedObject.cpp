#include "NamedObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/WinError.h"

namespace zuvo::kernel::named {

namespace {
constexpr mode_t kObjectMode = 0660;  // the service's user and group, nobody else

bool LockPresence(int fd, short type, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) == 0) return true;
        if (errno != EINTR) return false;
    }
}
}  // namespace

bool NameFits(const WCHAR* name) {
    size_t n = 0;
    while (name && name[n] && n <= MAX_PATH) ++n;
    if (n <= MAX_PATH) return true;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

void RestrictToOwnerAndGroup(int fd) {
    // Fails harmlessly when another member of the group created the file.
    (void)fchmod(fd, kObjectMode);
}

int OpenPresence(const std::string& path, bool create, bool& existed, const Setup& setup) {
    existed = false;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), kObjectMode);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ZuvoErrorFromErrno(errno));
        return -1;
    }
    bool fresh = LockPresence(fd, F_WRLCK, false);
    if (fresh && !create) {
        // A leftover file: the object it named is gone.
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    // A holder that is still setting the object up keeps the exclusive lock
    // until it is done; waiting for the shared lock waits for that.
    if (!fresh && !LockPresence(fd, F_RDLCK, true)) {
        DWORD err = ZuvoErrorFromErrno(errno);
        close(fd);
        SetLastError(err);
        return -1;
    }
    if (fresh) RestrictToOwnerAndGroup(fd);
    if (!setup(fd, fresh)) {
        DWORD err = GetLastError();
        close(fd);
        SetLastError(err == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : err);
        return -1;
    }
    // Turning the exclusive lock into a shared one is one step for the host:
    // no other opener can slip in between and take the object as fresh.
    if (fresh && !LockPresence(fd, F_RDLCK, false)) {
        DWORD err = ZuvoErrorFromErrno(errno);
        close(fd);
        SetLastError(err);
        return -1;
    }
    existed = !fresh;
    return fd;
}

}  // namespace zuvo::kernel::named
