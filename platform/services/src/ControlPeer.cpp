#include "ControlPeer.h"

#include <sys/socket.h>

namespace zuvo::services::detail {

bool PeerIsService(int connectedFd, uint32_t pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (pid == 0 || static_cast<uint32_t>(cred.pid) != pid) return false;
    return safeopen::ListenerTrusted(connectedFd);
}

}  // namespace zuvo::services::detail
