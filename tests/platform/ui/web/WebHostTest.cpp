// The browser control with the real web-host program against the loopback
// web server: extra request headers reach the server, a cookie the server
// sets is read back as the page's script sees it, a refused port and a host
// killed mid-load end in NavigateError, a target=_blank link asks for a new
// window that the handler refuses, a frame of another site never navigates
// as the page, and a control destroyed mid-load ends its host. The cases
// that need no host of their own share one. Without a display of the test's
// the host draws on a private Xvfb.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FreePort.h"
#include "HttpFixture.h"
#include "SecondUsersFixture.h"
#include "WebBrowserRecorder.h"
#include "WebBrowserTestSupport.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"

namespace zuvo::test {

namespace {

// A pixel of the window as last painted.
COLORREF PixelOf(HWND window, int x, int y) {
    UpdateWindow(window);
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

// A line of /proc/<pid>/status ("Uid:", ...), without its name.
std::string StatusLine(int pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return line.substr(name.size());
    return {};
}

int ParentOf(int pid) {
    // A line read: a process that ends meanwhile reads as nothing rather than
    // throwing from a stream iterator.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    return parent;
}

// The page processes WebKit started below the host `host`.
std::vector<int> PageProcessesOf(int host) {
    std::vector<int> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        int pid = std::stoi(name);
        std::ifstream comm(e.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("WebKitWebProces", 0) != 0) continue;
        for (int p = ParentOf(pid), hops = 0; p > 1 && hops < 16; p = ParentOf(p), ++hops)
            if (p == host) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

std::string Namespace(int pid, const char* kind) {
    char target[256] = {};
    std::string link = "/proc/" + std::to_string(pid) + "/ns/" + kind;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// As user args[0] (a member of the product's group), with a private home of
// its own: browses the page args[1] (which sets a lasting cookie) with one
// control, then args[2] with a second one, and exits 0 when the second host
// reads the first's cookie and the host kept its home and XDG folders in
// its data folder.
ZUVO_CHILD_ROLE(member_browses) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    char home[] = "/tmp/zuvo-member-home-XXXXXX";
    if (!mkdtemp(home)) return 101;
    setenv("HOME", home, 1);
    const std::string runtime = std::string(home) + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");  // the test's display is root's: the host starts its own
    unsetenv("XAUTHORITY");
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    if (!SUCCEEDED(CoInitialize(nullptr))) return 102;
    HMODULE bundle = LoadLibraryW(u"zuvo-test-web.dll");
    if (!bundle) return 103;
    AfxSetResourceHandle(bundle);
    int rc = 0;
    {
        RecorderDialog first;
        if (!first.Create(744u)) return 104;
        if (NavigateWeb(first.browser, zuvo::text::FromUtf8(args.at(1))) != S_OK) return 105;
        if (!PumpWebUntil([&] { return EventsEnd(first, "document " + args.at(1)); }, 60000)) return 106;
        // What the host, GTK, the fonts and WebKit keep beside the browser
        // data (their home and XDG folders) is in the user's data folder of
        // the host, never in the user's home.
        const int host = zuvo::web::HostProcessOf(first.GetDlgItem(1657)->m_hWnd);
        const std::string data = zuvo::machine::UserFolder() + "/WebHost/";
        int seen = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            bool below = false;
            for (int p = ParentOf(std::stoi(name)), hops = 0; p > 1 && hops < 16 && !below; p = ParentOf(p), ++hops)
                below = p == host;
            std::ifstream environ(e.path() / "environ", std::ios::binary);
            std::map<std::string, std::string> vars;
            for (std::string entry; below && std::getline(environ, entry, '\0');)
                if (const size_t eq = entry.find('='); eq != std::string::npos)
                    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
            if (vars.empty()) continue;
            ++seen;
            for (const char* var : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
                if (vars[var].rfind(data, 0) != 0) {
                    std::fprintf(stderr, "%s of process %s below the host is \"%s\", not inside %s\n", var,
                                 name.c_str(), vars[var].c_str(), data.c_str());
                    rc = 113;
                }
        }
        if (seen == 0) {
            std::fprintf(stderr, "no process below the host %d could be read\n", host);
            rc = 114;
        }
        first.DestroyWindow();
    }
    {
        RecorderDialog second;
        if (!second.Create(744u)) return 107;
        if (NavigateWeb(second.browser, zuvo::text::FromUtf8(args.at(2))) != S_OK) return 108;
        if (!PumpWebUntil([&] { return EventsEnd(second, "document " + args.at(2)); }, 60000)) return 109;
        IDispatch* doc = nullptr;
        IHTMLDocument2* html = nullptr;
        BSTR cookie = nullptr;
        if (second.browser->get_Document(&doc) != S_OK) return 110;
        doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
        doc->Release();
        if (!html || html->get_cookie(&cookie) != S_OK) return 111;
        if (WebText(cookie) != "keep=1") rc = 112;
        SysFreeString(cookie);
        html->Release();
        second.DestroyWindow();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}

// As user args[0]: exits 0 when it can open none of the paths args[1..].
ZUVO_CHILD_ROLE(member_reads_browser_data) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    for (size_t i = 1; i < args.size(); ++i) {
        int fd = open(args[i].c_str(), O_RDONLY);
        if (fd >= 0) {
            close(fd);
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The scratch folder of the host with that process id: its name carries the
// id ("" when there is none).
std::string ScratchOf(int pid) {
    const std::string prefix = "zuvo-webhost-" + std::to_string(pid) + "-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) return entry.path().string();
    }
    return {};
}

class WebHost : public WebBrowserTest {
protected:
    void SetUp() override {
        WebBrowserTest::SetUp();
        if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no zuvo-webhost";
        // A host started by root runs as an unprivileged user: the test's
        // pages must be readable by it.
        chmod(m_root.Path().c_str(), 0755);
        ASSERT_TRUE(dlg_.Create(744u));
        ASSERT_NE(dlg_.browser, nullptr);
    }
    void TearDown() override {
        if (dlg_.m_hWnd) dlg_.DestroyWindow();
        zuvo::web::SetHostEmbedding(false);
        WebBrowserTest::TearDown();
    }
    HRESULT Go(const std::string& url, const std::u16string& headers = u"") {
        return NavigateWeb(dlg_.browser, zuvo::text::FromUtf8(url),
                           navNoHistory | navNoReadFromCache | navNoWriteToCache, headers);
    }
    bool Saw(const std::string& prefix) {
        for (const std::string& e : dlg_.events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Waits (pumping) for an event line that starts with prefix.
    bool WaitFor(const std::string& prefix, int timeoutMs = 30000) {
        return PumpWebUntil([&] { return Saw(prefix); }, timeoutMs);
    }
    std::string Cookie() {
        IDispatch* doc = nullptr;
        if (dlg_.browser->get_Document(&doc) != S_OK) return "<no document>";
        IHTMLDocument2* html = nullptr;
        doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
        doc->Release();
        BSTR text = nullptr;
        HRESULT hr = html->get_cookie(&text);
        html->Release();
        std::string out = hr == S_OK ? WebText(text) : "<failed>";
        SysFreeString(text);
        return out;
    }
    RecorderDialog dlg_;
};

// The cases that need no host of their own, in turn on one control and so on
// one host (a host's start is most of each case's time). Each case begins
// with the control's events and answers cleared; the headers case comes
// first, as the control's first navigation. The page drawn into a plug on a
// display of the test's is X11Foreign's.
class WebHostInTurn : public WebHost {
public:
    void HeadersReachTheServerAndCookiesComeBack() {
        HttpFixture server;
        std::string url = server.Url("/cookie?value=ZuvoMsg%3DzuvoPage&value=secret%3D1%3B%20HttpOnly");
        ASSERT_EQ(Go(url, u"cnc: 5\r\ncnu: 6\r\n"), S_OK);
        ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
        EXPECT_TRUE(Saw("navigated " + url));
        ASSERT_FALSE(dlg_.events.empty());
        EXPECT_EQ(dlg_.events.front(), "before " + url + " flags=0 frame= post=<empty> headers= top from ");
        // The next navigation names this page as the document that started it.
        std::string next = server.Url("/empty");
        ASSERT_EQ(Go(next), S_OK);
        ASSERT_TRUE(WaitFor("document " + next));
        EXPECT_TRUE(Saw("before " + next + " flags=0 frame= post=<empty> headers= top from " + url))
            << ::testing::PrintToString(dlg_.events);
        bool found = false;
        for (const RecordedRequest& r : server.Requests()) {
            if (r.target.rfind("/cookie", 0) != 0) continue;
            found = true;
            EXPECT_EQ(r.Header("cnc"), "5");
            EXPECT_EQ(r.Header("cnu"), "6");
            EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
        }
        EXPECT_TRUE(found);
        std::string cookie = Cookie();  // of the /empty page now: same site, same cookie
        EXPECT_NE(cookie.find("ZuvoMsg=zuvoPage"), std::string::npos) << cookie;
        EXPECT_EQ(cookie.find("secret"), std::string::npos) << cookie;  // HttpOnly: not the script's
        BSTR location = nullptr;
        dlg_.browser->get_LocationURL(&location);
        EXPECT_EQ(WebText(location), next);
        SysFreeString(location);
    }

    void RefusedPortGivesNavigateError() {
        uint16_t port = FreePort();
        ASSERT_NE(port, 0);
        std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        ASSERT_EQ(Go(url), S_OK);
        ASSERT_TRUE(WaitFor("error ")) << ::testing::PrintToString(dlg_.events);
        EXPECT_TRUE(Saw("error " + url + " 0x800C0005")) << ::testing::PrintToString(dlg_.events);
        EXPECT_FALSE(Saw("document "));
    }

    void TargetBlankLinkGivesNewWindowAndIsCancelled() {
        HttpFixture server;
        std::string popup = server.Url("/empty");
        std::string page = m_root.Path() + "/link.html";
        {
            std::ofstream out(page);
            out << "<html><body><a id=\"a\" target=\"_blank\" href=\"" << popup << "\">x</a>"
                << "<script>document.getElementById('a').click();</script></body></html>";
        }
        std::string url = "file://" + page;
        dlg_.cancelWindows = true;
        ASSERT_EQ(Go(url), S_OK);
        ASSERT_TRUE(WaitFor("window " + popup)) << ::testing::PrintToString(dlg_.events);
        EXPECT_TRUE(Saw("window " + popup + " from " + url));
        // Refused: the page stays and the server never sees the window's request.
        ASSERT_TRUE(WaitFor("document " + url));
        BSTR location = nullptr;
        dlg_.browser->get_LocationURL(&location);
        EXPECT_EQ(WebText(location), url);
        SysFreeString(location);
        EXPECT_TRUE(server.Requests().empty());
    }

    // The control says which completed page it shows once it painted that
    // page's picture: a page left right after it completed, whose picture
    // may still be on its way, is never what it claims to show next.
    void OffscreenPageIsPaintedIntoTheControl() {
        std::string green = m_root.Path() + "/green.html", red = m_root.Path() + "/red.html";
        std::ofstream(green) << "<html><body style=\"margin:0;background:#00ff00\"></body></html>";
        std::ofstream(red) << "<html><body style=\"margin:0;background:#ff0000\"></body></html>";
        const std::string greenUrl = "file://" + green, redUrl = "file://" + red;
        dlg_.ShowWindow(SW_SHOW);
        HWND control = dlg_.GetDlgItem(1657)->m_hWnd;
        ASSERT_EQ(Go(greenUrl), S_OK);
        ASSERT_TRUE(WaitFor("document " + greenUrl)) << ::testing::PrintToString(dlg_.events);
        ASSERT_EQ(Go(redUrl), S_OK);
        EXPECT_NE(zuvo::web::ShownDocumentOf(control), redUrl);
        COLORREF seen = 0;
        ASSERT_TRUE(PumpWebUntil([&] {
            seen = PixelOf(control, 20, 20);
            return zuvo::web::ShownDocumentOf(control) == redUrl;
        }));
        EXPECT_EQ(seen, RGB(255, 0, 0));
        EXPECT_EQ(zuvo::web::HostPlugOf(control), 0u);
    }

    void ClickOnTheDrawnPageFollowsItsLink() {
        std::string target = m_root.Path() + "/target.html";
        std::string page = m_root.Path() + "/links.html";
        {
            std::ofstream(target) << "<html><body>target</body></html>";
            std::ofstream out(page);
            out << "<html><body style=\"margin:0\"><a href=\"file://" << target
                << "\" style=\"display:block;width:100%;height:100%;background:#00ff00\">x</a></body></html>";
        }
        std::string url = "file://" + page;
        dlg_.ShowWindow(SW_SHOW);
        ASSERT_EQ(Go(url), S_OK);
        ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
        HWND control = dlg_.GetDlgItem(1657)->m_hWnd;
        // Clicked once it is seen, as a user would.
        ASSERT_TRUE(PumpWebUntil([&] { return PixelOf(control, 30, 30) == RGB(0, 255, 0); }));
        POINT at{30, 30};
        ClientToScreen(control, &at);
        zuvo::ui::headless::Click(at.x, at.y, zuvo::ui::MouseButton::Right);  // nothing: no menu, no navigation
        zuvo::ui::headless::Click(at.x, at.y);
        ASSERT_TRUE(WaitFor("document file://" + target)) << ::testing::PrintToString(dlg_.events);
        EXPECT_TRUE(Saw("before file://" + target + " flags=0 frame= post=<empty> headers= top from " + url));
    }

    // A page of the service embedding a frame of another site: what the frame
    // starts (setting its own location, with or without a referrer) never comes
    // as the page's own navigation, which the page's event commands would be
    // taken from; what the page itself starts does. (The view itself refuses a
    // frame of another site setting the top's location without a click.)
    void AFrameOfAnotherSiteNeverStartsANavigationAsThePage() {
        HttpFixture service;
        HttpFixture other;
        const std::string event = "http://event.zuvo.test/";
        std::ofstream(other.FilesFolder() + "/self.html")
            << "<html><body><script>location.href = '" << event << "self';</script></body></html>";
        std::ofstream(other.FilesFolder() + "/hidden.html")
            << "<html><head><meta name=\"referrer\" content=\"no-referrer\"></head><body><script>location.href = '"
            << event << "hidden';</script></body></html>";
        for (const char* frame : {"self", "hidden"}) {
            std::ofstream(service.FilesFolder() + "/" + frame + ".html")
                << "<html><body><iframe src=\"" << other.Url(std::string("/") + frame + ".html")
                << "\"></iframe></body></html>";
        }
        std::ofstream(service.FilesFolder() + "/own.html")
            << "<html><body><script>location.href = '" << event << "own';</script></body></html>";
        struct SCase {
            const char* what;
            const char* page;
            std::string expected;  // the navigation to the event URL, as recorded
        };
        const SCase cases[] = {
            {"a frame of another site setting its own location", "/self.html",
             "before " + event + "self flags=0 frame= post=<empty> headers= frame from " + other.Url("/")},
            {"a frame of another site that names no referrer", "/hidden.html",
             "before " + event + "hidden flags=0 frame= post=<empty> headers= frame from "},
            {"the service's page setting its own location", "/own.html",
             "before " + event + "own flags=0 frame= post=<empty> headers= top from " + service.Url("/own.html")},
        };
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string target = c.expected.substr(7, c.expected.find(' ', 7) - 7);
            dlg_.cancelUrls = {target};
            dlg_.events.clear();
            ASSERT_EQ(Go(service.Url(c.page)), S_OK);
            ASSERT_TRUE(WaitFor("before " + target + " ")) << ::testing::PrintToString(dlg_.events);
            EXPECT_TRUE(Saw(c.expected)) << ::testing::PrintToString(dlg_.events);
        }
    }
};

TEST_F(WebHostInTurn, OneHostServesEveryCaseInTurn) {
    struct SCase {
        const char* what;
        void (WebHostInTurn::*run)();
    };
    const SCase cases[] = {
        {"headers reach the server and cookies come back", &WebHostInTurn::HeadersReachTheServerAndCookiesComeBack},
        {"a refused port gives NavigateError", &WebHostInTurn::RefusedPortGivesNavigateError},
        {"a target=_blank link gives NewWindow and is cancelled",
         &WebHostInTurn::TargetBlankLinkGivesNewWindowAndIsCancelled},
        {"an offscreen page is painted into the control", &WebHostInTurn::OffscreenPageIsPaintedIntoTheControl},
        {"a click on the drawn page follows its link", &WebHostInTurn::ClickOnTheDrawnPageFollowsItsLink},
        {"a frame of another site never starts a navigation as the page",
         &WebHostInTurn::AFrameOfAnotherSiteNeverStartsANavigationAsThePage},
    };
    int host = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        dlg_.events.clear();
        dlg_.cancelUrls.clear();
        dlg_.cancelWindows = false;
        (this->*c.run)();
        // One host served them all.
        const int now = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
        if (host == 0) host = now;
        EXPECT_EQ(now, host);
    }
}

TEST_F(WebHost, CookiesPersistForTheNextHostOfTheUser) {
    if (geteuid() == 0) GTEST_SKIP() << "a host started by root runs as nobody and keeps nothing";
    HttpFixture server;
    std::string url = server.Url("/cookie?value=keep%3D1%3B%20Max-Age%3D3600");
    ASSERT_EQ(Go(url), S_OK);
    ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
    dlg_.DestroyWindow();  // its host ends and keeps the user's cookies

    RecorderDialog second;
    ASSERT_TRUE(second.Create(744u));
    std::string page = server.Url("/empty");
    ASSERT_EQ(NavigateWeb(second.browser, zuvo::text::FromUtf8(page)), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return EventsEnd(second, "document " + page); }, 30000))
        << ::testing::PrintToString(second.events);
    IDispatch* doc = nullptr;
    ASSERT_EQ(second.browser->get_Document(&doc), S_OK);
    IHTMLDocument2* html = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)), S_OK);
    doc->Release();
    BSTR cookie = nullptr;
    ASSERT_EQ(html->get_cookie(&cookie), S_OK);
    EXPECT_EQ(WebText(cookie), "keep=1");
    SysFreeString(cookie);
    html->Release();
    second.DestroyWindow();
}

TEST_F(WebHost, KillingTheHostMidLoadGivesNavigateErrorAndANewNavigationWorks) {
    HttpFixture server;
    std::string slow = server.Url("/slow/20000");
    ASSERT_EQ(Go(slow), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return !server.Requests().empty(); }, 30000));
    int pid = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    ASSERT_GT(pid, 0);
    // A host started by root works in a scratch folder of its own (its HOME).
    const std::string killedScratch = geteuid() == 0 ? ScratchOf(pid) : std::string();
    if (geteuid() == 0) {
        ASSERT_FALSE(killedScratch.empty()) << "no scratch folder of host " << pid;
    }
    kill(pid, SIGKILL);
    ASSERT_TRUE(WaitFor("error " + slow)) << ::testing::PrintToString(dlg_.events);
    EXPECT_TRUE(Saw("error " + slow + " 0x800C0007"));

    std::string quick = server.Url("/empty");
    ASSERT_EQ(Go(quick), S_OK);
    ASSERT_TRUE(WaitFor("document " + quick)) << ::testing::PrintToString(dlg_.events);
    int second = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, pid);
    if (geteuid() == 0) {
        // The killed host's folder is swept by the next host; the live
        // one's stays.
        EXPECT_NE(access(killedScratch.c_str(), F_OK), 0) << killedScratch;
        EXPECT_FALSE(ScratchOf(second).empty()) << "no scratch folder of host " << second;
    }
}

TEST_F(WebHost, ThePageRunsSandboxedAndTheHostTakesNothingOfTheControlButItsSocket) {
    // A descriptor another part of the program left inheritable, and a
    // variable of the program's own.
    const std::string leaked = m_root.Path() + "/leaked";
    int fd = open(leaked.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    setenv("ZUVO_PROBE_SECRET", "1", 1);
    HttpFixture server;
    std::string url = server.Url("/empty");
    ASSERT_EQ(Go(url), S_OK);
    unsetenv("ZUVO_PROBE_SECRET");
    ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
    const int host = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    ASSERT_GT(host, 0);
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(host) + "/fd")) {
        std::error_code ec;
        EXPECT_NE(std::filesystem::read_symlink(e.path(), ec).string(), leaked) << e.path();
    }
    close(fd);
    std::ifstream environ("/proc/" + std::to_string(host) + "/environ");
    std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    EXPECT_EQ(env.find("ZUVO_PROBE_SECRET"), std::string::npos);
    EXPECT_EQ(env.find("WEBKIT_DISABLE_SANDBOX"), std::string::npos);
    // Never root: a host started by root has become an unprivileged user.
    std::istringstream uids(StatusLine(host, "Uid:"));
    unsigned real = 0, effective = 0;
    uids >> real >> effective;
    EXPECT_NE(real, 0u);
    EXPECT_NE(effective, 0u);
    // The page's process has namespaces of its own and a system-call filter.
    std::vector<int> pages = PageProcessesOf(host);
    ASSERT_FALSE(pages.empty());
    for (int page : pages) {
        for (const char* kind : {"user", "pid", "net", "mnt"})
            EXPECT_NE(Namespace(page, kind), Namespace(host, kind)) << kind;
        EXPECT_EQ(StatusLine(page, "Seccomp:").find('2'), 1u) << StatusLine(page, "Seccomp:");
    }
}

// Two members of the product's group: the first's cookies and cache are
// its own, kept for its next host and out of the second's reach.
class SecondUsersWebHost : public SecondUsersOf<WebBrowserTest> {};

TEST_F(SecondUsersWebHost, AMembersBrowserDataIsKeptForItAndPrivate) {
    if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no zuvo-webhost";
    // The users' folder, as the service's first use of the machine makes it.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    HttpFixture server;
    const std::string cookiePage = server.Url("/cookie?value=keep%3D1%3B%20Max-Age%3D3600");
    const std::string page = server.Url("/empty");
    ASSERT_EQ(RunRoleBounded("member_browses", {s_primary, cookiePage, page}), 0);
    const std::string data = m_root.Path() + "/users/" + std::to_string(UidOf(s_primary)) + "/WebHost";
    struct stat st {};
    ASSERT_EQ(lstat(data.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, UidOf(s_primary));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
        if (e.is_regular_file()) files.push_back(e.path().string());
    }
    EXPECT_TRUE(std::filesystem::exists(data + "/cookies.sqlite"));
    files.insert(files.begin(), s_supplementary);
    EXPECT_EQ(RunRoleBounded("member_reads_browser_data", files), 0);
}

TEST_F(WebHost, DestroyingTheControlMidLoadEndsItsHost) {
    HttpFixture server;
    ASSERT_EQ(Go(server.Url("/slow/20000")), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return !server.Requests().empty(); }, 30000));
    int pid = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    ASSERT_GT(pid, 0);
    dlg_.DestroyWindow();
    // The host was waited for when its control went: no such process now.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace

}  // namespace zuvo::test
