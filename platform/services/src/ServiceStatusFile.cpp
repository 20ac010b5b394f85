#include "ServiceStatusFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"

namespace zuvo::services::detail {

namespace {

// A start whose process never reported back is given up after this long.
constexpr uint64_t kOrphanPendingMs = 30000;

std::string HashedBase(const std::u16string& name) {
    std::string folded = FoldedName(name);
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : folded) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "svc-%016llx", static_cast<unsigned long long>(h));
    return machine::RunPath() + "/" + buf;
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

std::string StatusPath(const std::u16string& name) { return HashedBase(name) + ".status"; }
std::string SocketPath(const std::u16string& name) { return HashedBase(name) + ".sock"; }

bool ReadStatus(const std::u16string& name, StatusRecord& rec) {
    int fd = open(StatusPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    StatusRecord tmp{};
    ssize_t n;
    do {
        n = read(fd, &tmp, sizeof tmp);
    } while (n < 0 && errno == EINTR);
    char extra;
    bool more = n == static_cast<ssize_t>(sizeof tmp) && read(fd, &extra, 1) > 0;
    close(fd);
    if (n != static_cast<ssize_t>(sizeof tmp) || more || tmp.magic != kStatusMagic || tmp.version != kStatusVersion)
        return false;
    rec = tmp;
    return true;
}

bool WriteStatus(const std::u16string& name, const StatusRecord& rec) {
    std::string path = StatusPath(name);
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    if (fd < 0) return false;
    // Every member of the product's group reads the status (zuvo-sc, the
    // desktop application) and may start or stop the service, so the record
    // carries the group's write right too, within the process's umask.
    bool ok = fchmod(fd, machine::CreationMode(kStatusFileMode)) == 0;
    ok = ok && WriteAll(fd, &rec, sizeof rec) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

StatusLock::StatusLock(const std::u16string& name) {
    std::string path = HashedBase(name) + ".lock";
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (m_fd >= 0) {
        // Made by whoever first needed it; the group must open it too. On a
        // lock file of another member this fails and changes nothing.
        (void)fchmod(m_fd, machine::CreationMode(kStatusFileMode));
    } else if (errno == EACCES) {
        // A lock file made before the group could write it: a read-only
        // descriptor takes the same lock.
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (m_fd >= 0) {
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

StatusLock::~StatusLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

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
    if (state == "Z" || state == "X") return 0;
    std::string field;
    // Fields 4..21 come before the start time (field 22).
    for (int i = 4; i <= 21; ++i) fields >> field;
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

SERVICE_STATUS EffectiveStatus(const std::u16string& name, DWORD serviceType, bool simulated) {
    SERVICE_STATUS out{};
    out.dwServiceType = serviceType;
    out.dwCurrentState = SERVICE_STOPPED;
    StatusRecord rec;
    if (!ReadStatus(name, rec)) return out;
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
    }
    return out;
}

}  // namespace zuvo::services::detail
