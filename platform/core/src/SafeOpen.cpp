#include "platform/SafeOpen.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/MachineRoot.h"

namespace zuvo::safeopen {

namespace {

int Refuse(int fd) {
    if (fd >= 0) close(fd);
    errno = EACCES;
    return -1;
}

// Open's answer to a final link under O_NOFOLLOW is ELOOP, to a folder
// opened for writing EISDIR: either is a name of the wrong kind, refused.
int OpenAnswer(int fd) {
    if (fd < 0 && (errno == ELOOP || errno == EISDIR)) errno = EACCES;
    return fd;
}

bool ProcessGone(pid_t pid) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0) return errno == ESRCH;
    // Ended but not yet reaped (its parent may never reap it): it writes
    // nothing again either.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && (line[end + 2] == 'Z' || line[end + 2] == 'X');
}

}  // namespace

uid_t RootOwner() {
    std::string root = machine::RootPath();
    struct stat st {};
    if (root.empty() || stat(root.c_str(), &st) != 0) return 0;
    return st.st_uid;
}

bool Check(int fd, Expect expect) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (st.st_nlink == 0) {
        // Removed between the open and this look (its last holder let the
        // named object go): the name no longer leads to it, so it is gone,
        // not refused; an opener tries the name again.
        errno = ENOENT;
        return false;
    }
    bool kindOk = false;
    switch (expect.kind) {
    case Kind::File: kindOk = S_ISREG(st.st_mode) && st.st_nlink == 1; break;
    case Kind::Fifo: kindOk = S_ISFIFO(st.st_mode) && st.st_nlink == 1; break;
    case Kind::Socket: kindOk = S_ISSOCK(st.st_mode); break;
    }
    bool ownerOk = true;
    switch (expect.owner) {
    case Owner::Anyone: break;
    case Owner::Self: ownerOk = st.st_uid == geteuid(); break;
    case Owner::Trusted:
        ownerOk = st.st_uid == geteuid() || st.st_uid == 0 || st.st_uid == RootOwner() ||
                  (expect.alsoUser != kNoUser && st.st_uid == expect.alsoUser);
        break;
    }
    if (kindOk && ownerOk) return true;
    errno = EACCES;
    return false;
}

int OpenExisting(const std::string& path, int flags, Expect expect) {
    if (flags & O_CREAT) {
        errno = EINVAL;
        return -1;
    }
    // A FIFO is opened without waiting for its other end; a regular file
    // ignores the flag. The caller's own O_NONBLOCK stays as given.
    int fd = OpenAnswer(open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (fd < 0) return -1;
    if (Check(fd, expect)) return fd;
    if (errno == ENOENT) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return Refuse(fd);
}

int OpenOrCreate(const std::string& path, int flags, mode_t mode, Expect expect, bool& created) {
    created = false;
    flags &= ~(O_CREAT | O_EXCL | O_TRUNC);
    // Existing first: an O_CREAT open of someone else's file in a sticky
    // folder may be refused by the host's protection of such folders.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = OpenExisting(path, flags, expect);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = OpenAnswer(open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
        if (fd < 0) {
            if (errno == EEXIST) continue;  // made meanwhile: open it as existing
            return -1;
        }
        if (!Check(fd, expect) || fchmod(fd, mode) != 0) {
            int err = errno;
            close(fd);
            // Removed already: the name may be another opener's new file now.
            if (err == ENOENT) continue;
            unlink(path.c_str());
            errno = err;
            return -1;
        }
        created = true;
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

int CreateTemporary(const std::string& target, mode_t mode, std::string& path) {
    path = target + ".tmp." + std::to_string(getpid());
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = OpenAnswer(
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(0600)));
        if (fd >= 0) {
            if (!Check(fd, {Kind::File, Owner::Self}) || fchmod(fd, mode) != 0) {
                int err = errno;
                close(fd);
                unlink(path.c_str());
                errno = err;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST) return -1;
        // Removing a name never follows it; in a sticky folder it fails for
        // another user's name, and the second try then fails too.
        unlink(path.c_str());
    }
    return -1;
}

int SweepTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    static const std::string kMark = ".tmp.";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t mark = name.rfind(kMark);
        if (mark == std::string::npos || mark + kMark.size() >= name.size()) continue;
        std::string digits = name.substr(mark + kMark.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        if (pid == getpid() || !ProcessGone(pid)) continue;
        if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace zuvo::safeopen
