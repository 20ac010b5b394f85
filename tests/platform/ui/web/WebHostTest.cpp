// The browser control with the real web-host program against the loopback
// web server: extra request headers reach the server, a cookie the server
// sets is read back as the page's script sees it, a refused port and a host
// killed mid-load end in NavigateError, a target=_blank link asks for a new
// window that the handler refuses, and a control destroyed mid-load ends its
// host. Without a display of the test's the host draws on a private Xvfb.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FreePort.h"
#include "HttpFixture.h"
#include "WebBrowserRecorder.h"
#include "WebBrowserTestSupport.h"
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

class WebHost : public WebBrowserTest {
protected:
    void SetUp() override {
        WebBrowserTest::SetUp();
        if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no zuvo-webhost";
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

TEST_F(WebHost, HeadersReachTheServerAndCookiesComeBack) {
    // On a display of the test's, the page goes into a plug for the control to embed.
    const char* display = std::getenv("DISPLAY");
    const bool embedded = display && *display;
    zuvo::web::SetHostEmbedding(embedded);
    HttpFixture server;
    std::string url = server.Url("/cookie?value=ZuvoMsg%3DzuvoPage&value=secret%3D1%3B%20HttpOnly");
    ASSERT_EQ(Go(url, u"cnc: 5\r\ncnu: 6\r\n"), S_OK);
    ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
    EXPECT_EQ(zuvo::web::HostPlugOf(dlg_.GetDlgItem(1657)->m_hWnd) != 0, embedded);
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

TEST_F(WebHost, CookiesPersistForTheNextHostOfTheUser) {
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

TEST_F(WebHost, RefusedPortGivesNavigateError) {
    uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    ASSERT_EQ(Go(url), S_OK);
    ASSERT_TRUE(WaitFor("error ")) << ::testing::PrintToString(dlg_.events);
    EXPECT_TRUE(Saw("error " + url + " 0x800C0005")) << ::testing::PrintToString(dlg_.events);
    EXPECT_FALSE(Saw("document "));
}

TEST_F(WebHost, TargetBlankLinkGivesNewWindowAndIsCancelled) {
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

TEST_F(WebHost, KillingTheHostMidLoadGivesNavigateErrorAndANewNavigationWorks) {
    HttpFixture server;
    std::string slow = server.Url("/slow/20000");
    ASSERT_EQ(Go(slow), S_OK);
    ASSERT_TRUE(PumpWebUntil([&] { return !server.Requests().empty(); }, 30000));
    int pid = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    ASSERT_TRUE(WaitFor("error " + slow)) << ::testing::PrintToString(dlg_.events);
    EXPECT_TRUE(Saw("error " + slow + " 0x800C0007"));

    std::string quick = server.Url("/empty");
    ASSERT_EQ(Go(quick), S_OK);
    ASSERT_TRUE(WaitFor("document " + quick)) << ::testing::PrintToString(dlg_.events);
    int second = zuvo::web::HostProcessOf(dlg_.GetDlgItem(1657)->m_hWnd);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, pid);
}

TEST_F(WebHost, OffscreenPageIsPaintedIntoTheControl) {
    std::string page = m_root.Path() + "/red.html";
    {
        std::ofstream out(page);
        out << "<html><body style=\"margin:0;background:#ff0000\"></body></html>";
    }
    std::string url = "file://" + page;
    dlg_.ShowWindow(SW_SHOW);
    ASSERT_EQ(Go(url), S_OK);
    ASSERT_TRUE(WaitFor("document " + url)) << ::testing::PrintToString(dlg_.events);
    HWND control = dlg_.GetDlgItem(1657)->m_hWnd;
    EXPECT_EQ(zuvo::web::HostPlugOf(control), 0u);
    // The snapshot follows the document; the control paints it.
    bool red = PumpWebUntil([&] { return PixelOf(control, 20, 20) == RGB(255, 0, 0); });
    EXPECT_TRUE(red);
}

TEST_F(WebHost, ClickOnTheDrawnPageFollowsItsLink) {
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
