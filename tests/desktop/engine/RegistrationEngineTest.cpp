// A registration through the wizard against the real engine: the guest is
// logged in once the network is joined, the user registers in the wizard
// (an account the service's login server knows: the test's community and
// login servers are separate peers), the community's server takes the
// account and the main window logs the new user in. The login's answer is the new user's, not a refusal: no box says
// the account is logged in elsewhere. Warden runs as the service of the
// test's machine with the Java peer as the service's servers; the desktop
// runs in a child of this binary on a GUI thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CCapLogic.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CRegUserWiz.h"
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

// The user registers in the wizard the main menu's command opens.
bool Register(zuvo::test::DesktopRunner& d) {
    bool opened = false;
    REG_CHECK(d.OnGuiThread([&] {
        constexpr UINT kCmdRegister = 33049;
        g_pMainDlg->SendMessage(WM_COMMAND, kCmdRegister, 0);
        CRegUserWiz* wizard = CRegUserWiz::GetOpen();
        if (!wizard) return;
        opened = true;
        CRegUserStep1Dlg& page = wizard->Page1();
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL, engine_desktop::kUserName);
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_NICK, u"annie");
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_PASSWORD, u"annpass1");
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_CONFIRM, u"annpass1");
        for (int next = 0; next < 2; ++next) ::SendMessageW(wizard->m_hWnd, WM_COMMAND, CBaseWizard::IDC_NEXT, 0);
    }));
    REG_CHECK(opened);
    // The community's server's answer: the wizard tells the account made.
    REG_CHECK(Eventually(
        [&] {
            bool registered = false;
            d.OnGuiThread([&] {
                CRegUserWiz* wizard = CRegUserWiz::GetOpen();
                registered = wizard && wizard->Page3().GetTitle().Str() == u"Welcome annie!";
            });
            return registered;
        },
        std::chrono::seconds(60)));
    return true;
}

bool JoinTheNetwork() {
    REG_CHECK(Eventually(
        [] {
            ZuvoApInfo ap{};
            return ZuvoGetApByBSSID(engine_desktop::kNetwork, &ap);
        },
        std::chrono::seconds(60)));
    REG_CHECK(ZuvoConnectByBSSID(engine_desktop::kNetwork, engine_desktop::kNetworkKey));
    return true;
}

// The new user's login answered and the community's connect done: the
// profile is the new user's, and no box said the account is logged in
// elsewhere.
bool NewUserLoggedInWithoutARefusal(zuvo::test::DesktopRunner& d) {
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
            return last == engine_desktop::kUserName && profile == engine_desktop::kUserName && !loggingIn &&
                   communityUser && LoggedInAtTheServer(engine_desktop::kUser);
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

// The steps: the registration once the guest's login was answered (the
// community's server is known from the login's reply).
std::vector<SStep> Steps() {
    const SStep open = {"the window opens", [](zuvo::test::DesktopRunner& d) {
                            REG_CHECK(d.WaitForMainWindow() != nullptr);
                            REG_CHECK(engine_desktop::RecordBoxes(d));
                            return true;
                        }};
    const SStep join = {"the network is joined", [](zuvo::test::DesktopRunner&) { return JoinTheNetwork(); }};
    const SStep guest = {"the guest's login is answered", [](zuvo::test::DesktopRunner&) {
                             return Eventually(
                                 [] {
                                     const CConductorDatabase& model = CConductorDatabase::GetInstance();
                                     return model.IsClientLoggedIn() &&
                                            CUserPrefs::IsGuest(model.GetLastUserName().c_str());
                                 },
                                 std::chrono::seconds(60));
                         }};
    const SStep reg = {"the user registers in the wizard", &Register};
    const SStep done = {"the new user is logged in, and no refusal's box opened", &NewUserLoggedInWithoutARefusal};
    return {open, join, guest, reg, done};
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(desktop_registration) {
    const std::vector<SStep> steps = Steps();
    engine_desktop::Community community;
    community.Peer().LearnIds();
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    return engine_desktop::RunSteps(
        desktop, steps, [&](const SStep& step) { return step.run(desktop); },
        [&] { engine_desktop::CloseDialogs(desktop); }, 3);
}

TEST(RegistrationEngine, ARegistrationThroughTheWizardLogsTheNewUserInWithoutARefusal) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_registration");
    const std::vector<SStep> steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

}  // namespace registration_engine_test
