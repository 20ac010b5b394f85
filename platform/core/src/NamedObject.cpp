#include "NamedObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/FileLock.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/WinError.h"

namespace zuvo::kernel::named {

namespace {
constexpr mode_t kObjectMode = 0660;  // the service's user and group, nobody else

// A holder sets an object up in a few system calls; one that keeps the
// exclusive lock longer than this is stuck, and the open fails rather than
// waiting for ever.
constexpr uint64_t kSetupWaitMs = 5000;

bool LockPresence(int fd, short type, bool wait) {
    return LockFileRange(fd, type, 0, 1, wait ? MonotonicMs() + kSetupWaitMs : 0);
}

// Whether fd is still the file at path: a last holder removes the file while
// it holds it exclusively, so an opener that got the file just before must
// start again with a fresh one.
// Says whose a refused name is, once per name.
void Refused(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    static std::mutex lock;
    static auto* said = new std::set<std::string>;
    std::lock_guard<std::mutex> g(lock);
    if (said->insert(path).second)
        std::fprintf(stderr,
                     "zuvo: refusing the named object %s: it was made by user %u, not by this user, root, the "
                     "machine root's owner or the user it is for\n",
                     path.c_str(), static_cast<unsigned>(st.st_uid));
}

bool StillAt(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

safeopen::Owner OwnerRule() {
    uid_t me = geteuid();
    return me == 0 || me == safeopen::RootOwner() ? safeopen::Owner::Trusted : safeopen::Owner::Anyone;
}

int OpenPresence(const std::string& path, bool create, bool& existed, const Setup& setup) {
    return OpenPresence(path, create, existed, setup, Rules{});
}

mode_t ModeFor(const std::string& path, mode_t mode) {
    const uid_t me = geteuid();
    if (me == 0 || me == safeopen::RootOwner()) return mode;
    const std::string session = machine::SessionPath();
    if (!session.empty() && path.size() > session.size() && path.compare(0, session.size(), session) == 0 &&
        path[session.size()] == '/')
        return mode & 0700;
    return mode;
}

int OpenPresence(const std::string& path, bool create, bool& existed, const Setup& setup, const Rules& given) {
    existed = false;
    Rules rules = given;
    rules.mode = ModeFor(path, given.mode);
    const safeopen::Expect expect{safeopen::Kind::File, rules.owner, rules.alsoUser};
    if (path.empty()) {
        // No run folder: the machine root or the folder was refused.
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    int fd = -1;
    bool fresh = false;
    for (int attempt = 0;; ++attempt) {
        // Any member may have made the file: it must be a plain file of the
        // run folder, never a link a member planted to a file of root's.
        bool made = false;
        fd = create ? safeopen::OpenOrCreate(path, O_RDWR, rules.mode, expect, made)
                    : safeopen::OpenExisting(path, O_RDWR, expect);
        if (fd < 0 && errno == EACCES && rules.readOnlyFallback) fd = safeopen::OpenExisting(path, O_RDONLY, expect);
        if (fd < 0) {
            const int err = errno;
            if (err == EACCES && rules.owner == safeopen::Owner::Trusted) Refused(path);
            SetLastError(err == ENOENT ? ERROR_FILE_NOT_FOUND : ZuvoErrorFromErrno(err));
            return -1;
        }
        fresh = LockPresence(fd, F_WRLCK, false);
        // A holder that is still setting the object up keeps the exclusive
        // lock until it is done; waiting for the shared lock waits for that.
        if (!fresh && !LockPresence(fd, F_RDLCK, true)) {
            DWORD err = errno == EAGAIN ? ERROR_TIMEOUT : ZuvoErrorFromErrno(errno);
            close(fd);
            SetLastError(err);
            return -1;
        }
        if (StillAt(fd, path) || attempt >= 100) break;
        close(fd);
    }
    if (fresh && !create) {
        // A leftover file: the object it named is gone.
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    if (fresh) (void)fchmod(fd, rules.mode);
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

void ClosePresence(int fd, const std::string& path, std::initializer_list<const std::string*> companions) {
    if (fd < 0) return;
    // Exclusive only when no other handle of any process holds the object:
    // then it ends here, and so do its files. Companions go first, so that a
    // new object made under the same name never finds an old one.
    if (!path.empty() && LockPresence(fd, F_WRLCK, false) && StillAt(fd, path)) {
        for (const std::string* c : companions)
            if (c && !c->empty()) unlink(c->c_str());
        unlink(path.c_str());
    }
    close(fd);
}

}  // namespace zuvo::kernel::named
