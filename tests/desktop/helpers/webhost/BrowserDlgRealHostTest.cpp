// The embedded browser dialog with the real web-host program against the
// loopback web fixture playing the service's pages: the loading page gives
// way to the service's page of the spot, a page of another host to the
// no-internet page, and a script of the service's page that goes to an event
// address runs the page's commands, which the fixture set as a cookie.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

#include "CBrowserDlg.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "HelperTarget.h"
#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NZuvoWeb.h"
#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/web/WebBrowser.h"

namespace {

class RealHostBrowserDlg : public CBrowserDlg {
public:
    RealHostBrowserDlg() : CBrowserDlg(73, 289, nullptr) {}
    void OnBrowserEvent(int id, const CString& url) override {
        ran.push_back(id);
        CBrowserDlg::OnBrowserEvent(id, url);
    }
    std::vector<int> ran;
};

bool PumpRealHostUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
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

// Percent-encodes every character but letters and digits.
std::string RealHostEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Whether the window shows anything dark (text) as last painted.
bool HasDarkPixel(HWND window) {
    UpdateWindow(window);
    RECT area{};
    GetClientRect(window, &area);
    HDC dc = GetDC(window);
    bool dark = false;
    for (int y = 0; y < area.bottom && !dark; y += 2)
        for (int x = 0; x < area.right && !dark; x += 2) {
            const COLORREF c = GetPixel(dc, x, y);
            dark = GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
        }
    ReleaseDC(window, dc);
    return dark;
}

class DesktopBrowserDlgRealHost : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no zuvo-webhost";
        // A host started by root runs as an unprivileged user.
        chmod(m_root.Path().c_str(), 0755);
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_com = true;
        CConductorDatabase::GetInstance().SetIsInternet(true);
        CBrowserDlg::UseQueue(&m_queue);
    }
    void TearDown() override {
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
        if (m_com) CoUninitialize();
    }

    // The address the dialog's control shows once it has finished loading.
    std::string Shown() {
        CWnd* control = m_dlg->GetDlgItem(CBrowserDlg::BROWSER_ID);
        if (!control || !control->GetControlUnknown()) return {};
        IWebBrowser2* browser = nullptr;
        control->GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
        if (!browser) return {};
        VARIANT_BOOL busy = VARIANT_TRUE;
        browser->get_Busy(&busy);
        BSTR location = nullptr;
        browser->get_LocationURL(&location);
        browser->Release();
        std::string out = busy == VARIANT_FALSE && location
                              ? zuvo::text::ToUtf8(std::u16string(location, SysStringLen(location)))
                              : std::string();
        SysFreeString(location);
        return out;
    }
    bool Shows(const std::string& url) {
        return PumpRealHostUntil([&] { return Shown() == url; });
    }

    bool m_com = false;
    HelperTarget m_target;
    CGUIToCore m_queue{m_target, 1000};
    std::unique_ptr<RealHostBrowserDlg> m_dlg = std::make_unique<RealHostBrowserDlg>();
};

TEST_F(DesktopBrowserDlgRealHost, ShowsTheServicesPageGivesWayForAnotherHostAndRunsTheServicesCommands) {
    zuvo::test::HttpFixture service;                // the service's web host
    zuvo::test::HttpFixture other("127.0.0.2", 0);  // a page of another host
    // The service's pages set the service's marker and a command list
    // (topology, then close) as cookies; one page goes to an event address.
    const std::string commands = RealHostEscape("<cmds><c id=\"3\"/><c id=\"1\"/></cmds>");
    const std::string base = service.Url("/cookie?value=ZuvoMsg%3DzuvoPage&value=ZuvoPC%3D" + RealHostEscape(commands) +
                                         "&page=");
    std::filesystem::create_directories(m_root.Path() + "/c/ProgramData/Zuvo");
    std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Web]\r\nWeb Page=" << base << "\r\n";
    NZuvoWeb::ReloadBaseAddress();
    std::ofstream(service.FilesFolder() + "/run.html")
        << "<html><body><p>run</p><script>window.location.href = 'http://event.zuvo.example/run';</script>"
           "</body></html>";
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullExecutablePath(u"Help\\BrowserDlg\\nointernet.html"), folder));
    const std::string noInternet = zuvo::text::ToUtf8(zuvo::fs::ToFileUrl(folder));

    // The loading page first, then the service's page of spot 7.
    m_dlg->Open(7, nullptr);
    const std::string page = zuvo::text::ToUtf8(
        NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(73), 7).c_str());
    ASSERT_EQ(page.rfind(base + "73", 0), 0u) << page;
    ASSERT_TRUE(Shows(page)) << Shown();
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
    bool sawSpot = false;
    for (const auto& request : service.Requests()) sawSpot |= request.target.find("&r=7") != std::string::npos;
    EXPECT_TRUE(sawSpot);

    // A page of another host, without the service's marker.
    m_dlg->NavigateTo(CString(zuvo::text::FromUtf8(other.Url("/empty"))));
    ASSERT_TRUE(Shows(noInternet)) << Shown();
    EXPECT_EQ(other.Requests().size(), 1u);
    // The documentation's picture (docs/ui.md): the dialog once the host's
    // drawing of the page has reached the control.
    if (const char* doc = std::getenv("ZUVO_BROWSER_DIALOG_PNG")) {
        HWND page = ::GetDlgItem(m_dlg->m_hWnd, CBrowserDlg::BROWSER_ID);
        ASSERT_TRUE(PumpRealHostUntil([&] { return HasDarkPixel(page); }));
        EXPECT_TRUE(DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(doc).c_str()));
    }

    // The service's page that goes to the event address: cancelled, the
    // commands run in order (the engine asked for the topology, the dialog
    // hidden) and the page stays.
    m_dlg->NavigateTo(CString(zuvo::text::FromUtf8(service.Url("/run.html"))));
    ASSERT_TRUE(PumpRealHostUntil([&] { return m_dlg->ran.size() >= 2; })) << Shown();
    EXPECT_EQ(m_dlg->ran, (std::vector<int>{3, 1}));
    EXPECT_FALSE(::IsWindowVisible(m_dlg->m_hWnd));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return m_target.topologyRequests.load() == 1; }));
    EXPECT_EQ(Shown(), service.Url("/run.html"));
}

// The local pages of a program whose folder's name holds characters that
// mean something in an address: run from a link of this binary in such a
// folder, the dialog shows the loading page, then the no-internet page for
// a service page without the service's marker. Each page of the folder
// fetches a picture from the loopback server naming itself, so that the
// server sees which files the control really opened. Exit code: 0, or the
// failed step.
ZUVO_CHILD_ROLE(browser_local_pages) {
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    if (!SUCCEEDED(CoInitialize(nullptr))) return 10;
    CConductorDatabase::GetInstance().SetIsInternet(true);
    HelperTarget target;
    CGUIToCore queue(target, 1000);
    CBrowserDlg::UseQueue(&queue);
    int code = 0;
    {
        auto dlg = std::make_unique<RealHostBrowserDlg>();
        std::string page;
        if (!zuvo::fs::ToHostPath(NFileOpers::GetFullExecutablePath(u"Help\\BrowserDlg\\nointernet.html"), page))
            return 11;
        const std::string expected = zuvo::text::ToUtf8(zuvo::fs::ToFileUrl(page));
        if (args.empty() || expected != args[0]) {
            std::fprintf(stderr, "the page's address %s, not %s\n", expected.c_str(),
                         args.empty() ? "" : args[0].c_str());
            return 12;
        }
        dlg->Open(7, nullptr);
        std::string shown;
        const auto showing = [&] {
            CWnd* control = dlg->GetDlgItem(CBrowserDlg::BROWSER_ID);
            IWebBrowser2* browser = nullptr;
            if (control && control->GetControlUnknown())
                control->GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
            if (!browser) return false;
            VARIANT_BOOL busy = VARIANT_TRUE;
            browser->get_Busy(&busy);
            BSTR location = nullptr;
            browser->get_LocationURL(&location);
            browser->Release();
            shown = location ? zuvo::text::ToUtf8(std::u16string(location, SysStringLen(location))) : std::string();
            SysFreeString(location);
            return busy == VARIANT_FALSE && shown == expected;
        };
        if (!PumpRealHostUntil(showing)) {
            std::fprintf(stderr, "shown: %s\n", shown.c_str());
            code = 13;
        }
        dlg->DestroyWindow();
        (void)dlg.release();  // a modeless dialog deletes itself with its window
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    CBrowserDlg::UseQueue(nullptr);
    CoUninitialize();
    return code;
}

TEST_F(DesktopBrowserDlgRealHost, LocalPagesOpenFromAProgramFolderWhoseNameHoldsAddressCharacters) {
    namespace fs = std::filesystem;
    zuvo::test::HttpFixture service;
    std::ofstream(service.FilesFolder() + "/plain.html") << "<html><body><p>no marker</p></body></html>";
    std::filesystem::create_directories(m_root.Path() + "/c/ProgramData/Zuvo");
    std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini")
        << "[Web]\r\nWeb Page=" << service.Url("/plain.html?page=") << "\r\n";

    // A '#' would end the path at a fragment, a '?' at a query, a "%41"
    // would read as "A"; the blank is there as in "Program Files".
    const fs::path real = fs::read_symlink("/proc/self/exe");
    const fs::path folder = fs::path(ZUVO_DESKTOP_HELPERS_OUTPUT) / "programs" /
                            ("local pages #1?%41 " + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Help" / "BrowserDlg");
    const fs::path program = folder / real.filename();
    fs::create_hard_link(real, program);
    for (const char* bundle : {"lang.dll", "EngRes.dll", "Graphics.dll"})
        if (fs::exists(real.parent_path() / bundle)) fs::create_hard_link(real.parent_path() / bundle, folder / bundle);
    for (const char* name : {"loading", "nointernet"})
        std::ofstream(folder / "Help" / "BrowserDlg" / (std::string(name) + ".html"))
            << "<html><body><p>" << name << "</p><img src=\"" << service.Url(std::string("/seen-") + name)
            << "\"></body></html>";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);

    const std::string expected = zuvo::text::ToUtf8(
        zuvo::fs::ToFileUrl((folder / "Help" / "BrowserDlg" / "nointernet.html").string()));
    EXPECT_EQ(expected.find_first_of("#? "), std::string::npos) << expected;
    const int code = zuvo::test::ChildProcess("browser_local_pages", {expected},
                                              {"LD_LIBRARY_PATH=" + real.parent_path().string(),
                                               "ZUVO_WEBHOST=" + zuvo::web::HostProgramPath()},
                                              program.string())
                         .Wait();
    EXPECT_EQ(code, 0);
    std::vector<std::string> seen;
    for (const auto& request : service.Requests()) seen.push_back(request.target);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/seen-loading"), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/seen-nointernet"), seen.end()) << ::testing::PrintToString(seen);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
