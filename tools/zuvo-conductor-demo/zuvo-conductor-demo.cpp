// zuvo-conductor-demo [--user NAME] [--seconds N] [--client-key KEY]
// zuvo-conductor-demo chat --user NAME --id N --nick NICK --to NICK --to-id N --say TEXT [--seconds N]
// The desktop's application logic without its window: on the machine root
// of ZUVO_ROOT, where Warden runs as the service, it opens both SDKs and
// starts Conductor in the desktop's start-up order, binds a hidden top-level
// window whose procedure hands WM_USER+10 to CC2AMsgLogic::HandleC2AMsg,
// WM_USER+11 to CCapLogic::HandleCapASyncMsg and WM_USER+15 to
// CCapLogic::HandleImAsyncMsg as the main window does, and, once the engine
// has found the internet, logs the user in through the command queue (the
// password is the first line of its standard input, never an argument). It prints each C2A message dispatched with the
// window's operations it reached, each community result and the chat's
// state, until the user is logged in, connected to the community and logged
// in to the chat (or N seconds passed, 90 by default), then stops in the
// desktop's exit order and ends with its summary line. Exit code 0 when
// every one of those outcomes held and no thread was left running.
//
// "chat" runs the desktop's chat alone, without Warden: the community
// manager's chat link for the user NAME, whose user number N (the one the
// service's login gives NAME) and nick name NICK make the chat account
// "NICK^N" (the password is the first line of the standard input), on a
// hidden window that receives the chat's messages as the main window does.
// Once logged in it sends TEXT to the user NICK with the user number given
// by --to-id, as the chat view sends a line typed to a partner (again a
// few seconds after a bounce: the partner's chat may log in a moment
// later), and waits for that user's answer. It prints the chat's state,
// "sent: ...", each bounce ("not delivered: ...") and each message
// received ("received: <from>: <text>"), then logs out and ends
// with its summary line. Exit code 0 when the line went out and the
// partner's answer came within N seconds (90 by default), 1 otherwise.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "CC2AMsgManager.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CLogger.h"
#include "CPartnerApiSingleton.h"
#include "CProtocolReport.h"
#include "CSrvRes.h"
#include "CThreadsMan.h"
#include "CUserPrefs.h"
#include "IIM_Controller.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/ui/User.h"

namespace {

constexpr UINT kC2AMessage = WM_USER + 10;
constexpr UINT kCapResult = WM_USER + 11;
constexpr UINT kCapReport = WM_USER + 12;
constexpr UINT kImEvent = WM_USER + 15;
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kCheckMs = 100;
// The desktop's own client key: an identifier of the program, not a secret.
constexpr const char* kDefaultClientKey = "{2B8E0A94-5F3D-4C72-9E06-B1D8A3F0C527}";

struct SDemoState {
    std::string user;
    std::u16string password;
    bool loginQueued = false;
    unsigned c2aMessages = 0;
    unsigned capResults = 0;
    int loginStatus = -1;
    bool clientLoggedIn = false;
    bool capConnected = false;
    int imState = InstantMessaging::eIMStatusUnknown;
    std::set<int> types;
    ULONGLONG deadline = 0;
    // The operations one message reached, while it is dispatched.
    std::vector<std::string> slots;
    bool Done() const {
        return loginStatus == 0 && clientLoggedIn && capConnected && imState == InstantMessaging::eIMStatusLoggedIn;
    }
};
SDemoState g_state;

std::string Narrow(const WCHAR* text) { return text ? zuvo::text::ToUtf8(text) : std::string(); }

// The main window's handlers: each operation notes its call.
class CDemoHandler : public IC2AMsgLogicHandler, public ICapEventsHandler {
public:
    // IC2AMsgLogicHandler
    bool CheckVersionUpdate() override { return false; }
    void OnLoginRes(WORD status) override {
        if (g_state.loginQueued) g_state.loginStatus = status;
        Note("OnLoginRes(" + std::to_string(status) + ")");
        // As the main window: a login's success takes a user into the chat
        // (the community's connect does so only for a user whose nickname
        // was not stored yet) and the guest out of it.
        if (status != 0) return;
        if (CUserPrefs::GetInstance().IsGuest()) CCapMan::GetInstance().LogoutFromImServer(false);
        else CCapMan::GetInstance().LoginImServer();
    }
    void OnClientLoggedIn() override {
        if (g_state.loginQueued) g_state.clientLoggedIn = true;
        Note("OnClientLoggedIn");
    }
    void OnConnStateChanged(bool disconnected) override {
        Note(std::string("OnConnStateChanged(") + (disconnected ? "true" : "false") + ")");
    }
    void OnPassRetRes(WORD status) override { Note("OnPassRetRes(" + std::to_string(status) + ")"); }
    void OnVerUpdateReq(CC2AMsg*) override { Note("OnVerUpdateReq"); }
    void OnAskGotoOptimize() override { Note("OnAskGotoOptimize"); }
    void OnAPReport(CC2AMsg*) override { Note("OnAPReport"); }
    void OnAutoConnectReport(CC2AMsg*) override { Note("OnAutoConnectReport"); }
    void OnGeneralReport(CC2AMsg*) override { Note("OnGeneralReport"); }
    void OnRoamFailed() override { Note("OnRoamFailed"); }
    void OnCaptiveFound() override { Note("OnCaptiveFound"); }
    void OnCCMPReport(CC2AMsg*) override { Note("OnCCMPReport"); }
    void OnServerResReport(CC2AMsg*) override { Note("OnServerResReport"); }
    void OnDrvResReport(CC2AMsg*) override { Note("OnDrvResReport"); }
    void OnRefreshList() override { Note("OnRefreshList"); }
    void OnConnectionModeChanged() override { Note("OnConnectionModeChanged"); }
    void OnOpenBrowser(CC2AMsg*) override { Note("OnOpenBrowser"); }
    void OnAutoLogin(CC2AMsg*) override { Note("OnAutoLogin"); }
    void OnWebCheckReport(CC2AMsg*) override { Note("OnWebCheckReport"); }
    void OnDownloadReport(CC2AMsg*) override { Note("OnDownloadReport"); }
    void OnShowDisclaimer(CC2AMsg*) override { Note("OnShowDisclaimer"); }
    void OnPremiumNotification(CC2AMsg*) override { Note("OnPremiumNotification"); }
    void OnPremiumStatusChange(CC2AMsg*) override { Note("OnPremiumStatusChange"); }

    // ICapEventsHandler
    void OnSetUserProfileFailed() override { Note("OnSetUserProfileFailed"); }
    void OnSetUserProfileDone() override { Note("OnSetUserProfileDone"); }
    void OnCapInfoNotice() override { Note("OnCapInfoNotice"); }
    void OnRegUserFailed() override { Note("OnRegUserFailed"); }
    void OnUserMessageArrived(const WCHAR* senderName, UINT senderId, const WCHAR*, EMessageItemType type,
                              const WCHAR*) override {
        Note("OnUserMessageArrived(" + Narrow(senderName) + ", " + std::to_string(senderId) + ", " +
             std::to_string(static_cast<int>(type)) + ")");
    }
    void OnSysEventsArrived(bool eventsAdded, bool loginTwice) override {
        Note(std::string("OnSysEventsArrived(") + (eventsAdded ? "true" : "false") + ", " +
             (loginTwice ? "true" : "false") + ")");
    }
    void OnCapConnected(const CCapConRes*, const WCHAR*) override {
        if (g_state.loginQueued) g_state.capConnected = true;
        Note("OnCapConnected");
    }
    void OnApOwnerDataArrived(const CCapGetAPOwnerDataRes*) override { Note("OnApOwnerDataArrived"); }
    void OnUsersLocationArrived(const WCHAR*) override { Note("OnUsersLocationArrived"); }
    void OnCapUpdate(const CCapUpdateRes*) override { Note("OnCapUpdate"); }
    void OnRegUserResult(const CCapRegUsrRes*, const WCHAR*, const WCHAR*) override { Note("OnRegUserResult"); }
    void OnImMessageArrived(InstantMessaging::MsgInfo_t* msg) override {
        Note("OnImMessageArrived(" + (msg ? msg->from : std::string()) + ")");
    }
    void OnImMessageError(InstantMessaging::MsgInfo_t* msg) override {
        Note("OnImMessageError(" + (msg ? msg->to : std::string()) + ")");
    }

private:
    static void Note(const std::string& call) { g_state.slots.push_back(call); }
};
CDemoHandler g_handler;

std::string Slots() {
    std::string out;
    for (const std::string& s : g_state.slots) out += (out.empty() ? "" : ", ") + s;
    g_state.slots.clear();
    return out.empty() ? "no operation" : out;
}

void CheckChat() {
    const int state = CCapMan::GetInstance().GetImStatus();
    if (state == g_state.imState) return;
    g_state.imState = state;
    std::printf("chat: %s (state %d) as %s\n",
                CCapMan::GetSystemStatusStr(static_cast<InstantMessaging::eSystemIMSatus>(state)), state,
                CCapMan::GetInstance().GetJabberUserName().c_str());
    std::fflush(stdout);
}

LRESULT DemoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kC2AMessage: {
        auto* msg = reinterpret_cast<CC2AMsg*>(wParam);
        if (!msg) return 0;
        const int type = msg->GetMsgType();
        const unsigned status = msg->GetStatus();
        ++g_state.c2aMessages;
        g_state.types.insert(type);
        CC2AMsgLogic::GetInstance().HandleC2AMsg(msg);  // deletes it
        std::printf("C2A %d (status %u): %s\n", type, status, Slots().c_str());
        std::fflush(stdout);
        return 0;
    }
    case kCapResult: {
        ++g_state.capResults;
        const auto status = static_cast<NStatusDefs::ECStatus>(wParam);
        const unsigned type = status == 0 && lParam ? reinterpret_cast<const CSrvRes*>(lParam)->GetMsgType()
                                                    : static_cast<unsigned>(lParam);
        CCapLogic::GetInstance().HandleCapASyncMsg(status, lParam);  // frees the response
        std::printf("community %u (status %d): %s\n", type, static_cast<int>(status), Slots().c_str());
        CheckChat();
        std::fflush(stdout);
        return 0;
    }
    case kCapReport:
        // The technician window's transaction reports: this window shows none.
        delete reinterpret_cast<CProtocolReport*>(wParam);
        return 0;
    case kImEvent:
        CCapLogic::GetInstance().HandleImAsyncMsg(wParam, reinterpret_cast<InstantMessaging::MsgInfo_t*>(lParam));
        std::printf("chat event %u: %s\n", static_cast<unsigned>(wParam), Slots().c_str());
        std::fflush(stdout);
        return 0;
    case WM_TIMER:
        // The user logs in once the engine has found the internet, as a
        // user would after the connection.
        if (!g_state.loginQueued && CConductorDatabase::GetInstance().GetIsInternet()) {
            g_state.loginQueued = CGUIToCore::GetInstance().Login(zuvo::text::FromUtf8(g_state.user), g_state.password);
            std::fill(g_state.password.begin(), g_state.password.end(), u'\0');
            std::printf("login: %s through the command queue%s\n", g_state.user.c_str(),
                        g_state.loginQueued ? "" : " could NOT be queued");
            std::fflush(stdout);
        }
        CheckChat();
        if (g_state.Done() || GetTickCount64() >= g_state.deadline) {
            KillTimer(hwnd, kCheckTimer);
            PostQuitMessage(0);
        }
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// What is still queued for the window once its loop ended: handled as the
// window would, so that every message is freed.
void DrainQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessageW(&msg);
}

// --- chat ------------------------------------------------------------------------

// A line the partner's server bounced (the partner not logged in yet) is
// sent again after this many milliseconds, as a user tries again.
constexpr ULONGLONG kResendMs = 3000;

struct SChatState {
    std::string partner;   // the partner's chat id, without a resource
    std::u16string line;   // what is sent once logged in
    bool sent = false;     // a copy of the line went out
    bool pending = false;  // the last copy went out and did not bounce
    bool answered = false;
    bool undelivered = false;  // the last copy bounced
    unsigned bounces = 0;
    ULONGLONG nextSend = 0;
    int imState = InstantMessaging::eIMStatusUnknown;
    ULONGLONG deadline = 0;
};
SChatState g_chat;

// True when the chat id names the partner, with or without a resource
// (the server's ids keep the case the account was made with; the chat's
// node names are case-insensitive).
bool IsPartner(const std::string& jid) {
    const std::string bare = jid.substr(0, jid.find('/'));
    if (bare.size() != g_chat.partner.size()) return false;
    for (size_t i = 0; i < bare.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(bare[i])) !=
            std::tolower(static_cast<unsigned char>(g_chat.partner[i])))
            return false;
    return true;
}

LRESULT ChatWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kImEvent: {
        // The window owns the record and its text, as the main window does.
        auto* msg = reinterpret_cast<InstantMessaging::MsgInfo_t*>(lParam);
        if (!msg) return 0;
        const std::string text = Narrow(msg->text);
        if (wParam == 0) {
            std::printf("received: %s: %s\n", msg->from.c_str(), text.c_str());
            if (g_chat.sent && IsPartner(msg->from)) {
                g_chat.answered = true;
                g_chat.undelivered = false;
            }
        } else {
            std::printf("not delivered: to %s\n", msg->to.c_str());
            if (IsPartner(msg->to) && !g_chat.answered) {
                g_chat.undelivered = true;
                g_chat.pending = false;
                ++g_chat.bounces;
                g_chat.nextSend = GetTickCount64() + kResendMs;
            }
        }
        std::fflush(stdout);
        delete[] msg->text;
        delete msg;
        return 0;
    }
    case kCapResult:
        // No community request is made here; a result would be freed as the
        // community logic frees it.
        CCapLogic::GetInstance().HandleCapASyncMsg(static_cast<NStatusDefs::ECStatus>(wParam), lParam);
        return 0;
    case kCapReport: delete reinterpret_cast<CProtocolReport*>(wParam); return 0;
    case WM_TIMER: {
        CCapMan& chat = CCapMan::GetInstance();
        const int state = chat.GetImStatus();
        if (state != g_chat.imState) {
            g_chat.imState = state;
            std::printf("chat: %s (state %d) as %s\n",
                        CCapMan::GetSystemStatusStr(static_cast<InstantMessaging::eSystemIMSatus>(state)), state,
                        chat.GetJabberUserName().c_str());
            std::fflush(stdout);
        }
        if (!g_chat.pending && !g_chat.answered && state == InstantMessaging::eIMStatusLoggedIn &&
            GetTickCount64() >= g_chat.nextSend) {
            InstantMessaging::MsgInfo_t msg;
            msg.text = new WCHAR[g_chat.line.size() + 1];
            std::copy(g_chat.line.begin(), g_chat.line.end(), msg.text);
            msg.text[g_chat.line.size()] = 0;
            msg.from = chat.GetJabberUserName();
            msg.to = g_chat.partner;
            g_chat.pending = chat.SendImMsg(&msg, false);
            if (g_chat.pending) {
                g_chat.sent = true;
                std::printf("sent: to %s: %s\n", g_chat.partner.c_str(), zuvo::text::ToUtf8(g_chat.line).c_str());
                std::fflush(stdout);
            } else {
                // Not queued (the chat stopped): tried again later.
                delete[] msg.text;
                g_chat.nextSend = GetTickCount64() + kResendMs;
            }
        }
        if (g_chat.answered || GetTickCount64() >= g_chat.deadline) {
            KillTimer(hwnd, kCheckTimer);
            PostQuitMessage(0);
        }
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The end of a run once its managers stopped: the trace logger closed, the
// window's queue drained and the window destroyed; the threads still left.
unsigned CloseDown(HWND window) {
    CLogger::GetInstance().PrepareToClose();
    if (window) {
        DrainQueue();
        DestroyWindow(window);
    }
    return CThreadsMan::GetInstance().GetThreadsLeft();
}

// A hidden top-level window of this process titled "Zuvo", as the desktop's
// main window is, of a class of its own.
HWND HiddenWindow(WNDPROC procedure, LPCWSTR className) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, u"Zuvo", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
}

// The password, the first line of the standard input (never an argument,
// which every user of the machine may read); false, with the usage, without it.
bool ReadPassword(std::string& password, const char* usage) {
    if (std::getline(std::cin, password) && !password.empty()) return true;
    std::fprintf(stderr, "zuvo-conductor-demo: the password is the first line of the standard input\n%s", usage);
    return false;
}

int RunChat(int argc, char** argv) {
    const char* usage =
        "usage: zuvo-conductor-demo chat --user NAME --id N --nick NICK --to NICK --to-id N --say TEXT [--seconds N] "
        "< password\n";
    std::string user, nick, to, say, id, toId;
    unsigned seconds = 90;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        std::string* into = a == "--user"    ? &user
                            : a == "--id"    ? &id
                            : a == "--nick"  ? &nick
                            : a == "--to"    ? &to
                            : a == "--to-id" ? &toId
                            : a == "--say"   ? &say
                                             : nullptr;
        if (i + 1 < argc && into) {
            *into = argv[++i];
        } else if (i + 1 < argc && a == "--seconds") {
            seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "zuvo-conductor-demo: bad argument %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    auto number = [](const std::string& text) {
        return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (user.empty() || nick.empty() || to.empty() || say.empty() || !number(id) || !number(toId)) {
        std::fprintf(stderr, "zuvo-conductor-demo: chat needs --user, --id, --nick, --to, --to-id and --say\n%s",
                     usage);
        return 2;
    }
    std::string password;
    if (!ReadPassword(password, usage)) return 2;

    CLogger::GetInstance().Config(false);
    // The user's profile as the login left it: name, user number, nick
    // name (the community's) and password.
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    prefs.SetUserName(zuvo::text::FromUtf8(user).c_str());
    prefs.SetUserID(static_cast<UINT>(std::stoul(id)));
    prefs.SetNickName(zuvo::text::FromUtf8(nick).c_str());
    std::u16string wide = zuvo::text::FromUtf8(password);
    prefs.SetPassword(wide.c_str());
    std::fill(wide.begin(), wide.end(), u'\0');
    std::fill(password.begin(), password.end(), '\0');
    // The partner's id as the chat view makes it from the partner's record.
    g_chat.partner = CCapMan::CreateFriendJabberName(CCapMan::ConvertNameZuvoToJabber(to), toId);
    g_chat.line = zuvo::text::FromUtf8(say);

    HWND window = HiddenWindow(ChatWindowProc, u"ZuvoConductorDemoChat");
    CCapMan& chat = CCapMan::GetInstance();
    const bool bound = window && chat.SetHandle(window);
    if (bound) {
        chat.LoginImServer();
        g_chat.deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
        SetTimer(window, kCheckTimer, kCheckMs, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }
    const std::string account = chat.GetJabberUserName();
    chat.LogoutFromImServer(true);
    CThreadsMan::GetInstance().Terminate();
    CCapLogic::GetInstance().Terminate();
    chat.Terminate();
    const unsigned threadsLeft = CloseDown(window);

    std::vector<std::string> missing;
    if (!bound) missing.push_back("the window's binding");
    if (!g_chat.sent) missing.push_back("the chat login (nothing sent)");
    if (g_chat.sent && !g_chat.answered)
        missing.push_back(g_chat.undelivered ? "the delivery to " + g_chat.partner + " (" +
                                                   std::to_string(g_chat.bounces) + " copies bounced)"
                                             : "an answer from " + g_chat.partner);
    if (threadsLeft != 0) missing.push_back(std::to_string(threadsLeft) + " threads left running");
    std::string outcome = "sent a line to " + g_chat.partner + " and received its answer";
    if (!missing.empty()) {
        outcome = "FAILED: ";
        for (size_t i = 0; i < missing.size(); ++i) outcome += (i ? ", " : "") + missing[i];
    }
    std::printf("zuvo-conductor-demo: chat as %s; %s\n", account.empty() ? "nobody" : account.c_str(), outcome.c_str());
    return missing.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "chat") return RunChat(argc, argv);
    const char* usage = "usage: zuvo-conductor-demo [--user NAME] [--seconds N] [--client-key KEY] < password\n";
    std::string user = "ann@example.org";
    std::string clientKey = kDefaultClientKey;
    unsigned seconds = 90;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("%s", usage);
            return 0;
        }
        if (i + 1 < argc && a == "--user") {
            user = argv[++i];
        } else if (i + 1 < argc && a == "--client-key") {
            clientKey = argv[++i];
        } else if (i + 1 < argc && a == "--seconds") {
            seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "zuvo-conductor-demo: bad argument %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    std::string password;
    if (!ReadPassword(password, usage)) return 2;

    // Start-up, as the desktop's: the trace logger, the start time, both SDK
    // sessions (the internal one opens its own on first use), then the
    // model's start values.
    CLogger::GetInstance().Config(false);
    CConductorDatabase::GetInstance().SetStartupTime();
    char key[39] = {};
    std::strncpy(key, clientKey.c_str(), sizeof key - 1);
    const bool sdks = CPartnerApiSingleton::GetInstance().Init(key) &&
                      CInsiderApiSingleton::GetInstance().IsInitialized();
    std::printf("start: the public and the internal SDK %s\n", sdks ? "opened their sessions" : "could not open");
    if (sdks) CC2AMsgManager::GetInstance().Init();

    // The main window: hidden, top level, this process's.
    HWND window = sdks ? HiddenWindow(DemoWindowProc, u"ZuvoConductorDemo") : nullptr;
    bool bound = false;
    if (window) {
        bound = CC2AMsgManager::GetInstance().SetHandle(window);
        CCapLogic::GetInstance().SetEventsHandler(&g_handler);
        CC2AMsgLogic::GetInstance().SetEventsHandler(&g_handler);
        bound = CCapMan::GetInstance().SetHandle(window) && bound;
        std::printf("window: a hidden top-level window %s the relay and the community\n",
                    bound ? "bound to" : "NOT bound to");
        std::fflush(stdout);
    }

    g_state.user = user;
    g_state.password = zuvo::text::FromUtf8(password);
    std::fill(password.begin(), password.end(), '\0');
    if (bound) {
        g_state.deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
        SetTimer(window, kCheckTimer, kCheckMs, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }
    std::fill(g_state.password.begin(), g_state.password.end(), u'\0');

    // The desktop's exit: the technician window closed, the guest account
    // logged in again, then the logic stopped in its fixed order.
    if (sdks) {
        CGUIToCore& queue = CGUIToCore::GetInstance();
        queue.SetTechWinState(false);
        if (!CUserPrefs::GetInstance().IsGuest())
            queue.Login(CUserPrefs::GUEST_USER_NAME, CUserPrefs::GuestPassword().c_str());
    }
    CGUIToCore::GetInstance().Terminate();
    CInsiderApiSingleton::Terminate();
    CPartnerApiSingleton::Terminate();
    CThreadsMan::GetInstance().Terminate();
    CConductorMan::GetInstance().Terminate();
    CC2AMsgLogic::GetInstance().Terminate();
    CCapLogic::GetInstance().Terminate();
    CSpotsMan::GetInstance().Terminate();
    CUsersMan::GetInstance().Terminate();
    CAPsMan::GetInstance().Terminate();
    CCapMan::GetInstance().Terminate();
    const unsigned threadsLeft = CloseDown(window);

    std::vector<std::string> missing;
    if (!sdks) missing.push_back("the SDK sessions");
    if (!bound) missing.push_back("the window's binding");
    if (!g_state.loginQueued) missing.push_back("the login (the engine found no internet)");
    if (g_state.loginStatus != 0) missing.push_back("LoginRes 0 (got " + std::to_string(g_state.loginStatus) + ")");
    if (!g_state.clientLoggedIn) missing.push_back("OnClientLoggedIn");
    if (!g_state.capConnected) missing.push_back("the community connect");
    if (g_state.imState != InstantMessaging::eIMStatusLoggedIn) missing.push_back("the chat login");
    if (threadsLeft != 0) missing.push_back(std::to_string(threadsLeft) + " threads left running");
    std::string types;
    for (int t : g_state.types) types += (types.empty() ? "" : " ") + std::to_string(t);
    std::string outcome = "logged in as " + user +
                          ", connected to the community and the chat, stopped in the desktop's exit order with no "
                          "thread left";
    if (!missing.empty()) {
        outcome = "FAILED: ";
        for (size_t i = 0; i < missing.size(); ++i) outcome += (i ? ", " : "") + missing[i];
    }
    // The summary line, always the last.
    std::printf("zuvo-conductor-demo: %u C2A messages dispatched (types %s), %u community results; %s\n",
                g_state.c2aMessages, types.empty() ? "none" : types.c_str(), g_state.capResults, outcome.c_str());
    return missing.empty() ? 0 : 1;
}
