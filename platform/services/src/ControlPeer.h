// Who is at the other end of a service's control socket, for both ends.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace zuvo::services::detail {

// The service's side: what a connected caller may do.
enum class PeerRights {
    None,    // not of this machine: answered ERROR_ACCESS_DENIED
    Query,   // a member of the product's group (by its primary or any other group): interrogate only
    Manage,  // root, the service's own user or the machine root's owner: every control
};

// The one peer check of every control socket: from the peer's credentials
// (SO_PEERCRED) and the group database.
PeerRights RightsOfPeer(int connectedFd);

// Whether `uid` belongs to the group `gid`: as its primary group or any of
// its other groups in the group database.
bool UserInGroup(uid_t uid, gid_t gid);

// The caller's side: whether the socket's listener is the service's own
// process `pid`, run by root or the machine root's owner (the users a
// service runs as). A socket anyone else made is never sent a control.
bool PeerIsService(int connectedFd, uint32_t pid);

}  // namespace zuvo::services::detail
