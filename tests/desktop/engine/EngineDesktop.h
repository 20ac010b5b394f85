// Shared by the engine-backed desktop tests: the community's application
// server in the desktop's process and the binary's chat server, reached
// through the outside hosts table, and a user's login through the engine
// once the machine's network is joined. The desktop runs in a child of the
// test binary (one desktop start per process).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CDialogBox.h"
#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "PartnerApi.h"
#include "ProsodyServer.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"

namespace engine_desktop {

// The user the service's servers know (id 8), with the nick name the
// community's connect gives.
constexpr const char* kUser = "ann@example.org";
constexpr const char16_t* kUserName = u"ann@example.org";
constexpr const char* kPassword = "annpass1";
constexpr unsigned kUserId = 8;
constexpr const char* kNick = "nick";
// The machine's locked network and its key.
constexpr unsigned char kNetwork[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
constexpr const char* kNetworkKey = "locked-key-1";

inline zuvo::test::SCapPeerScript NickScript() {
    zuvo::test::SCapPeerScript script;
    script.nick = kNick;
    return script;
}

// The community's application server of this process and the binary's chat
// server, where the user's chat account exists. The service's login server
// (the binary's Java peer) learns each account the community registers, as
// the service's servers share their accounts; its logins get the user's
// number, whose chat account exists.
class Community {
public:
    explicit Community(const zuvo::test::SCapPeerScript& script = NickScript()) {
        m_capPeer.SetScript(script);
        m_capPeer.OnRegistered(
            [](const std::string& user) { zuvo::test::ServerPeerControl().AddUser(user, static_cast<int>(kUserId)); });
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(m_capPeer.Port())).c_str(), 1);
        zuvo::test::ProsodyServer& chat = zuvo::test::SharedProsody();
        setenv("ZUVO_HOST_CHAT", ("127.0.0.1:" + std::to_string(chat.Port())).c_str(), 1);
        const std::u16string ca(chat.CaFile().begin(), chat.CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        chat.Register(CCapMan::ConvertNameZuvoToJabber(script.nick) + "^" + std::to_string(kUserId), kPassword);
    }
    zuvo::test::CapPeer& Peer() { return m_capPeer; }

private:
    zuvo::test::CapPeer m_capPeer;
};

// The test's start: the scenario's machine `machine`, its engine idle until
// the desktop has bound its window, the binary's shared server peer as the
// service's servers. False in the test's own process, whose test ends there
// (the rest ran in its child, whose exit it checked); true in that child,
// the body.
inline bool DesktopBody(zuvo::test::EngineScenario& scenario, const std::string& machine) {
    scenario.Machine(machine);
    scenario.StartupMode(1);
    return zuvo::test::UseSharedServerPeer(scenario) && scenario.RunBody();
}

// The service's server names the community's application server of the
// desktop's process (127.0.0.3, see Community) in its login replies.
inline void LoginsNameTheCommunity() { zuvo::test::ServerPeerControl().Ccmp("appServer:127.0.0.3", 200); }

// In the body: Warden registered and started as the machine's service, the
// desktop's child of this binary run in `role` (with `args`) to its end,
// then Warden stopped. The child's exit code; -1 (the failure added) when
// Warden did not start.
inline int RunDesktopChild(const std::string& role, const std::vector<std::string>& args = {}) {
    clientapi_scenario::WardenService warden;
    if (!warden.Up()) return -1;
    return zuvo::test::ChildProcess(role, args).Wait();
}

// Asks through the SDK to join the machine's locked network once the
// engine sees it; false (with the step on stderr) when a step did not come.
inline bool JoinTheNetwork() {
    const auto failed = [](const char* what) {
        std::fprintf(stderr, "  join step failed: %s\n", what);
        return false;
    };
    if (!zuvo::test::Eventually(
            [] {
                ZuvoApInfo ap{};
                return ZuvoGetApByBSSID(kNetwork, &ap);
            },
            std::chrono::seconds(60)))
        return failed("the network is seen");
    if (!ZuvoConnectByBSSID(kNetwork, kNetworkKey)) return failed("the connection is asked for");
    return true;
}

// Joins the machine's locked network and logs the user in through the
// command queue; false (with the step on stderr) when a step did not come.
inline bool JoinAndLogIn() {
    using zuvo::test::Eventually;
    const auto failed = [](const char* what) {
        std::fprintf(stderr, "  log-in step failed: %s\n", what);
        return false;
    };
    if (!JoinTheNetwork()) return false;
    if (!Eventually([] { return CConductorDatabase::GetInstance().GetIsInternet(); }, std::chrono::seconds(60)))
        return failed("the internet is reached");
    // The guest's login that the desktop's start asked for is answered once
    // the network is joined; the user logs in after that answer. A login
    // queued before it makes the engine log in twice (the start's request
    // then names the user too), and the second login ends the community
    // session of the first while the test's next steps use it.
    if (!Eventually(
            [] {
                const CConductorDatabase& model = CConductorDatabase::GetInstance();
                return model.IsClientLoggedIn() && CUserPrefs::IsGuest(model.GetLastUserName().c_str());
            },
            std::chrono::seconds(60)))
        return failed("the guest's login is answered");
    if (!CZuvoApp::Queue().Login(kUserName, u"annpass1")) return failed("the login is queued");
    // The answer to this login: the engine's last login names the user. The
    // guest's login that the desktop's start asked for may be answered
    // after this one was queued (the engine logs it in once the network is
    // joined), and that answer leaves the guest's profile current with the
    // same user number, so the number alone does not tell them apart.
    if (!Eventually(
            [] {
                const CUserPrefs& prefs = CUserPrefs::GetInstance();
                return CConductorDatabase::GetInstance().IsClientLoggedIn() &&
                       CConductorDatabase::GetInstance().GetLastUserName() == kUserName &&
                       prefs.GetUserNameW() == kUserName && prefs.GetUserID() == kUserId;
            },
            std::chrono::seconds(60)))
        return failed("the user is logged in");
    return true;
}

// The texts of the message boxes the GUI thread showed, each closed with OK
// by a timer of that thread once RecordBoxes ran on it.
inline std::mutex& BoxesLock() {
    static std::mutex lock;
    return lock;
}
inline std::vector<std::u16string>& BoxTexts() {
    static std::vector<std::u16string> texts;
    return texts;
}
inline void CloseShownBox(HWND, UINT, UINT_PTR, DWORD) {
    // The text control of the product's message boxes.
    constexpr int kBoxText = 1474;
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd) || !box->GetDlgItem(kBoxText)) return;
    CString text;
    box->GetDlgItemText(kBoxText, text);
    {
        std::lock_guard<std::mutex> hold(BoxesLock());
        BoxTexts().push_back(text.Str());
    }
    box->EndDialog(IDOK);
}
inline bool RecordBoxes(zuvo::test::DesktopRunner& desktop) {
    return desktop.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &CloseShownBox); });
}
inline std::vector<std::u16string> Boxes() {
    std::lock_guard<std::mutex> hold(BoxesLock());
    return BoxTexts();
}

// Cancels every dialog and box still open, so that a failed step's dialog
// does not hold the window's exit.
inline void CloseDialogs(zuvo::test::DesktopRunner& desktop) {
    for (int round = 0; round < 10; ++round) {
        bool open = false;
        desktop.OnGuiThread([&] {
            for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
                auto* dialog = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(i));
                if (dialog && dialog->m_hWnd) {
                    open = true;
                    dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
                }
            }
        });
        if (!open) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Runs a desktop child's steps in turn, each named on stderr (`run(step)`
// true: passed). At a failed step `failed()` says what the test shows of it
// and the desktop ends. The child's exit code: 20 + the failed step's
// index, else 0 once the desktop ended cleanly, `badExit` when it did not.
template <class Step, class Run, class Failed>
int RunSteps(zuvo::test::DesktopRunner& desktop, const std::vector<Step>& steps, Run run, Failed failed, int badExit) {
    for (size_t i = 0; i < steps.size(); ++i) {
        std::fprintf(stderr, "step %zu: %s\n", i, steps[i].name);
        if (!run(steps[i])) {
            failed();
            desktop.Exit();
            return static_cast<int>(20 + i);
        }
    }
    return desktop.Exit() ? 0 : badExit;
}

// The step a child's exit code names, as RunSteps gives it.
template <class Step>
std::string StepOf(int code, const std::vector<Step>& steps) {
    return code >= 20 && code < 20 + static_cast<int>(steps.size()) ? steps[static_cast<size_t>(code - 20)].name
                                                                    : "exit code " + std::to_string(code);
}

}  // namespace engine_desktop
