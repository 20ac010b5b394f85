#include "ServiceStatusFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Text.h"

namespace zuvo::services::detail {

namespace {

// A start whose process never reported back is given up after this long.
constexpr uint64_t kOrphanPendingMs = 30000;
// A holder of the status lock reads and rewrites a 64-byte record; one that
// keeps it longer than this is stuck, and nobody waits for it any longer.
constexpr uint64_t kStatusLockWaitMs = 3000;
constexpr mode_t kServicesFolderMode = 02750;  // the group reads and reaches the sockets
constexpr mode_t kStatusMode = 0640;           // the group reads the status; writers replace it whole
constexpr mode_t kSimulatedStatusMode = 0660;  // every member may have to rewrite it in place
constexpr mode_t kProgramLockMode = 0600;      // only the service's user and root may hold it
constexpr mode_t kSimulatedLockMode = 0660;    // every member changes the simulated machine

safeopen::Expect RecordExpect(bool simulated) {
    return {safeopen::Kind::File, simulated ? safeopen::Owner::Anyone : safeopen::Owner::Trusted};
}

// Root makes files of the services folder for the root's owner, who runs the
// services as well.
void GiveToRootOwner(int fd) {
    if (geteuid() != 0) return;
    uid_t owner = safeopen::RootOwner();
    if (owner != 0) (void)fchown(fd, owner, static_cast<gid_t>(-1));
}

std::string Folder(bool simulated, bool make) { return simulated ? machine::RunPath() : ServicesFolder(make); }

std::string HashedBase(const std::u16string& name, bool simulated, bool make) {
    std::string folded = FoldedName(name);
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : folded) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "svc-%016llx", static_cast<unsigned long long>(h));
    std::string folder = Folder(simulated, make);
    return folder.empty() ? std::string() : folder + "/" + buf;
}

// Once per folder and process: the temporaries of writers that died.
void SweepOnce(const std::string& folder) {
    static std::mutex lock;
    static auto* swept = new std::set<std::string>;  // never destroyed: writes may run during exit
    {
        std::lock_guard<std::mutex> g(lock);
        if (!swept->insert(folder).second) return;
    }
    safeopen::SweepTemporaries(folder, "svc-");
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string FoldedName(const std::u16string& name) {
    std::u16string folded = name;
    for (auto& c : folded) c = text::FoldLower(c);
    return text::ToUtf8(folded);
}

std::string ServicesFolder(bool make) {
    std::string root = machine::RootPath();
    if (root.empty()) return {};
    // Only the root's owner and root may make names in the root, so a
    // folder found there is theirs.
    std::string folder = root + "/services";
    if (!make) return folder;
    if (!machine::MakeTrustedFolder(folder, kServicesFolderMode)) return {};
    if (geteuid() == 0) {
        // Made by root for a root owned by the service's user: that user
        // writes it as well.
        struct stat st {};
        uid_t owner = safeopen::RootOwner();
        if (owner != 0 && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0)
            (void)lchown(folder.c_str(), owner, static_cast<gid_t>(-1));
    }
    return folder;
}

std::string StatusPath(const std::u16string& name, bool simulated, bool make) {
    std::string base = HashedBase(name, simulated, make);
    return base.empty() ? base : base + ".status";
}
std::string SocketPath(const std::u16string& name, bool make) {
    std::string base = HashedBase(name, false, make);
    return base.empty() ? base : base + ".sock";
}

bool MayManagePrograms() { return geteuid() == 0 || geteuid() == safeopen::RootOwner(); }

namespace {

// One whole record from the start of fd; false for anything else.
bool ReadRecord(int fd, StatusRecord& rec) {
    StatusRecord tmp{};
    ssize_t n;
    do {
        n = pread(fd, &tmp, sizeof tmp, 0);
    } while (n < 0 && errno == EINTR);
    char extra;
    bool more = n == static_cast<ssize_t>(sizeof tmp) && pread(fd, &extra, 1, sizeof tmp) > 0;
    if (n != static_cast<ssize_t>(sizeof tmp) || more || tmp.magic != kStatusMagic || tmp.version != kStatusVersion)
        return false;
    rec = tmp;
    return true;
}

// A simulated service's record that another member made cannot be replaced
// in the sticky run folder: it is rewritten where it is (the group may
// write it), under the status lock.
bool RewriteInPlace(const std::string& path, const StatusRecord& rec) {
    int fd = safeopen::OpenExisting(path, O_WRONLY, RecordExpect(true));
    if (fd < 0) return false;
    bool ok = pwrite(fd, &rec, sizeof rec, 0) == static_cast<ssize_t>(sizeof rec) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

bool ReadStatus(const std::u16string& name, bool simulated, StatusRecord& rec) {
    std::string path = StatusPath(name, simulated);
    if (path.empty()) return false;
    int fd = safeopen::OpenExisting(path, O_RDONLY, RecordExpect(simulated));
    if (fd < 0) return false;
    // A record rewritten in place could be read half old, half new: two
    // equal reads in a row are taken.
    StatusRecord first{}, second{};
    bool ok = false;
    for (int attempt = 0; attempt < 10 && !ok; ++attempt)
        ok = ReadRecord(fd, first) && ReadRecord(fd, second) && std::memcmp(&first, &second, sizeof first) == 0;
    close(fd);
    if (ok) rec = first;
    return ok;
}

void RemoveStatusLeftovers(const std::u16string& name, bool simulated) {
    const std::string path = StatusPath(name, simulated, false);
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return;
    safeopen::SweepTemporaries(path.substr(0, slash), path.substr(slash + 1) + ".tmp.");
}

bool WriteStatus(const std::u16string& name, bool simulated, const StatusRecord& rec) {
    std::string path = StatusPath(name, simulated, true);
    if (path.empty()) return false;
    SweepOnce(Folder(simulated, true));
    // Every member of the product's group reads the status (zuvo-sc, the
    // desktop application); writers replace the record whole.
    std::string tmp;
    int fd = safeopen::CreateTemporary(path, machine::CreationMode(simulated ? kSimulatedStatusMode : kStatusMode),
                                       tmp);
    if (fd < 0) return false;
    if (!simulated) GiveToRootOwner(fd);
    bool ok = WriteAll(fd, &rec, sizeof rec) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    int err = errno;
    unlink(tmp.c_str());
    return ok && simulated && (err == EPERM || err == EACCES) && RewriteInPlace(path, rec);
}

StatusLock::StatusLock(const std::u16string& name, bool simulated, bool wait) {
    std::string base = HashedBase(name, simulated, true);
    if (base.empty()) return;
    std::string path = base + ".lock";
    bool created = false;
    m_fd = safeopen::OpenOrCreate(path, O_RDWR,
                                  simulated ? machine::CreationMode(kSimulatedLockMode) : kProgramLockMode,
                                  RecordExpect(simulated), created);
    if (m_fd >= 0 && created && !simulated) GiveToRootOwner(m_fd);
    if (m_fd < 0 && errno == EACCES && simulated) {
        // A lock file another member made without the group's write right:
        // a read-only descriptor takes the same lock.
        m_fd = safeopen::OpenExisting(path, O_RDONLY, RecordExpect(simulated));
    }
    if (m_fd < 0) return;
    m_error = ERROR_SERVICE_DATABASE_LOCKED;
    // A conflict never blocks without an end: short tries until the deadline.
    uint64_t deadline = kernel::MonotonicMs() + (wait ? kStatusLockWaitMs : 0);
    for (unsigned pause = 1;; pause = pause < 16 ? pause * 2 : pause) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            m_error = ERROR_SUCCESS;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (kernel::MonotonicMs() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

StatusLock::~StatusLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

namespace {

// Whether the process has a thread besides its first one (/proc's task list).
bool OtherThreadsLeft(uint32_t pid) {
    DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!tasks) return false;
    const std::string first = std::to_string(pid);
    bool other = false;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.' || first == entry->d_name) continue;
        other = true;
        break;
    }
    closedir(tasks);
    return other;
}

}  // namespace

uint64_t ProcessStartTicks(uint32_t pid) {
    if (pid == 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return 0;
    std::string line;
    std::getline(in, line);
    // The command name may hold spaces and parentheses: fields are counted
    // after its last ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    fields >> state;
    // A killed process's first thread may have ended while others are still
    // ending, holding its files (its single-instance lock among them): it
    // lives until its last thread has gone.
    if ((state == "Z" || state == "X") && !OtherThreadsLeft(pid)) return 0;
    std::string field;
    // Fields 4..21 come before the start time (field 22).
    for (int i = 4; i <= 21; ++i) fields >> field;
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

SERVICE_STATUS EffectiveStatus(const std::u16string& name, DWORD serviceType, bool simulated, uint32_t* pid) {
    SERVICE_STATUS out{};
    out.dwServiceType = serviceType;
    out.dwCurrentState = SERVICE_STOPPED;
    if (pid) *pid = 0;
    StatusRecord rec;
    if (!ReadStatus(name, simulated, rec)) return out;
    out = rec.status;
    out.dwServiceType = serviceType;
    if (out.dwCurrentState == SERVICE_STOPPED) return out;
    uint64_t now = kernel::MonotonicMs();
    if (simulated) {
        if (out.dwCurrentState == SERVICE_START_PENDING && now >= rec.readyAtMs) {
            out.dwCurrentState = SERVICE_RUNNING;
            out.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
            out.dwCheckPoint = 0;
            out.dwWaitHint = 0;
        }
        return out;
    }
    bool alive;
    if (rec.pid == 0) alive = now - rec.pendingSinceMs < kOrphanPendingMs;
    else alive = ProcessStartTicks(rec.pid) == rec.pidStartTicks && rec.pidStartTicks != 0;
    if (!alive) {
        out.dwCurrentState = SERVICE_STOPPED;
        out.dwControlsAccepted = 0;
        out.dwCheckPoint = 0;
        out.dwWaitHint = 0;
        out.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
    } else if (pid) {
        *pid = rec.pid;
    }
    return out;
}

}  // namespace zuvo::services::detail
