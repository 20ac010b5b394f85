// A user's login from the login header against the real engine while the
// guest's login that the desktop's start asked for is still being answered:
// the engine logs the guest in once the network is joined, and the user may
// log in from the header meanwhile. The guest's answer is not the user's
// refusal; an unknown user's login still is. While the community's server
// refuses every connect (retried all the time), the header's login still
// works: the user is told that the community is not reached and may try
// again, and the retries connect once the server takes them. Warden runs as
// the service of the test's machine with the Java peer as the service's
// servers; the desktop runs in a child of this binary on a GUI thread of its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CLoginHeaderView.h"
#include "NConductorGlobals.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "NResMan.h"
#include "PartnerApi.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "zuvo/resources/LangIds.h"

namespace header_login_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// The typed exchange whose reply ends a login: the engine posts the login's
// result once it has it.
constexpr const char* kConnectExchange = "zuvoClConnectV2";
// The CCMP request of a login.
constexpr int kCcmpLogin = 9;
constexpr const char16_t* kUnknownUser = u"zed@unknown.example";

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define LOGIN_CHECK(cond) \
    if (!Check((cond), #cond)) return false

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The users of the logins the service's server has had, in order.
std::vector<std::string> LoginUsers() {
    std::vector<std::string> users;
    for (const auto& request : zuvo::test::ServerPeerControl().CcmpRequests())
        if (request.type == kCcmpLogin) users.push_back(request.fields.count("user") ? request.fields.at("user") : "");
    return users;
}

size_t ConnectsTaken() {
    const std::vector<std::string> names = zuvo::test::ServerPeerControl().Exchanges();
    return static_cast<size_t>(std::count(names.begin(), names.end(), kConnectExchange));
}

// The user logs in from the header as a person would: the address and the
// password typed, the login button's command.
bool LogInFromTheHeader(zuvo::test::DesktopRunner& desktop, const char16_t* user, const char16_t* password) {
    bool loggingIn = false;
    LOGIN_CHECK(desktop.OnGuiThread([&] {
        g_pMainDlg->LoginHeader().SetFields(user, password);
        g_pMainDlg->LoginHeader().Login();
        loggingIn = CConductorDatabase::GetInstance().IsLoggingIn();
    }));
    LOGIN_CHECK(loggingIn);
    return true;
}

// The window has handled the engine's answer naming `user`, the profile
// is `user`'s and the window's login controls are back.
bool Answered(zuvo::test::DesktopRunner& desktop, const std::u16string& user) {
    std::u16string last, profile;
    bool loggingIn = true;
    const bool answered = Eventually(
        [&] {
            desktop.OnGuiThread([&] {
                CConductorDatabase& model = CConductorDatabase::GetInstance();
                last = model.GetLastUserName();
                profile = CUserPrefs::GetInstance().GetUserNameW();
                loggingIn = model.IsLoggingIn();
            });
            return last == user && profile == user && !loggingIn;
        },
        std::chrono::seconds(60));
    if (!answered)
        std::fprintf(stderr, "  the engine's last user %s, the profile %s, logging in %d\n", Narrow(last).c_str(),
                     Narrow(profile).c_str(), loggingIn ? 1 : 0);
    return answered;
}

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&)> run;
};

const std::u16string& Refusal() {
    static const std::u16string text = NResMan::LoadResString(IDS_561).Str();
    return text;
}

// The main window open, with the boxes it shows recorded.
bool WindowOpens(zuvo::test::DesktopRunner& d) {
    LOGIN_CHECK(d.WaitForMainWindow() != nullptr);
    LOGIN_CHECK(engine_desktop::RecordBoxes(d));
    return true;
}

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the window opens; the guest's login its start asked for waits for a network", WindowOpens},
        {"the network is joined; the engine logs the guest in, and the reply that ends it is held at the server",
         [](zuvo::test::DesktopRunner&) {
             LOGIN_CHECK(engine_desktop::JoinTheNetwork());
             LOGIN_CHECK(Eventually([] { return ConnectsTaken() == 1; }, std::chrono::seconds(60)));
             const std::vector<std::string> users = LoginUsers();
             for (const std::string& user : users) std::fprintf(stderr, "  login: %s\n", user.c_str());
             // The join's own login and the one the start queued may both
             // reach the server; each is the guest's.
             LOGIN_CHECK(!users.empty());
             for (const std::string& user : users) LOGIN_CHECK(user == Narrow(CUserPrefs::GUEST_USER_NAME));
             return true;
         }},
        {"the user logs in from the header; then the guest's answer comes: no refusal, the user is logged in",
         [](zuvo::test::DesktopRunner& d) {
             LOGIN_CHECK(LogInFromTheHeader(d, engine_desktop::kUserName, u"annpass1"));
             zuvo::test::ServerPeerControl().ReleaseExchange(kConnectExchange);
             LOGIN_CHECK(Answered(d, engine_desktop::kUserName));
             const std::vector<std::string> users = LoginUsers();
             for (const std::string& user : users) std::fprintf(stderr, "  login: %s\n", user.c_str());
             LOGIN_CHECK(users.back() == engine_desktop::kUser);
             int status = -1;
             d.OnGuiThread([&] { status = g_pMainDlg->GetLastLoginStatus(); });
             LOGIN_CHECK(status == 0);
             const std::vector<std::u16string> boxes = engine_desktop::Boxes();
             for (const std::u16string& box : boxes) std::fprintf(stderr, "  box: %s\n", Narrow(box).c_str());
             LOGIN_CHECK(std::find(boxes.begin(), boxes.end(), Refusal()) == boxes.end());
             return true;
         }},
        {"an unknown user's login from the header is refused: the refusal's box, the controls back for another try",
         [](zuvo::test::DesktopRunner& d) {
             LOGIN_CHECK(LogInFromTheHeader(d, kUnknownUser, u"whatever1"));
             LOGIN_CHECK(Eventually(
                 [] {
                     const std::vector<std::u16string> boxes = engine_desktop::Boxes();
                     return std::find(boxes.begin(), boxes.end(), Refusal()) != boxes.end();
                 },
                 std::chrono::seconds(60)));
             LOGIN_CHECK(Eventually([&] {
                 bool loggingIn = true;
                 d.OnGuiThread([&] { loggingIn = CConductorDatabase::GetInstance().IsLoggingIn(); });
                 return !loggingIn;
             }));
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(desktop_header_login) {
    engine_desktop::Community community;
    // The ids come with the logins at the service's servers; the community's
    // connect answer gives the window its login controls back.
    community.Peer().LearnIds();
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, Steps(), [&](const SStep& step) { return step.run(desktop); },
        [&] {
            zuvo::test::ServerPeerControl().ReleaseExchange(kConnectExchange);
            engine_desktop::CloseDialogs(desktop);
        },
        3);
}

TEST(HeaderLoginEngine, TheGuestsAnswerMeetingAUsersLoginFromTheHeaderIsNoRefusalAnUnknownUsersLoginIs) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    // Held from the start: the engine may join a network on its own.
    zuvo::test::ServerPeerControl().ExchangeControl(kConnectExchange, "hold");
    const int code = engine_desktop::RunDesktopChild("desktop_header_login");
    const std::vector<SStep>& steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

// --- A community server that refuses every connect ------------------------------

const std::u16string& NoCommunity() {
    static const std::u16string text = NResMan::LoadResString(IDS_65).Str();
    return text;
}

size_t NoCommunityBoxes() {
    const std::vector<std::u16string> boxes = engine_desktop::Boxes();
    return static_cast<size_t>(std::count(boxes.begin(), boxes.end(), NoCommunity()));
}

zuvo::test::SCapPeerScript Refusing() {
    zuvo::test::SCapPeerScript script = engine_desktop::NickScript();
    script.connectFailed = true;
    return script;
}

bool ControlsBack(zuvo::test::DesktopRunner& desktop) {
    return Eventually([&] {
        bool loggingIn = true;
        desktop.OnGuiThread([&] { loggingIn = CConductorDatabase::GetInstance().IsLoggingIn(); });
        return !loggingIn;
    });
}

// The user opens the header, types the address and the password and
// presses Enter, which logs in only while the login button is enabled; the
// button follows the state at the header's paint.
bool LogInWithEnter(zuvo::test::DesktopRunner& desktop, const char16_t* user, const char16_t* password) {
    bool enabled = false, loggingIn = false;
    LOGIN_CHECK(desktop.OnGuiThread([&] {
        g_pMainDlg->ExpandHeader();
        CLoginHeaderView& header = g_pMainDlg->LoginHeader();
        header.SetFields(user, password);
        header.SendMessage(WM_PAINT);
        enabled = ::IsWindowEnabled(::GetDlgItem(header.m_hWnd, 1469)) != FALSE;
        header.OnEnter();
        loggingIn = CConductorDatabase::GetInstance().IsLoggingIn();
    }));
    LOGIN_CHECK(enabled);
    LOGIN_CHECK(loggingIn);
    return true;
}

// The child's community, for the step that lets it take connects again.
engine_desktop::Community* g_community = nullptr;

std::vector<SStep> RefusedSteps() {
    return {
        {"the window opens", WindowOpens},
        {"the network is joined; the engine logs the guest in",
         [](zuvo::test::DesktopRunner&) {
             LOGIN_CHECK(engine_desktop::JoinTheNetwork());
             LOGIN_CHECK(Eventually(
                 [] {
                     const CConductorDatabase& model = CConductorDatabase::GetInstance();
                     return model.IsClientLoggedIn() && CUserPrefs::IsGuest(model.GetLastUserName().c_str());
                 },
                 std::chrono::seconds(60)));
             return true;
         }},
        {"the community refuses the guest's connect: the login controls come back, without a box",
         [](zuvo::test::DesktopRunner& d) {
             LOGIN_CHECK(ControlsBack(d));
             LOGIN_CHECK(NoCommunityBoxes() == 0);
             return true;
         }},
        {"the user logs in with Enter: the engine takes it, the community refuses it; one box says so, the "
         "controls are back",
         [](zuvo::test::DesktopRunner& d) {
             LOGIN_CHECK(LogInWithEnter(d, engine_desktop::kUserName, u"annpass1"));
             LOGIN_CHECK(Eventually([] { return NoCommunityBoxes() >= 1; }, std::chrono::seconds(60)));
             LOGIN_CHECK(ControlsBack(d));
             std::u16string last, profile;
             bool connected = true;
             d.OnGuiThread([&] {
                 last = CConductorDatabase::GetInstance().GetLastUserName();
                 profile = CUserPrefs::GetInstance().GetUserNameW();
                 connected = CConductorDatabase::GetInstance().IsCAPConnected();
             });
             std::fprintf(stderr, "  the engine's last user %s, the profile %s\n", Narrow(last).c_str(),
                          Narrow(profile).c_str());
             LOGIN_CHECK(last == engine_desktop::kUserName && profile == engine_desktop::kUserName);
             LOGIN_CHECK(!connected);
             return true;
         }},
        {"the community takes connects again: a retry connects the user, and no other box opened",
         [](zuvo::test::DesktopRunner& d) {
             g_community->Peer().SetScript(engine_desktop::NickScript());
             LOGIN_CHECK(Eventually(
                 [&] {
                     bool user = false;
                     d.OnGuiThread([&] { user = NConductorGlobals::IsUserLogin(); });
                     return user;
                 },
                 std::chrono::seconds(60)));
             const std::vector<std::u16string> boxes = engine_desktop::Boxes();
             for (const std::u16string& box : boxes) std::fprintf(stderr, "  box: %s\n", Narrow(box).c_str());
             LOGIN_CHECK(NoCommunityBoxes() == 1);
             LOGIN_CHECK(std::find(boxes.begin(), boxes.end(), Refusal()) == boxes.end());
             return true;
         }},
    };
}

ZUVO_CHILD_ROLE(desktop_header_login_no_community) {
    engine_desktop::Community community(Refusing());
    community.Peer().LearnIds();
    g_community = &community;
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const std::vector<SStep> steps = RefusedSteps();
    return engine_desktop::RunSteps(
        desktop, steps, [&](const SStep& step) { return step.run(desktop); },
        [&] { engine_desktop::CloseDialogs(desktop); }, 3);
}

TEST(HeaderLoginEngine, WhileTheCommunityRefusesConnectsALoginFromTheHeaderIsToldAndCanBeTriedAgain) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_header_login_no_community");
    SCOPED_TRACE(engine_desktop::StepOf(code, RefusedSteps()));
    EXPECT_EQ(code, 0);
}

}  // namespace header_login_engine_test
