// Who is at the other end of a service's control socket, for both ends. The
// caller's rights come from the machine's one peer check (platform/PeerRights.h).
#pragma once

#include <cstdint>

#include "platform/PeerRights.h"

namespace zuvo::services::detail {

using safeopen::PeerRights;
using safeopen::RightsOfPeer;

// The caller's side: whether the socket's listener is the service's own
// process `pid`, run by root or the machine root's owner (the users a
// service runs as). A socket anyone else made is never sent a control.
bool PeerIsService(int connectedFd, uint32_t pid);

}  // namespace zuvo::services::detail
