// zuvo-desktop-demo: the desktop program driven as a user would, for
// scripts/demo, on the machine root of ZUVO_ROOT where Warden runs as the
// service.
//
//   zuvo-desktop-demo published [--seconds N]
//     waits for the main window a running `zuvo` published (seen from this
//     process, as a second start sees it), asks it a message and prints its
//     handle, title, class, process and visibility. Exit code 0 when it
//     answered within N seconds (default 60).
//
//   zuvo-desktop-demo run [--network SSID] [--user NAME] [--seconds N] [--dump FILE]
//                         [--community 127.0.0.3:PORT] < PASSWORD
//     runs the desktop program's application object, the one `zuvo` is made
//     of, on the headless display in this process (its windows' controls
//     are reachable only from the process that owns them), with
//     "-BringToFocus". It waits until the spots list lists SSID (default
//     "HomeNet"), selects its row and clicks the row's connect button, waits
//     for the connection, the internet and the guest's login, types NAME
//     (default "ann@example.org") and the password (the first line of the
//     standard input) into the login header and clicks its login button,
//     waits for the user's profile header, the community and the chat, and
//     leaves by the exit command. It prints "window: ..." and "spots: ..."
//     whenever what the window shows changes, "action: ..." for each thing
//     it did and "reached: ..." for each stage, and last its summary line.
//     With --community, the community peer of the tests (zuvo-cap-peer) is
//     told whose connects it answers: the guest's until the user logs in
//     (the service's community server knows the guest's session; the peer
//     does not).
//     Exit code 0 when every stage was reached in time (default 120 s in all)
//     and the program ended in its exit order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CLoginHeaderView.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CSpotsListBox.h"
#include "CUserPrefs.h"
#include "CWiFiHelpView.h"
#include "CZuvoApp.h"
#include "DesktopRunner.h"
#include "LoopbackHttp.h"
#include "SpotDrawing.h"
#include "platform/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowDump.h"
#include "zuvo/resources/LangIds.h"

namespace {

namespace hl = zuvo::ui::headless;
using Clock = std::chrono::steady_clock;

std::string Narrow(const std::u16string& text) { return zuvo::text::ToUtf8(text); }

std::string WindowText(HWND hwnd) {
    WCHAR text[512] = {};
    if (hwnd) GetWindowTextW(hwnd, text, 512);
    return Narrow(text);
}

// The main window's caption bar: its text and its link.
constexpr UINT kCaptionTextId = 1399;
constexpr UINT kCaptionLinkId = 1611;

bool Shown(const CWnd& wnd) { return wnd.m_hWnd && (GetWindowLongW(wnd.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// What the window shows, read on its thread.
struct SWindowState {
    bool visible = false;
    std::string title, caption, header, page, mode, connection, user, chat;
    std::vector<std::string> spots;

    std::string Line() const {
        return "window: " + std::string(visible ? "shown" : "hidden") + " \"" + title + "\", caption \"" + caption +
               "\", header " + header + ", page " + page + ", mode " + mode + ", " + connection + ", " + user +
               ", chat " + chat;
    }
    std::string SpotsLine() const {
        std::string out = "spots: ";
        for (size_t i = 0; i < spots.size(); ++i) out += (i ? ", " : "") + spots[i];
        return spots.empty() ? out + "none listed" : out;
    }
};

const char* StateWord(int state) {
    switch (state) {
    case 1:
    case 2:
    case 3: return "connecting";
    case 5: return "connected";
    default: return "";
    }
}

SWindowState ReadWindow() {
    SWindowState s;
    CMainDlg* main = g_pMainDlg;
    if (!main || !main->m_hWnd) return s;
    s.visible = IsWindowVisible(main->m_hWnd) != 0;
    s.title = WindowText(main->m_hWnd);
    // The caption bar's text and, beside it, its link when one is shown.
    CWnd* captionText = main->GetDlgItem(kCaptionTextId);
    CWnd* captionLink = main->GetDlgItem(kCaptionLinkId);
    s.caption = captionText ? WindowText(captionText->m_hWnd) : std::string();
    if (captionLink && Shown(*captionLink) && !WindowText(captionLink->m_hWnd).empty())
        s.caption += " [" + WindowText(captionLink->m_hWnd) + "]";
    if (main->IsHeaderCollapsed()) s.header = "collapsed";
    else if (Shown(main->ProfileHeader())) s.header = "profile";
    else if (Shown(main->LoginHeader())) {
        CWnd* button = main->LoginHeader().GetDlgItem(IDC_1469);
        s.header = std::string("login (its login button ") + (button && button->IsWindowEnabled() ? "on" : "off") + ")";
    } else if (Shown(main->DefaultHeader())) s.header = "default";
    else s.header = "none";
    if (main->IsChatViewShown()) s.page = "chat";
    else if (Shown(main->HelpView())) s.page = "wifi-help";
    else if (Shown(main->UsersView())) s.page = "users";
    else if (Shown(main->SpotsView())) s.page = "spots";
    else s.page = "none";
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    s.mode = db.IsManualMode() ? "manual" : "automatic";
    CRefCountPtr<SGuiAPInfo> connected = db.GetConnectedAP();
    if (connected) {
        auto hold = db.Hold();
        s.connection = "on " + Narrow(SsidText(connected->m_ssid).Str()) + " (" +
                       (connected->m_connectionState == 5 ? std::string("connected")
                                                          : "state " + std::to_string(connected->m_connectionState)) +
                       (db.GetIsInternet() ? ", internet" : ", no internet yet") + ")";
    } else {
        s.connection = "no connection";
    }
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    if (db.IsLoggingIn()) s.user = "logging in";
    else if (!db.IsClientLoggedIn()) s.user = "not logged in";
    else if (prefs.IsGuest()) s.user = "guest logged in";
    else s.user = Narrow(prefs.GetUserNameW().c_str()) + " logged in (user " + std::to_string(prefs.GetUserID()) + ")";
    const auto im = CCapMan::GetInstance().GetImStatus();
    s.chat = im == InstantMessaging::eIMStatusLoggedIn ? "logged in as " + CCapMan::GetInstance().GetJabberUserName()
                                                       : CCapMan::GetSystemStatusStr(im);
    CSpotsListBox& list = main->SpotsView().List();
    if (list.m_hWnd) {
        for (int row = 0; row < list.GetCount(); ++row) {
            const LONG key = list.GetRowKey(row);
            if (key == 0) continue;
            CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(key);
            if (!ap) continue;
            auto hold = db.Hold();
            std::string spot = Narrow(SsidText(ap->m_ssid).Str());
            const char* word = StateWord(ap->m_connectionState);
            if (*word) spot += std::string(" (") + word + ")";
            s.spots.push_back(spot);
        }
    }
    return s;
}

// The row of the spot named `ssid` in the spots list; -1 when not listed.
int RowOfSpot(CSpotsListBox& list, const std::string& ssid) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    for (int row = 0; row < list.GetCount(); ++row) {
        const LONG key = list.GetRowKey(row);
        if (key == 0) continue;
        CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(key);
        if (!ap) continue;
        auto hold = db.Hold();
        if (Narrow(SsidText(ap->m_ssid).Str()) == ssid) return row;
    }
    return -1;
}

// A left click at a point of a window's client area.
void ClickAt(CWnd& wnd, CPoint point) {
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

class CDemoRun {
public:
    CDemoRun(std::string network, std::string user, std::u16string password, Clock::time_point deadline,
             std::string community)
        : m_community(std::move(community)),
          m_network(std::move(network)),
          m_user(std::move(user)),
          m_password(std::move(password)),
          m_deadline(deadline),
          m_desktop(Options()) {}
    ~CDemoRun() { std::fill(m_password.begin(), m_password.end(), u'\0'); }

    int Run(const std::string& dump);

private:
    static zuvo::test::DesktopRunner::Options Options() {
        zuvo::test::DesktopRunner::Options options;
        options.arguments = {u"-BringToFocus"};
        return options;
    }
    // Prints what changed; the state as read.
    SWindowState Observe() {
        SWindowState state;
        if (!m_desktop.OnGuiThread([&] { state = ReadWindow(); }, std::chrono::seconds(10))) return m_last;
        if (state.Line() != m_last.Line()) std::printf("%s\n", state.Line().c_str());
        if (state.SpotsLine() != m_last.SpotsLine()) std::printf("%s\n", state.SpotsLine().c_str());
        std::fflush(stdout);
        m_last = state;
        return state;
    }
    // Observes until `reached` holds for the state, or the deadline.
    template <typename Condition>
    bool WaitFor(const char* stage, Condition reached) {
        while (Clock::now() < m_deadline) {
            if (reached(Observe())) {
                std::printf("reached: %s\n", stage);
                std::fflush(stdout);
                ++m_reached;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("NOT reached in time: %s\n", stage);
        m_missed = stage;
        return false;
    }
    void Action(const std::string& what) {
        std::printf("action: %s\n", what.c_str());
        std::fflush(stdout);
    }
    bool ConnectThroughList();
    bool OpenLoginHeader();
    bool LogInThroughHeader();

    // Tells the community peer whether it answers the guest.
    bool TellCommunity(bool guest);

    std::string m_community;
    std::string m_network, m_user;
    std::u16string m_password;
    Clock::time_point m_deadline;
    zuvo::test::DesktopRunner m_desktop;
    SWindowState m_last;
    int m_reached = 0;
    std::string m_missed;
};

bool CDemoRun::TellCommunity(bool guest) {
    if (m_community.empty()) return true;
    const size_t colon = m_community.rfind(':');
    const std::string host = m_community.substr(0, colon);
    const int port = colon == std::string::npos ? 0 : std::atoi(m_community.c_str() + colon + 1);
    const zuvo::test::HttpReply reply = zuvo::test::HttpPost(host, port, "/control", guest ? "guest 1" : "guest 0");
    const bool ok = reply.ok && reply.status == 200 && reply.body == "ok";
    Action(std::string("the community peer answers ") + (guest ? "the guest" : "the user") +
           (ok ? "" : " (it did NOT take the control: " + reply.body + ")"));
    return ok;
}

bool CDemoRun::ConnectThroughList() {
    bool clicked = false;
    std::string why;
    m_desktop.OnGuiThread([&] {
        CMainDlg* main = g_pMainDlg;
        if (!main) return;
        CSpotsListBox& list = main->SpotsView().List();
        const int row = RowOfSpot(list, m_network);
        if (row < 0) {
            why = m_network + " is no longer listed";
            return;
        }
        // A click opens the row, a click on its connect button connects.
        CRect rect;
        list.GetItemRect(row, &rect);
        ClickAt(list, CPoint(rect.left + 40, rect.top + 10));
        const int open = RowOfSpot(list, m_network);
        if (list.GetCurSel() != open) {
            why = "the click did not select " + m_network + "'s row";
            return;
        }
        const CRect connect = list.GetConnectButtonRect(open);
        if (connect.IsRectEmpty()) {
            why = m_network + "'s row shows no connect button";
            return;
        }
        ClickAt(list, connect.CenterPoint());
        clicked = true;
    });
    Action(clicked ? "selected " + m_network + "'s row in the spots list and clicked its connect button"
                   : "could not click " + m_network + "'s connect button: " + (why.empty() ? "no window" : why));
    return clicked;
}

bool CDemoRun::OpenLoginHeader() {
    std::string clicked;
    m_desktop.OnGuiThread([&] {
        CMainDlg* main = g_pMainDlg;
        if (!main) return;
        // The caption's link when it offers one, else the caption bar, a
        // click on which opens and closes the header.
        if (CWnd* link = main->GetDlgItem(kCaptionLinkId); link && Shown(*link)) {
            clicked = "the caption bar's link \"" + WindowText(link->m_hWnd) + "\"";
            CRect rect;
            link->GetClientRect(&rect);
            ClickAt(*link, rect.CenterPoint());
            return;
        }
        const CRect bar = main->GetCaptionBarRect();
        if (bar.IsRectEmpty()) return;
        clicked = "the caption bar";
        ClickAt(*main, CPoint(bar.left + 4, bar.top + bar.Height() / 2));
    });
    Action(clicked.empty() ? "the window shows no caption bar to click" : "clicked " + clicked + " to open the header");
    return !clicked.empty();
}

bool CDemoRun::LogInThroughHeader() {
    std::string typed;
    bool clicked = false;
    m_desktop.OnGuiThread([&] {
        CMainDlg* main = g_pMainDlg;
        if (!main) return;
        CLoginHeaderView& header = main->LoginHeader();
        CWnd* email = header.GetDlgItem(IDC_1475);
        CWnd* password = header.GetDlgItem(IDC_1610);
        if (!email || !password) return;
        // The address field is a combo box with an edit of its own: typed
        // keys go to the focus.
        email->SetWindowText(u"");
        HWND emailEdit = GetWindow(email->m_hWnd, GW_CHILD);
        SetFocus(emailEdit ? emailEdit : email->m_hWnd);
        hl::Type(zuvo::text::FromUtf8(m_user));
        hl::DispatchPending();
        typed = WindowText(email->m_hWnd);
        password->SetFocus();
        hl::Type(m_password);
        hl::DispatchPending();
    });
    std::fill(m_password.begin(), m_password.end(), u'\0');
    if (typed != m_user) {
        Action("typing the address into the login header gave \"" + typed + "\", not \"" + m_user + "\"");
        return false;
    }
    m_desktop.OnGuiThread([&] {
        CMainDlg* main = g_pMainDlg;
        CWnd* button = main ? main->LoginHeader().GetDlgItem(IDC_1469) : nullptr;
        if (!button || !button->IsWindowEnabled()) return;
        button->PostMessage(BM_CLICK, 0, 0);
        clicked = true;
    });
    Action(clicked ? "typed " + m_user + " and the password into the login header and clicked its login button"
                   : "the login header's login button was not there or not enabled");
    return clicked;
}

int CDemoRun::Run(const std::string& dump) {
    if (!TellCommunity(true)) return 1;
    m_desktop.Start();
    if (!m_desktop.WaitForMainWindow()) {
        std::printf("zuvo-desktop-demo: the desktop opened no main window (is Warden running as the service?)\n");
        return 1;
    }
    std::printf("reached: the main window opened\n");
    ++m_reached;
    bool ok = WaitFor("the spots list lists the network", [&](const SWindowState& s) {
        for (const std::string& spot : s.spots)
            if (spot == m_network || spot.rfind(m_network + " (", 0) == 0) return true;
        return false;
    });
    ok = ok && ConnectThroughList();
    ok = ok && WaitFor("connected, the internet found", [&](const SWindowState& s) {
             return s.connection == "on " + m_network + " (connected, internet)";
         });
    ok = ok && WaitFor("the guest logged in", [](const SWindowState& s) { return s.user == "guest logged in"; });
    // The header starts collapsed: the caption's link opens the login header.
    if (ok && m_last.header.rfind("login", 0) != 0) ok = OpenLoginHeader();
    ok = ok && WaitFor("the login header shown, its login button on",
                       [](const SWindowState& s) { return s.header == "login (its login button on)"; });
    ok = ok && TellCommunity(false) && LogInThroughHeader();
    ok = ok && WaitFor("the user logged in, the profile header shown", [&](const SWindowState& s) {
             return s.header == "profile" && s.user.rfind(m_user + " logged in", 0) == 0;
         });
    ok = ok &&
         WaitFor("the chat logged in", [](const SWindowState& s) { return s.chat.rfind("logged in as", 0) == 0; });
    if (ok && !dump.empty()) {
        bool written = false;
        m_desktop.OnGuiThread([&] {
            if (g_pMainDlg)
                g_pMainDlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            written = g_pMainDlg && DumpWindowToPng(g_pMainDlg->m_hWnd, zuvo::text::FromUtf8(dump).c_str());
        });
        std::printf("%s\n", written ? ("picture: the window as the headless display holds it: " + dump).c_str()
                                    : "picture: the window could not be dumped");
    }
    Action("the exit command");
    const bool ended = m_desktop.Exit();
    std::printf("zuvo-desktop-demo: %d stages reached%s; the program %s (exit code %d)\n", m_reached,
                ok ? "" : (", not: " + m_missed).c_str(), ended ? "ended" : "did NOT end in time",
                m_desktop.ExitCode());
    std::fflush(stdout);
    return ok && ended ? 0 : 1;
}

int Published(unsigned seconds) {
    const HWND window = zuvo::test::PublishedMainWindow(std::chrono::seconds(seconds));
    if (!window) {
        std::printf("zuvo-desktop-demo: no running zuvo published a main window that answers within %u s\n", seconds);
        return 1;
    }
    WCHAR cls[128] = {};
    GetClassNameW(window, cls, 128);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::printf("published main window %u of process %u: \"%s\", class %s, %s, answered a message\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)), static_cast<unsigned>(pid),
                WindowText(window).c_str(), Narrow(cls).c_str(), IsWindowVisible(window) ? "shown" : "hidden");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: zuvo-desktop-demo published [--seconds N]\n"
        "       zuvo-desktop-demo run [--network SSID] [--user NAME] [--seconds N] [--dump FILE]\n"
        "                             [--community 127.0.0.3:PORT] < password\n";
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "-h" || mode == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::string network = "HomeNet", user = "ann@example.org", dump, community;
    unsigned seconds = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 < argc && a == "--network" && mode == "run") {
            network = argv[++i];
        } else if (i + 1 < argc && a == "--user" && mode == "run") {
            user = argv[++i];
        } else if (i + 1 < argc && a == "--community" && mode == "run") {
            community = argv[++i];
        } else if (i + 1 < argc && a == "--dump" && mode == "run") {
            dump = argv[++i];
        } else if (i + 1 < argc && a == "--seconds") {
            seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "zuvo-desktop-demo: unknown argument '%s'\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (mode == "published") return Published(seconds ? seconds : 60);
    if (mode != "run") {
        std::fprintf(stderr, "zuvo-desktop-demo: unknown mode '%s'\n%s", mode.c_str(), usage);
        return 2;
    }
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::fprintf(stderr, "zuvo-desktop-demo: the password is the first line of the standard input\n%s", usage);
        return 2;
    }
    CDemoRun run(network, user, zuvo::text::FromUtf8(password),
                 Clock::now() + std::chrono::seconds(seconds ? seconds : 120), community);
    std::fill(password.begin(), password.end(), '\0');
    return run.Run(dump);
}
