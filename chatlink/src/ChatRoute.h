// Where the chat session's connection goes. libstrophe opens its own
// socket, so the session routes as the platform's socket connect does: the
// outside-hosts table first, the name through the platform's resolver with
// a deadline, and on a simulated machine only as its uplink allows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace NChatRoute {

struct Endpoint {
    std::string address;  // an IP address, handed to libstrophe as the alternative host
    uint16_t port = 0;
};

// A name lookup of the chat server gives up after this long.
inline constexpr uint32_t kLookupMs = 10000;

// The endpoint of the configured host and port; false (why says why) when
// the host cannot be resolved, its table entry cannot be read, or the
// simulated machine has no way out for it. Setting `cancel` (an event, may
// be null) ends the lookup at once.
bool ResolveChatServer(const std::string& host, int port, HANDLE cancel, Endpoint& out, std::string& why);

}  // namespace NChatRoute
