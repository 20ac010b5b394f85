// A presence record: what this client announces, and what a contact's
// presence stanza says.
#pragma once

#include <string>

namespace NChatPresence {

enum class Show : int {
    None = 0,
    Offline = 1,
    ExtendedAway = 2,  // "xa"
    Away = 3,
    DoNotDisturb = 4,  // "dnd"
    Online = 5,
    Chat = 6,
};

struct Status {
    std::string jid;
    int priority = 0;
    Show show = Show::None;
    std::string status;
    bool available = false;
    bool knowCapabilities = false;
    bool voiceCapability = false;
    bool shareCapability = false;
    bool clientOfOurFamily = false;  // the caps node is ours
    std::string version;
    std::string sentTime;
};

// The "node" URI of the capabilities child: names this client family, in
// what we announce and in what we recognise.
inline constexpr const char* kCapsNode = "http://chat.zuvo.example/caps";
// The client version announced with the capabilities.
inline constexpr const char* kClientVersion = "1.0.0.66";
// A contact's status text is kept to this many bytes (whole characters).
inline constexpr size_t kStatusTextLimit = 300;

}  // namespace NChatPresence
