#include "ChatStanzas.h"

#include <cstdlib>
#include <cstring>

namespace NChatStanzas {

namespace {

xmpp_stanza_t* NewElement(xmpp_ctx_t* ctx, const char* name, const char* ns = nullptr) {
    xmpp_stanza_t* s = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(s, name);
    if (ns) xmpp_stanza_set_ns(s, ns);
    return s;
}

// Adds `child` to `parent` and gives up the caller's reference.
void Adopt(xmpp_stanza_t* parent, xmpp_stanza_t* child) { xmpp_stanza_add_child_ex(parent, child, 0); }

void AddTextChild(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name, const std::string& text) {
    xmpp_stanza_t* child = NewElement(ctx, name);
    if (!text.empty()) {
        xmpp_stanza_t* t = xmpp_stanza_new(ctx);
        xmpp_stanza_set_text_with_size(t, text.data(), text.size());
        Adopt(child, t);
    }
    Adopt(parent, child);
}

std::string TextOf(xmpp_stanza_t* s) {
    if (!s) return {};
    char* t = xmpp_stanza_get_text(s);
    if (!t) return {};
    std::string out(t);
    xmpp_free(xmpp_stanza_get_context(s), t);
    return out;
}

std::string Attribute(xmpp_stanza_t* s, const char* name) {
    const char* v = s ? xmpp_stanza_get_attribute(s, name) : nullptr;
    return v ? v : "";
}

xmpp_stanza_t* NewPrivacyIq(xmpp_ctx_t* ctx, const char* type, const std::string& from, const std::string& id,
                            xmpp_stanza_t*& query) {
    xmpp_stanza_t* iq = xmpp_iq_new(ctx, type, id.c_str());
    xmpp_stanza_set_ns(iq, kNsClient);
    xmpp_stanza_set_from(iq, from.c_str());
    query = NewElement(ctx, "query", kNsPrivacy);
    xmpp_stanza_add_child_ex(iq, query, 0);
    return iq;
}

// Cuts UTF-8 text to at most `limit` bytes, at a byte that starts a character.
std::string CutAtCharacter(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Whether `word` stands as a whole word (space-separated) in `list`.
bool HasWord(const std::string& list, const std::string& word) {
    size_t pos = 0;
    while ((pos = list.find(word, pos)) != std::string::npos) {
        bool startOk = pos == 0 || list[pos - 1] == ' ';
        size_t end = pos + word.size();
        bool endOk = end == list.size() || list[end] == ' ';
        if (startOk && endOk) return true;
        pos = end;
    }
    return false;
}

}  // namespace

xmpp_stanza_t* BuildPresence(xmpp_ctx_t* ctx, const NChatPresence::Status& status, std::time_t now) {
    xmpp_stanza_t* p = xmpp_presence_new(ctx);
    xmpp_stanza_set_ns(p, kNsClient);
    if (!status.available) {
        xmpp_stanza_set_type(p, "unavailable");
        return p;
    }
    using NChatPresence::Show;
    if (status.show != Show::Online && status.show != Show::Offline && status.show != Show::None) {
        const char* show = status.show == Show::ExtendedAway   ? "xa"
                           : status.show == Show::DoNotDisturb ? "dnd"
                           : status.show == Show::Chat         ? "chat"
                                                               : "away";
        AddTextChild(ctx, p, "show", show);
    }
    AddTextChild(ctx, p, "status", status.status);
    AddTextChild(ctx, p, "priority", std::to_string(status.priority));
    xmpp_stanza_t* caps = NewElement(ctx, "c", kNsCaps);
    xmpp_stanza_set_attribute(caps, "node", NChatPresence::kCapsNode);
    xmpp_stanza_set_attribute(caps, "ver", status.version.c_str());
    std::string ext;
    if (status.shareCapability) ext += "share-v1";
    if (status.voiceCapability) ext += " voice-v1";
    xmpp_stanza_set_attribute(caps, "ext", ext.c_str());
    Adopt(p, caps);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H:%M:%S", &utc);
    xmpp_stanza_t* delay = NewElement(ctx, "x", kNsDelay);
    xmpp_stanza_set_attribute(delay, "stamp", stamp);
    Adopt(p, delay);
    return p;
}

xmpp_stanza_t* BuildChatMessage(xmpp_ctx_t* ctx, const std::string& from, const std::string& to,
                                const std::string& body) {
    xmpp_stanza_t* m = NewElement(ctx, "message", kNsClient);
    xmpp_stanza_set_attribute(m, "from", from.c_str());
    xmpp_stanza_set_attribute(m, "to", to.c_str());
    xmpp_stanza_set_type(m, "chat");
    AddTextChild(ctx, m, "body", body);
    return m;
}

IncomingMessage ReadMessage(xmpp_stanza_t* message) {
    IncomingMessage in;
    const char* typeAttr = xmpp_stanza_get_type(message);
    std::string type = typeAttr ? typeAttr : "normal";
    if (type == "normal" || type == "chat") in.kind = MessageKind::Chat;
    else if (type == "error") in.kind = MessageKind::Error;
    else return in;
    in.from = Attribute(message, "from");
    in.body = TextOf(xmpp_stanza_get_child_by_name(message, "body"));
    return in;
}

NChatPresence::Status ReadPresence(xmpp_stanza_t* presence) {
    using NChatPresence::Show;
    NChatPresence::Status s;
    s.jid = Attribute(presence, "from");
    const char* type = xmpp_stanza_get_type(presence);
    s.available = !(type && std::strcmp(type, "unavailable") == 0);
    s.status = CutAtCharacter(TextOf(xmpp_stanza_get_child_by_name(presence, "status")),
                              NChatPresence::kStatusTextLimit);
    s.priority = std::atoi(TextOf(xmpp_stanza_get_child_by_name(presence, "priority")).c_str());
    std::string show = TextOf(xmpp_stanza_get_child_by_name(presence, "show"));
    s.show = show == "away"   ? Show::Away
             : show == "xa"   ? Show::ExtendedAway
             : show == "dnd"  ? Show::DoNotDisturb
             : show == "chat" ? Show::Chat
                              : Show::Online;
    if (xmpp_stanza_t* caps = xmpp_stanza_get_child_by_name(presence, "c")) {
        s.knowCapabilities = true;
        if (Attribute(caps, "node") == NChatPresence::kCapsNode) {
            s.clientOfOurFamily = true;
            s.version = Attribute(caps, "ver");
            std::string ext = Attribute(caps, "ext");
            s.voiceCapability = HasWord(ext, "voice-v1");
            s.shareCapability = HasWord(ext, "share-v1");
        }
    }
    if (xmpp_stanza_t* delay = xmpp_stanza_get_child_by_name_and_ns(presence, "x", kNsDelay))
        s.sentTime = Attribute(delay, "stamp");
    return s;
}

xmpp_stanza_t* BuildListRequest(xmpp_ctx_t* ctx, const std::string& from, const std::string& id) {
    xmpp_stanza_t* query = nullptr;
    xmpp_stanza_t* iq = NewPrivacyIq(ctx, "get", from, id, query);
    xmpp_stanza_t* list = NewElement(ctx, "list");
    xmpp_stanza_set_attribute(list, "name", kBlockList);
    Adopt(query, list);
    return iq;
}

xmpp_stanza_t* BuildListWithItem(xmpp_ctx_t* ctx, const std::string& from, const std::string& id,
                                 xmpp_stanza_t* current, const std::string& jid) {
    xmpp_stanza_t* query = nullptr;
    xmpp_stanza_t* iq = NewPrivacyIq(ctx, "set", from, id, query);
    xmpp_stanza_t* list = NewElement(ctx, "list");
    xmpp_stanza_set_attribute(list, "name", kBlockList);
    // Each item keeps its own order, so the new one goes after the highest.
    unsigned long highest = 0;
    for (xmpp_stanza_t* item = current ? xmpp_stanza_get_children(current) : nullptr; item;
         item = xmpp_stanza_get_next(item)) {
        const char* name = xmpp_stanza_get_name(item);
        if (!name || std::strcmp(name, "item") != 0) continue;
        unsigned long order = std::strtoul(Attribute(item, "order").c_str(), nullptr, 10);
        if (order > highest) highest = order;
        Adopt(list, xmpp_stanza_copy(item));  // the reply keeps its own
    }
    xmpp_stanza_t* item = NewElement(ctx, "item");
    xmpp_stanza_set_attribute(item, "type", "jid");
    xmpp_stanza_set_attribute(item, "value", jid.c_str());
    xmpp_stanza_set_attribute(item, "action", "deny");
    xmpp_stanza_set_attribute(item, "order", std::to_string(highest + 1).c_str());
    Adopt(list, item);
    Adopt(query, list);
    return iq;
}

xmpp_stanza_t* BuildDefaultListRequest(xmpp_ctx_t* ctx, const std::string& from, const std::string& id) {
    xmpp_stanza_t* query = nullptr;
    xmpp_stanza_t* iq = NewPrivacyIq(ctx, "set", from, id, query);
    xmpp_stanza_t* def = NewElement(ctx, "default");
    xmpp_stanza_set_attribute(def, "name", kBlockList);
    Adopt(query, def);
    return iq;
}

xmpp_stanza_t* FindBlockList(xmpp_stanza_t* reply) {
    xmpp_stanza_t* query = xmpp_stanza_get_child_by_name_and_ns(reply, "query", kNsPrivacy);
    for (xmpp_stanza_t* c = query ? xmpp_stanza_get_children(query) : nullptr; c; c = xmpp_stanza_get_next(c)) {
        const char* name = xmpp_stanza_get_name(c);
        if (name && std::strcmp(name, "list") == 0 && Attribute(c, "name") == kBlockList) return c;
    }
    return nullptr;
}

bool ListHoldsJid(xmpp_stanza_t* list, const std::string& jid) {
    for (xmpp_stanza_t* c = list ? xmpp_stanza_get_children(list) : nullptr; c; c = xmpp_stanza_get_next(c)) {
        const char* name = xmpp_stanza_get_name(c);
        if (name && std::strcmp(name, "item") == 0 && Attribute(c, "type") == "jid" && Attribute(c, "value") == jid)
            return true;
    }
    return false;
}

bool IsItemNotFound(xmpp_stanza_t* reply) {
    xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(reply, "error");
    return error && xmpp_stanza_get_child_by_name(error, "item-not-found");
}

std::string StanzaText(xmpp_stanza_t* stanza) {
    char* buf = nullptr;
    size_t len = 0;
    if (xmpp_stanza_to_text(stanza, &buf, &len) != XMPP_EOK || !buf) return {};
    std::string out(buf, len);
    xmpp_free(xmpp_stanza_get_context(stanza), buf);
    return out;
}

}  // namespace NChatStanzas
