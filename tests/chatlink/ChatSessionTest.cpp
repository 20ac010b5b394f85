// A chat session against the shared prosody on loopback, with a second
// party (bob): login and presence, chat both ways, bounces, blocking, the
// controller released under an open session, and where the connection goes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChatParty.h"
#include "ChatTestSupport.h"
#include "MachineRootFixture.h"
#include "platform/MachineModel.h"

namespace {

using chat_test::JidOf;
using InstantMessaging::eIMStatusConnectionClosed;
using InstantMessaging::eIMStatusLoggedIn;
using InstantMessaging::eIMStatusLoggedOut;
using InstantMessaging::eIMStatusLoginInProgress;
using InstantMessaging::MsgInfo_t;
using zuvo::test::ChatParty;
using zuvo::test::PartyStanza;

constexpr const char* kPassword = "pw-\xc3\xa9-1";

class ChatSession : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_server = &zuvo::test::SharedProsody();
        chat_test::TrustChatCa(m_server->CaFile());
        m_alice = zuvo::test::TestAccount("alice");
        m_bob = zuvo::test::TestAccount("bob");
        m_server->Register(m_alice, kPassword);
        m_server->Register(m_bob, kPassword);
        m_server->MakeContacts(m_alice, m_bob);
    }

    chat_test::Controller Make() { return chat_test::MakeController(m_owner, "127.0.0.1", m_server->Port()); }

    std::unique_ptr<ChatParty> Party(const std::string& user, const std::string& resource = "party") {
        auto p = std::make_unique<ChatParty>(m_server->Port(), m_server->CaFile(), JidOf(user) + "/" + resource,
                                             kPassword);
        EXPECT_TRUE(p->WaitOpen()) << user;
        return p;
    }

    // Logs in and waits for state 0.
    void LogIn(InstantMessaging::IIM_Controller& c, const std::string& user) {
        ASSERT_EQ(c.Login({JidOf(user), kPassword}), 2);
        ASSERT_GE(m_owner.WaitState(eIMStatusLoggedIn), 0) << ::testing::PrintToString(m_owner.States());
    }

    int Send(InstantMessaging::IIM_Controller& c, const std::string& to, const std::u16string& text) {
        std::u16string buffer = text;
        MsgInfo_t m;
        m.text = buffer.data();
        m.to = to;
        int result = c.SendMessage(&m);
        // The caller may reuse its buffer at once.
        std::fill(buffer.begin(), buffer.end(), u'X');
        return result;
    }

    zuvo::test::ProsodyServer* m_server = nullptr;
    chat_test::RecordingOwner m_owner;
    std::string m_alice;
    std::string m_bob;
};

TEST_F(ChatSession, LoginOpensTheStreamAndAnnouncesPresence) {
    std::unique_ptr<ChatParty> bob = Party(m_bob);
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);
    EXPECT_EQ(c->Login({JidOf(m_alice), kPassword}), 3);  // in state 0: the session is left alone

    PartyStanza presence;
    ASSERT_TRUE(bob->WaitFor(
        [&](const PartyStanza& s) {
            return s.name == "presence" && s.type.empty() && s.from.rfind(JidOf(m_alice), 0) == 0;
        },
        &presence))
        << "bob saw no presence of alice among " << bob->ReceivedCount() << " stanzas";
    EXPECT_NE(presence.xml.find("http://jabber.org/protocol/caps"), std::string::npos) << presence.xml;
    EXPECT_NE(presence.xml.find("ver=\"1.0.0.66\""), std::string::npos) << presence.xml;
    EXPECT_NE(presence.xml.find("jabber:x:delay"), std::string::npos) << presence.xml;
    EXPECT_NE(presence.xml.find("<priority>0</priority>"), std::string::npos) << presence.xml;

    EXPECT_EQ(c->Logout(), 2);
    ASSERT_GE(m_owner.WaitState(eIMStatusLoggedOut, 3), 0);
    EXPECT_EQ(c->Logout(), 3);  // in state 1
    c.reset();                  // ends the session thread: no call can be on its way any more
    EXPECT_EQ(m_owner.States(), (std::vector<chat_test::eSystemIMSatus>{eIMStatusLoggedOut, eIMStatusLoginInProgress,
                                                                        eIMStatusLoggedIn, eIMStatusLoggedOut}));
    EXPECT_EQ(m_owner.UserStatusCalls(), 0);  // bob's presence reached alice and no owner call
}

TEST_F(ChatSession, ChatFlowsBothWaysWhole) {
    std::unique_ptr<ChatParty> bob = Party(m_bob);
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);

    const std::u16string text = u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 <&> 'x' \"y\"";
    ASSERT_EQ(Send(*c, JidOf(m_bob), text), 0);
    PartyStanza got;
    ASSERT_TRUE(bob->WaitFor([](const PartyStanza& s) { return s.name == "message"; }, &got));
    EXPECT_EQ(got.type, "chat");
    EXPECT_EQ(got.body,
              "Gr\xc3\xbc\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 <&> 'x' \"y\"");
    EXPECT_EQ(got.from.rfind(JidOf(m_alice) + "/Zuvo", 0), 0u) << got.from;

    // From bob: each kind of message, then a last one that marks the end.
    struct Case {
        const char* type;
        const char* body;
        bool reachesOwner;
    };
    const Case cases[] = {
        {"chat", "\xc3\xa9t\xc3\xa9", true},
        {"", "untyped", true},
        {"normal", "normal one", true},
        {"chat", nullptr, true},  // no body: an empty text
        {"groupchat", "group", false},
        {"headline", "news", false},
        {"chat", "end", true},
    };
    for (const Case& k : cases) bob->SendMessage(JidOf(m_alice), k.type, k.body);
    ASSERT_TRUE(m_owner.WaitUntil([](const chat_test::RecordingOwner& o) {
        return !o.m_messages.empty() && o.m_messages.back().text == u"end";
    }));
    std::vector<chat_test::ArrivedMessage> arrived = m_owner.Messages();
    std::vector<std::u16string> texts;
    for (const auto& m : arrived) {
        texts.push_back(m.text);
        EXPECT_EQ(m.from, bob->Jid());
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"\u00e9t\u00e9", u"untyped", u"normal one", u"", u"end"}));
    EXPECT_TRUE(m_owner.Errors().empty());
}

TEST_F(ChatSession, AMegabyteBodyArrivesWhole) {
    std::unique_ptr<ChatParty> bob = Party(m_bob);
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);
    // Two- and three-byte characters, so that any cut inside one would show.
    std::string body;
    std::u16string expected;
    while (body.size() < (1u << 20)) {
        body += "\xc3\xa9\xe6\x97\xa5";
        expected += u"\u00e9\u65e5";
    }
    bob->SendMessage(JidOf(m_alice), "chat", body.c_str());
    ASSERT_TRUE(m_owner.WaitUntil([](const chat_test::RecordingOwner& o) { return !o.m_messages.empty(); }));
    std::vector<chat_test::ArrivedMessage> arrived = m_owner.Messages();
    EXPECT_EQ(arrived[0].text.size(), expected.size());
    EXPECT_TRUE(arrived[0].text == expected);
}

TEST_F(ChatSession, AMessageToAnUnknownUserComesBack) {
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);
    const std::string nobody = JidOf(zuvo::test::TestAccount("nobody"));
    ASSERT_EQ(Send(*c, nobody, u"anyone there?"), 0);
    ASSERT_TRUE(m_owner.WaitUntil([](const chat_test::RecordingOwner& o) { return !o.m_errors.empty(); }));
    std::vector<chat_test::BouncedMessage> errors = m_owner.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].jid, nobody);
    EXPECT_EQ(errors[0].error, "Service unavailable");
    EXPECT_EQ(errors[0].body, u"");
    EXPECT_TRUE(m_owner.Messages().empty());
}

// Sends probes from `party` to alice until one is bounced by the server;
// false when every probe arrived up to the deadline.
bool ProbesBounce(ChatParty& party, chat_test::RecordingOwner& owner, const std::string& to, int& serial) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id = "probe" + std::to_string(++serial);
        party.SendXml("<message type='chat' id='" + id + "' to='" + to + "'><body>" + id + "</body></message>");
        std::u16string text(id.begin(), id.end());
        PartyStanza bounced;
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            if (party.WaitFor([&](const PartyStanza& s) { return s.id == id && s.type == "error"; }, &bounced,
                              std::chrono::milliseconds(100)))
                return true;
            done = owner.WaitUntil(
                [&](const chat_test::RecordingOwner& o) {
                    for (const auto& m : o.m_messages)
                        if (m.text == text) return true;
                    return false;
                },
                std::chrono::milliseconds(100));
        }
    }
    return false;
}

TEST_F(ChatSession, BlockedUsersStayBlockedAndAreListedOnce) {
    const std::string carol = zuvo::test::TestAccount("carol");
    const std::string dave = zuvo::test::TestAccount("dave");
    m_server->Register(carol, kPassword);
    m_server->Register(dave, kPassword);
    std::unique_ptr<ChatParty> bob = Party(m_bob);
    std::unique_ptr<ChatParty> carolParty = Party(carol);
    std::unique_ptr<ChatParty> daveParty = Party(dave);
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);
    const std::string alice = JidOf(m_alice);
    int serial = 0;

    EXPECT_EQ(c->BlockUser(JidOf(m_bob)), 0);
    EXPECT_TRUE(ProbesBounce(*bob, m_owner, alice, serial)) << "bob is not blocked";
    EXPECT_EQ(c->BlockUser(JidOf(carol)), 0);
    EXPECT_TRUE(ProbesBounce(*carolParty, m_owner, alice, serial)) << "carol is not blocked";
    // The first stays blocked: a single probe is bounced at once.
    std::string probe = "after-carol";
    bob->SendXml("<message type='chat' id='" + probe + "' to='" + alice + "'><body>x</body></message>");
    EXPECT_TRUE(bob->WaitFor([&](const PartyStanza& s) { return s.id == probe && s.type == "error"; }));

    // Blocking bob again adds nothing; dave after him shows it was handled.
    EXPECT_EQ(c->BlockUser(JidOf(m_bob)), 0);
    EXPECT_EQ(c->BlockUser(JidOf(dave)), 0);
    EXPECT_TRUE(ProbesBounce(*daveParty, m_owner, alice, serial)) << "dave is not blocked";

    // Alice's list, read through a second resource of hers.
    ChatParty reader(m_server->Port(), m_server->CaFile(), alice + "/reader", kPassword, false);
    ASSERT_TRUE(reader.WaitOpen());
    reader.SendXml(
        "<iq type='get' id='readlist'><query xmlns='jabber:iq:privacy'><list name='BlockList'/></query></iq>");
    PartyStanza list;
    ASSERT_TRUE(reader.WaitFor([](const PartyStanza& s) { return s.id == "readlist"; }, &list));
    EXPECT_EQ(list.type, "result") << list.xml;
    auto count = [&](const std::string& jid) {
        size_t n = 0;
        for (size_t pos = 0; (pos = list.xml.find("\"" + jid + "\"", pos)) != std::string::npos; ++pos) ++n;
        return n;
    };
    EXPECT_EQ(count(JidOf(m_bob)), 1u) << list.xml;
    EXPECT_EQ(count(JidOf(carol)), 1u) << list.xml;
    EXPECT_EQ(count(JidOf(dave)), 1u) << list.xml;
}

TEST_F(ChatSession, ReleasedUnderAnOpenSessionEndsQuietly) {
    chat_test::Controller c = Make();
    LogIn(*c, m_alice);
    size_t calls = m_owner.Threads().size();
    InstantMessaging::IIM_Controller* raw = c.release();
    EXPECT_EQ(IM_ReleaseInstance(&raw), 0);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(m_owner.Threads().size(), calls);
}

TEST_F(ChatSession, TheChatEntryOfTheHostsTableRoutesTheDefaultHost) {
    std::filesystem::create_directories(m_root.Path() + "/machine");
    std::ofstream(m_root.Path() + "/machine/hosts.ini") << "CHAT=127.0.0.1:" << m_server->Port() << "\n";
    chat_test::Controller c = chat_test::MakeController(m_owner, "chat.zuvo.example", 5222);
    LogIn(*c, m_alice);
}

TEST_F(ChatSession, WithoutAnUplinkAnOutsideServerIsNeverReached) {
    // A simulated machine whose only adapter has joined nothing.
    std::string scenario = R"({"adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5C}", "kind": "wifi",
                                             "mac": "00:1b:77:10:20:31"}], "accessPoints": []})";
    std::ofstream(m_root.Path() + "/scenario.json") << scenario;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(m_root.Path() + "/scenario.json", error)) << error;
    std::filesystem::create_directories(m_root.Path() + "/machine");
    std::ofstream(m_root.Path() + "/machine/hosts.ini") << "CHAT=192.0.2.10:5222\n";
    chat_test::Controller c = chat_test::MakeController(m_owner, "chat.zuvo.example", 5222);
    ASSERT_EQ(c->Login({JidOf(m_alice), kPassword}), 2);
    ASSERT_GE(m_owner.WaitState(eIMStatusConnectionClosed), 0);
    EXPECT_EQ(m_owner.States(),
              (std::vector<chat_test::eSystemIMSatus>{eIMStatusLoggedOut, eIMStatusConnectionClosed}));
}

}  // namespace
