// The main window on a real X server: it maps, a real click on its caption
// bar (once the window manager has placed it) expands the header, and the
// screen shows what the window's dump draws; a real double click on a row
// of the spots list connects that spot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CSpotsListBox.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "HttpFixture.h"
#include "MainWindowOnX11.h"
#include "NZuvoWeb.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SpotDrawing.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/ui/X11.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/web/WebBrowser.h"
#include "zuvo/resources/LangIds.h"

namespace {

// The main window's connect operation, recorded by name; no dialog opens.
class ConnectRecorder : public ISpotListHost {
public:
    void ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap) override {
        auto hold = CConductorDatabase::GetInstance().Hold();
        connected.push_back(ap ? SsidText(ap->m_ssid) : CString(u"(none)"));
    }
    int AskNetworkKey(CWnd*, const CRect&, bool, CString&, bool&) override { return 0; }
    bool ConfirmConnection(const std::string&, const CSsid&) override { return false; }
    bool WasConfirmed(const CSsid&) override { return false; }
    bool EditStoredCredentials(const CRefCountPtr<SGuiAPInfo>&) override { return false; }
    bool AskNewCredentials(const CRefCountPtr<SGuiAPInfo>&) override { return false; }
    void RemoveStoredCredentials(const CRefCountPtr<SGuiAPInfo>&) override {}
    std::vector<CString> connected;
};

CRefCountPtr<SGuiAPInfo> OpenSpot(const char* name, float signal, unsigned char macTail) {
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.assign(name, static_cast<unsigned>(std::string(name).size()));
    // Available and preferred: no confirmation is asked.
    ap->m_availability = 2;
    ap->m_preferred = true;
    ap->m_normalRssi = signal;
    ap->m_apType = 1;
    const unsigned char mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, macTail};
    ap->m_bssid = CMacAddr(mac);
    return ap;
}

// A machine in manual mode, joined to nothing, with two open networks in range.
void ListTwoOpenSpots(CConductorDatabase& db) {
    db.SetManualMode(true);
    db.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    db.SetGuiApInfoList({OpenSpot("Harbour Cafe", 8.0f, 1), OpenSpot("Station Hall", 6.0f, 2)});
}

// The main window on the display with two open spots listed on its spots
// page, the list's connects going to `recorder`.
class MainWindowX11 : public zuvo::test::MainWindowOnX11 {
protected:
    CSpotsListBox* ShowTwoOpenSpots(ConnectRecorder& recorder) {
        ListTwoOpenSpots(CConductorDatabase::GetInstance());
        if (!CreateMainWindow()) return nullptr;
        CSpotsListBox& list = m_dlg->SpotsView().List();
        list.SetHost(&recorder);
        ShowMainWindow();
        if (PlacedXWindow(m_dlg->m_hWnd) == 0) return nullptr;
        // The page makes its controls at its first paint; the refresh lists the spots then.
        if (!PumpUntil([&] {
                m_dlg->SpotsView().ShowSpotsView();
                m_dlg->SpotsView().RefreshSpots(false);
                return list.IsWindowVisible() && list.GetCount() > 2;
            }))
            return nullptr;
        m_dlg->UpdateWindow();
        return &list;
    }
    // The main window shown, then hidden as its close button does (to the
    // tray) until the display has unmapped it; null when a step failed.
    HWND ShownThenInTheTray() {
        if (!CreateMainWindow()) return nullptr;
        ShowMainWindow();
        const HWND main = m_dlg->m_hWnd;
        if (PlacedXWindow(main) == 0) return nullptr;
        m_dlg->ShowWindow(SW_HIDE);
        const bool unmapped = PumpUntil([&] {
            return zuvo::test::RunProgram({"xwininfo", "-id", Hex(zuvo::ui::x11::XWindowOf(main))})
                       .output.find("IsUnMapped") != std::string::npos;
        });
        return unmapped ? main : nullptr;
    }
    // The first shown window `owner` owns (a box it opened), waited for from
    // a thread other than the windows' own; null when none came.
    static HWND ShownBoxOf(HWND owner) {
        HWND found = nullptr;
        PollUntil(
            [&] {
                found = nullptr;
                for (HWND w = ::GetTopWindow(nullptr); w && !found; w = ::GetWindow(w, GW_HWNDNEXT))
                    if (::GetWindow(w, GW_OWNER) == owner && ::IsWindowVisible(w)) found = w;
                return found != nullptr;
            },
            30000);
        return found;
    }
};

TEST_F(MainWindowX11, ARealDoubleClickOnAnOpenNetworksRowConnectsIt) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    ConnectRecorder recorder;
    CSpotsListBox* shown = ShowTwoOpenSpots(recorder);
    ASSERT_NE(shown, nullptr) << "the two spots never showed in the list on the display";
    CSpotsListBox& list = *shown;
    int row = -1;
    for (int r = 0; r < list.GetCount() && row < 0; ++r) {
        CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(list.GetRowKey(r));
        auto hold = db.Hold();
        if (ap && SsidText(ap->m_ssid) == CString(u"Station Hall")) row = r;
    }
    ASSERT_GE(row, 0);
    // The row's place is read once the window manager has placed the window.
    CRect rect;
    ASSERT_NE(list.GetItemRect(row, &rect), LB_ERR);
    POINT at{rect.left + 40, rect.top + rect.Height() / 2};
    ClientToScreen(list.m_hWnd, &at);
    ASSERT_TRUE(zuvo::test::PointerAt(at.x, at.y, {"click", "--repeat", "2", "--delay", "80", "1"}));
    EXPECT_TRUE(PumpUntil([&] { return !recorder.connected.empty(); }));
    ASSERT_EQ(recorder.connected.size(), 1u);
    EXPECT_EQ(recorder.connected[0], CString(u"Station Hall"));
    list.SetHost(nullptr);
    db.SetGuiApInfoList({});
}

// A refresh between a real double click's two presses: once the first press
// has reached the list, a stronger network comes, its row above the others,
// and the pressed row moves down from under the pointer (the list is too
// short to scroll). The double click is still for the row first pressed.
namespace refresh_between_presses {
WNDPROC g_listProc = nullptr;
std::function<void()> g_afterFirstPress;
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcW(g_listProc, hwnd, message, wParam, lParam);
    if (message == WM_LBUTTONDOWN && g_afterFirstPress) std::exchange(g_afterFirstPress, nullptr)();
    return result;
}
}  // namespace refresh_between_presses

TEST_F(MainWindowX11, ARealDoubleClickIsForTheRowFirstPressedThoughARefreshMovedItMeanwhile) {
    namespace between = refresh_between_presses;
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    ConnectRecorder recorder;
    CSpotsListBox* shown = ShowTwoOpenSpots(recorder);
    ASSERT_NE(shown, nullptr) << "the two spots never showed in the list on the display";
    CSpotsListBox& list = *shown;
    const auto rowOf = [&](const CString& name) {
        for (int r = 0; r < list.GetCount(); ++r) {
            CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(list.GetRowKey(r));
            auto hold = db.Hold();
            if (ap && SsidText(ap->m_ssid) == name) return r;
        }
        return -1;
    };
    const int row = rowOf(u"Station Hall");
    ASSERT_GE(row, 0);
    CRect rect;
    ASSERT_NE(list.GetItemRect(row, &rect), LB_ERR);
    POINT at{rect.left + 40, rect.top + rect.Height() / 2};
    ClientToScreen(list.m_hWnd, &at);
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    db.GetGuiApInfoList(records);
    between::g_afterFirstPress = [&] {
        records.push_back(OpenSpot("New Arrival", 9.5f, 3));
        db.SetGuiApInfoList(records);
        m_dlg->SpotsView().RefreshSpots(false);
    };
    between::g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&between::ListProc)));
    ASSERT_TRUE(zuvo::test::PointerAt(at.x, at.y, {"click", "--repeat", "2", "--delay", "80", "1"}));
    EXPECT_TRUE(PumpUntil([&] { return !recorder.connected.empty(); }));
    SetWindowLongPtrW(list.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(between::g_listProc));
    EXPECT_FALSE(between::g_afterFirstPress) << "the first press never reached the list";
    between::g_afterFirstPress = nullptr;
    // The refresh did move the pressed row from under the pointer.
    POINT local = at;
    ScreenToClient(list.m_hWnd, &local);
    EXPECT_NE(list.RowAt(CPoint(local.x, local.y)), rowOf(u"Station Hall"));
    ASSERT_EQ(recorder.connected.size(), 1u);
    EXPECT_EQ(recorder.connected[0].Str(), u"Station Hall");
    list.SetHost(nullptr);
    db.SetGuiApInfoList({});
}

// At start the keys go to the shown page: the first key a user types into a
// fresh window moves the spots list's selection; with the Wi-Fi help in the
// spots view's place the focus lies in the help view. The users list of the
// hidden page never has it.
TEST_F(MainWindowX11, AtStartTheKeysGoToTheShownPage) {
    for (const bool help : {false, true}) {
        SCOPED_TRACE(help ? "Wi-Fi help" : "spots page");
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        // The engine's status of a machine whose Wi-Fi works, or not.
        db.SetDHCPServiceStarted(!help);
        ListTwoOpenSpots(db);
        ASSERT_TRUE(CreateMainWindow());
        ConnectRecorder recorder;
        CSpotsListBox& list = m_dlg->SpotsView().List();
        list.SetHost(&recorder);
        ShowMainWindow();
        const uint64_t xid = PlacedXWindow(m_dlg->m_hWnd);
        ASSERT_NE(xid, 0u);
        ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == xid && ::GetForegroundWindow() == m_dlg->m_hWnd; }));
        const HWND users = m_dlg->UsersView().List().m_hWnd;
        EXPECT_NE(::GetFocus(), users);
        if (help) {
            ASSERT_TRUE(m_dlg->HelpView().IsWindowVisible());
            const HWND focus = ::GetFocus();
            EXPECT_TRUE(focus == m_dlg->HelpView().m_hWnd || ::IsChild(m_dlg->HelpView().m_hWnd, focus))
                << "the focus lies outside the help view";
        } else {
            ASSERT_TRUE(PumpUntil([&] {
                m_dlg->SpotsView().RefreshSpots(false);
                return list.GetCount() > 2;
            }));
            EXPECT_EQ(::GetFocus(), list.m_hWnd);
            const int before = list.GetCurSel();
            ASSERT_EQ(zuvo::test::RunProgram({"xdotool", "key", "Down"}).exitCode, 0);
            EXPECT_TRUE(PumpUntil([&] { return list.GetCurSel() != before; })) << "the key went elsewhere";
            EXPECT_TRUE(recorder.connected.empty());
        }
        EXPECT_NE(::GetFocus(), users);
        list.SetHost(nullptr);
        db.SetGuiApInfoList({});
        m_dlg->DestroyWindow();
        m_dlg.reset();
        g_pMainDlg = nullptr;
    }
}

TEST_F(MainWindowX11, EscapeHidesTheWindowAndItsLoopRunsOn) {
    CConductorDatabase::GetInstance().SetClientLoggedIn(false);
    CUserPrefs::GetInstance().SetGuestUser();
    // The program's application, whose message filter gives the window its
    // dialog keys.
    CWinApp app(u"Zuvo");
    m_dlg = std::make_unique<CMainDlg>();
    g_pMainDlg = m_dlg.get();
    app.m_pMainWnd = m_dlg.get();
    // The user, from a thread of its own while the window's loop (the
    // program's run) serves the window.
    std::atomic<bool> ended{false}, placed{false}, hidden{false}, endedByEscape{false};
    std::thread user([&] {
        HWND hwnd = nullptr;
        PollUntil([&] { return (hwnd = m_dlg->m_hWnd) != nullptr && ::IsWindowVisible(hwnd); }, 30000);
        const uint64_t xid = hwnd ? PlacedXWindow(hwnd, false) : 0;
        placed = xid != 0 && PollUntil([&] { return ActiveXWindow() == xid && ::GetForegroundWindow() == hwnd; });
        if (placed) {
            // The focus on the spots page's button (as a click or Tab leaves
            // it), then the user presses Escape.
            const HWND spotsButton = ::GetDlgItem(hwnd, IDC_1024);
            ::SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(spotsButton), TRUE);
            zuvo::test::RunProgram({"xdotool", "key", "Escape"});
            hidden = PollUntil([&] { return ended || !::IsWindowVisible(hwnd); });
            endedByEscape = ended.load();
        }
        // Ends the loop apart from the program's exit (which would mark
        // this process as exiting).
        if (hwnd) ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    });
    const INT_PTR result = m_dlg->DoModal();
    ended = true;
    user.join();
    app.m_pMainWnd = nullptr;
    ASSERT_TRUE(placed) << "the window manager never placed and focused the window";
    EXPECT_TRUE(hidden) << "Escape left the window on the screen";
    EXPECT_FALSE(endedByEscape) << "Escape ended the program's loop";
    EXPECT_EQ(result, IDOK);
}

// The box that says the service stopped, opened while the window is hidden
// in the tray: the window the tray brings back comes up under the box, as
// the window manager stacks them.
TEST_F(MainWindowX11, TheServiceStoppedBoxStaysAboveTheWindowTheTrayBringsBack) {
    const HWND main = ShownThenInTheTray();
    ASSERT_NE(main, nullptr);
    // The user, from a thread of its own while the box's loop serves the windows.
    std::atomic<HWND> box{nullptr};
    std::atomic<bool> boxPlaced{false}, mainBack{false}, boxAbove{false};
    std::string stacking;
    std::thread user([&] {
        box = ShownBoxOf(main);
        const uint64_t boxX = box ? PlacedXWindow(box, false) : 0;
        boxPlaced = boxX != 0;
        if (boxPlaced) {
            // The tray's "open".
            ::PostMessageW(main, CMainDlg::WM_NOTICE_RESULT, 0, 4);
            const uint64_t mainX = PollUntil([&] { return ::IsWindowVisible(main) != FALSE; })
                                       ? PlacedXWindow(main, false)
                                       : 0;
            mainBack = mainX != 0;
            boxAbove = mainBack && PollUntil([&] {
                           const std::vector<uint64_t> order = PropNumbers(
                               "root", "_NET_CLIENT_LIST_STACKING");  // bottom first
                           const auto b = std::find(order.begin(), order.end(), boxX),
                                      m = std::find(order.begin(), order.end(), mainX);
                           return b != order.end() && m != order.end() && b > m;
                       });
            stacking = Tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}) + " box " + Hex(boxX) + " main " +
                       Hex(mainX);
        }
        if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    // Warden's keep-alive failed: the window says so in its box.
    m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 0, 0);
    user.join();
    ASSERT_TRUE(boxPlaced) << "no box on the screen";
    ASSERT_TRUE(mainBack) << "the tray's open did not bring the window back";
    EXPECT_TRUE(boxAbove) << "the box lies under the window: " << stacking;
}

// The tray's open while the box that says the service stopped is up: the
// window comes back disabled under the box, so the box takes the keyboard,
// as the system hands a disabled window's activation to its modal box, and
// a real Enter answers it.
TEST_F(MainWindowX11, TheTraysOpenUnderTheServiceStoppedBoxLeavesTheKeysWithTheBox) {
    const HWND main = ShownThenInTheTray();
    ASSERT_NE(main, nullptr);
    std::atomic<HWND> box{nullptr};
    std::atomic<bool> boxPlaced{false}, mainBack{false}, boxHasKeys{false}, answeredByEnter{false};
    std::string where;
    std::thread user([&] {
        box = ShownBoxOf(main);
        const uint64_t boxX = box ? PlacedXWindow(box, false) : 0;
        boxPlaced = boxX != 0;
        if (boxPlaced) {
            ::PostMessageW(main, CMainDlg::WM_NOTICE_RESULT, 0, 4);  // the tray's "open"
            mainBack = PollUntil([&] { return ::IsWindowVisible(main) != FALSE; }) && PlacedXWindow(main, false) != 0;
            boxHasKeys = mainBack &&
                         PollUntil([&] { return ::GetForegroundWindow() == box && ActiveXWindow() == boxX; });
            where = "foreground " + Hex(reinterpret_cast<uintptr_t>(::GetForegroundWindow())) + " (box " +
                    Hex(reinterpret_cast<uintptr_t>(box.load())) + ", main " + Hex(reinterpret_cast<uintptr_t>(main)) +
                    "), X active " + Hex(ActiveXWindow()) + " (box " + Hex(boxX) + ")";
            if (boxHasKeys) {
                zuvo::test::RunProgram({"xdotool", "key", "Return"});
                answeredByEnter = PollUntil([&] { return !::IsWindow(box); });
            }
        }
        if (box && ::IsWindow(box)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    // Warden's keep-alive failed: the window says so in its box.
    m_dlg->SendMessage(CMainDlg::WM_ENGINE_SESSION, 0, 0);
    user.join();
    ASSERT_TRUE(boxPlaced) << "no box on the screen";
    ASSERT_TRUE(mainBack) << "the tray's open did not bring the window back";
    EXPECT_TRUE(boxHasKeys) << "the box does not have the keyboard: " << where;
    EXPECT_TRUE(answeredByEnter) << "Enter left the box open";
}

// The banner the service serves shows in the window's bottom panel on the
// display, whether the window showed while the banner loaded or the tray
// brought it back after.
TEST_F(MainWindowX11, TheServedBannerShowsInTheBottomPanelAlsoAfterTheTray) {
    if (access(zuvo::web::HostProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no web-host program built";
    constexpr uint32_t kBannerColour = 0x7a3b12;
    zuvo::test::HttpFixture web;
    // The banner is the service's page 31; its cookie's marker says it is one.
    std::ofstream(web.FilesFolder() + "/p=31")
        << "<!DOCTYPE html><html><head><script>document.cookie = \"ZuvoMsg=Bottom+Banner\";</script></head>"
           "<body style=\"margin:0;background:#7a3b12\"></body></html>";
    std::filesystem::create_directories(m_root.Path() + "/c/ProgramData/Zuvo");
    std::ofstream(m_root.Path() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Web]\r\nWeb Page=" << web.Url("/p=") << "\r\n";
    NZuvoWeb::ReloadBaseAddress();
    for (const bool shownWhileLoading : {true, false}) {
        SCOPED_TRACE(shownWhileLoading ? "shown while the banner loads" : "brought back by the tray after");
        ASSERT_TRUE(CreateMainWindow());
        ASSERT_TRUE(m_dlg->IsBannerConfigured());
        if (shownWhileLoading) ShowMainWindow();
        m_dlg->NavigateBanner();
        ASSERT_TRUE(PumpUntil([&] { return !m_dlg->IsBannerNavigationPending(); }, 60000));
        ASSERT_FALSE(m_dlg->IsBannerPlaceholderShown()) << "the page was not taken for a banner";
        if (!shownWhileLoading) {
            // The tray's "open".
            m_dlg->PostMessage(CMainDlg::WM_NOTICE_RESULT, 0, 4);
            ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(m_dlg->m_hWnd) != FALSE; }));
        }
        const uint64_t xid = MappedXWindow(m_dlg->m_hWnd);
        ASSERT_NE(xid, 0u);
        // The banner's middle in the window's X window.
        CRect window;
        m_dlg->GetWindowRect(&window);
        CPoint middle = m_dlg->GetBannerRect().CenterPoint();
        m_dlg->ClientToScreen(&middle);
        const int x = middle.x - window.left, y = middle.y - window.top;
        uint32_t shown = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                int width = 0, height = 0;
                const std::vector<uint32_t> pixels = zuvo::test::x11client::Grab(xid, &width, &height);
                if (x < 0 || y < 0 || x >= width || y >= height) return false;
                shown = pixels[static_cast<size_t>(y * width + x)];
                return shown == kBannerColour;
            },
            60000))
            << "the banner's middle shows " << Hex(shown);
        m_dlg->DestroyWindow();
        m_dlg.reset();
        g_pMainDlg = nullptr;
    }
    NZuvoWeb::ReloadBaseAddress();
}

TEST_F(MainWindowX11, ARealClickOnTheCaptionBarExpandsTheHeaderAndTheScreenShowsTheDump) {
    // Logged out, as before the engine's first login result: the click
    // opens the default header.
    ASSERT_TRUE(CreateMainWindow());
    ShowMainWindow();
    const uint64_t xid = PlacedXWindow(m_dlg->m_hWnd);
    ASSERT_NE(xid, 0u);
    EXPECT_TRUE(m_dlg->IsHeaderCollapsed());
    EXPECT_TRUE(ScreenShowsTheDump(m_dlg->m_hWnd, xid, m_root.Path() + "/main-collapsed.png"));

    // The bar's left part: the web, map and help buttons lie over its right.
    const CRect bar = m_dlg->GetCaptionBarRect();
    ASSERT_FALSE(bar.IsRectEmpty());
    POINT at{bar.left + 40, bar.top + bar.Height() / 2};
    ClientToScreen(m_dlg->m_hWnd, &at);
    ASSERT_TRUE(zuvo::test::ClickAt(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->IsHeaderCollapsed(); }));
    EXPECT_TRUE(m_dlg->DefaultHeader().IsWindowVisible());
    EXPECT_TRUE(ScreenShowsTheDump(m_dlg->m_hWnd, xid, m_root.Path() + "/main-expanded.png"));
}

// A size the window manager gives the window (taller than it was made)
// goes to the spots list, with the header collapsed and after it was
// expanded and collapsed again; the screen shows each layout.
TEST_F(MainWindowX11, ASizeTheWindowManagerGivesGoesToTheSpotsListThroughExpandAndCollapse) {
    // The engine's status of a machine whose Wi-Fi works: the spots page.
    CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    ASSERT_TRUE(CreateMainWindow());
    ShowMainWindow();
    const uint64_t xid = PlacedXWindow(m_dlg->m_hWnd);
    ASSERT_NE(xid, 0u);
    auto listHeight = [&] {
        CRect list;
        m_dlg->SpotsView().List().GetWindowRect(&list);
        return list.Height();
    };
    const int made = listHeight();
    ASSERT_GT(made, 100);
    CRect window;
    m_dlg->GetWindowRect(&window);
    constexpr int kTaller = 40;
    zuvo::test::x11client::Resize(xid, window.Width(), window.Height() + kTaller);
    ASSERT_TRUE(PumpUntil([&] {
        CRect now;
        m_dlg->GetWindowRect(&now);
        return now.Height() == window.Height() + kTaller;
    }));
    EXPECT_EQ(listHeight(), made + kTaller);
    EXPECT_TRUE(ScreenShowsTheDump(m_dlg->m_hWnd, xid, m_root.Path() + "/main-taller.png"));

    const CRect bar = m_dlg->GetCaptionBarRect();
    for (const int x : {bar.left + 40, bar.left + 80}) {
        POINT at{x, bar.top + bar.Height() / 2};
        ClientToScreen(m_dlg->m_hWnd, &at);
        const bool collapsed = m_dlg->IsHeaderCollapsed();
        ASSERT_TRUE(zuvo::test::ClickAt(at.x, at.y));
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->IsHeaderCollapsed() != collapsed; }));
        EXPECT_EQ(listHeight(), made + kTaller - (collapsed ? CMainDlg::HEADER_HEIGHT : 0));
        // The header keeps its height, above the page buttons.
        CRect header, button;
        m_dlg->DefaultHeader().GetWindowRect(&header);
        ::GetWindowRect(::GetDlgItem(m_dlg->m_hWnd, IDC_1024), &button);
        if (collapsed) {
            EXPECT_LE(header.bottom, button.top);
        }
        EXPECT_TRUE(ScreenShowsTheDump(
            m_dlg->m_hWnd, xid,
            m_root.Path() + (collapsed ? "/main-taller-expanded.png" : "/main-taller-collapsed.png")));
    }
    if (const char* keep = std::getenv("ZUVO_MAIN_X11_PNG_DIR")) {
        for (const char* name : {"main-taller.png", "main-taller-expanded.png", "main-taller-collapsed.png"})
            std::filesystem::copy_file(m_root.Path() + "/" + name, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace
