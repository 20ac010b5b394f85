// The exports and the controller's state machine where no session is
// open: what is refused, what is answered, and that nothing is sent.
#include <gtest/gtest.h>

#include "ChatTestSupport.h"
#include "MachineRootFixture.h"
#include "platform/WinsockDns.h"

namespace {

using InstantMessaging::IIM_Controller;
using InstantMessaging::MsgInfo_t;

TEST(ChatLinkExports, VersionAndReleaseOfNothing) {
    EXPECT_EQ(IM_GetDllVersion(), 65537);
    IIM_Controller* none = nullptr;
    EXPECT_EQ(IM_ReleaseInstance(&none), 0);
    EXPECT_EQ(none, nullptr);

    IIM_Controller* c = nullptr;
    EXPECT_EQ(IM_CreateInstance(&c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetState()->load(), InstantMessaging::eIMStatusUnknown);  // until InitIMSubsystem
    EXPECT_EQ(c->ReservedB(), 0);
    EXPECT_EQ(c->ReservedC(nullptr), 0);
    EXPECT_EQ(IM_ReleaseInstance(&c), 0);
    EXPECT_EQ(c, nullptr);
}

class ChatControllerIdle : public zuvo::test::MachineRootTest {
protected:
    chat_test::RecordingOwner m_owner;
};

TEST_F(ChatControllerIdle, OperationsOutsideTheirStatesAreRefused) {
    chat_test::Controller c = chat_test::MakeController(m_owner, "127.0.0.1", 1);
    EXPECT_EQ(chat_test::StateOf(*c), InstantMessaging::eIMStatusLoggedOut);
    EXPECT_EQ(c->Logout(), 3);  // in state 1

    std::u16string text = u"hello";
    MsgInfo_t m;
    m.text = text.data();
    m.to = "bob@chat.zuvo.example";
    EXPECT_EQ(c->SendMessage(&m), 2);
    EXPECT_EQ(c->SendMessage(nullptr), 2);
    MsgInfo_t noText;
    EXPECT_EQ(c->SendMessage(&noText), 2);
    EXPECT_EQ(c->BlockUser("bob@chat.zuvo.example"), 0);
    EXPECT_EQ(c->BlockUser("not a jid"), 0);
    EXPECT_EQ(chat_test::StateOf(*c), InstantMessaging::eIMStatusLoggedOut);
    EXPECT_TRUE(m_owner.States().empty());
}

TEST_F(ChatControllerIdle, ConfigurationStartsUndefinedOnTheXmppPort) {
    InstantMessaging::IIM_Controller* raw = nullptr;
    IM_CreateInstance(&raw);
    chat_test::Controller c(raw);
    c->InitIMSubsystem();
    c->SetOwner(&m_owner);
    // Not configured: the host "UNDEFINED" (looked up through the
    // platform's resolver, here one of the test's own) resolves nowhere, so
    // the login ends as a refused connection.
    std::mutex asked;
    std::vector<std::string> names;
    zuvo::net::DnsResolver previous = zuvo::net::SetDnsResolver(
        [&](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>&) {
            std::lock_guard<std::mutex> g(asked);
            names.push_back(name);
            return static_cast<DNS_STATUS>(DNS_ERROR_RCODE_NAME_ERROR);
        });
    EXPECT_EQ(c->Login({"alice@chat.zuvo.example", "pw"}), 2);
    EXPECT_GE(m_owner.WaitState(InstantMessaging::eIMStatusConnectionClosed), 0);
    std::vector<chat_test::eSystemIMSatus> states = m_owner.States();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[states.size() - 2], InstantMessaging::eIMStatusLoggedOut);
    EXPECT_EQ(states.back(), InstantMessaging::eIMStatusConnectionClosed);
    EXPECT_EQ(c->Logout(), 2);  // in state 6
    zuvo::net::SetDnsResolver(previous);
    std::lock_guard<std::mutex> g(asked);
    EXPECT_EQ(names, std::vector<std::string>{"UNDEFINED"});
}

TEST_F(ChatControllerIdle, AJidWithoutAtFailsTheConnection) {
    chat_test::Controller c = chat_test::MakeController(m_owner, "127.0.0.1", 1);
    EXPECT_EQ(c->Login({"alice", "pw"}), 2);
    ASSERT_GE(m_owner.WaitState(InstantMessaging::eIMStatusConnectionClosed), 0);
    EXPECT_EQ(m_owner.States(), (std::vector<chat_test::eSystemIMSatus>{InstantMessaging::eIMStatusLoggedOut,
                                                                        InstantMessaging::eIMStatusConnectionClosed}));
}

}  // namespace
