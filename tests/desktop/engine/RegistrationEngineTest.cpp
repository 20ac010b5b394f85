// A registration through the wizard against the real engine: the guest is
// logged in once the network is joined, the user registers a new address in
// the wizard, the community's server takes the account and the main window
// logs the new user in. The service's login server knows the account (the
// service's servers share their accounts: the test's login peer learns each
// one the community's peer registers), so the login's answer is the new
// user's and no box says the account is logged in elsewhere. When the login
// server refuses the new user, the refusal shows one box, however the
// engine's answers (the refusal, then its login of the guest) arrive. Warden
// runs as the service of the test's machine with the Java peer as the
// service's servers; the desktop runs in a child of this binary on a GUI
// thread of its own. The scenarios run at the product's own speed (see
// RegistrationBody), and a service that takes a second for each reply still
// has the guest logged in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CCapLogic.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CMainDlg.h"
#include "CRegUserWiz.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "LoggerProbe.h"
#include "NResMan.h"
#include "PartnerApi.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "TraceLogFile.h"
#include "platform/Text.h"
#include "zuvo/resources/LangIds.h"

namespace registration_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define REG_CHECK(cond) \
    if (!Check((cond), #cond)) return false

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The CCMP request of a login.
constexpr int kCcmpLogin = 9;

// The engine's exchanges with the service's servers are bounded by the
// rescue timers of its server transactions, 30 s of product time each: on
// expiry the engine gives the running exchange up, and a login its schedule
// tries again is bounded the same way by the timer transaction the schedule
// opens. At the scenarios' usual time scale (20) that is 1.5 s of real time,
// which a login exchange (its posts to the JVM peer and the engine's saves
// of its files between them) outlasts on a loaded machine, a busy disk above
// all: every login is then given up, the guest's too, and the guest's login
// is never answered. At the product's own speed the bound keeps its 30 s,
// and the wait for Warden's start its 120 s.
bool RegistrationBody(zuvo::test::EngineScenario& scenario) {
    scenario.TimeScale(1);
    return engine_desktop::DesktopBody(scenario, cs::kMachine);
}

// How many of the engine's server exchanges were given up on their rescue
// timer, as the engine's trace log tells (the server transaction's time-out
// warning).
size_t ServerExchangesGivenUp() {
    constexpr unsigned kServerTransactionFile = 53;
    constexpr unsigned kRescueTimeOut = 633;
    const char* root = std::getenv("ZUVO_ROOT");
    if (!root) return 0;
    size_t count = 0;
    for (const SParsedRecord& record :
         zuvo::test::TraceLogRecords(std::string(root) + "/c/ProgramData/Zuvo/LogFiles/ClientZuvoLog.dat"))
        count += record.FileId() == kServerTransactionFile && record.MessageId() == kRescueTimeOut;
    return count;
}

// Whether the service's server has had a login of the user.
bool LoggedInAtTheServer(const std::string& user) {
    for (const auto& request : zuvo::test::ServerPeerControl().CcmpRequests())
        if (request.type == kCcmpLogin && request.fields.count("user") && request.fields.at("user") == user)
            return true;
    return false;
}

struct SStep {
    const char* name;
    std::function<bool(zuvo::test::DesktopRunner&)> run;
};

const std::u16string& Refusal() {
    static const std::u16string text = NResMan::LoadResString(IDS_561).Str();
    return text;
}

// The address and nick name registered, each new to the service: a nick
// name of four letters, the address's local part as the wizard suggests it,
// and a longer one.
struct SNewUser {
    const char16_t* email;
    const char* narrowEmail;
    const char16_t* nick;
    const char16_t* welcome;
};
constexpr SNewUser kCleo = {u"cleo@example.org", "cleo@example.org", u"cleo", u"Welcome cleo!"};
constexpr SNewUser kDora = {u"dora@example.org", "dora@example.org", u"dorothea", u"Welcome dorothea!"};

// The user registers in the wizard the main menu's command opens.
bool Register(zuvo::test::DesktopRunner& d, const SNewUser& user) {
    bool opened = false;
    REG_CHECK(d.OnGuiThread([&] {
        constexpr UINT kCmdRegister = 33049;
        g_pMainDlg->SendMessage(WM_COMMAND, kCmdRegister, 0);
        CRegUserWiz* wizard = CRegUserWiz::GetOpen();
        if (!wizard) return;
        opened = true;
        CRegUserStep1Dlg& page = wizard->Page1();
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL, user.email);
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_NICK, user.nick);
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_PASSWORD, u"annpass1");
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_CONFIRM, u"annpass1");
        for (int next = 0; next < 2; ++next) ::SendMessageW(wizard->m_hWnd, WM_COMMAND, CBaseWizard::IDC_NEXT, 0);
    }));
    REG_CHECK(opened);
    // The community's server's answer: the wizard tells the account made.
    std::u16string title;
    const bool welcomed = Eventually(
        [&] {
            bool registered = false;
            d.OnGuiThread([&] {
                CRegUserWiz* wizard = CRegUserWiz::GetOpen();
                if (wizard) title = wizard->Page3().GetTitle().Str();
                registered = wizard && title == user.welcome;
            });
            return registered;
        },
        std::chrono::seconds(60));
    std::fprintf(stderr, "  the wizard's last page: \"%s\"\n", Narrow(title).c_str());
    REG_CHECK(welcomed);
    return true;
}

// The new user's login answered and the community's connect done: the
// profile is the new user's, and no box said the account is logged in
// elsewhere.
bool NewUserLoggedInWithoutARefusal(zuvo::test::DesktopRunner& d, const SNewUser& user) {
    std::u16string last, profile;
    bool loggingIn = true, communityUser = false;
    bool answered = Eventually(
        [&] {
            d.OnGuiThread([&] {
                CConductorDatabase& model = CConductorDatabase::GetInstance();
                last = model.GetLastUserName();
                profile = CUserPrefs::GetInstance().GetUserNameW();
                loggingIn = model.IsLoggingIn();
                communityUser = !CCapLogic::GetInstance().IsGuestUser();
            });
            return last == user.email && profile == user.email && !loggingIn && communityUser &&
                   LoggedInAtTheServer(user.narrowEmail);
        },
        std::chrono::seconds(60));
    std::fprintf(stderr, "  the engine's last user %s, the profile %s, logging in %d, the community's user %d\n",
                 Narrow(last).c_str(), Narrow(profile).c_str(), loggingIn ? 1 : 0, communityUser ? 1 : 0);
    const std::vector<std::u16string> boxes = engine_desktop::Boxes();
    for (const std::u16string& box : boxes) std::fprintf(stderr, "  box: %s\n", Narrow(box).c_str());
    REG_CHECK(answered);
    int status = -1;
    d.OnGuiThread([&] { status = g_pMainDlg->GetLastLoginStatus(); });
    REG_CHECK(status == 0);
    REG_CHECK(std::find(boxes.begin(), boxes.end(), Refusal()) == boxes.end());
    return true;
}

bool GuestLoggedIn() {
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    return model.IsClientLoggedIn() && CUserPrefs::IsGuest(model.GetLastUserName().c_str());
}

// The guest's login that the desktop's start asked for is answered once the
// network is joined. When it is not, what the service's server and the
// window saw tell where it stopped: no request at the server, an answer
// that did not reach the window, or a failed one.
bool GuestsLoginAnswered(zuvo::test::DesktopRunner& d) {
    if (Eventually(GuestLoggedIn, std::chrono::seconds(60))) return true;
    std::string requests;
    for (const auto& request : zuvo::test::ServerPeerControl().CcmpRequests()) {
        requests += " " + std::to_string(request.type);
        if (request.fields.count("user")) requests += "(" + request.fields.at("user") + ")";
    }
    std::fprintf(stderr, "  the service's server's CCMP requests:%s\n", requests.empty() ? " none" : requests.c_str());
    d.OnGuiThread([] {
        const CConductorDatabase& model = CConductorDatabase::GetInstance();
        std::fprintf(stderr,
                     "  the window's login answers %d, the last %d; the client logged in %d; the engine's last user "
                     "\"%s\"; the internet reached %d\n",
                     g_pMainDlg->GetLoginResults(), g_pMainDlg->GetLastLoginStatus(), model.IsClientLoggedIn() ? 1 : 0,
                     Narrow(model.GetLastUserName().c_str()).c_str(), model.GetIsInternet() ? 1 : 0);
    });
    std::fprintf(stderr, "  the engine's server exchanges given up on their rescue timer: %zu\n",
                 ServerExchangesGivenUp());
    return false;
}

// The steps: the registration once the guest's login was answered (the
// community's server is known from the login's reply).
std::vector<SStep> Steps() {
    const SStep open = {"the window opens", [](zuvo::test::DesktopRunner& d) {
                            REG_CHECK(d.WaitForMainWindow() != nullptr);
                            REG_CHECK(engine_desktop::RecordBoxes(d));
                            return true;
                        }};
    const SStep join = {"the network is joined",
                        [](zuvo::test::DesktopRunner&) { return engine_desktop::JoinTheNetwork(); }};
    const SStep guest = {"the guest's login is answered", &GuestsLoginAnswered};
    const SStep reg = {"the user registers a new address in the wizard",
                       [](zuvo::test::DesktopRunner& d) { return Register(d, kCleo); }};
    const SStep done = {"the new user is logged in, and no refusal's box opened",
                        [](zuvo::test::DesktopRunner& d) { return NewUserLoggedInWithoutARefusal(d, kCleo); }};
    return {open, join, guest, reg, done};
}

// The steps against the desktop program, with the community; 0, or 20 +
// the index of the failed step.
int RunRegistrationSteps(const std::vector<SStep>& steps) {
    engine_desktop::Community community;
    community.Peer().LearnIds();
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, steps, [&](const SStep& step) { return step.run(desktop); },
        [&] { engine_desktop::CloseDialogs(desktop); }, 3);
}

ZUVO_CHILD_ROLE(desktop_registration) { return RunRegistrationSteps(Steps()); }

TEST(RegistrationEngine, ARegistrationThroughTheWizardLogsTheNewUserInWithoutARefusal) {
    zuvo::test::EngineScenario scenario;
    if (!RegistrationBody(scenario)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_registration");
    const std::vector<SStep> steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

// --- A login server that refuses the new user ------------------------------------

// The boxes stay open until the engine's answers to the refused login have
// all reached the window: the refusal's box is open while the next answer
// (the engine's login of the guest after the refusal) is handled, as it is
// when the user reads the box.
std::atomic<bool> g_answersIn{false};
// Timer ticks since the refused login reached the login server: the
// engine's answers (the refusal and what follows it) reach the window's
// queue meanwhile, while a box is open.
int g_ticksSinceAnswers = 0;
void CloseBoxOnceAnswered(HWND window, UINT message, UINT_PTR id, DWORD time) {
    if (!g_answersIn.load() || ++g_ticksSinceAnswers < 50) return;
    engine_desktop::CloseShownBox(window, message, id, time);
}

// The CCMP logins the service's server received, by user, in order.
std::vector<std::string> Logins() {
    std::vector<std::string> users;
    for (const auto& request : zuvo::test::ServerPeerControl().CcmpRequests())
        if (request.type == kCcmpLogin && request.fields.count("user")) users.push_back(request.fields.at("user"));
    return users;
}

bool RefusedThenGuest() {
    // The new user's login reached the login server, which refused it.
    const bool refused = Eventually(
        [] {
            const std::vector<std::string> users = Logins();
            return std::find(users.begin(), users.end(), kDora.narrowEmail) != users.end();
        },
        std::chrono::seconds(60));
    for (const std::string& user : Logins()) std::fprintf(stderr, "  login of %s\n", user.c_str());
    g_answersIn.store(true);
    return refused;
}

// One box tells the refusal; the guest's profile is current and the log-in
// controls are enabled again.
bool OneRefusalBox(zuvo::test::DesktopRunner& d) {
    bool settled = Eventually(
        [&] {
            bool open = true, loggingIn = true;
            d.OnGuiThread([&] {
                open = false;
                for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
                    auto* dialog = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(i));
                    if (dialog && dialog->m_hWnd && dialog->GetDlgItem(1474)) open = true;
                }
                loggingIn = CConductorDatabase::GetInstance().IsLoggingIn();
            });
            return !open && !loggingIn && !engine_desktop::Boxes().empty();
        },
        std::chrono::seconds(60));
    const std::vector<std::u16string> boxes = engine_desktop::Boxes();
    for (const std::u16string& box : boxes) std::fprintf(stderr, "  box: %s\n", Narrow(box).c_str());
    // What the window made of the engine's login answers.
    d.OnGuiThread([] {
        std::fprintf(stderr,
                     "  the window's login answers %d, the last %d; logging in %d; a guest's login due %d; the "
                     "guest's profile %d\n",
                     g_pMainDlg->GetLoginResults(), g_pMainDlg->GetLastLoginStatus(),
                     CConductorDatabase::GetInstance().IsLoggingIn() ? 1 : 0,
                     CZuvoApp::Queue().IsGuestLoginDue() ? 1 : 0, CUserPrefs::GetInstance().IsGuest() ? 1 : 0);
    });
    REG_CHECK(settled);
    REG_CHECK(std::count(boxes.begin(), boxes.end(), Refusal()) == 1);
    bool guestProfile = false;
    d.OnGuiThread([&] { guestProfile = CUserPrefs::GetInstance().IsGuest(); });
    REG_CHECK(guestProfile);
    return true;
}

std::vector<SStep> RefusedSteps() {
    const SStep open = {"the window opens", [](zuvo::test::DesktopRunner& d) {
                            REG_CHECK(d.WaitForMainWindow() != nullptr);
                            REG_CHECK(d.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &CloseBoxOnceAnswered); }));
                            return true;
                        }};
    const SStep join = {"the network is joined",
                        [](zuvo::test::DesktopRunner&) { return engine_desktop::JoinTheNetwork(); }};
    const SStep guest = {"the guest's login is answered", &GuestsLoginAnswered};
    const SStep reg = {"the user registers a new address in the wizard",
                       [](zuvo::test::DesktopRunner& d) { return Register(d, kDora); }};
    const SStep refused = {"the login server refuses the new user",
                           [](zuvo::test::DesktopRunner&) { return RefusedThenGuest(); }};
    const SStep box = {"one box tells the refusal", &OneRefusalBox};
    return {open, join, guest, reg, refused, box};
}

ZUVO_CHILD_ROLE(desktop_registration_refused) {
    const std::vector<SStep> steps = RefusedSteps();
    engine_desktop::Community community;
    community.Peer().LearnIds();
    // This login server does not learn the community's accounts.
    community.Peer().OnRegistered(nullptr);
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, steps, [&](const SStep& step) { return step.run(desktop); },
        [&] {
            g_answersIn.store(true);
            engine_desktop::CloseDialogs(desktop);
        },
        3);
}

TEST(RegistrationEngine, ALoginServerRefusingTheNewUserShowsOneRefusalBox) {
    zuvo::test::EngineScenario scenario;
    if (!RegistrationBody(scenario)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_registration_refused");
    SCOPED_TRACE(engine_desktop::StepOf(code, RefusedSteps()));
    EXPECT_EQ(code, 0);
}

// --- A service that answers slowly ------------------------------------------------

// Each CCMP reply of the service's server is held back a second: the
// guest's login exchange (its access and login requests) then takes longer
// than the engine's rescue time at the scenarios' usual time scale, and far
// less than the product's 30 s.
constexpr const char* kHeldReplies = "appServer:127.0.0.3,hold:1000";

// The registration's steps up to the guest's login.
std::vector<SStep> SlowServiceSteps() {
    std::vector<SStep> steps = Steps();
    steps.resize(3);
    return steps;
}

ZUVO_CHILD_ROLE(desktop_guest_slow_service) { return RunRegistrationSteps(SlowServiceSteps()); }

TEST(RegistrationEngine, AServiceTakingASecondForEachReplyStillLogsTheGuestIn) {
    zuvo::test::EngineScenario scenario;
    if (!RegistrationBody(scenario)) return;
    zuvo::test::ServerPeerControl().Ccmp(kHeldReplies, 200);
    const int code = engine_desktop::RunDesktopChild("desktop_guest_slow_service");
    SCOPED_TRACE(engine_desktop::StepOf(code, SlowServiceSteps()));
    EXPECT_EQ(code, 0);
}

}  // namespace registration_engine_test
