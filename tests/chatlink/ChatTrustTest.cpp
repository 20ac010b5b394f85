// The stream is always encrypted and the server always checked: a server
// that offers no TLS, or whose certificate fails, is not logged in to, and
// the password never reaches it in the clear. The extra authority file is
// found under any name a path of the product may have, and one that cannot
// be read is named once on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChatTestSupport.h"
#include "MachineRootFixture.h"
#include "ProsodyServer.h"
#include "TestCa.h"
#include "platform/Text.h"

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

// "Chat CA File" names its file as any path of the product: characters
// outside ASCII, the host's own path or one on the machine's drive.
TEST_F(ChatTrust, AnAuthorityFileUnderANameOutsideAsciiIsTrusted) {
    zuvo::test::ProsodyServer& server = zuvo::test::SharedProsody();
    const std::string alice = zuvo::test::TestAccount("alice");
    const std::string password = "pw-zurich";
    server.Register(alice, password);
    namespace fs = std::filesystem;
    const fs::path drive = fs::path(m_root.Path()) / "c";
    fs::create_directories(drive);
    const std::string name = "Z\xc3\xbcrich CA.pem";
    fs::copy_file(server.CaFile(), drive / name);
    struct Case {
        const char* what;
        std::u16string setting;
    };
    const Case cases[] = {
        {"the host's path", zuvo::text::FromUtf8((drive / name).string())},
        {"a path on drive C:", u"C:\\" + zuvo::text::FromUtf8(name)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CMachineProperty(u"Chat CA File", true, k.setting.c_str(), NRegEntries::APP_PROP_PATH);
        chat_test::RecordingOwner owner;
        chat_test::Controller c = chat_test::MakeController(owner, "127.0.0.1", server.Port());
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(c->Login({chat_test::JidOf(alice), password}), 2);
        const int opened = owner.WaitState(eIMStatusLoggedIn);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_GE(opened, 0) << ::testing::PrintToString(owner.States());
        EXPECT_EQ(said.find("Chat CA File"), std::string::npos) << said;
    }
}

// A file that cannot be read leaves the login to fail on the server's
// certificate, and says why on stderr once, not at every login again.
TEST_F(ChatTrust, AnAuthorityFileThatCannotBeReadIsNamedOnceOnStderr) {
    zuvo::test::ProsodyServer& server = zuvo::test::SharedProsody();
    const std::string alice = zuvo::test::TestAccount("alice");
    const std::string password = "pw-zurich";
    server.Register(alice, password);
    const std::string missing = m_root.Path() + "/Z\xc3\xbcrich CA.pem";
    CMachineProperty(u"Chat CA File", true, zuvo::text::FromUtf8(missing).c_str(), NRegEntries::APP_PROP_PATH);

    chat_test::RecordingOwner owner;
    chat_test::Controller c = chat_test::MakeController(owner, "127.0.0.1", server.Port());
    ::testing::internal::CaptureStderr();
    size_t from = 0;
    for (int login = 0; login < 2; ++login) {
        ASSERT_EQ(c->Login({chat_test::JidOf(alice), password}), 2);
        const int closed = owner.WaitState(eIMStatusConnectionClosed, from);
        ASSERT_GE(closed, 0) << ::testing::PrintToString(owner.States());
        from = static_cast<size_t>(closed);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (chat_test::eSystemIMSatus s : owner.States()) EXPECT_NE(s, eIMStatusLoggedIn);
    const size_t first = said.find(missing);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("Chat CA File"), std::string::npos) << said;
    EXPECT_EQ(said.find(missing, first + 1), std::string::npos) << said;
}

}  // namespace
