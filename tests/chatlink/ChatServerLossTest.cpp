// A server of the test's own that goes away under an open session: the
// owner hears the loss, and a later login from that state replaces the old
// session thread with a new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChatTestSupport.h"
#include "Eventually.h"
#include "MachineRootFixture.h"

namespace {

using InstantMessaging::eIMStatusConnectionClosed;
using InstantMessaging::eIMStatusLoggedIn;
using InstantMessaging::eIMStatusLoggedOut;

class ChatServerLoss : public zuvo::test::MachineRootTest {};

TEST_F(ChatServerLoss, LoginAfterALostServerReplacesTheOldSession) {
    zuvo::test::ProsodyServer server;
    chat_test::TrustChatCa(server.CaFile());
    const std::string alice = zuvo::test::TestAccount("alice");
    server.Register(alice, "pw");
    chat_test::RecordingOwner owner;
    chat_test::Controller c = chat_test::MakeController(owner, "127.0.0.1", server.Port());
    ASSERT_EQ(c->Login({chat_test::JidOf(alice), "pw"}), 2);
    int open = owner.WaitState(eIMStatusLoggedIn);
    ASSERT_GE(open, 0);

    server.Stop();
    int closed = owner.WaitState(eIMStatusLoggedOut, static_cast<size_t>(open));
    ASSERT_GE(closed, 0);
    ASSERT_GE(owner.WaitState(eIMStatusConnectionClosed, static_cast<size_t>(closed)), 0);
    std::vector<chat_test::eSystemIMSatus> states = owner.States();
    EXPECT_EQ(std::vector<chat_test::eSystemIMSatus>(states.begin() + open, states.end()),
              (std::vector<chat_test::eSystemIMSatus>{eIMStatusLoggedOut, eIMStatusConnectionClosed}));
    EXPECT_EQ(chat_test::StateOf(*c), eIMStatusConnectionClosed);

    std::u16string text = u"lost";
    InstantMessaging::MsgInfo_t m;
    m.text = text.data();
    m.to = chat_test::JidOf(alice);
    EXPECT_EQ(c->SendMessage(&m), 2);  // nothing is queued for a lost session
    EXPECT_EQ(c->Logout(), 2);         // in state 6

    const long oldThread = owner.Threads().back();
    server.Start();
    size_t before = owner.States().size();
    size_t callsBefore = owner.Threads().size();
    ASSERT_EQ(c->Login({chat_test::JidOf(alice), "pw"}), 2);
    ASSERT_GE(owner.WaitState(eIMStatusLoggedIn, before), 0);
    // The new session runs on a thread of its own, and the old one is gone
    // (the host reaps it a moment after its last act).
    std::vector<long> threads = owner.Threads();
    for (size_t i = callsBefore; i < threads.size(); ++i) EXPECT_NE(threads[i], oldThread);
    EXPECT_TRUE(zuvo::test::Eventually(
        [&] { return !std::filesystem::exists("/proc/self/task/" + std::to_string(oldThread)); }));
}

}  // namespace
