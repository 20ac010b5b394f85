// The community page's actions against the community's server: the desktop
// runs against the real engine (Warden on the test's machine, the Java peer
// as the service's servers) in a child of this binary, the user logs in, and
// the community peer in the desktop's process lists the users near the user
// and carries their messages. What the user does through the users list and
// the user-message dialogs reaches the peer as user messages; a message from
// another user opens its dialog, whose answers reach the peer in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CBaseMsgBox.h"
#include "CDialogBox.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CUserMessageNotifyDlg.h"
#include "CUserMessageReqDlg.h"
#include "CUsersListBox.h"
#include "CUsersView.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "zuvo/resources/LangIds.h"

namespace users_actions_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

constexpr uint32_t kFay = 51;    // a friend, online, on the map
constexpr uint32_t kGus = 52;    // another user, on the map
constexpr uint32_t kMarks = 53;  // a friend, online, not on the map, named with a format's marks
constexpr const char16_t* kMarksName = u"%s%n";

zuvo::test::SCapPeerUser ScriptUser(uint32_t id, const std::string& nick, int32_t relation, int32_t located,
                                    double miles) {
    zuvo::test::SCapPeerUser user;
    user.id = id;
    user.nick = nick;
    user.tagLine = "null";
    user.relation = relation;
    user.located = located;
    // North of the own user, at about 69 miles a degree.
    user.latitude = miles / 69.0;
    user.ssid = "Cafe";
    return user;
}

zuvo::test::SCapPeerScript UsersScript() {
    zuvo::test::SCapPeerScript script = engine_desktop::NickScript();
    script.nearby = {engine_desktop::kUserId, kFay, kGus, kMarks};
    script.users = {ScriptUser(engine_desktop::kUserId, engine_desktop::kNick, 0, 1, 0),
                    ScriptUser(kFay, "Fay", 1, 1, 3), ScriptUser(kGus, "Gus", 0, 1, 8),
                    ScriptUser(kMarks, "%s%n", 1, 0, 0)};
    return script;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The user messages the peer has had, "type|to|text" each.
std::vector<std::string> SentMessages(zuvo::test::CapPeer& peer) {
    std::vector<std::string> out;
    for (const auto& request : peer.Requests())
        if (request.type == 8017 && request.fault.empty()) {
            std::string text = request.Field("text");
            text = text.substr(0, text.find('\0'));
            out.push_back(request.Field("itemType") + "|" + request.Field("to") + "|" + text);
        }
    return out;
}

// Whether the peer has had `message` as its user message number `index`
// (from 0) within the limit.
bool PeerHad(zuvo::test::CapPeer& peer, size_t index, const std::string& message) {
    std::vector<std::string> sent;
    const bool came = Eventually([&] {
        sent = SentMessages(peer);
        return sent.size() > index;
    });
    if (came && sent[index] == message) return true;
    std::fprintf(stderr, "  expected user message %zu: %s; the peer had:\n", index, message.c_str());
    for (const std::string& s : sent) std::fprintf(stderr, "    %s\n", s.c_str());
    return false;
}

CUsersListBox& List() { return g_pMainDlg->UsersView().List(); }

// The first open dialog of the class T, shown; null when none.
template <class T>
T* OpenDialog() {
    for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
        auto* dialog = dynamic_cast<T*>(static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(i)));
        if (dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd)) return dialog;
    }
    return nullptr;
}

// Waits for a shown dialog of the class T and runs `use` on it on the GUI
// thread; false when none came.
template <class T>
bool WithDialog(zuvo::test::DesktopRunner& desktop, const std::function<void(T&)>& use) {
    return Eventually([&] {
        bool found = false;
        desktop.OnGuiThread([&] {
            if (T* dialog = OpenDialog<T>()) {
                found = true;
                use(*dialog);
            }
        });
        return found;
    });
}

std::u16string ItemText(HWND dialog, UINT id) {
    WCHAR text[1024] = {};
    ::GetDlgItemTextW(dialog, static_cast<int>(id), text, 1024);
    return text;
}

// Selects the user's row; false when the user is not listed.
bool SelectUser(zuvo::test::DesktopRunner& desktop, const char16_t* name) {
    bool selected = false;
    desktop.OnGuiThread([&] {
        CRefCountPtr<SGuiUserInfo> user = List().FindUserByNick(name);
        const int row = user ? List().FindRow(user->GetKey()) : -1;
        if (row < 0) return;
        List().SetCurSel(row);
        List().OnSelChange();
        selected = true;
    });
    return selected;
}

// A command of the list's menu, as its menu sends it: the list's window runs
// it from its message loop, so that a question it asks waits there.
void PostListCommand(zuvo::test::DesktopRunner& desktop, UINT command) {
    HWND list = nullptr;
    desktop.OnGuiThread([&] { list = List().m_hWnd; });
    ::PostMessageW(list, WM_COMMAND, command, 0);
}

// The next message of another user, delivered with the next update.
void Deliver(zuvo::test::CapPeer& peer, uint32_t msgId, uint8_t type, const std::string& text, uint32_t sender) {
    zuvo::test::SCapPeerScript script = peer.Script();
    script.messages = {{msgId, type, text, sender}};
    peer.SetScript(script);
}

struct SContext {
    zuvo::test::DesktopRunner& desktop;
    zuvo::test::CapPeer& peer;
    std::string opened;  // the recording opener's file
};

// What the peer and the page have, for a step that failed.
bool Describe(SContext& c) {
    for (const auto& request : c.peer.Requests())
        std::fprintf(stderr, "  peer had %u%s%s\n", static_cast<unsigned>(request.type),
                     request.fault.empty() ? "" : " fault ", request.fault.c_str());
    int rows = -1, users = -1;
    c.desktop.OnGuiThread([&] {
        rows = List().m_hWnd ? List().GetCount() : -2;
        std::vector<CRefCountPtr<SGuiUserInfo>> list;
        CConductorDatabase::GetInstance().GetGuiUserInfoList(list);
        users = static_cast<int>(list.size());
    });
    std::fprintf(stderr, "  rows %d, users %d, community connected %d\n", rows, users,
                 CConductorDatabase::GetInstance().IsCAPConnected() ? 1 : 0);
    return false;
}

struct SStep {
    const char* name;
    std::function<bool(SContext&)> run;
};

#define USERS_CHECK(cond)                                    \
    if (!(cond)) {                                           \
        std::fprintf(stderr, "  check failed: %s\n", #cond); \
        return false;                                        \
    }

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the window opens and shows the users page",
         [](SContext& c) {
             USERS_CHECK(c.desktop.WaitForMainWindow() != nullptr);
             USERS_CHECK(c.desktop.OnGuiThread([] {
                 g_pMainDlg->BringToFront();
                 g_pMainDlg->ShowUsersPage();
             }));
             return true;
         }},
        {"the user logs in, taking friend requests and where-are-you questions",
         [](SContext& c) {
             USERS_CHECK(engine_desktop::JoinAndLogIn());
             USERS_CHECK(c.desktop.OnGuiThread([] {
                 CProperty(u"Added As Friend", u"").Set(1u);
                 CProperty(u"Where am I", u"").Set(1u);
             }));
             return true;
         }},
        {"the users near the user are listed, a name with a format's marks as written",
         [](SContext& c) {
             USERS_CHECK(Eventually(
                             [&] {
                                 bool listed = false;
                                 c.desktop.OnGuiThread([&] {
                                     listed = List().FindUserByNick(u"Fay") && List().FindUserByNick(u"Gus") &&
                                              List().FindUserByNick(kMarksName);
                                 });
                                 return listed;
                             },
                             std::chrono::seconds(90)) ||
                         Describe(c));
             UINT caption = 0;
             c.desktop.OnGuiThread([&] {
                 CRefCountPtr<SGuiUserInfo> marks = List().FindUserByNick(kMarksName);
                 if (marks && std::u16string(marks->m_nickName.c_str()) == kMarksName)
                     caption = List().GetListedCaption(marks->GetKey());
             });
             USERS_CHECK(caption == CUsersListBox::CAPTION_FRIENDS);
             return true;
         }},
        {"a friend request of 254 characters shows the error line and sends nothing; the written one goes as "
         "type 1 with its text",
         [](SContext& c) {
             USERS_CHECK(SelectUser(c.desktop, u"Gus"));
             USERS_CHECK(c.desktop.OnGuiThread([] { List().OnMenuCommand(CUsersListBox::CMD_FRIEND_REQUEST); }));
             std::u16string error, expectedError;
             USERS_CHECK(WithDialog<CUserMessageReqDlg>(c.desktop, [&](CUserMessageReqDlg& dialog) {
                 ::SetDlgItemTextW(dialog.m_hWnd, CUserMessageReqDlg::IDC_TEXT, std::u16string(254, u'a').c_str());
                 dialog.SendMessage(WM_COMMAND, IDOK, 0);
                 error = ItemText(dialog.m_hWnd, CUserMessageReqDlg::IDC_ERROR);
                 expectedError = NResMan::FormatString(IDS_1715, u"").Str();
             }));
             USERS_CHECK(!error.empty() && error == expectedError);
             USERS_CHECK(WithDialog<CUserMessageReqDlg>(c.desktop, [](CUserMessageReqDlg& dialog) {
                 ::SetDlgItemTextW(dialog.m_hWnd, CUserMessageReqDlg::IDC_TEXT, u"Shall we be friends?");
                 dialog.SendMessage(WM_COMMAND, IDOK, 0);
             }));
             USERS_CHECK(PeerHad(c.peer, 0, "1|52|Shall we be friends?"));
             bool closed = false;
             c.desktop.OnGuiThread([&] { closed = OpenDialog<CUserMessageReqDlg>() == nullptr; });
             USERS_CHECK(closed);
             return true;
         }},
        {"removing a friend after the question's OK goes as type 5 with an empty text",
         [](SContext& c) {
             USERS_CHECK(SelectUser(c.desktop, u"Fay"));
             PostListCommand(c.desktop, CUsersListBox::CMD_REMOVE_FRIEND);
             USERS_CHECK(WithDialog<CTwoButMsgBox>(c.desktop,
                                                   [](CTwoButMsgBox& box) { box.SendMessage(WM_COMMAND, IDOK, 0); }));
             USERS_CHECK(PeerHad(c.peer, 1, "5|51|"));
             return true;
         }},
        {"asking where a friend is goes as type 6 with the question's text",
         [](SContext& c) {
             USERS_CHECK(SelectUser(c.desktop, kMarksName));
             PostListCommand(c.desktop, CUsersListBox::CMD_WHERE_ARE_YOU);
             std::u16string question;
             USERS_CHECK(WithDialog<CBaseMsgBox>(c.desktop, [&](CBaseMsgBox& box) {
                 question = NResMan::FormatString(IDS_276, NGuiGlobals::CutStr(kMarksName, 15).GetString()).Str();
                 box.SendMessage(WM_COMMAND, IDOK, 0);
             }));
             USERS_CHECK(question == u"Where are you, %s%n?");
             USERS_CHECK(PeerHad(c.peer, 2, "6|53|" + Narrow(question)));
             return true;
         }},
        {"a friend request's answers: OK with the box checked 3, unchecked 2, the second button 4",
         [](SContext& c) {
             const struct {
                 uint32_t msgId;
                 bool check;
                 UINT button;
                 std::string sent;
             } cases[] = {
                 {7001, true, IDOK, "3|52|be my friend"},
                 {7002, false, IDOK, "2|52|be my friend"},
                 {7003, true, CUserMessageNotifyDlg::IDC_SECOND, "4|52|"},
             };
             size_t index = 3;
             for (const auto& answer : cases) {
                 Deliver(c.peer, answer.msgId, CUserMessageNotifyDlg::TYPE_FRIEND_REQUEST, "be my friend", kGus);
                 std::u16string shown;
                 USERS_CHECK(WithDialog<CUserMessageNotifyDlg>(c.desktop, [&](CUserMessageNotifyDlg& dialog) {
                     shown = ItemText(dialog.m_hWnd, CUserMessageNotifyDlg::IDC_MESSAGE);
                     ::SendDlgItemMessageW(dialog.m_hWnd, CUserMessageNotifyDlg::IDC_CHECK, BM_SETCHECK,
                                           answer.check ? BST_CHECKED : BST_UNCHECKED, 0);
                     dialog.SendMessage(WM_COMMAND, answer.button, 0);
                 }));
                 USERS_CHECK(shown == u"be my friend");
                 USERS_CHECK(PeerHad(c.peer, index++, answer.sent));
             }
             return true;
         }},
        {"a where-are-you question with the box checked and its second button turns the questions off and opens "
         "the location page",
         [](SContext& c) {
             Deliver(c.peer, 7004, CUserMessageNotifyDlg::TYPE_WHERE_ARE_YOU, "Where are you?", kMarks);
             std::u16string title;
             USERS_CHECK(WithDialog<CUserMessageNotifyDlg>(c.desktop, [&](CUserMessageNotifyDlg& dialog) {
                 title = ItemText(dialog.m_hWnd, CUserMessageNotifyDlg::IDC_TITLE);
                 ::SendDlgItemMessageW(dialog.m_hWnd, CUserMessageNotifyDlg::IDC_CHECK, BM_SETCHECK, BST_CHECKED, 0);
                 dialog.SendMessage(WM_COMMAND, CUserMessageNotifyDlg::IDC_SECOND, 0);
             }));
             USERS_CHECK(title.find(kMarksName) != std::u16string::npos);
             USERS_CHECK(Eventually([&] {
                 DWORD whereAmI = 1;
                 c.desktop.OnGuiThread([&] { whereAmI = static_cast<DWORD>(CProperty(u"Where am I", u"")); });
                 return whereAmI == 0;
             }));
             USERS_CHECK(Eventually([&] {
                 std::ifstream in(c.opened);
                 const std::string opened(std::istreambuf_iterator<char>(in), {});
                 return opened.find("14&c=") != std::string::npos;
             }));
             // Nothing goes back to the asking user.
             USERS_CHECK(SentMessages(c.peer).size() == 6u);
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(desktop_users_actions) {
    const char* root = std::getenv("ZUVO_ROOT");
    if (!root) return 2;
    // Web pages go to a recording opener.
    const std::string opened = std::string(root) + "/opened.txt";
    const std::string opener = std::string(root) + "/opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("ZUVO_URL_OPENER", opener.c_str(), 1);

    engine_desktop::Community community(UsersScript());
    // The ids come with the user's login at the service's servers.
    community.Peer().LearnIds();
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    SContext context{desktop, community.Peer(), opened};
    return engine_desktop::RunSteps(
        desktop, Steps(), [&](const SStep& step) { return step.run(context); },
        [&] { engine_desktop::CloseDialogs(desktop); }, 3);
}

TEST(DesktopUsersActions, ReachTheCommunityPeerAsUserMessagesAndOtherUsersMessagesOpenTheirDialogs) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_users_actions");
    const std::vector<SStep>& steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
    // The engine's internet checks asked only for pages the world serves,
    // the sites of the servers' connect reply among them: a page it does
    // not serve answers 404, which reads as a network without internet.
    // (The update the connect reply offers is fetched from the world too and
    // finds nothing, which this test is not about.)
    for (const zuvo::test::GatewayRequest& r : scenario.Gateway("internet").Requests()) {
        if (r.target == "/files/setup.bin") continue;
        EXPECT_TRUE(r.target == "/test.html" || r.target == "/favicon.ico") << r.method << " " << r.target;
    }
}

}  // namespace users_actions_engine_test
