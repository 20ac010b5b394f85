// The stream is always encrypted and the server always checked: a server
// that offers no TLS, or whose certificate fails, is not logged in to, and
// the password never reaches it in the clear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChatTestSupport.h"
#include "MachineRootFixture.h"
#include "TestCa.h"

namespace {

using InstantMessaging::eIMStatusConnectionClosed;
using InstantMessaging::eIMStatusLoggedIn;
using InstantMessaging::eIMStatusLoggedOut;

class ChatTrust : public zuvo::test::MachineRootTest {};

TEST_F(ChatTrust, UntrustedServersAreNotLoggedInTo) {
    zuvo::test::TestCa otherCa;  // an authority the product does not trust
    struct Case {
        const char* what;
        bool offerTls;
        zuvo::test::TestCa* ca;
        const char* certificateHost;
    };
    const Case cases[] = {
        {"no TLS offered", false, nullptr, "chat.zuvo.example"},
        {"a certificate of another authority", true, &otherCa, "chat.zuvo.example"},
        {"a certificate for another name", true, nullptr, "other.zuvo.example"},
    };
    const std::string password = "secret-Pa55";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        zuvo::test::ProsodyOptions options;
        options.offerTls = k.offerTls;
        options.ca = k.ca;
        options.certificateHost = k.certificateHost;
        options.debugLog = true;
        zuvo::test::ProsodyServer server(options);
        chat_test::TrustChatCa(zuvo::test::TestCa::Shared().CaFile());
        const std::string alice = zuvo::test::TestAccount("alice");
        server.Register(alice, password);

        chat_test::RecordingOwner owner;
        chat_test::Controller c = chat_test::MakeController(owner, "127.0.0.1", server.Port());
        ASSERT_EQ(c->Login({chat_test::JidOf(alice), password}), 2);
        ASSERT_GE(owner.WaitState(eIMStatusConnectionClosed), 0);
        c.reset();
        std::vector<chat_test::eSystemIMSatus> states = owner.States();
        for (chat_test::eSystemIMSatus s : states) EXPECT_NE(s, eIMStatusLoggedIn);
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states[states.size() - 2], eIMStatusLoggedOut);
        EXPECT_EQ(states.back(), eIMStatusConnectionClosed);

        std::string log = server.LogText();
        EXPECT_NE(log.find("Client connected"), std::string::npos) << log;  // the connection was made
        EXPECT_EQ(log.find("<auth"), std::string::npos) << log;             // but no authentication tried
        EXPECT_EQ(log.find("Authenticated"), std::string::npos) << log;
        EXPECT_EQ(log.find(password), std::string::npos) << log;
    }
}

}  // namespace
