// Who is at the other end of a local socket of the product: the one check
// that every socket a service or a server listens on makes of a connected
// caller (the services' control sockets and the COM class sockets), and the
// check a caller makes of the listener before it sends anything.
#pragma once

#include <sys/types.h>

namespace zuvo::safeopen {

// What a connected caller may do.
enum class PeerRights {
    None,    // not of this machine: refused
    Query,   // a member of the product's group (by its primary or any other group)
    Manage,  // root, this process's own user or the machine root's owner
};

// From the peer's credentials (SO_PEERCRED) and the group database; the
// product's group is the machine root's group.
PeerRights RightsOfPeer(int connectedFd);

// Whether `uid` belongs to the group `gid`: as its primary group or any of
// its other groups in the group database.
bool UserInGroup(uid_t uid, gid_t gid);

// The caller's side: whether the socket's listener runs as root or as the
// machine root's owner, the users a service or a server runs as. A socket
// anyone else made is never sent a byte.
bool ListenerTrusted(int connectedFd);

}  // namespace zuvo::safeopen
