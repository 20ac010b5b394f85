#include "SetupLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/Format.h"
#include "platform/Paths.h"

namespace helper {
namespace {

constexpr const WCHAR* kLogName = u".\\SetupWizard.txt";
// The line buffer in characters; a line that leaves room for them ends in
// CR LF, a longer one is cut and written without.
constexpr size_t kLineChars = 1024;
constexpr int kRoomForLineEnd = 1022;

class LogFile {
public:
    ~LogFile() { Close(); }

    void Write(const WCHAR* format, va_list args) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd < 0 && !Open()) return;
        WCHAR line[kLineChars] = {};
        int length = ZuvoVFormatW(line, kLineChars, format, args);
        if (length < 0) return;
        if (length >= static_cast<int>(kLineChars)) length = static_cast<int>(kLineChars) - 1;
        if (length < kRoomForLineEnd) {
            line[length++] = u'\r';
            line[length++] = u'\n';
        }
        // UTF-16LE, two bytes a character, no byte-order mark.
        std::string bytes;
        bytes.reserve(static_cast<size_t>(length) * 2);
        for (int i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(line[i] & 0xFF));
            bytes.push_back(static_cast<char>(line[i] >> 8));
        }
        // Opened for appending: the wizard writes the same file from its own
        // process, and every line lands after whatever either wrote last.
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    void Close() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    // Opens the existing file for appending; never makes it, follows no
    // link, and takes only a regular file of this user's or root's.
    bool Open() {
        std::string host;
        if (!zuvo::fs::ToHostPath(kLogName, host)) return false;
        int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

    std::mutex m_lock;
    int m_fd = -1;
};

LogFile& TheLog() {
    static LogFile log;
    return log;
}

}  // namespace

void Log(const WCHAR* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    TheLog().Write(format, args);
    va_end(args);
}

void CloseLog() { TheLog().Close(); }

}  // namespace helper
