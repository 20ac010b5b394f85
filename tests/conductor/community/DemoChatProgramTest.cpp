// zuvo-conductor-demo's chat, the second user of the demo's chat step, as
// the program runs there: against the shared prosody with a second party as
// its partner, it sends its line under its own account and ends once the
// partner answered; a partner who never logs in makes it fail naming the
// bounces; a missing argument is bad usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../../tools/ToolRun.h"
#include "CCapMan.h"
#include "CMachineProperty.h"
#include "ChatParty.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"

namespace demo_chat_program_test {

constexpr const char* kDomainPart = "@chat.zuvo.example";
constexpr const char* kPassword = "bea-pass-1";
constexpr const char* kPartnerPassword = "nick-pass-1";

class DemoChatProgram : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_server = &zuvo::test::SharedProsody();
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "CHAT=127.0.0.1:" << m_server->Port() << "\n";
        // The program reads the machine hive of ZUVO_ROOT, which it inherits.
        const std::u16string ca(m_server->CaFile().begin(), m_server->CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        m_nick = zuvo::test::TestAccount("bea");
        m_partnerNick = zuvo::test::TestAccount("nick");
        m_account = CCapMan::ConvertNameZuvoToJabber(m_nick) + "^9";
        m_partner = CCapMan::ConvertNameZuvoToJabber(m_partnerNick) + "^8";
        m_server->Register(m_account, kPassword);
        m_server->Register(m_partner, kPartnerPassword);
    }

    zuvo::test::ToolResult Chat(const std::string& seconds, bool withPartnerId = true) {
        std::vector<std::string> args = {
            "chat", "--user",      "bea@example.org", "--id",           "9",         "--nick", m_nick,
            "--to", m_partnerNick, "--say",           "Hello, partner", "--seconds", seconds};
        if (withPartnerId) {
            args.push_back("--to-id");
            args.push_back("8");
        }
        const std::string input = std::string(kPassword) + "\n";
        return zuvo::test::RunTool(ZUVO_CONDUCTOR_DEMO_PROGRAM, args, &input);
    }

    zuvo::test::ProsodyServer* m_server = nullptr;
    std::string m_nick, m_partnerNick, m_account, m_partner;
};

TEST_F(DemoChatProgram, SendsItsLineUnderItsOwnAccountAndEndsWhenThePartnerAnswers) {
    zuvo::test::ChatParty party(m_server->Port(), m_server->CaFile(), m_partner + kDomainPart + "/party",
                                kPartnerPassword);
    ASSERT_TRUE(party.WaitOpen());
    zuvo::test::ToolResult result;
    std::thread program([&] { result = Chat("60"); });
    zuvo::test::PartyStanza got;
    const bool arrived = party.WaitFor(
        [](const zuvo::test::PartyStanza& s) { return s.name == "message" && !s.body.empty(); }, &got,
        std::chrono::seconds(60));
    if (arrived) party.SendMessage(m_account + kDomainPart, "chat", "Hello, bea");
    program.join();
    ASSERT_TRUE(arrived) << result.out << result.err;
    EXPECT_EQ(got.body, "Hello, partner");
    EXPECT_EQ(got.from.rfind(m_account + kDomainPart + "/", 0), 0u) << got.from;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("received: " + m_partner + kDomainPart + "/party: Hello, bea\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("; sent a line to "), std::string::npos) << result.out;
}

TEST_F(DemoChatProgram, APartnerWhoNeverLogsInFailsItNamingTheBouncedCopies) {
    // Long enough for the login and a copy sent again after its bounce.
    const zuvo::test::ToolResult result = Chat("10");
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("not delivered: to "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("FAILED: the delivery to "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("copies bounced)"), std::string::npos) << result.out;
}

TEST_F(DemoChatProgram, AMissingPartnerNumberIsBadUsage) {
    const zuvo::test::ToolResult result = Chat("5", false);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("chat needs"), std::string::npos) << result.err;
}

}  // namespace demo_chat_program_test
