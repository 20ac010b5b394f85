// A browser control whose host shows the page in a window of its own (a
// plug): that window lies over the control's client area in the top-level
// X window, follows the control and goes back to the screen, still alive,
// when the top-level window goes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/Bstr.h"
#include "platform/ui/X11.h"
#include "platform/ui/afx/EventSink.h"
#include "platform/ui/web/WebBrowser.h"
#include "platform/ui/web/WebHostProtocol.h"

namespace {

using X11Foreign = zuvo::test::X11Test;

// A host that reports `plug` as its page's window and reads what the
// control sends until the control lets go. On a display that lays foreign
// windows in its own, controls start their hosts with plugs by default.
class PlugHost {
public:
    explicit PlugHost(uint64_t plug) : m_plug(plug) {
        zuvo::web::SetHostStarter([this](const zuvo::web::HostLaunch& launch) -> std::optional<zuvo::web::HostChannel> {
            if (!launch.embed) return std::nullopt;
            int fds[2];
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
            m_threads.emplace_back([fd = fds[1], plug = m_plug] {
                using zuvo::webhost::Event;
                using zuvo::webhost::RecordWriter;
                RecordWriter writer(static_cast<uint8_t>(Event::Ready));
                writer.Number(static_cast<uint32_t>(getpid())).Number(static_cast<uint32_t>(plug));
                const std::string ready = writer.Frame();
                if (send(fd, ready.data(), ready.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ready.size())) {
                    char buffer[4096];
                    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                    }
                }
                close(fd);
            });
            return zuvo::web::HostChannel{fds[0], 0};
        });
    }
    ~PlugHost() {
        zuvo::web::SetHostStarter(nullptr);
        for (auto& t : m_threads) t.join();
    }

private:
    uint64_t m_plug;
    std::vector<std::thread> m_threads;
};

// The browser control's object of a control window, with a reference.
IWebBrowser2* BrowserOf(HWND control) {
    auto* unknown = reinterpret_cast<IUnknown*>(SendMessageW(control, WM_AFX_GETCONTROLUNKNOWN, 0, 0));
    IWebBrowser2* browser = nullptr;
    if (!unknown || unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)) != S_OK)
        return nullptr;
    return browser;
}

bool NavigateTo(HWND control, const std::u16string& address) {
    IWebBrowser2* browser = BrowserOf(control);
    if (!browser) return false;
    BSTR url = SysAllocString(address.c_str());
    VARIANT empty;
    VariantInit(&empty);
    const bool started = browser->Navigate(url, &empty, &empty, &empty, &empty) == S_OK;
    SysFreeString(url);
    browser->Release();
    return started;
}

bool Busy(HWND control) {
    IWebBrowser2* browser = BrowserOf(control);
    if (!browser) return false;
    VARIANT_BOOL busy = VARIANT_FALSE;
    browser->get_Busy(&busy);
    browser->Release();
    return busy != VARIANT_FALSE;
}

constexpr const char16_t* kBrowserClass = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";

TEST_F(X11Foreign, HostWindowLiesOverTheBrowserControlAndFollowsIt) {
    namespace client = zuvo::test::x11client;
    constexpr uint32_t kPage = 0x123456;
    client::ForeignWindow plug(kPage, 50, 50);
    ASSERT_NE(plug.Id(), 0u);
    HWND top = nullptr;
    {
        PlugHost host(plug.Id());
        top = MakeWindow(WS_POPUP, 0, 200, 150, 300, 200);
        HWND control = CreateWindowExW(0, u"{8856F961-340A-11D0-A96B-00C04FD705A2}", u"", WS_CHILD | WS_VISIBLE, 20, 30,
                                       160, 100, top, nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        ShowWindow(top, SW_SHOWNOACTIVATE);
        const uint64_t topX = MappedXWindow(top);
        ASSERT_NE(topX, 0u);
        auto* unknown = reinterpret_cast<IUnknown*>(SendMessageW(control, WM_AFX_GETCONTROLUNKNOWN, 0, 0));
        ASSERT_NE(unknown, nullptr);
        IWebBrowser2* browser = nullptr;
        ASSERT_EQ(unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
        BSTR url = SysAllocString(u"http://a.test/");
        VARIANT empty;
        VariantInit(&empty);
        EXPECT_EQ(browser->Navigate(url, &empty, &empty, &empty, &empty), S_OK);
        SysFreeString(url);
        browser->Release();

        auto lies = [&](int x, int y, int w, int h, bool viewable) {
            return PumpUntil([&] {
                auto now = plug.Now();
                return now && now->parent == topX && now->x == x && now->y == y && now->width == w &&
                       now->height == h && now->viewable == viewable;
            });
        };
        auto where = [&] {
            auto now = plug.Now();
            if (!now) return std::string("gone");
            return "parent " + Hex(now->parent) + " at " + std::to_string(now->x) + "," + std::to_string(now->y) + " " +
                   std::to_string(now->width) + "x" + std::to_string(now->height) +
                   (now->viewable ? " viewable" : " not viewable");
        };
        ASSERT_TRUE(lies(20, 30, 160, 100, true)) << where() << " (top " << Hex(topX) << ")";
        // The server shows the page's pixels in the top-level window there.
        int sw = 0, sh = 0;
        std::vector<uint32_t> shown;
        EXPECT_TRUE(PumpUntil([&] {
            shown = client::Grab(topX, &sw, &sh);
            return sw == 300 && shown[static_cast<size_t>(80 * sw + 100)] == kPage &&
                   shown[static_cast<size_t>(10 * sw + 10)] != kPage;
        }));

        MoveWindow(control, 60, 50, 120, 90, TRUE);
        EXPECT_TRUE(lies(60, 50, 120, 90, true)) << where();
        ShowWindow(control, SW_HIDE);
        EXPECT_TRUE(lies(60, 50, 120, 90, false)) << where();
        ShowWindow(control, SW_SHOW);
        EXPECT_TRUE(lies(60, 50, 120, 90, true)) << where();

        // The top-level window goes: the other program's window survives,
        // back on the screen's root and unshown.
        DestroyWindow(top);
        EXPECT_TRUE(PumpUntil([&] {
            auto now = plug.Now();
            return now && now->parent == client::ForeignWindow::Root() && !now->viewable;
        })) << where();
    }
}

// The real host's page covers nothing of the 300x200 window beyond the
// control (which ends at 190, 150 in it in both tests), also a while after
// it showed: the host's toolkit may size its plug again on its own once the
// display embedded and mapped it, and a plug grown over the window's other
// controls takes their clicks.
// `pumpUntil` is the fixture's.
::testing::AssertionResult PageStaysInItsPlace(uint64_t topX, uint32_t page,
                                               bool (*pumpUntil)(const std::function<bool()>&, unsigned)) {
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pumpUntil([&] { return std::chrono::steady_clock::now() >= settled; }, 2000);
    int sw = 0, sh = 0;
    const std::vector<uint32_t> shown = zuvo::test::x11client::Grab(topX, &sw, &sh);
    if (sw != 300 || sh != 200) return ::testing::AssertionFailure() << "the window grabs as " << sw << "x" << sh;
    for (const auto& [x, y] : {std::pair{200, 60}, std::pair{40, 160}, std::pair{250, 170}})
        if (shown[static_cast<size_t>(y * sw + x)] == page)
            return ::testing::AssertionFailure() << "the page shows at " << x << "," << y << ", beyond the control";
    return ::testing::AssertionSuccess();
}

// The real host program: its page, drawn by the web engine in its plug,
// shows where the control lies.
TEST_F(X11Foreign, RealHostShowsItsPageInTheControl) {
    if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no web-host program built";
    const std::string page = m_root.Path() + "/page.html";
    std::ofstream(page) << "<html><body style=\"margin:0;background:#123456\"></body></html>";
    // A host started by root runs as an unprivileged user: the page must be
    // readable by it.
    chmod(m_root.Path().c_str(), 0755);
    chmod(page.c_str(), 0644);
    HWND top = MakeWindow(WS_POPUP, 0, 200, 150, 300, 200);
    HWND control = CreateWindowExW(0, u"{8856F961-340A-11D0-A96B-00C04FD705A2}", u"", WS_CHILD | WS_VISIBLE, 20, 30,
                                   160, 100, top, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    const uint64_t topX = MappedXWindow(top);
    ASSERT_NE(topX, 0u);
    auto* unknown = reinterpret_cast<IUnknown*>(SendMessageW(control, WM_AFX_GETCONTROLUNKNOWN, 0, 0));
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
    const std::u16string url = u"file://" + std::u16string(page.begin(), page.end());
    BSTR u = SysAllocString(url.c_str());
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(browser->Navigate(u, &empty, &empty, &empty, &empty), S_OK);
    SysFreeString(u);
    int sw = 0, sh = 0;
    std::vector<uint32_t> shown;
    const bool pageShown = PumpUntil(
        [&] {
            if (!zuvo::web::HostPlugOf(control)) return false;
            shown = zuvo::test::x11client::Grab(topX, &sw, &sh);
            return sw == 300 && shown[static_cast<size_t>(80 * sw + 100)] == 0x123456u &&
                   shown[static_cast<size_t>(10 * sw + 10)] != 0x123456u;
        },
        60000);
    EXPECT_TRUE(pageShown) << "plug " << zuvo::web::HostPlugOf(control);
    EXPECT_TRUE(PageStaysInItsPlace(topX, 0x123456u, &PumpUntil));
    browser->Release();
    DestroyWindow(top);
}

// The control's own window may stay as it was while a window around it is
// shown, hidden or moved: a page of a dialog shown after its navigation, a
// window shown from the tray. The host's window follows all the same.
TEST_F(X11Foreign, HostWindowFollowsWhatTheWindowsAroundTheControlShowAndWhereTheyPutIt) {
    namespace client = zuvo::test::x11client;
    constexpr uint32_t kPage = 0x654321;
    client::ForeignWindow plug(kPage, 50, 50);
    ASSERT_NE(plug.Id(), 0u);
    PlugHost host(plug.Id());
    // The top-level window (hidden, as one in the tray), a hidden page in it
    // and the control on the page.
    HWND top = MakeWindow(WS_POPUP, 0, 200, 150, 300, 200);
    HWND page = CreateWindowExW(0, kRecordingClass, u"", WS_CHILD, 10, 20, 260, 160, top, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    HWND control = CreateWindowExW(0, kBrowserClass, u"", WS_CHILD | WS_VISIBLE, 20, 30, 160, 100, page, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(NavigateTo(control, u"http://a.test/"));
    ASSERT_TRUE(PumpUntil([&] { return zuvo::web::HostPlugOf(control) != 0; }));

    ShowWindow(top, SW_SHOWNOACTIVATE);
    const uint64_t topX = MappedXWindow(top);
    ASSERT_NE(topX, 0u);
    auto lies = [&](int x, int y, bool viewable) {
        return PumpUntil([&] {
            auto now = plug.Now();
            return now && now->parent == topX && now->x == x && now->y == y && now->width == 160 &&
                   now->height == 100 && now->viewable == viewable;
        });
    };
    auto where = [&] {
        auto now = plug.Now();
        if (!now) return std::string("gone");
        return "parent " + Hex(now->parent) + " at " + std::to_string(now->x) + "," + std::to_string(now->y) +
               (now->viewable ? " viewable" : " not viewable");
    };
    EXPECT_TRUE(lies(30, 50, false)) << "the page is hidden: " << where();
    ShowWindow(page, SW_SHOW);
    EXPECT_TRUE(lies(30, 50, true)) << "the page was shown: " << where();
    MoveWindow(page, 40, 10, 260, 160, TRUE);
    EXPECT_TRUE(lies(60, 40, true)) << "the page moved: " << where();
    ShowWindow(page, SW_HIDE);
    EXPECT_TRUE(lies(60, 40, false)) << "the page was hidden: " << where();
    ShowWindow(page, SW_SHOW);
    EXPECT_TRUE(lies(60, 40, true)) << "the page was shown again: " << where();
    DestroyWindow(top);
}

// The real host's page, a local one its user may not read, loaded while
// nothing showed the control: it shows once a window around the control
// shows it.
TEST_F(X11Foreign, RealHostShowsItsPageOnceTheWindowsAroundTheControlShow) {
    if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no web-host program built";
    // The page stays in the machine root, which a host started by root (and
    // so run as another user) cannot read: the control hands it over.
    const std::string file = m_root.Path() + "/page.html";
    std::ofstream(file) << "<html><body style=\"margin:0;background:#2a6b3c\"></body></html>";
    const std::u16string url = u"file://" + std::u16string(file.begin(), file.end());
    enum class Hidden { kPage, kTopLevel };
    for (Hidden hidden : {Hidden::kPage, Hidden::kTopLevel}) {
        SCOPED_TRACE(hidden == Hidden::kPage ? "a page shown after its navigation" : "a window shown from the tray");
        HWND top = MakeWindow(WS_POPUP, 0, 200, 150, 300, 200);
        HWND page = CreateWindowExW(0, kRecordingClass, u"", WS_CHILD | (hidden == Hidden::kPage ? 0 : WS_VISIBLE), 10,
                                    20, 260, 160, top, nullptr, nullptr, nullptr);
        HWND control = CreateWindowExW(0, kBrowserClass, u"", WS_CHILD | WS_VISIBLE, 20, 30, 160, 100, page, nullptr,
                                       nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        if (hidden == Hidden::kPage) ShowWindow(top, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(NavigateTo(control, url));
        // The page has loaded while nothing showed it.
        ASSERT_TRUE(PumpUntil([&] { return zuvo::web::HostPlugOf(control) != 0 && !Busy(control); }, 60000));
        ShowWindow(hidden == Hidden::kPage ? page : top, SW_SHOWNOACTIVATE);
        const uint64_t topX = MappedXWindow(top);
        ASSERT_NE(topX, 0u);
        int sw = 0, sh = 0;
        std::vector<uint32_t> shown;
        // The control's middle, (10 + 20 + 80, 20 + 30 + 50) in the window.
        EXPECT_TRUE(PumpUntil(
            [&] {
                shown = zuvo::test::x11client::Grab(topX, &sw, &sh);
                return sw == 300 && shown[static_cast<size_t>(100 * sw + 110)] == 0x2a6b3cu;
            },
            60000))
            << "the control's middle shows "
            << (sw == 300 ? Hex(shown[static_cast<size_t>(100 * sw + 110)]) : "nothing");
        EXPECT_TRUE(PageStaysInItsPlace(topX, 0x2a6b3cu, &PumpUntil));
        DestroyWindow(top);
    }
}

}  // namespace
