// Every wait of a session ends: a server that stalls at any point of the
// login never holds up the controller's stop.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <string>

#include "ChatTestSupport.h"
#include "Eventually.h"
#include "HostileServer.h"
#include "MachineRootFixture.h"

namespace {

using InstantMessaging::eIMStatusLoginInProgress;

// Answers the stream's opening with STARTTLS, says "proceed", then stays
// silent: the TLS handshake the client starts never gets an answer.
// `reached` is set once the client's first handshake bytes came.
void StallInHandshake(zuvo::test::HostileConnection& c, std::atomic<bool>& reached) {
    std::string text;
    if (!c.ReadUntil(text, ">", 10000)) return;
    c.Send(
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/"
        "streams' id='s1' from='chat.zuvo.example' version='1.0'><stream:features><starttls "
        "xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls></stream:features>");
    text.clear();
    if (!c.ReadUntil(text, "/>", 10000)) return;
    c.Send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    char hello[512];
    pollfd p{c.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 10000) == 1 && ::recv(c.Fd(), hello, sizeof hello, 0) > 0) reached = true;
    c.WaitForPeerClose(120000);
}

// Takes the connection and never answers.
void StaySilent(zuvo::test::HostileConnection& c, std::atomic<bool>& reached) {
    reached = true;
    c.WaitForPeerClose(120000);
}

class ChatStall : public zuvo::test::MachineRootTest {};

TEST_F(ChatStall, AStalledLoginNeverHoldsUpTheStop) {
    struct Case {
        const char* what;
        void (*handler)(zuvo::test::HostileConnection&, std::atomic<bool>&);
    };
    const Case cases[] = {
        {"silent after the connection", &StaySilent},
        {"silent in the TLS handshake", &StallInHandshake},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::atomic<bool> reached{false};
        zuvo::test::HostileServer server([&](zuvo::test::HostileConnection& conn) { k.handler(conn, reached); }, 4);
        chat_test::RecordingOwner owner;
        chat_test::Controller c = chat_test::MakeController(owner, server.Host(), server.Port());
        ASSERT_EQ(c->Login({"alice@chat.zuvo.example", "pw"}), 2);
        ASSERT_GE(owner.WaitState(eIMStatusLoginInProgress), 0);  // the socket is connected
        ASSERT_TRUE(zuvo::test::Eventually([&] { return reached.load(); }));
        size_t calls = owner.Threads().size();
        c.reset();  // returns although the server never answers
        EXPECT_EQ(owner.Threads().size(), calls);
    }
}

}  // namespace
