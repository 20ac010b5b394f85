// Jabber names of the chat link: the escapes both ways, the user and number
// parts of ids, a friend's id, and the own id built from a long nick name.
#include <gtest/gtest.h>

#include <string>

#include "CCapMan.h"
#include "CommunityTestSupport.h"

namespace jabber_names_test {

TEST(JabberNames, EscapeAndUnescapeAsATable) {
    struct Row {
        std::string name;
        std::string escaped;
    };
    const Row rows[] = {
        {"a b^c", "a\\20b\\5ec"}, {"x\\5cy", "x\\5c5cy"},  // a name holding an escape of its own survives
        {"\\", "\\5c"},           {"^ @\"&'/:<>\\", "\\5e\\20\\40\\22\\26\\27\\2f\\3a\\3c\\3e\\5c"},
        {"plain", "plain"},       {"", ""},
        {"^^", "\\5e\\5e"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CCapMan::ConvertNameZuvoToJabber(row.name), row.escaped) << row.name;
        EXPECT_EQ(CCapMan::ConvertNameJabberToZuvo(row.escaped), row.name) << row.escaped;
    }
}

TEST(JabberNames, UserAndNumberPartsOfIds) {
    struct Row {
        std::string jid;
        std::string user;
        std::string cnu;
    };
    const Row rows[] = {
        {"a\\20b^41@chat.zuvo.example", "a b", "41@chat.zuvo.example"},
        {"ann^7^8@host", "ann", "7^8@host"},
        {"nocaret@host", "", "nocaret@host"},
        {"^9@host", "", "9@host"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CCapMan::GetUserFromJabberName(row.jid), row.user) << row.jid;
        EXPECT_EQ(CCapMan::GetCnuFromJabberName(row.jid), row.cnu) << row.jid;
    }
    EXPECT_EQ(CCapMan::CreateFriendJabberName("bob", "52"), "bob^52@chat.zuvo.example");
}

// The own Jabber id of nick names that escape past the name buffer is cut
// at its end, never beyond and never inside a character.
class OwnJabberName : public community_test::CommunityTest {};
using community_test::Eventually;

TEST_F(OwnJabberName, IsTheEscapedNickTheUserIdAndTheHostCutToTheBuffer) {
    struct Row {
        std::u16string nick;
        std::string expected;
    };
    const std::string host = "@chat.zuvo.example";
    const Row rows[] = {
        {u"Ann B", "Ann\\20B^41" + host},
        {u"Zo\u00eb", "Zo\xc3\xab^41" + host},  // the chat stream's names are UTF-8
        {std::u16string(300, u'a'), std::string(259, 'a')},
        {std::u16string(258, u'a') + u"\u00e9", std::string(258, 'a') + "^"},  // never half a character
        {std::u16string(200, u'^'),
         [] {
             std::string s;
             while (s.size() + 3 <= 259) s += "\\5e";
             return s + "\\";
         }()},
    };
    CCapMan& man = CCapMan::GetInstance();
    for (const Row& row : rows) {
        CUserPrefs::GetInstance().SetNickName(row.nick.c_str());
        ASSERT_EQ(man.GetImStatus(), InstantMessaging::eIMStatusLoggedOut);
        man.LoginImServer();
        EXPECT_EQ(man.GetJabberUserName(), row.expected);
        // The chat server is a refused port: the controller reports the
        // connection closed, and a logout makes the state "logged out" again.
        ASSERT_TRUE(Eventually([&] { return man.GetImStatus() == InstantMessaging::eIMStatusConnectionClosed; }));
        man.LogoutFromImServer(false);
    }
}

}  // namespace jabber_names_test
