// The stanzas the chat session sends and reads, over libstrophe's stanza
// objects (which belong to the session's context and thread).
#pragma once

#include <strophe.h>

#include <ctime>
#include <string>
#include <vector>

#include "ChatStatus.h"

namespace NChatStanzas {

// Namespaces of the stanzas.
inline constexpr const char* kNsClient = "jabber:client";
inline constexpr const char* kNsCaps = "http://jabber.org/protocol/caps";  // entity capabilities
inline constexpr const char* kNsDelay = "jabber:x:delay";
inline constexpr const char* kNsPrivacy = "jabber:iq:privacy";
// The one privacy list the adapter keeps.
inline constexpr const char* kBlockList = "BlockList";

// The presence stanza of a status (presence.cpp's shape: status, priority,
// caps and delay stamp), stamped with `now` in UTC. The caller releases it.
xmpp_stanza_t* BuildPresence(xmpp_ctx_t* ctx, const NChatPresence::Status& status, std::time_t now);

// The chat stanza of a message whose body is already UTF-8 for the stream.
xmpp_stanza_t* BuildChatMessage(xmpp_ctx_t* ctx, const std::string& from, const std::string& to,
                                const std::string& body);

// An incoming "message" as the owner hears of it.
enum class MessageKind { Chat, Error, Dropped };
struct IncomingMessage {
    MessageKind kind = MessageKind::Dropped;
    std::string from;
    std::string body;  // UTF-8; empty without a body
};
IncomingMessage ReadMessage(xmpp_stanza_t* message);

// A contact's presence stanza read into a status record.
NChatPresence::Status ReadPresence(xmpp_stanza_t* presence);

// Privacy-list requests: "iq" from `from` with a "query" of the privacy
// namespace. The caller releases them.
xmpp_stanza_t* BuildListRequest(xmpp_ctx_t* ctx, const std::string& from, const std::string& id);
// Sets "BlockList" to the items of `current` (a "list" element of a reply,
// or null for none) with a deny item for `jid` added after them.
xmpp_stanza_t* BuildListWithItem(xmpp_ctx_t* ctx, const std::string& from, const std::string& id,
                                 xmpp_stanza_t* current, const std::string& jid);
xmpp_stanza_t* BuildDefaultListRequest(xmpp_ctx_t* ctx, const std::string& from, const std::string& id);

// The "list" element named BlockList of a privacy reply; null when absent.
xmpp_stanza_t* FindBlockList(xmpp_stanza_t* reply);
// Whether the list holds a "jid" item with this value.
bool ListHoldsJid(xmpp_stanza_t* list, const std::string& jid);
// Whether an error reply says the list does not exist ("item-not-found").
bool IsItemNotFound(xmpp_stanza_t* reply);

// The text of a stanza (for tests and traces); empty on failure.
std::string StanzaText(xmpp_stanza_t* stanza);

}  // namespace NChatStanzas
