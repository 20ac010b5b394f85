// The chat view in the main window against a real prosody with a second
// party: a line typed to a partner reaches the party under the escaped chat
// id "nick^id@..." and the history gets it; the party's message while the
// view is hidden gives the tray's balloon and waiting mark, and the view
// opened from the tray shows it; a message to an account that does not exist
// comes back as "could not be delivered" naming its receiver; a block after
// the box's OK lands on the server's privacy list and closes the
// conversation, also when asked while the chat was logged out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CCapMan.h"
#include "CChatView.h"
#include "CMachineProperty.h"
#include "CTray.h"
#include "CUserPrefs.h"
#include "ChatParty.h"
#include "ChatTestSupport.h"
#include "HandlerTestSupport.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"
#include "zuvo/resources/LangIds.h"

namespace chat_peer_test {

using handlers_test::HandlersTest;
namespace hl = zuvo::ui::headless;

constexpr const char* kDomainPart = "@chat.zuvo.example";
constexpr const char* kPassword = "pw^1 x";
constexpr DWORD kOwnId = 7;
constexpr DWORD kPartnerId = 41;

std::u16string Wide(const std::string& text) { return zuvo::text::FromUtf8(text); }

class ChatPeer : public HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        if (HasFatalFailure()) return;
        m_server = &zuvo::test::SharedProsody();
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "CHAT=127.0.0.1:" << m_server->Port() << "\n";
        CMachineProperty(u"Chat CA File", true, Wide(m_server->CaFile()).c_str(), NRegEntries::APP_PROP_PATH);

        // Both nick names hold a character the chat's ids escape.
        m_nick = zuvo::test::TestAccount("dora") + " d";
        m_node = CCapMan::ConvertNameZuvoToJabber(m_nick) + "^" + std::to_string(kOwnId);
        m_partnerNick = zuvo::test::TestAccount("bob") + " b";
        m_partnerNode = CCapMan::ConvertNameZuvoToJabber(m_partnerNick) + "^" + std::to_string(kPartnerId);
        m_server->Register(m_node, CCapMan::ConvertNameZuvoToJabber(kPassword));
        m_server->Register(m_partnerNode, kPassword);
        m_server->MakeContacts(m_node, m_partnerNode);
        Open(false);
        // The user the window's start left, logged in to the community.
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetUserName(u"dora@example.org");
        prefs.SetUserID(kOwnId);
        prefs.SetNickName(Wide(m_nick).c_str());
        prefs.SetPassword(Wide(kPassword).c_str());
        CTray::GetInstance().SetChatWaiting(false);
    }
    void TearDown() override {
        CCapMan::GetInstance().Terminate();
        chat_test::TakeModelessBoxes(nullptr);
        HandlersTest::TearDown();
    }

    void LogIn() {
        CCapMan& man = CCapMan::GetInstance();
        man.LoginImServer();
        ASSERT_FALSE(man.GetJabberUserName().empty()) << "guest: " << CUserPrefs::GetInstance().IsGuest();
        ASSERT_TRUE(chat_test::DispatchUntil([&] { return man.GetImStatus() == InstantMessaging::eIMStatusLoggedIn; },
                                             std::chrono::seconds(60)));
    }

    CRefCountPtr<SGuiUserInfo> PartnerRecord() const {
        return chat_test::Partner(Wide(m_partnerNick).c_str(), kPartnerId);
    }

    // The privacy list the chat link keeps, read through a second resource
    // of the own account; true once it names the id.
    bool BlockListNames(const std::string& jid) {
        zuvo::test::ChatParty reader(m_server->Port(), m_server->CaFile(), m_node + kDomainPart + "/reader",
                                     CCapMan::ConvertNameZuvoToJabber(kPassword), false);
        if (!reader.WaitOpen()) return false;
        int serial = 0;
        return chat_test::DispatchUntil(
            [&] {
                const std::string id = "readlist" + std::to_string(++serial);
                reader.SendXml("<iq type='get' id='" + id +
                               "'><query xmlns='jabber:iq:privacy'><list name='BlockList'/></query></iq>");
                zuvo::test::PartyStanza list;
                return reader.WaitFor([&](const zuvo::test::PartyStanza& s) { return s.id == id; }, &list,
                                      std::chrono::seconds(10)) &&
                       list.type == "result" && list.xml.find("\"" + jid + "\"") != std::string::npos;
            },
            std::chrono::seconds(60));
    }

    zuvo::test::ProsodyServer* m_server = nullptr;
    std::string m_nick, m_node, m_partnerNick, m_partnerNode;
};

TEST_F(ChatPeer, ALineSentReachesThePartyUnderTheEscapedIdAndEntersTheHistory) {
    LogIn();
    zuvo::test::ChatParty party(m_server->Port(), m_server->CaFile(), m_partnerNode + kDomainPart + "/party",
                                kPassword);
    ASSERT_TRUE(party.WaitOpen());

    // As the users list opens a chat.
    m_dlg->OpenChat(PartnerRecord(), true, true);
    CChatView* view = m_dlg->GetChatView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(::IsWindowVisible(view->m_hWnd));
    ::SetDlgItemTextW(view->m_hWnd, CChatView::INPUT_ID, u"Hello B\u00F6b <&>");
    view->OnLinkClicked(CChatView::SEND_LINK_ID);
    chat_test::Pump();

    zuvo::test::PartyStanza got;
    ASSERT_TRUE(
        party.WaitFor([](const zuvo::test::PartyStanza& s) { return s.name == "message" && !s.body.empty(); }, &got));
    EXPECT_EQ(got.body,
              "Hello B\xC3\xB6"
              "b <&>");
    EXPECT_EQ(got.from.rfind(m_node + kDomainPart + "/", 0), 0u) << got.from;
    const std::u16string history = chat_test::ItemText(view->m_hWnd, CChatView::HISTORY_ID);
    EXPECT_NE(history.find(Wide("   " + m_nick +
                                ":\r\n  Hello B\xC3\xB6"
                                "b <&>\r\n\r\n")),
              std::u16string::npos);
    EXPECT_EQ(chat_test::ItemText(view->m_hWnd, CChatView::INPUT_ID), u"");
}

TEST_F(ChatPeer, AMessageWhileTheViewIsHiddenGivesTheBalloonAndTheWaitingMarkAndTheTrayOpensIt) {
    LogIn();
    zuvo::test::ChatParty party(m_server->Port(), m_server->CaFile(), m_partnerNode + kDomainPart + "/party",
                                kPassword);
    ASSERT_TRUE(party.WaitOpen());
    party.SendMessage(m_node + kDomainPart, "chat", "hello dora %s%n");

    CTray& tray = CTray::GetInstance();
    ASSERT_TRUE(chat_test::DispatchUntil([&] { return tray.IsChatWaiting(); }, std::chrono::seconds(60)))
        << "view: " << (m_dlg->GetChatView() != nullptr) << " entries: " << handlers_test::Entries().size();
    EXPECT_EQ(std::u16string(tray.NotifyData().szInfo), Wide(m_partnerNick + ": hello dora %s%n"));
    CChatView* view = m_dlg->GetChatView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(::IsWindowVisible(view->m_hWnd));
    ASSERT_EQ(view->GetConversationCount(), 1);

    // The tray's click on a waiting chat.
    m_dlg->OpenChat(CRefCountPtr<SGuiUserInfo>(), true, true);
    chat_test::Pump();
    EXPECT_TRUE(::IsWindowVisible(view->m_hWnd));
    EXPECT_FALSE(tray.IsChatWaiting());
    EXPECT_NE(chat_test::ItemText(view->m_hWnd, CChatView::HISTORY_ID)
                  .find(Wide("   " + m_partnerNick + ":\r\n  hello dora %s%n\r\n")),
              std::u16string::npos);

    // Shown, the next one lands in the history without a balloon.
    party.SendMessage(m_node + kDomainPart, "chat", "second");
    ASSERT_TRUE(chat_test::DispatchUntil([&] {
        return chat_test::ItemText(view->m_hWnd, CChatView::HISTORY_ID).find(u"  second\r\n") != std::u16string::npos;
    }));
    EXPECT_FALSE(tray.IsChatWaiting());
}

TEST_F(ChatPeer, AMessageToAnAccountThatDoesNotExistSaysItWasNotDeliveredNamingTheReceiver) {
    LogIn();
    const std::u16string nobody = Wide(zuvo::test::TestAccount("nobody"));
    m_dlg->OpenChat(chat_test::Partner(nobody.c_str(), 99), true, true);
    CChatView* view = m_dlg->GetChatView();
    ASSERT_NE(view, nullptr);
    ::SetDlgItemTextW(view->m_hWnd, CChatView::INPUT_ID, u"anyone?");
    view->OnLinkClicked(CChatView::SEND_LINK_ID);
    std::vector<std::u16string> boxes;
    ASSERT_TRUE(chat_test::DispatchUntil([&] {
        for (const std::u16string& text : chat_test::TakeModelessBoxes(view->m_hWnd)) boxes.push_back(text);
        return !boxes.empty();
    }));
    EXPECT_EQ(boxes[0], NResMan::FormatString(IDS_36, nobody.c_str()).Str());
}

TEST_F(ChatPeer, ABlockAfterOkLandsOnThePrivacyListAndClosesTheConversation) {
    LogIn();
    m_dlg->OpenChat(PartnerRecord(), true, true);
    CChatView* view = m_dlg->GetChatView();
    ASSERT_NE(view, nullptr);
    view->OnLinkClicked(CChatView::BLOCK_LINK_ID);
    ASSERT_EQ(header_test::ShownBoxes().size(), 1u);
    EXPECT_EQ(header_test::ShownBoxes()[0], NResMan::FormatString(IDS_108, Wide(m_partnerNick).c_str()).Str());
    EXPECT_EQ(view->GetConversationCount(), 0);
    EXPECT_FALSE(::IsWindowVisible(view->m_hWnd));
    EXPECT_TRUE(BlockListNames(m_partnerNode + kDomainPart));
}

TEST_F(ChatPeer, ABlockAskedWhileLoggedOutIsOnThePrivacyListOnceTheChatHasLoggedIn) {
    ASSERT_NE(CCapMan::GetInstance().GetImStatus(), InstantMessaging::eIMStatusLoggedIn);
    m_dlg->OpenChat(PartnerRecord(), true, true);
    CChatView* view = m_dlg->GetChatView();
    ASSERT_NE(view, nullptr);
    view->OnLinkClicked(CChatView::BLOCK_LINK_ID);
    EXPECT_EQ(view->GetConversationCount(), 0);
    LogIn();
    EXPECT_TRUE(BlockListNames(m_partnerNode + kDomainPart));
}

}  // namespace chat_peer_test
