// The main window on the headless display, made on the test's thread
// without an engine: its start with the header collapsed, the caption bar's
// click that expands the header the login state calls for, its fit to the
// work area, its brand picture, its paint against fixture pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CUserPrefs.h"
#include "LoggerProbe.h"
#include "CZuvoApp.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "ScopedEnv.h"
#include "platform/ui/web/ScriptedWebHost.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

namespace hl = zuvo::ui::headless;

enum class ELogin { LoggedOut, Guest, User };

class MainWindow : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        SetLogin(ELogin::LoggedOut);
        // The engine's status of a machine whose Wi-Fi works: the spots page.
        CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    }
    void TearDown() override {
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            hl::DispatchPending();
            m_dlg.reset();
        }
        g_pMainDlg = nullptr;
        CConductorDatabase::GetInstance().SetClientLoggedIn(false);
    }

    static void SetLogin(ELogin login) {
        CConductorDatabase::GetInstance().SetClientLoggedIn(login != ELogin::LoggedOut);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        if (login == ELogin::User) prefs.SetUserName(u"ann@example.org");
        else prefs.SetGuestUser();
    }

    // The window as the program opens it (shown, painted).
    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        m_dlg->UpdateWindow();
        hl::DispatchPending();
        return *m_dlg;
    }

    CRect ChildRect(UINT id) const {
        CRect r;
        ::GetWindowRect(::GetDlgItem(m_dlg->m_hWnd, static_cast<int>(id)), &r);
        ::MapWindowPoints(nullptr, m_dlg->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // A click at a point of the window's client area, through the input API.
    void ClickClient(CPoint at) {
        POINT screen = at;
        ::ClientToScreen(m_dlg->m_hWnd, &screen);
        hl::Click(screen.x, screen.y);
        hl::DispatchPending();
    }

    ::testing::AssertionResult MatchesPicture(const std::string& name) {
        const std::string out = std::string(ZUVO_DESKTOP_TEST_OUTPUT) + "/" + name + ".dump.png";
        zuvo::test::EndButtonFades(m_dlg->m_hWnd);
        if (!DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(out).c_str()))
            return ::testing::AssertionFailure() << "no dump";
        zuvo::test::TestPicture picture;
        if (!zuvo::test::ReadTestPicture(out, picture)) return ::testing::AssertionFailure() << "unreadable dump";
        return zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_DESKTOP_PICTURES) + "/" + name + ".png",
                                                 ZUVO_DESKTOP_TEST_OUTPUT);
    }

    // A user's window whose registration is not complete: the caption bar
    // clicked open on the profile header, the caption showing its link.
    void OpenWithTheRegistrationCaption(const char16_t* nick) {
        CMainDlg& dlg = Open();
        SetLogin(ELogin::User);
        CUserPrefs::GetInstance().SetNickName(nick);
        const CRect bar = dlg.GetCaptionBarRect();
        ClickClient(CPoint(bar.left + 40, bar.top + bar.Height() / 2));
        ASSERT_TRUE(dlg.ProfileHeader().IsWindowVisible());
        dlg.UpdateProfile(u"");
        dlg.UpdateWindow();
        hl::DispatchPending();
        ASSERT_EQ(dlg.GetCaptionType(), 3);
    }

    // The window's dump ("<name>.dump.png") read back, looked at in the
    // client area's coordinates.
    struct ClientPixels {
        zuvo::test::TestPicture picture;
        CPoint origin;  // the client area's origin in the dump
        uint32_t At(int x, int y) const { return picture.At(x + origin.x, y + origin.y); }
    };
    bool DumpClient(const std::string& name, ClientPixels& pixels) const {
        const std::string out = std::string(ZUVO_DESKTOP_TEST_OUTPUT) + "/" + name + ".dump.png";
        if (!DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(out).c_str()) ||
            !zuvo::test::ReadTestPicture(out, pixels.picture))
            return false;
        POINT origin{0, 0};
        ::ClientToScreen(m_dlg->m_hWnd, &origin);
        CRect window;
        m_dlg->GetWindowRect(&window);
        pixels.origin = CPoint(origin.x - window.left, origin.y - window.top);
        return true;
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(MainWindow, StartsCollapsedWithThePlaceholderBanner) {
    CMainDlg& dlg = Open();
    EXPECT_TRUE(dlg.IsHeaderCollapsed());
    EXPECT_FALSE(dlg.DefaultHeader().IsWindowVisible());
    EXPECT_FALSE(dlg.LoginHeader().IsWindowVisible());
    EXPECT_FALSE(dlg.ProfileHeader().IsWindowVisible());
    EXPECT_TRUE(dlg.SpotsView().IsWindowVisible());
    EXPECT_FALSE(dlg.UsersView().IsWindowVisible());
    // The views take the header's place and reach down to the banner strip.
    CRect spots = ChildRect(IDC_1024);
    CRect view;
    dlg.SpotsView().GetWindowRect(&view);
    ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&view), 2);
    EXPECT_LT(view.top, spots.bottom + 2 * CMainDlg::HEADER_HEIGHT / 3);
    EXPECT_EQ(view.bottom, ChildRect(IDC_1525).top - 2);
    EXPECT_TRUE(dlg.IsBannerPlaceholderShown());
    EXPECT_TRUE(MatchesPicture("main-window-collapsed"));
    // The documentation's picture (docs/ui.md).
    if (const char* doc = std::getenv("ZUVO_MAIN_WINDOW_PNG")) {
        EXPECT_TRUE(DumpWindowToPng(dlg.m_hWnd, zuvo::text::FromUtf8(doc).c_str()));
    }
}

TEST_F(MainWindow, ACaptionBarClickExpandsTheHeaderTheLoginStateCallsFor) {
    struct Case {
        const char* name;
        ELogin login;
        bool defaultHeader, loginHeader, profileHeader;
    };
    const Case cases[] = {
        {"logged out: the default header", ELogin::LoggedOut, true, false, false},
        {"the guest: the login header", ELogin::Guest, false, true, false},
        {"a user: the profile header", ELogin::User, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainDlg& dlg = Open();
        // After the window's first login result (none: the engine is not there).
        SetLogin(c.login);
        const CRect before = ChildRect(IDC_1024);
        const CRect usersBefore = ChildRect(IDC_1026);
        const CRect bar = dlg.GetCaptionBarRect();
        ASSERT_FALSE(bar.IsRectEmpty());
        // The bar's left part: the web, map and help buttons lie over its right.
        ClickClient(CPoint(bar.left + 40, bar.top + bar.Height() / 2));
        EXPECT_FALSE(dlg.IsHeaderCollapsed());
        EXPECT_EQ(ChildRect(IDC_1024).top - before.top, CMainDlg::HEADER_HEIGHT);
        EXPECT_EQ(ChildRect(IDC_1026).top - usersBefore.top, CMainDlg::HEADER_HEIGHT);
        EXPECT_EQ(dlg.DefaultHeader().IsWindowVisible() != FALSE, c.defaultHeader);
        EXPECT_EQ(dlg.LoginHeader().IsWindowVisible() != FALSE, c.loginHeader);
        EXPECT_EQ(dlg.ProfileHeader().IsWindowVisible() != FALSE, c.profileHeader);
        // The users page needs a login.
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_1026)) != FALSE, c.login != ELogin::LoggedOut);
        if (c.login == ELogin::LoggedOut) {
            EXPECT_TRUE(MatchesPicture("main-window-expanded"));
        }
        // A second click (away from the first: no double click) collapses it again.
        ClickClient(CPoint(bar.left + 80, bar.top + bar.Height() / 2));
        EXPECT_TRUE(dlg.IsHeaderCollapsed());
        EXPECT_EQ(ChildRect(IDC_1024).top, before.top);
        EXPECT_FALSE(dlg.DefaultHeader().IsWindowVisible() || dlg.LoginHeader().IsWindowVisible() ||
                     dlg.ProfileHeader().IsWindowVisible());
        TearDown();
    }
}

TEST_F(MainWindow, TheRegistrationLinkShowsItsWholeTextOnTheCaptionBarBeforeTheButtons) {
    struct Case {
        const char* what;
        const char16_t* nick;
    };
    const Case cases[] = {
        {"a short nick", u"Nick"},
        {"a nick that leaves the link no room", u"Maximiliana Featherstonehaugh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenWithTheRegistrationCaption(c.nick));
        CMainDlg& dlg = *m_dlg;
        const CRect bar = dlg.GetCaptionBarRect();
        ASSERT_TRUE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_1611)));
        const CRect link = ChildRect(IDC_1611);
        // Its text on one line, whole inside the link.
        const CRect text = dlg.CaptionLink().GetTextRect();
        EXPECT_EQ(dlg.CaptionLink().GetText(false).Str(), NResMan::LoadResString(IDS_604).Str());
        EXPECT_LT(text.Height(), 2 * 14) << "one line";
        EXPECT_GE(text.left, 0);
        EXPECT_GE(text.top, 0);
        EXPECT_LE(text.right, link.Width());
        EXPECT_LE(text.bottom, link.Height());
        // On the bar, before the web button that lies over the bar's right.
        EXPECT_GE(link.left, bar.left);
        EXPECT_GE(link.top, bar.top);
        EXPECT_LE(link.bottom, bar.bottom);
        EXPECT_LT(link.right, ChildRect(IDC_1395).left);
        // The caption's white text ends before the link: none of it in the
        // columns just before the link (a long nick is cut there).
        ClientPixels pixels;
        ASSERT_TRUE(DumpClient("caption-link", pixels));
        int whiteBeforeLink = 0;
        for (int y = link.top; y < link.bottom; ++y)
            for (int x = link.left - 6; x < link.left; ++x)
                if (pixels.At(x, y) == 0xFFFFFFu) ++whiteBeforeLink;
        EXPECT_EQ(whiteBeforeLink, 0);
        TearDown();
    }
}

TEST_F(MainWindow, ANewCaptionRepaintsTheWholeBar) {
    // The caption is drawn by the window on its bar: a new caption that left
    // the bar as it was would keep the old text wherever nothing else
    // repainted (the hidden link's place showed part of the new one).
    ASSERT_NO_FATAL_FAILURE(OpenWithTheRegistrationCaption(u"Nick"));
    CMainDlg& dlg = *m_dlg;
    const CRect bar = dlg.GetCaptionBarRect();
    const auto barPixels = [&] {
        std::vector<uint32_t> pixels;
        ClientPixels dump;
        if (!DumpClient("caption-change", dump)) return pixels;
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x) pixels.push_back(dump.At(x, y));
        return pixels;
    };
    dlg.SetHeaderCaption(2, u"Welcome back");
    hl::DispatchPending();
    const auto changed = barPixels();
    dlg.Invalidate(TRUE);
    hl::DispatchPending();
    const auto whole = barPixels();
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(changed.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += changed[i] != whole[i];
    EXPECT_EQ(differing, 0u) << "pixels of the bar that kept the earlier caption";
}

TEST_F(MainWindow, AWindowTallerThanTheWorkAreaEndsTenPixelsAboveItsBottom) {
    hl::SetScreen(1024, 480, RECT{0, 0, 1024, 450});
    CMainDlg& dlg = Open();
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window.bottom, 450 - 10);
    // The banner strip stays at the bottom and the views end above it.
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_LE(ChildRect(IDC_1525).bottom, client.bottom);
    CRect view;
    dlg.SpotsView().GetWindowRect(&view);
    ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&view), 2);
    EXPECT_EQ(view.bottom, ChildRect(IDC_1525).top - 2);
}

TEST_F(MainWindow, TheBrandValueChoosesTheBrandPictureOrNone) {
    struct Case {
        const char16_t* brand;
        UINT bitmap;
    };
    const std::u16string tooLong(200, u'c');
    const Case cases[] = {
        {u"carrier-one", IDB_477}, {u"CARRIER-TWO", IDB_478}, {u"Carrier-Three", IDB_476}, {u"carrier", 0}, {u"", 0},
        {tooLong.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.brand));
        CProperty(u"Brand", NRegEntries::APP_PROP_PATH).Set(c.brand);
        CMainDlg dlg;
        EXPECT_EQ(dlg.GetBrandBitmapId(), c.bitmap);
    }
    // A brand of another type reads as none.
    CProperty(u"Brand", NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    CMainDlg dlg;
    EXPECT_EQ(dlg.GetBrandBitmapId(), 0u);
}

// Dispatches the test thread's messages until `done` or the limit.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        hl::DispatchPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

TEST_F(MainWindow, TheBannerShowsOnlyAPageThatSaysItIsABanner) {
    // The service's pages on a test host; the banner is page 31.
    std::filesystem::create_directories(m_root.Path() + "/c/ProgramData/Zuvo");
    std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Web]\r\nWeb Page=http://web.zuvo.test/p=\r\n";
    NZuvoWeb::ReloadBaseAddress();
    CConductorDatabase::GetInstance().SetClientId(4711);
    const std::string opened = m_root.Path() + "/opened.txt";
    const std::string opener = m_root.Path() + "/opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\n";
    ::chmod(opener.c_str(), 0755);
    zuvo::test::ScopedEnv openerEnv("ZUVO_URL_OPENER", opener);
    CConductorDatabase::GetInstance().SetIsInternet(true);

    struct Case {
        const char* name;
        const char* cookie;
        unsigned error;
        bool placeholder;
    };
    const Case cases[] = {
        {"the banner's marker", "session=s3cr3t; ZuvoMsg=Bottom+Banner", 0, false},
        {"no marker", "session=s3cr3t", 0, true},
        {"a failed navigation", "", 404, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::web::ScriptedWebHost host;
        host.AddPage("http://web.zuvo.test/p=31", c.cookie, c.error);
        CMainDlg& dlg = Open();
        // After the window's first login result.
        CUserPrefs::GetInstance().SetUserID(42);
        const CRect banner = dlg.GetBannerRect();
        CLoggerProbe::StartCapture();
        dlg.NavigateBanner();
        ASSERT_TRUE(host.WaitForCommand("navigate http://web.zuvo.test/p=31 14 "));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBannerNavigationPending(); }));
        EXPECT_EQ(dlg.IsBannerPlaceholderShown(), c.placeholder);
        {
            // The cookie is the page's session: the trace holds its length
            // when the page is no banner, never its text.
            const std::vector<std::string> records = CLoggerProbe::TakeRecords();
            CLoggerProbe::StopCapture();
            constexpr unsigned kCookieLength = 797;
            int lengthTraced = -1;
            for (const std::string& record : records) {
                EXPECT_EQ(record.find("s3cr3t"), std::string::npos) << record;
                EXPECT_EQ(record.find("session="), std::string::npos) << record;
                const SParsedRecord parsed = SParsedRecord::Parse(record);
                if (parsed.MessageId() == kCookieLength && !parsed.payload.empty())
                    lengthTraced = std::stoi(parsed.payload[0]);
            }
            EXPECT_EQ(lengthTraced, c.error == 0 && c.placeholder ? static_cast<int>(std::strlen(c.cookie)) : -1);
        }
        // The request carries the client's, the user's and the spot's ids,
        // the banner's size and the client's version.
        std::string navigate;
        for (const std::string& command : host.Commands())
            if (command.rfind("navigate ", 0) == 0) navigate = command;
        EXPECT_NE(navigate.find("cnc: 4711\r\ncnu: 42\r\ncnr: 0\r\nsize_x: " + std::to_string(banner.Width()) +
                                "\r\nsize_y: " + std::to_string(banner.Height()) + "\r\nclVer: "),
                  std::string::npos)
            << navigate;
        // The browser sits over the banner only when it shows the page.
        CRect browser;
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, CMainDlg::kBannerBrowserId), &browser);
        EXPECT_EQ(browser.Width() > 0, !c.placeholder);
        if (c.error == 0) {
            // A new window the page asks for opens in the user's browser,
            // only for a web address.
            host.OpenWindow("file:///etc/passwd");
            host.OpenWindow("http://partner.example/offer");
            ASSERT_TRUE(PumpUntil([&] {
                std::ifstream in(opened);
                return std::string(std::istreambuf_iterator<char>(in), {}).find("partner") != std::string::npos;
            }));
            std::ifstream in(opened);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "http://partner.example/offer\n");
            std::filesystem::remove(opened);
        }
        TearDown();
    }
    CConductorDatabase::GetInstance().SetIsInternet(false);
    NZuvoWeb::ReloadBaseAddress();
}

// What a layout puts where: the views, the spots list, the page buttons,
// the strip and the header views, in the window's client coordinates.
std::vector<std::string> MainWindowLayout(CMainDlg& dlg) {
    std::vector<std::string> out;
    auto add = [&](const char* name, HWND w) {
        CRect r;
        ::GetWindowRect(w, &r);
        ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        out.push_back(std::string(name) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                      std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
    };
    add("spots view", dlg.SpotsView().m_hWnd);
    add("spots list", dlg.SpotsView().List().m_hWnd);
    add("users view", dlg.UsersView().m_hWnd);
    add("help view", dlg.HelpView().m_hWnd);
    add("spots button", ::GetDlgItem(dlg.m_hWnd, IDC_1024));
    add("users button", ::GetDlgItem(dlg.m_hWnd, IDC_1026));
    add("strip", ::GetDlgItem(dlg.m_hWnd, IDC_1525));
    add("default header", dlg.DefaultHeader().m_hWnd);
    add("login header", dlg.LoginHeader().m_hWnd);
    add("profile header", dlg.ProfileHeader().m_hWnd);
    return out;
}

// On a small screen (the window fitted to the work area), any sequence of
// header clicks and sizes the window manager gives lays the window out as a
// fresh window given the same size and header; the spots list keeps its
// height under the panel.
TEST_F(MainWindow, AnySequenceOfExpandCollapseAndSizesLaysOutAsAFreshWindow) {
    hl::SetScreen(800, 600, RECT{0, 0, 800, 570});
    struct SState {
        std::string after;
        bool collapsed;
        CRect window;
        std::vector<std::string> layout;
    };
    std::vector<SState> states;
    // A size the window manager gives: the window's bottom edge moved by dy
    // (0: the size it has, given again).
    auto give = [this](int dy) {
        CRect window;
        m_dlg->GetWindowRect(&window);
        window.bottom += dy;
        zuvo::ui::InputMoved(m_dlg->m_hWnd, window);
        hl::DispatchPending();
    };
    CMainDlg& dlg = Open();
    CRect list;
    dlg.SpotsView().List().GetWindowRect(&list);
    const int collapsedList = list.Height();
    ASSERT_GT(collapsedList, 100);
    CRect header;
    dlg.DefaultHeader().GetWindowRect(&header);
    const int headerHeight = header.Height();
    const struct {
        const char* what;
        bool toggle;
        int dy;
    } steps[] = {
        {"the size it has", false, 0},   {"expand", true, 0},         {"the size it has, expanded", false, 0},
        {"taller, expanded", false, 60}, {"collapse", true, 0},       {"shorter", false, -60},
        {"expand again", true, 0},       {"taller again", false, 25}, {"collapse again", true, 0},
    };
    for (const auto& step : steps) {
        if (step.toggle) {
            dlg.ToggleHeader();
            hl::DispatchPending();
        } else {
            give(step.dy);
        }
        CRect window;
        dlg.GetWindowRect(&window);
        states.push_back({step.what, dlg.IsHeaderCollapsed(), window, MainWindowLayout(dlg)});
    }
    dlg.SpotsView().List().GetWindowRect(&list);
    EXPECT_EQ(list.Height(), collapsedList + 25) << "the list takes the growth, collapsed as at the start";
    // The headers keep their height: the page buttons below them stay uncovered.
    for (CWnd* header : {static_cast<CWnd*>(&dlg.DefaultHeader()), static_cast<CWnd*>(&dlg.LoginHeader()),
                         static_cast<CWnd*>(&dlg.ProfileHeader())}) {
        CRect r;
        header->GetWindowRect(&r);
        EXPECT_EQ(r.Height(), headerHeight);
    }
    for (const SState& state : states) {
        SCOPED_TRACE("after: " + state.after);
        TearDown();
        CMainDlg& fresh = Open();
        if (!state.collapsed) {
            fresh.ToggleHeader();
            hl::DispatchPending();
        }
        CRect window;
        fresh.GetWindowRect(&window);
        give(state.window.Height() - window.Height());
        fresh.GetWindowRect(&window);
        ASSERT_EQ(window, state.window);
        EXPECT_EQ(MainWindowLayout(fresh), state.layout);
    }
}

}  // namespace
