/*
 * Decides how far to trust the process across a connected Unix socket, using the credentials the
 * kernel recorded for it rather than anything it sends. RightsOfPeer grades the peer, asking
 * UserInGroup when the recorded group does not match; ListenerTrusted gives a plain yes or no.
 * When the credentials cannot be read, both give their lowest answer.
 */
#include "platform/PeerRights.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"

namespace zuvo::safeopen {

bool UserInGroup(uid_t uid, gid_t gid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {
    }, *found = nullptr;
    // ERANGE means the entry did not fit: from 16384 bytes, six doublings reach the 1 MiB cap.
    while (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (!found) return false;
    if (found->pw_gid == gid) return true;
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int n = static_cast<int>(groups.size());
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) >= 0) {
            for (int i = 0; i < n; ++i)
                if (groups[static_cast<size_t>(i)] == gid) return true;
            return false;
        }
        // Too small: n now holds the number needed.
        groups.resize(static_cast<size_t>(n > static_cast<int>(groups.size()) ? n : 2 * n));
    }
    return false;
}

PeerRights RightsOfPeer(int connectedFd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return PeerRights::None;
    if (cred.uid == 0 || cred.uid == geteuid() || cred.uid == RootOwner()) return PeerRights::Manage;
    // The product's group is the machine root's group.
    struct stat st {};
    std::string root = machine::RootPath();
    if (root.empty() || stat(root.c_str(), &st) != 0) return PeerRights::None;
    // The credentials carry a single group, so membership through a supplementary group shows only
    // in the look-up.
    if (cred.gid == st.st_gid || UserInGroup(cred.uid, st.st_gid)) return PeerRights::Query;
    return PeerRights::None;
}

bool ListenerTrusted(int connectedFd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    // Stricter than RightsOfPeer: running as this process's own user is not enough by itself.
    return cred.uid == 0 || cred.uid == RootOwner();
}

}  // namespace zuvo::safeopen
