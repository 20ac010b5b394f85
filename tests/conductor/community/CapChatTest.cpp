// The manager's chat link against a real prosody on loopback with a second
// party: the login under the escaped Jabber id, a message and a block asked
// before the login, arrivals and bounces as window messages, the chat-state timer's
// logout and new login after the server went away and came back, and the
// stop with work still waiting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CCapUpdateReq.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "ChatParty.h"
#include "CommunityTestSupport.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"

namespace cap_chat_test {

using community_test::Eventually;
using community_test::NewText;
using InstantMessaging::MsgInfo_t;

constexpr const char* kDomainPart = "@chat.zuvo.example";

class CommunityChat : public community_test::CommunityTest {
protected:
    explicit CommunityChat(const char* timeScale = nullptr) : CommunityTest(timeScale) {}

    void SetUp() override {
        m_server = Server();
        ASSERT_NE(m_server, nullptr);
        m_chatTarget = "127.0.0.1:" + std::to_string(m_server->Port());
        CommunityTest::SetUp();
        if (HasFatalFailure()) return;
        std::u16string ca(m_server->CaFile().begin(), m_server->CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);

        // The nick name and password hold characters that are escaped, as
        // the chat server's accounts are made.
        m_nick = zuvo::test::TestAccount("ann") + " b";
        m_node = CCapMan::ConvertNameZuvoToJabber(m_nick) + "^" + std::to_string(community_test::kUser);
        m_bob = zuvo::test::TestAccount("bob");
        m_server->Register(m_node, CCapMan::ConvertNameZuvoToJabber(kPassword));
        m_server->Register(m_bob, kPassword);
        m_server->MakeContacts(m_node, m_bob);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        std::u16string nick(m_nick.begin(), m_nick.end());
        prefs.SetNickName(nick.c_str());
        prefs.SetPassword(u"pw^1 x");
    }

    virtual zuvo::test::ProsodyServer* Server() { return &zuvo::test::SharedProsody(); }

    static constexpr const char* kPassword = "pw^1 x";
    zuvo::test::ProsodyServer* m_server = nullptr;
    std::string m_nick;
    std::string m_node;
    std::string m_bob;
};

TEST_F(CommunityChat, LogsInSendsWhatWaitedAndHandsArrivalsAndBouncesToTheWindow) {
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    zuvo::test::ChatParty bob(m_server->Port(), m_server->CaFile(), m_bob + kDomainPart + std::string("/party"),
                              kPassword);
    ASSERT_TRUE(bob.WaitOpen());

    // Queued while logged out: it waits for the login.
    MsgInfo_t waiting;
    waiting.text = NewText("sent once logged in");
    waiting.to = m_bob + kDomainPart;
    ASSERT_TRUE(man.SendImMsg(&waiting, false));

    man.LoginImServer();
    EXPECT_EQ(man.GetJabberUserName(), m_node + kDomainPart);
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));
    zuvo::test::PartyStanza got;
    ASSERT_TRUE(bob.WaitFor(
        [](const zuvo::test::PartyStanza& s) { return s.name == "message" && s.body == "sent once logged in"; }, &got));
    EXPECT_EQ(got.from.rfind(m_node + kDomainPart + "/Zuvo", 0), 0u) << got.from;

    // From the second party: WM_USER+15 with 0.
    bob.SendMessage(m_node + kDomainPart, "chat", "hello ann");
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_IM_ASYNC_EVENT, 1));
    const std::string arrived = m_window.Messages(CCapMan::WM_IM_ASYNC_EVENT).at(0).note;
    EXPECT_EQ(arrived.rfind("0|" + m_bob + kDomainPart, 0), 0u) << arrived;
    EXPECT_EQ(arrived.substr(arrived.size() - 10), "|hello ann") << arrived;

    // To nobody: the bounce comes back as WM_USER+15 with 1 and the receiver.
    const std::string nobody = zuvo::test::TestAccount("nobody") + kDomainPart;
    MsgInfo_t lost;
    lost.text = NewText("to nobody");
    lost.to = nobody;
    ASSERT_TRUE(man.SendImMsg(&lost, false));
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_IM_ASYNC_EVENT, 2));
    // (The server's error carries no body here.)
    const std::string bounced = m_window.Messages(CCapMan::WM_IM_ASYNC_EVENT).at(1).note;
    EXPECT_EQ(bounced.rfind("1||" + nobody + "|", 0), 0u) << bounced;
}

// A block asked while the chat is logged out is kept (once per id) and sent
// at the next login: the server's block list then holds the id once.
TEST_F(CommunityChat, ABlockAskedWhileLoggedOutIsOnTheServersBlockListAfterTheNextLogin) {
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    ASSERT_NE(man.GetImStatus(), InstantMessaging::eIMStatusLoggedIn);
    const std::string bob = m_bob + kDomainPart;
    man.BlockUser(bob);
    man.BlockUser(bob);

    man.LoginImServer();
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));
    // The list, read through a second resource of the account.
    zuvo::test::ChatParty reader(m_server->Port(), m_server->CaFile(), m_node + kDomainPart + "/reader",
                                 CCapMan::ConvertNameZuvoToJabber(kPassword), false);
    ASSERT_TRUE(reader.WaitOpen());
    zuvo::test::PartyStanza list;
    int serial = 0;
    const bool listed = Eventually([&] {
        const std::string id = "readlist" + std::to_string(++serial);
        reader.SendXml("<iq type='get' id='" + id +
                       "'><query xmlns='jabber:iq:privacy'><list name='BlockList'/></query></iq>");
        return reader.WaitFor([&](const zuvo::test::PartyStanza& s) { return s.id == id; }, &list) &&
               list.type == "result" && list.xml.find("\"" + bob + "\"") != std::string::npos;
    });
    ASSERT_TRUE(listed) << list.xml;
    const size_t first = list.xml.find("\"" + bob + "\"");
    EXPECT_EQ(list.xml.find("\"" + bob + "\"", first + 1), std::string::npos) << "listed twice: " << list.xml;
}

// At time scale 20 the 30 s chat-state timer takes 1.5 s. The server is the
// test's own, since it is stopped.
class ChatServerBack : public CommunityChat {
protected:
    ChatServerBack() : CommunityChat("20") {}
    zuvo::test::ProsodyServer* Server() override {
        m_own = std::make_unique<zuvo::test::ProsodyServer>();
        return m_own.get();
    }
    void TearDown() override {
        CommunityChat::TearDown();
        m_own.reset();
    }
    std::unique_ptr<zuvo::test::ProsodyServer> m_own;
};

TEST_F(ChatServerBack, TheChatTimerLogsOutFromAClosedConnectionAndLogsInAgain) {
    ASSERT_EQ(zuvo::timescale::Scale(), 20.0);
    CConductorDatabase::GetInstance().SetCAPConnected(true);
    CCapMan& man = CCapMan::GetInstance();
    man.LoginImServer();
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));

    m_server->Stop();
    // Closed by the server: 6, which the timer turns into a logout (1).
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() != InstantMessaging::eIMStatusLoggedIn; }));
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedOut; }));
    m_server->Start();
    ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));
    EXPECT_EQ(man.GetJabberUserName(), m_node + kDomainPart);
}

TEST_F(CommunityChat, TerminateWithATransactionHeldAndAChatMessageWaitingLeavesNothingBehind) {
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    m_peer.Spoil(zuvo::test::CapPeer::EFault::Hold, 1);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_peer.WaitForHeld(1, 60000));
    MsgInfo_t waiting;
    waiting.text = NewText("never sent");
    waiting.to = m_bob + kDomainPart;
    ASSERT_TRUE(man.SendImMsg(&waiting, false));  // logged out: it waits

    man.Terminate();
    EXPECT_EQ(man.GetImStatus(), InstantMessaging::eIMStatusUnknown);
    // After the stop nothing is taken: a chat record stays the caller's, a
    // request is deleted (ASan sees any leak).
    MsgInfo_t late;
    late.text = NewText("too late");
    EXPECT_FALSE(man.SendImMsg(&late, false));
    delete[] late.text;
    man.SendCapMsg(new CCapUpdateReq(), false);
    man.Terminate();  // once only

    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.Terminate();
    EXPECT_EQ(threads.GetThreadsLeft(), 0u);
    m_peer.Release();
}

}  // namespace cap_chat_test
