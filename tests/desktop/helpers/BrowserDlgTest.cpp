// The embedded browser dialog over the scripted web host playing the
// service's pages: the loading page first, then the page; the no-internet
// page for a page without the service's marker and for a failed load; the
// commands of an event address only from the service's own pages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CBrowserDlg.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "Eventually.h"
#include "HelperTarget.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NZuvoWeb.h"
#include "ScopedEnv.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "platform/ui/web/ScriptedWebHost.h"

namespace {

namespace fs = std::filesystem;

// The dialog with its commands recorded in the order they ran.
class RecordingBrowserDlg : public CBrowserDlg {
public:
    RecordingBrowserDlg() : CBrowserDlg(73, 289, nullptr) {}
    void OnBrowserEvent(int id, const CString& url) override {
        ran.push_back(id);
        CBrowserDlg::OnBrowserEvent(id, url);
    }
    std::vector<int> ran;
};

bool PumpBrowserUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::string LocalPageUrl(const char16_t* name) {
    std::string host;
    EXPECT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullExecutablePath(name), host));
    return zuvo::text::ToUtf8(zuvo::fs::ToFileUrl(host));
}

class DesktopBrowserDlg : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_opened = m_root.Path() + "/opened.txt";
        const std::string opener = m_root.Path() + "/opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        ::chmod(opener.c_str(), 0755);
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", opener);
        CConductorDatabase::GetInstance().SetIsInternet(true);
        CBrowserDlg::UseQueue(&m_queue);
        m_host.AddPage(m_loading, "");
        m_host.AddPage(m_noInternet, "");
    }
    void TearDown() override {
        // A modeless dialog made with new deletes itself with its window.
        if (m_dlg && m_dlg->m_hWnd) {
            m_dlg->DestroyWindow();
            (void)m_dlg.release();
        }
        m_dlg.reset();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        CBrowserDlg::UseQueue(nullptr);
        CConductorDatabase::GetInstance().SetIsInternet(false);
        CoUninitialize();
    }

    bool WaitFor(const std::string& command, size_t count = 1) {
        return PumpBrowserUntil([&] { return m_host.WaitForCommand(command, count, 0); });
    }
    // Waits until the shown page has finished loading.
    bool Settled() {
        return PumpBrowserUntil([&] { return !m_dlg->m_hWnd || !m_host.Commands().empty(); }) && PumpBrowserUntil([&] {
                   size_t before = m_host.Commands().size();
                   MSG m;
                   while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
                   return m_host.Commands().size() == before;
               });
    }

    const std::string m_service = zuvo::text::ToUtf8(
        NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(73), 0).c_str());
    const std::string m_serviceHost = "http://www.zuvo.example/";
    const std::string m_loading = LocalPageUrl(u"Help\\BrowserDlg\\loading.html");
    const std::string m_noInternet = LocalPageUrl(u"Help\\BrowserDlg\\nointernet.html");
    HelperTarget m_target;
    CGUIToCore m_queue{m_target, 1000};
    zuvo::web::ScriptedWebHost m_host;
    std::unique_ptr<RecordingBrowserDlg> m_dlg = std::make_unique<RecordingBrowserDlg>();
    std::string m_opened;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

TEST_F(DesktopBrowserDlg, ShowsTheLoadingPageThenThePageAndTheNoInternetPageWhenThePageIsNotTheServices) {
    ASSERT_EQ(m_service.rfind(m_serviceHost, 0), 0u) << m_service;
    m_host.AddPage(m_service, "ZuvoMsg=zuvoPage");
    m_host.AddPage(m_serviceHost + "portal", "session=1");  // a captive portal's page, say

    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service));
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
    ASSERT_TRUE(WaitFor("cookie"));
    const std::vector<std::string> expected = {
        "silent 0",
        "navigate " + m_loading + " 14 ",
        "answer go " + m_loading,
        "navigate " + m_service + " 14 ",
        "answer go " + m_service,
        "cookie",
    };
    EXPECT_EQ(m_host.Commands(), expected);

    // A page without the service's marker, and a page that fails to load.
    m_dlg->NavigateTo(CString(zuvo::text::FromUtf8(m_serviceHost + "portal")));
    ASSERT_TRUE(WaitFor("answer go " + m_noInternet));
    m_dlg->NavigateTo(CString(u"http://www.zuvo.example/unreachable"));
    ASSERT_TRUE(WaitFor("answer go " + m_noInternet, 2));

    // Closed and opened again: the loading page first once more.
    m_dlg->OnCancel();
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    m_dlg->Open(0, nullptr);
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
    ASSERT_TRUE(WaitFor("navigate " + m_loading, 2));
    ASSERT_TRUE(WaitFor("answer go " + m_service, 2));
}

TEST_F(DesktopBrowserDlg, RunsTheCookiesCommandsInOrderOnlyForAnEventStartedByTheServicesPage) {
    // Commands 3, 2 (an https address) and 1, as URL-escaped XML.
    const std::string commands =
        "ZuvoMsg=zuvoPage; ZuvoPC=%3Ccmds%3E%3Cc%20id%3D%223%22%2F%3E%3Cc%20id%3D%222%22%20url%3D%22https%3A%2F%2Fshop."
        "example%2Fa%3Fb%3D1%22%2F%3E%3Cc%20id%3D%221%22%2F%3E%3C%2Fcmds%3E";
    m_host.AddPage(m_service, commands);
    m_host.AddPage("http://gateway.example/login", commands);  // a captive page that sets the cookie too
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service));
    ASSERT_TRUE(WaitFor("cookie"));

    // Started by the service's page: cancelled, the commands run in order.
    m_host.FollowLink("http://event.zuvo.example/run");
    ASSERT_TRUE(WaitFor("answer cancel http://event.zuvo.example/run"));
    EXPECT_EQ(m_dlg->ran, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return m_target.topologyRequests.load() == 1; }));
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        std::ifstream in(m_opened);
        std::string line;
        return std::getline(in, line) && line == "https://shop.example/a?b=1";
    }));

    // Opened again (command 1 closed it): the service's page once more.
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service, 2));
    ASSERT_TRUE(WaitFor("cookie", 3));

    // An event address inside a query, and one started by a frame of
    // another site: cancelled, nothing runs.
    m_dlg->ran.clear();
    m_host.FollowLink("http://www.zuvo.example/next?to=http://event.zuvo.example/run");
    ASSERT_TRUE(WaitFor("answer cancel http://www.zuvo.example/next?to=http://event.zuvo.example/run"));
    m_host.FollowLink("http://event.zuvo.example/run", "http://gateway.example/frame");
    ASSERT_TRUE(WaitFor("answer cancel http://event.zuvo.example/run", 2));
    // And by another host's page that is shown.
    m_dlg->NavigateTo(CString(u"http://gateway.example/login"));
    ASSERT_TRUE(WaitFor("answer go http://gateway.example/login"));
    m_host.FollowLink("http://event.zuvo.example/run");
    ASSERT_TRUE(WaitFor("answer cancel http://event.zuvo.example/run", 3));
    EXPECT_TRUE(m_dlg->ran.empty());
    EXPECT_EQ(m_target.topologyRequests.load(), 1);
}

TEST_F(DesktopBrowserDlg, AHostThatDiesGivesTheNoInternetPageAndTheNextOpenANewHost) {
    m_host.AddPage(m_service, "ZuvoMsg=zuvoPage");
    m_host.AddPage(m_serviceHost + "next", "ZuvoMsg=zuvoPage");
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service));
    ASSERT_TRUE(WaitFor("cookie"));
    ASSERT_EQ(m_host.Started(), 1);

    // The host goes away while a page is loading: the control ends that
    // navigation with its error, and the dialog shows the no-internet page
    // from a host started anew.
    m_dlg->NavigateTo(CString(zuvo::text::FromUtf8(m_serviceHost + "next")));
    m_host.Die();
    ASSERT_TRUE(WaitFor("answer go " + m_noInternet));
    EXPECT_EQ(m_host.Started(), 2);
    EXPECT_FALSE(m_host.WaitForCommand("answer go " + m_serviceHost + "next", 1, 0));
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));

    // Closed and opened again: the loading page, then the service's page.
    m_dlg->OnCancel();
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_loading, 2));
    ASSERT_TRUE(WaitFor("answer go " + m_service, 2));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(m_host.Started(), 2);
    EXPECT_FALSE(m_host.WaitForCommand("answer go " + m_noInternet, 2, 0));
}

TEST_F(DesktopBrowserDlg, SwallowsRightClicksOnThePageAndPassesTheRestOn) {
    m_host.AddPage(m_service, "ZuvoMsg=zuvoPage");
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service));
    HWND page = ::GetDlgItem(m_dlg->m_hWnd, CBrowserDlg::BROWSER_ID);
    ASSERT_NE(page, nullptr);
    struct Case {
        UINT message;
        BOOL taken;
    };
    const Case cases[] = {
        {WM_CONTEXTMENU, TRUE},  {WM_RBUTTONDOWN, TRUE}, {WM_RBUTTONDBLCLK, TRUE},
        {WM_LBUTTONDOWN, FALSE}, {WM_LBUTTONUP, FALSE},  {WM_MOUSEMOVE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // As the application's message loop offers a message of the page to
        // the windows it lies in before dispatching it.
        MSG msg{};
        msg.hwnd = page;
        msg.message = c.message;
        msg.lParam = MAKELPARAM(20, 20);
        EXPECT_EQ(CWnd::WalkPreTranslateTree(m_dlg->m_hWnd, &msg), c.taken);
    }
}

std::string EscapeForCookie(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

TEST_F(DesktopBrowserDlg, RunsOnlyTheValidCommandsOfABadListAndEndsOnTheNoInternetPageWhenItCannotBeRead) {
    struct Case {
        const char* name;
        std::string cookie;    // besides the service's marker
        std::vector<int> ran;  // the commands that ran, in order
        bool noInternet;       // the list could not be read
    };
    const std::string dtd = "<!DOCTYPE c [<!ENTITY x \"y\">]><cmds><c id=\"3\"/></cmds>";
    const Case cases[] = {
        {"no ZuvoPC", "other=1", {}, false},
        {"an empty ZuvoPC", "ZuvoPC=", {}, false},
        {"XML not escaped", "ZuvoPC=<cmds><c id=\"3\"/></cmds>", {}, true},
        {"escaped text that is no XML", "ZuvoPC=" + EscapeForCookie("<cmds><c id="), {}, true},
        {"a document type declaration", "ZuvoPC=" + EscapeForCookie(dtd), {}, true},
        {"100,000 characters", "ZuvoPC=" + std::string(100000, 'a'), {}, false},
        {"children without a usable id, and ids of no command",
         "ZuvoPC=" + EscapeForCookie("<cmds><c/><c id=\"x\"/><c id=\"9\"/><c url=\"https://a.example/\"/>"
                                     "<c id=\"2\"/><c id=\"2\" url=\"file:///etc/passwd\"/>"
                                     "<c id=\"2\" url=\"javascript:alert(1)\"/><c id=\"3\"/></cmds>"),
         {9, 2, 2, 2, 3},
         false},
    };
    m_host.AddPage(m_service, "ZuvoMsg=zuvoPage");
    m_dlg->Open(0, nullptr);
    ASSERT_TRUE(WaitFor("answer go " + m_service));
    int page = 0;
    size_t noInternet = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = m_serviceHost + "list" + std::to_string(++page);
        m_host.AddPage(url, "ZuvoMsg=zuvoPage; " + c.cookie);
        m_dlg->NavigateTo(CString(zuvo::text::FromUtf8(url)));
        ASSERT_TRUE(WaitFor("answer go " + url));
        // One cookie read for each page's load and one for each event.
        ASSERT_TRUE(WaitFor("cookie", static_cast<size_t>(2 * page)));
        m_dlg->ran.clear();
        const int topologyBefore = m_target.topologyRequests.load();
        const std::string event = "http://event.zuvo.example/run" + std::to_string(page);
        m_host.FollowLink(event);
        ASSERT_TRUE(WaitFor("answer cancel " + event));
        EXPECT_EQ(m_dlg->ran, c.ran);
        if (c.noInternet) ++noInternet;
        if (noInternet > 0) {
            EXPECT_TRUE(WaitFor("answer go " + m_noInternet, noInternet));
        }
        EXPECT_FALSE(m_host.WaitForCommand("answer go " + m_noInternet, noInternet + 1, 0));
        if (std::find(c.ran.begin(), c.ran.end(), 3) != c.ran.end()) {
            EXPECT_TRUE(zuvo::test::Eventually([&] { return m_target.topologyRequests.load() == topologyBefore + 1; }));
        }
    }
    // No address but http and https reached the user's browser.
    EXPECT_FALSE(fs::exists(m_opened));
}

}  // namespace
