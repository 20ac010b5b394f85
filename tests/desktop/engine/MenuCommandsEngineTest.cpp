// The main window's menu commands and the options dialog's account change
// against the real engine and the community's server: the desktop runs in a
// child of this binary against Warden on the test's machine (the Java peer
// as the service's servers) with the community peer in its process. A user
// logs in; a changed privacy choice applied in the options dialog reaches
// the community peer and its answer comes back as the success box, a refusal
// as the failure box, the dialog's buttons enabled again either way; the log
// switch twice reaches the engine, whose log shows both switches and whose
// machine value ends as it was; logging out with the question answered OK
// logs the guest in at the service's servers and the community peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CDialogBox.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "COptDlg.h"
#include "CUserPrefs.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "EngineDesktop.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "TraceLogFile.h"

namespace menu_commands_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

constexpr UINT kCmdLogin = 32974;
constexpr UINT kCmdOptions = 32999;
constexpr UINT kCmdDiagMode = 33053;
constexpr UINT kBoxText = 1474;
constexpr UINT kProfileSaved = 62;
constexpr UINT kProfileNotSaved = 63;
constexpr UINT kLogoutQuestion = 27;
// The community's set-user-profile and connect requests.
constexpr uint16_t kSetUserProfile = 8023;
constexpr uint16_t kCapConnect = 8022;
// The engine's record of a log switch (its payload: 1 off, 0 on).
constexpr unsigned kClientManagerFile = 38;
constexpr unsigned kLogsSwitched = 151;
// The service's server's login request.
constexpr int kCcmpLogin = 9;

// Every message box the GUI thread shows is read and answered with OK by a
// timer of that thread; the texts in order.
std::mutex g_shownLock;
std::vector<std::u16string> g_shown;

void AnswerShownBox(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = dynamic_cast<CBaseMsgBox*>(static_cast<CDialogBox*>(CDialogBox::sCurrDlg));
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    CString text;
    if (box->GetDlgItem(kBoxText)) box->GetDlgItemText(kBoxText, text);
    {
        std::lock_guard<std::mutex> hold(g_shownLock);
        g_shown.push_back(text.Str());
    }
    box->EndDialog(IDOK);
}

std::vector<std::u16string> Shown() {
    std::lock_guard<std::mutex> hold(g_shownLock);
    return g_shown;
}

bool WasShown(UINT textId) {
    const std::u16string text = NResMan::LoadResString(textId).Str();
    const bool came = Eventually([&] {
        const std::vector<std::u16string> shown = Shown();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    });
    if (!came) {
        std::fprintf(stderr, "  box %u was not shown; shown:\n", textId);
        for (const std::u16string& s : Shown())
            std::fprintf(stderr, "    %s\n", std::string(s.begin(), s.end()).c_str());
    }
    return came;
}

COptDlg* OpenOptions() {
    for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
        auto* dialog = dynamic_cast<COptDlg*>(static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(i)));
        if (dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd)) return dialog;
    }
    return nullptr;
}

// Runs `use` on the GUI thread with the options dialog once it is open.
bool WithOptions(zuvo::test::DesktopRunner& desktop, const std::function<void(COptDlg&)>& use) {
    return Eventually([&] {
        bool found = false;
        desktop.OnGuiThread([&] {
            if (COptDlg* dialog = OpenOptions()) {
                found = true;
                use(*dialog);
            }
        });
        return found;
    });
}

// Checks radio `index` of a privacy group on the account page, as a click
// does, types the current password that an account change needs, and
// presses Apply (posted: its answer comes through the loop).
void ChooseAndApply(COptDlg& dialog, const UINT (&group)[3], int index) {
    COptAcctSetView& page = dialog.AccountPage();
    const std::u16string password(
        engine_desktop::kPassword,
        engine_desktop::kPassword + std::char_traits<char>::length(engine_desktop::kPassword));
    ::SetDlgItemTextW(page.m_hWnd, COptAcctSetView::CURRENT_ID, password.c_str());
    for (int i = 0; i < 3; ++i) {
        auto* radio = static_cast<CODButton*>(page.GetDlgItem(group[i]));
        if (radio) radio->Check(i == index);
    }
    page.SendMessage(WM_COMMAND, MAKEWPARAM(group[index], BN_CLICKED), 0);
    dialog.PostMessage(WM_COMMAND, CListDlg::IDC_APPLY, 0);
}

// Whether the dialog's OK, Cancel and Apply are enabled.
bool ButtonsEnabled(zuvo::test::DesktopRunner& desktop) {
    bool enabled = false;
    desktop.OnGuiThread([&] {
        COptDlg* dialog = OpenOptions();
        if (!dialog) return;
        enabled = true;
        for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), CListDlg::IDC_APPLY}) {
            CWnd* button = dialog->GetDlgItem(id);
            enabled = enabled && button && button->IsWindowEnabled();
        }
    });
    return enabled;
}

// The set-user-profile requests the community peer answered or refused.
std::vector<zuvo::test::SCapPeerRequest> ProfileRequests(zuvo::test::CapPeer& peer) {
    std::vector<zuvo::test::SCapPeerRequest> out;
    for (const auto& request : peer.Requests())
        if (request.type == kSetUserProfile && request.fault.empty()) out.push_back(request);
    return out;
}

// The engine's log switches in its logs ("1" off, "0" on).
std::vector<std::string> LogSwitches() {
    const std::filesystem::path logs = std::filesystem::path(std::getenv("ZUVO_ROOT")) / "c" / "ProgramData" / "Zuvo" /
                                       "LogFiles";
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(logs, ignored)) files.push_back(file.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> switches;
    for (const auto& file : files)
        for (const SParsedRecord& record : zuvo::test::TraceLogRecords(file.string()))
            if (record.FileId() == kClientManagerFile && record.MessageId() == kLogsSwitched && !record.payload.empty())
                switches.push_back(record.payload[0]);
    return switches;
}

// What the peer had and the boxes shown, for a step that failed.
bool Describe(zuvo::test::CapPeer& peer) {
    for (const auto& request : peer.Requests())
        std::fprintf(stderr, "  peer had %s%s%s\n", request.Describe().c_str(), request.fault.empty() ? "" : " fault ",
                     request.fault.c_str());
    for (const std::u16string& s : Shown())
        std::fprintf(stderr, "  box: %s\n", std::string(s.begin(), s.end()).c_str());
    return false;
}

DWORD MachineDiagMode() {
    return static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH));
}

// The user names of the logins the service's server has had, in order.
std::vector<std::string> ServerLogins(zuvo::test::ServerPeerControl& control) {
    std::vector<std::string> out;
    for (auto& request : control.CcmpRequests())
        if (request.type == kCcmpLogin) out.push_back(request.fields.count("user") ? request.fields.at("user") : "");
    return out;
}

struct SContext {
    zuvo::test::DesktopRunner& desktop;
    zuvo::test::CapPeer& peer;
};

struct SStep {
    const char* name;
    std::function<bool(SContext&)> run;
};

#define MENU_CHECK(cond)                                     \
    if (!(cond)) {                                           \
        std::fprintf(stderr, "  check failed: %s\n", #cond); \
        return false;                                        \
    }

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"the window opens; its boxes are answered with OK",
         [](SContext& c) {
             MENU_CHECK(c.desktop.WaitForMainWindow() != nullptr);
             MENU_CHECK(c.desktop.OnGuiThread([] { ::SetTimer(nullptr, 0, 20, &AnswerShownBox); }));
             return true;
         }},
        {"the user logs in and the community connects",
         [](SContext&) {
             MENU_CHECK(engine_desktop::JoinAndLogIn());
             MENU_CHECK(Eventually([] { return CConductorDatabase::GetInstance().IsCAPConnected(); },
                                   std::chrono::seconds(60)));
             return true;
         }},
        {"a privacy choice applied in the options dialog reaches the peer; its answer shows box 62 and the "
         "buttons come back",
         [](SContext& c) {
             ::PostMessageW(c.desktop.MainHandle(), WM_COMMAND, kCmdOptions, 0);
             MENU_CHECK(WithOptions(c.desktop,
                                    [](COptDlg& dialog) { ChooseAndApply(dialog, COptAcctSetView::SEEN_BY_IDS, 1); }));
             MENU_CHECK(Eventually([&] { return ProfileRequests(c.peer).size() == 1u; }, std::chrono::seconds(60)) ||
                        Describe(c.peer));
             MENU_CHECK(ProfileRequests(c.peer)[0].Field("seenBy") == "2");
             MENU_CHECK(WasShown(kProfileSaved));
             MENU_CHECK(Eventually([&] { return ButtonsEnabled(c.desktop); }));
             return true;
         }},
        {"the peer refuses the next change: box 63 and the buttons come back",
         [](SContext& c) {
             zuvo::test::SCapPeerScript script = c.peer.Script();
             script.result = 1;
             c.peer.SetScript(script);
             MENU_CHECK(WithOptions(
                 c.desktop, [](COptDlg& dialog) { ChooseAndApply(dialog, COptAcctSetView::SHOW_FRIENDS_IDS, 2); }));
             MENU_CHECK(Eventually([&] { return ProfileRequests(c.peer).size() >= 2u; }, std::chrono::seconds(60)) ||
                        Describe(c.peer));
             MENU_CHECK(ProfileRequests(c.peer)[1].Field("showFriendsTo") == "5");
             MENU_CHECK(WasShown(kProfileNotSaved));
             MENU_CHECK(Eventually([&] { return ButtonsEnabled(c.desktop); }));
             script.result = 0;
             c.peer.SetScript(script);
             MENU_CHECK(WithOptions(c.desktop, [](COptDlg& dialog) { dialog.PostMessage(WM_COMMAND, IDCANCEL, 0); }));
             MENU_CHECK(Eventually([&] {
                 bool open = true;
                 c.desktop.OnGuiThread([&] { open = OpenOptions() != nullptr; });
                 return !open;
             }));
             return true;
         }},
        {"the log switch twice: the engine logs both switches and its machine value ends as it was",
         [](SContext& c) {
             const DWORD before = MachineDiagMode();
             MENU_CHECK(before == 1u);
             MENU_CHECK(LogSwitches().empty());
             ::PostMessageW(c.desktop.MainHandle(), WM_COMMAND, kCmdDiagMode, 0);
             MENU_CHECK(Eventually([] { return MachineDiagMode() == 0u; }));
             ::PostMessageW(c.desktop.MainHandle(), WM_COMMAND, kCmdDiagMode, 0);
             std::vector<std::string> switches;
             const bool both = Eventually([&] {
                 switches = LogSwitches();
                 return switches.size() >= 2u;
             });
             for (const std::string& s : switches) std::fprintf(stderr, "  switch %s\n", s.c_str());
             MENU_CHECK(both);
             MENU_CHECK((switches == std::vector<std::string>{"1", "0"}));
             MENU_CHECK(MachineDiagMode() == before);
             return true;
         }},
        {"log out with the question answered OK: the guest logs in at the service's servers and the community",
         [](SContext& c) {
             // The community peer answers the next connects as the guest's.
             zuvo::test::SCapPeerScript script = c.peer.Script();
             script.guest = true;
             c.peer.SetScript(script);
             std::string userSession;
             for (const auto& request : c.peer.Requests())
                 if (request.type == kCapConnect && request.fault.empty()) userSession = request.Field("session");
             MENU_CHECK(!userSession.empty());
             c.peer.ClearRequests();
             zuvo::test::ServerPeerControl control;
             const size_t loginsBefore = ServerLogins(control).size();
             ::PostMessageW(c.desktop.MainHandle(), WM_COMMAND, kCmdLogin, 0);
             MENU_CHECK(WasShown(kLogoutQuestion));
             // The guest's connect, with the ids of the guest's login at the
             // service's servers.
             std::vector<zuvo::test::SCapPeerRequest> connects;
             MENU_CHECK(Eventually(
                            [&] {
                                connects.clear();
                                for (const auto& request : c.peer.Requests())
                                    if (request.type == kCapConnect && request.fault.empty())
                                        connects.push_back(request);
                                return !connects.empty();
                            },
                            std::chrono::seconds(90)) ||
                        Describe(c.peer));
             for (const auto& connect : connects) std::fprintf(stderr, "  connect %s\n", connect.Describe().c_str());
             // The guest's login opened a session of its own.
             MENU_CHECK(connects.back().Field("session") != userSession);
             MENU_CHECK(CUserPrefs::GetInstance().IsGuest());
             MENU_CHECK(Eventually([] { return CConductorDatabase::GetInstance().IsCAPConnected(); }));
             const std::string guest(
                 CUserPrefs::GUEST_USER_NAME,
                 CUserPrefs::GUEST_USER_NAME + std::char_traits<char16_t>::length(CUserPrefs::GUEST_USER_NAME));
             const std::vector<std::string> logins = ServerLogins(control);
             for (size_t i = loginsBefore; i < logins.size(); ++i)
                 std::fprintf(stderr, "  login: %s\n", logins[i].c_str());
             MENU_CHECK(logins.size() > loginsBefore && logins[loginsBefore] == guest);
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(desktop_menu_commands) {
    engine_desktop::Community community;
    // The ids come with the user's login at the service's servers.
    community.Peer().LearnIds();
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    SContext context{desktop, community.Peer()};
    return engine_desktop::RunSteps(
        desktop, Steps(), [&](const SStep& step) { return step.run(context); },
        [&] { engine_desktop::CloseDialogs(desktop); }, 3);
}

TEST(DesktopMenuCommands, ReachTheEngineAndTheCommunityAsTheUserChoseThem) {
    zuvo::test::EngineScenario scenario;
    if (!engine_desktop::DesktopBody(scenario, cs::kMachine)) return;
    engine_desktop::LoginsNameTheCommunity();
    const int code = engine_desktop::RunDesktopChild("desktop_menu_commands");
    const std::vector<SStep>& steps = Steps();
    SCOPED_TRACE(engine_desktop::StepOf(code, steps));
    EXPECT_EQ(code, 0);
}

}  // namespace menu_commands_engine_test
