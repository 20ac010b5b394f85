// Every wait of a session ends: a server that stalls at any point of the
// login never holds up the controller's stop, and one that never ends its
// stanza does not fill the memory with it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "CChatSession.h"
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

// Opens the stream, then sends one stanza that never ends, as fast as the
// client takes it, until the client's end is gone, the server stops or
// `most` bytes have gone out. `sent` counts every byte sent whole, the
// stream's opening too: the client measures an unfinished stanza from the
// end of the last whole one, which on a new connection is its start. The
// server's send buffer is kept small, so that what was sent is close to what
// the client took.
void NeverEndTheStanza(zuvo::test::HostileConnection& c, uint64_t most, std::atomic<uint64_t>& sent) {
    const int small = 64 << 10;
    ::setsockopt(c.Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string text;
    if (!c.ReadUntil(text, ">", 10000)) return;
    const std::string opening =
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/"
        "streams' id='s1' from='chat.zuvo.example' version='1.0'><stream:features><endless text='";
    if (!c.Send(opening)) return;
    sent += opening.size();
    const std::string chunk(64 << 10, 'a');
    while (sent < most && c.Send(chunk)) sent += chunk.size();
}

// A session whose stanza bound is small, so that the test is quick; the
// product's bound is kMaxStanzaBytes.
TEST_F(ChatStall, AStanzaThatNeverEndsClosesTheConnectionPastTheBound) {
    constexpr uint64_t kBound = 256 << 10;
    // Without the bound the client would take all of it until the stream
    // negotiation's own time limit (15 s) ended the connection.
    constexpr uint64_t kMost = 256ull << 20;
    std::atomic<uint64_t> sent{0};
    zuvo::test::HostileServer server([&](zuvo::test::HostileConnection& conn) { NeverEndTheStanza(conn, kMost, sent); },
                                     1);
    chat_test::RecordingOwner owner;
    std::atomic<InstantMessaging::eSystemIMSatus> state{InstantMessaging::eIMStatusLoggedOut};
    NChatSession::Settings settings;
    settings.jid = "alice@chat.zuvo.example";
    settings.password = "pw";
    settings.resource = "Zuvo";
    settings.host = server.Host();
    settings.port = server.Port();
    settings.maxStanzaBytes = kBound;
    NChatSession::CChatSession session(settings, &owner, state);
    std::thread thread([&] { session.Run(); });
    // The session ends as after a dropped connection: closed, then gone.
    const int closed = owner.WaitState(InstantMessaging::eIMStatusConnectionClosed, 0, std::chrono::seconds(60));
    session.RequestStop();
    thread.join();
    server.Stop();
    ASSERT_GE(closed, 0) << ::testing::PrintToString(owner.States());
    // The client took the bound and little more: what the sockets' buffers
    // held on the way is all that may lie past it (without the bound, the
    // client takes several MiB before the negotiation's time limit).
    EXPECT_GT(sent.load(), kBound);
    EXPECT_LT(sent.load(), kBound + (2u << 20));
}

}  // namespace
