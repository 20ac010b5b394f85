// The stanzas of the chat session: the presence we announce, how incoming
// messages and a contact's presence are read, and the privacy-list
// requests that block a contact.
#include <gtest/gtest.h>
#include <strophe.h>

#include <memory>
#include <string>

#include "ChatStanzas.h"
#include "ChatStatus.h"

namespace {

// Checks NChatStanzas without any connection: stanzas are built or parsed in memory and then
// judged by their fields, their attributes or their text. The fixture owns one libstrophe context
// per test, and the stanzas a test builds or parses live in that context. Reader tests go from XML
// through Parse to a Read or Find function; builder tests wrap the result in StanzaPtr and look at
// it through libstrophe, as text, or by reading it back. Top-level stanzas are owned by a
// StanzaPtr, while child pointers are borrowed from them and stay valid only as long as their
// parent.
struct CtxDeleter {
    void operator()(xmpp_ctx_t* c) const { xmpp_ctx_free(c); }
};
// Drops one reference. It fits stanzas the test owns, from Parse or a Build function; a child got
// from a getter must not be wrapped, since its parent still holds that reference.
struct StanzaDeleter {
    void operator()(xmpp_stanza_t* s) const { xmpp_stanza_release(s); }
};
using StanzaPtr = std::unique_ptr<xmpp_stanza_t, StanzaDeleter>;

class ChatStanzas : public ::testing::Test {
protected:
    // libstrophe gives null for XML it cannot parse, so the pointer returned here may be empty.
    StanzaPtr Parse(const std::string& xml) { return StanzaPtr(xmpp_stanza_new_from_string(m_ctx.get(), xml.c_str())); }
    // The context has to outlive its stanzas. It does, because a test body's locals are gone
    // before the fixture's members are destroyed.
    std::unique_ptr<xmpp_ctx_t, CtxDeleter> m_ctx{xmpp_ctx_new(nullptr, nullptr)};
};

TEST_F(ChatStanzas, PresenceAnnouncesCapsAndAStampInUtc) {
    NChatPresence::Status me;
    me.available = true;
    me.show = NChatPresence::Show::Online;
    me.knowCapabilities = true;
    me.clientOfOurFamily = true;
    me.version = NChatPresence::kClientVersion;
    std::time_t when = 1765756800 + 3 * 3600 + 4 * 60 + 5;  // 2025-12-15 03:04:05 UTC
    StanzaPtr p(NChatStanzas::BuildPresence(m_ctx.get(), me, when));
    std::string xml = NChatStanzas::StanzaText(p.get());
    // An available presence has no type attribute in XMPP, and being online is likewise said by
    // leaving out show.
    EXPECT_EQ(xml.find("type="), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<show"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<status/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<priority>0</priority>"), std::string::npos) << xml;
    xmpp_stanza_t* caps = xmpp_stanza_get_child_by_name_and_ns(p.get(), "c", "http://jabber.org/protocol/caps");
    ASSERT_NE(caps, nullptr) << xml;
    EXPECT_STREQ(xmpp_stanza_get_attribute(caps, "node"), NChatPresence::kCapsNode);
    // A literal on purpose of the check: the input is kClientVersion, so changing that constant
    // fails here until the expected text is changed too.
    EXPECT_STREQ(xmpp_stanza_get_attribute(caps, "ver"), "1.0.0.66");
    EXPECT_STREQ(xmpp_stanza_get_attribute(caps, "ext"), "");
    xmpp_stanza_t* delay = xmpp_stanza_get_child_by_name_and_ns(p.get(), "x", "jabber:x:delay");
    ASSERT_NE(delay, nullptr) << xml;
    // The offset of 3 h, 4 min and 5 s past midnight gives three different fields, so swapped ones
    // would show. A conversion to local time would fail on a machine whose zone is not UTC.
    EXPECT_STREQ(xmpp_stanza_get_attribute(delay, "stamp"), "20251215T03:04:05");

    // Only the flag changes; show, capabilities and version stay set. The unavailable presence
    // must still come out without a single child.
    me.available = false;
    StanzaPtr gone(NChatStanzas::BuildPresence(m_ctx.get(), me, when));
    EXPECT_STREQ(xmpp_stanza_get_type(gone.get()), "unavailable");
    EXPECT_EQ(xmpp_stanza_get_children(gone.get()), nullptr);
}

TEST_F(ChatStanzas, IncomingMessagesAreReadByType) {
    using NChatStanzas::MessageKind;
    struct Case {
        const char* xml;
        MessageKind kind;
        const char* body;
    };
    // A missing type and "normal" both count as chat, and a chat message without a body is still a
    // Chat with an empty text. A bounced message keeps its own body beside the error element.
    // Dropped kinds give no body although the XML has one.
    const Case cases[] = {
        {"<message from='a@x' type='chat'><body>hi</body></message>", MessageKind::Chat, "hi"},
        {"<message from='a@x'><body>untyped</body></message>", MessageKind::Chat, "untyped"},
        {"<message from='a@x' type='normal'><body>n</body></message>", MessageKind::Chat, "n"},
        {"<message from='a@x' type='chat'/>", MessageKind::Chat, ""},
        {"<message from='a@x' type='error'><body>back</body><error type='cancel'/></message>", MessageKind::Error,
         "back"},
        {"<message from='a@x' type='groupchat'><body>g</body></message>", MessageKind::Dropped, ""},
        {"<message from='a@x' type='headline'><body>h</body></message>", MessageKind::Dropped, ""},
    };
    for (const Case& c : cases) {
        StanzaPtr s = Parse(c.xml);
        ASSERT_TRUE(s) << c.xml;
        NChatStanzas::IncomingMessage in = NChatStanzas::ReadMessage(s.get());
        EXPECT_EQ(in.kind, c.kind) << c.xml;
        EXPECT_EQ(in.body, c.body) << c.xml;
        // For a dropped message the sender is left unspecified, so it is not compared.
        if (c.kind != MessageKind::Dropped) {
            EXPECT_EQ(in.from, "a@x") << c.xml;
        }
    }
}

TEST_F(ChatStanzas, ChatStanzaCarriesTheTextEscaped) {
    StanzaPtr m(NChatStanzas::BuildChatMessage(m_ctx.get(), "", "bob@x", "a<b & \"c\""));
    std::string xml = NChatStanzas::StanzaText(m.get());
    // The round trip proves the escaping: a raw "<" or "&" would make the parse fail, and text
    // escaped twice would come back with entities in it instead of the original characters.
    StanzaPtr back = Parse(xml);
    ASSERT_TRUE(back) << xml;
    EXPECT_STREQ(xmpp_stanza_get_type(back.get()), "chat");
    EXPECT_STREQ(xmpp_stanza_get_attribute(back.get(), "to"), "bob@x");
    EXPECT_EQ(NChatStanzas::ReadMessage(back.get()).body, "a<b & \"c\"");
}

TEST_F(ChatStanzas, ContactPresenceIsParsedIntoAStatus) {
    using NChatPresence::Show;
    struct Case {
        std::string xml;
        Show show;
        bool available;
    };
    // Without a show element, or with an unknown word such as "odd", the contact reads as Online.
    // Whether the contact is there at all is told by available alone: the unavailable case still
    // has show Online.
    const Case cases[] = {
        {"<presence from='a@x/r'/>", Show::Online, true},
        {"<presence from='a@x/r'><show>away</show></presence>", Show::Away, true},
        {"<presence from='a@x/r'><show>xa</show></presence>", Show::ExtendedAway, true},
        {"<presence from='a@x/r'><show>dnd</show></presence>", Show::DoNotDisturb, true},
        {"<presence from='a@x/r'><show>chat</show></presence>", Show::Chat, true},
        {"<presence from='a@x/r'><show>odd</show></presence>", Show::Online, true},
        {"<presence from='a@x/r' type='unavailable'/>", Show::Online, false},
    };
    for (const Case& c : cases) {
        StanzaPtr s = Parse(c.xml);
        NChatPresence::Status st = NChatStanzas::ReadPresence(s.get());
        EXPECT_EQ(st.show, c.show) << c.xml;
        EXPECT_EQ(st.available, c.available) << c.xml;
        EXPECT_EQ(st.jid, "a@x/r");
    }

    // Caps of our family, with whole words only; a stamp; a long status cut
    // at a character boundary.
    std::string longStatus;
    // The size limit counts bytes, not characters: of these 200 characters, 300 bytes keep exactly
    // 150.
    for (int i = 0; i < 200; ++i) longStatus += "\xc3\xa9";  // 400 bytes of two-byte characters
    std::string xml = std::string("<presence from='a@x/r'><priority>5</priority><status>") + longStatus +
                      "</status><c xmlns='http://jabber.org/protocol/caps' node='" + NChatPresence::kCapsNode +
                      "' ver='1.0.0.66' ext='share-v1 xvoice-v1'/><x xmlns='jabber:x:delay' stamp='20260101T00:00:00'/>"
                      "</presence>";
    StanzaPtr s = Parse(xml);
    NChatPresence::Status st = NChatStanzas::ReadPresence(s.get());
    EXPECT_EQ(st.priority, 5);
    EXPECT_TRUE(st.knowCapabilities);
    EXPECT_TRUE(st.clientOfOurFamily);
    EXPECT_EQ(st.version, "1.0.0.66");
    EXPECT_TRUE(st.shareCapability);
    // The ext list holds "xvoice-v1", which must not pass for the voice capability as a search for
    // part of a word might let it.
    EXPECT_FALSE(st.voiceCapability);
    EXPECT_EQ(st.sentTime, "20260101T00:00:00");
    EXPECT_EQ(st.status.size(), 300u);
    EXPECT_EQ(st.status, longStatus.substr(0, 300));

    // 299 single bytes and one two-byte character make 301 bytes. A plain cut at 300 would leave
    // the first byte of that character, so the whole character goes and 299 bytes remain.
    std::string odd = "<presence><status>" + std::string(299, 'a') + "\xc3\xa9</status></presence>";
    EXPECT_EQ(NChatStanzas::ReadPresence(Parse(odd).get()).status, std::string(299, 'a'));  // never half a character
}

TEST_F(ChatStanzas, BlockListGrowsByOneItemAfterTheHighestOrder) {
    // The orders have a gap, 1 then 7, and the second item has a child element, so that numbering
    // by count and copying only attributes would both be noticed.
    StanzaPtr reply = Parse(
        "<iq type='result' id='GetListByName1'><query xmlns='jabber:iq:privacy'><list name='BlockList'>"
        "<item type='jid' value='a@x' action='deny' order='1'/>"
        "<item type='jid' value='b@x' action='deny' order='7'><message/></item>"
        "</list></query></iq>");
    // Borrowed from reply, which must stay alive while list is used, including in the
    // BuildListWithItem call below.
    xmpp_stanza_t* list = NChatStanzas::FindBlockList(reply.get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(NChatStanzas::ListHoldsJid(list, "a@x"));
    EXPECT_FALSE(NChatStanzas::ListHoldsJid(list, "c@x"));

    StanzaPtr set(NChatStanzas::BuildListWithItem(m_ctx.get(), "me@x/Zuvo", "createlist2", list, "c@x"));
    std::string xml = NChatStanzas::StanzaText(set.get());
    EXPECT_STREQ(xmpp_stanza_get_type(set.get()), "set");
    EXPECT_STREQ(xmpp_stanza_get_attribute(set.get(), "from"), "me@x/Zuvo");
    xmpp_stanza_t* newList = NChatStanzas::FindBlockList(set.get());
    ASSERT_NE(newList, nullptr) << xml;
    EXPECT_TRUE(NChatStanzas::ListHoldsJid(newList, "a@x"));
    EXPECT_TRUE(NChatStanzas::ListHoldsJid(newList, "b@x"));
    EXPECT_TRUE(NChatStanzas::ListHoldsJid(newList, "c@x"));
    xmpp_stanza_t* added = nullptr;
    for (xmpp_stanza_t* i = xmpp_stanza_get_children(newList); i; i = xmpp_stanza_get_next(i))
        if (std::string(xmpp_stanza_get_attribute(i, "value")) == "c@x") added = i;
    ASSERT_NE(added, nullptr) << xml;
    // Highest order plus one: 7 + 1 = 8. Counting the items would have given 3.
    EXPECT_STREQ(xmpp_stanza_get_attribute(added, "order"), "8");
    EXPECT_STREQ(xmpp_stanza_get_attribute(added, "action"), "deny");
    EXPECT_STREQ(xmpp_stanza_get_attribute(added, "type"), "jid");
    EXPECT_NE(xml.find("<message/>"), std::string::npos) << xml;  // items keep what they hold
    // The reply is left as it was.
    EXPECT_EQ(NChatStanzas::StanzaText(reply.get()).find("c@x"), std::string::npos);

    // A null list stands for no block list yet: the request then holds the new item alone, with
    // order 1.
    StanzaPtr first(NChatStanzas::BuildListWithItem(m_ctx.get(), "me@x/Zuvo", "createlist1", nullptr, "a@x"));
    xmpp_stanza_t* only = xmpp_stanza_get_children(NChatStanzas::FindBlockList(first.get()));
    ASSERT_NE(only, nullptr);
    EXPECT_STREQ(xmpp_stanza_get_attribute(only, "order"), "1");
    EXPECT_EQ(xmpp_stanza_get_next(only), nullptr);

    StanzaPtr def(NChatStanzas::BuildDefaultListRequest(m_ctx.get(), "me@x/Zuvo", "DefaultList3"));
    // Compares serialized text, so it also depends on libstrophe writing attributes in double
    // quotes.
    EXPECT_NE(NChatStanzas::StanzaText(def.get()).find("<default name=\"BlockList\"/>"), std::string::npos);

    StanzaPtr missing = Parse(
        "<iq type='error' id='GetListByName1'><error type='cancel'><item-not-found "
        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
    // The condition is nested inside the error element, not directly under the iq; an ordinary
    // result must not be taken for it.
    EXPECT_TRUE(NChatStanzas::IsItemNotFound(missing.get()));
    EXPECT_FALSE(NChatStanzas::IsItemNotFound(reply.get()));
}

}  // namespace
