#include "platform/SocketName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zuvo::net {

SocketName::SocketName(const std::string& path) {
    m_addr.sun_family = AF_UNIX;
    if (path.empty()) {
        errno = ENOENT;
        return;
    }
    std::string name = path;
    if (path.size() >= sizeof m_addr.sun_path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash + 1 == path.size()) {
            errno = ENAMETOOLONG;
            return;
        }
        // O_PATH: nothing is read; the folder is only a place to resolve from.
        m_folder = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) return;
        name = "/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash);
        if (name.size() >= sizeof m_addr.sun_path) {
            errno = ENAMETOOLONG;
            return;
        }
    }
    std::memcpy(m_addr.sun_path, name.c_str(), name.size() + 1);
    m_ok = true;
}

SocketName::~SocketName() {
    if (m_folder >= 0) close(m_folder);
}

}  // namespace zuvo::net
