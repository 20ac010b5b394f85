#include "ZuvoLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "ISleep.h"
#include "Win32Sleep.h"
#include "platform/Paths.h"
#include "platform/Threads.h"

ILogger::~ILogger() = default;
ISleep::~ISleep() = default;

namespace {

// The product's mode for files that are not secrets.
constexpr mode_t kLogMode = 0640;

// Every logger of the process writes and rotates under this lock: clients on
// different threads may log to the same file.
std::mutex& WritersLock() {
    static std::mutex lock;
    return lock;
}

int OpenForAppend(const std::string& host) {
    return open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kLogMode);
}

}  // namespace

ZuvoLogger::ZuvoLogger() = default;

ZuvoLogger::~ZuvoLogger() { Close(); }

void ZuvoLogger::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_bOpen = false;
}

bool ZuvoLogger::Open(const std::string& path) {
    std::lock_guard<std::mutex> hold(WritersLock());
    Close();
    // 8-bit text: each byte is the code unit of the same value.
    std::u16string wide;
    for (unsigned char c : path) wide.push_back(static_cast<char16_t>(c));
    m_hostPath.clear();
    if (!zuvo::fs::ToHostPath(wide.c_str(), m_hostPath)) return false;
    m_fd = OpenForAppend(m_hostPath);
    m_bOpen = m_fd >= 0;
    if (m_bOpen) m_bEnabled = 1;
    return m_bOpen;
}

void ZuvoLogger::SetEnabled(int enabled) { m_bEnabled = enabled; }

bool ZuvoLogger::Prepare(size_t bytes) {
    struct stat atPath, held;
    if (stat(m_hostPath.c_str(), &atPath) != 0 || fstat(m_fd, &held) != 0 || atPath.st_ino != held.st_ino ||
        atPath.st_dev != held.st_dev) {
        close(m_fd);
        m_fd = OpenForAppend(m_hostPath);
        if (m_fd < 0 || fstat(m_fd, &held) != 0) return false;
    }
    if (held.st_size == 0 || static_cast<uint64_t>(held.st_size) + bytes <= MAX_LOG_BYTES) return true;
    std::string backup = m_hostPath + ".bak";
    if (rename(m_hostPath.c_str(), backup.c_str()) != 0) return false;
    close(m_fd);
    m_fd = OpenForAppend(m_hostPath);
    return m_fd >= 0;
}

void ZuvoLogger::Write(const std::string& line) {
    if (!m_bEnabled || !m_bOpen) return;
    std::lock_guard<std::mutex> hold(WritersLock());
    std::string text = line + "\n";
    if (m_fd < 0 || !Prepare(text.size())) return;
    // One write per line: with O_APPEND it lands whole at the end.
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void Win32Sleep::Sleep(uint32_t seconds) {
    // Long delays are refused by the session before they get here; the
    // product clock lets a test run them faster.
    ::Sleep(static_cast<DWORD>(seconds) * 1000u);
}
