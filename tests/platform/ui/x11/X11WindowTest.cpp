// Windows on a real X server under a real window manager: clicks and typing
// from xdotool, properties read back with xprop, pixels with XGetImage.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "X11Pointer.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/X11.h"

namespace {

using X11 = zuvo::test::X11Test;

// ---- A dialog template in memory with a test edit and a test button -------

constexpr char16_t kX11EditClass[] = u"ZuvoX11TestEdit";
constexpr char16_t kX11ButtonClass[] = u"ZuvoX11TestButton";

// The edit keeps the characters it is typed as its text; the button tells
// its parent it was clicked, as the standard ones do.
LRESULT X11EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR && wParam >= 0x20) {
        WCHAR text[256];
        int n = GetWindowTextW(hwnd, text, 250);
        text[n] = static_cast<WCHAR>(wParam);
        text[n + 1] = 0;
        SetWindowTextW(hwnd, text);
        return 0;
    }
    if (msg == WM_GETDLGCODE) return DLGC_WANTCHARS;
    if (msg == WM_LBUTTONDOWN) SetFocus(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT X11ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONUP)
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
    if (msg == WM_GETDLGCODE) return DLGC_BUTTON;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterX11TestControls() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    WNDCLASSEXW existing;
    wc.lpfnWndProc = X11EditProc;
    wc.lpszClassName = kX11EditClass;
    if (!GetClassInfoExW(nullptr, kX11EditClass, &existing)) RegisterClassExW(&wc);
    wc.lpfnWndProc = X11ButtonProc;
    wc.lpszClassName = kX11ButtonClass;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    if (!GetClassInfoExW(nullptr, kX11ButtonClass, &existing)) RegisterClassExW(&wc);
}

class X11TemplateBuilder {
public:
    void Words(const std::u16string& s) {
        for (char16_t c : s) Word(c);
        Word(0);
    }
    void Word(uint16_t w) {
        m_bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void AlignDword() {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const std::u16string& cls,
              const std::u16string& text) {
        AlignDword();
        DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
        Raw(&item, sizeof item);
        Words(cls);
        Words(text);
        Word(0);  // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data()); }

private:
    std::vector<uint8_t> m_bytes;
};

// A dialog with an edit (id 100) and an OK button.
std::vector<uint8_t> g_x11Template;
X11TemplateBuilder MakeX11DialogTemplate() {
    X11TemplateBuilder b;
    DLGTEMPLATE head{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 2, 40, 40, 160, 70};
    b.Raw(&head, sizeof head);
    b.Word(0);  // no menu
    b.Word(0);  // the dialog class
    b.Words(u"Display test");
    b.Word(8);
    b.Words(u"Sans");
    b.Item(WS_TABSTOP | WS_BORDER, 10, 10, 140, 14, 100, kX11EditClass, u"");
    b.Item(WS_TABSTOP, 55, 40, 50, 16, IDOK, kX11ButtonClass, u"OK");
    return b;
}

struct X11DialogRun {
    std::atomic<HWND> dialog{nullptr};
    std::u16string typed;
    int okCommands = 0;
};
X11DialogRun* g_x11Dialog = nullptr;

INT_PTR X11DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, 100));
        g_x11Dialog->dialog = dialog;
        return FALSE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        WCHAR text[256];
        GetDlgItemTextW(dialog, 100, text, 256);
        g_x11Dialog->typed = text;
        ++g_x11Dialog->okCommands;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST_F(X11, RealClickOnOkEndsTheDialog) {
    RegisterX11TestControls();
    X11DialogRun run;
    g_x11Dialog = &run;
    X11TemplateBuilder tpl = MakeX11DialogTemplate();
    // The user: types into the dialog once the window manager has focused
    // it, then clicks its OK button.
    std::atomic<bool> userDone{false};
    std::string userProblem;
    std::thread user([&] {
        if (!PollUntil([&] { return run.dialog.load() != nullptr; })) {
            userProblem = "no dialog";
            return;
        }
        HWND dialog = run.dialog;
        uint64_t xid = PlacedXWindow(dialog, false);
        if (!xid || !PollUntil([&] { return ActiveXWindow() == xid; })) {
            userProblem = "the dialog never got the focus";
            EndDialog(dialog, IDCANCEL);
            return;
        }
        Tool({"xdotool", "type", "--delay", "20", "Hello x11"});
        RECT ok{};
        GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
        zuvo::test::ClickAt((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        userDone = true;
        // A click that never arrives fails the test instead of leaving the
        // dialog's loop waiting for ever.
        if (!PollUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
            userProblem = "the click on OK never reached the dialog";
            EndDialog(dialog, IDCANCEL);
        }
    });
    INT_PTR result = DialogBoxIndirectParamW(nullptr, tpl.Get(), nullptr, X11DialogProc, 0);
    user.join();
    g_x11Dialog = nullptr;
    ASSERT_EQ(userProblem, "");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(run.okCommands, 1);
    EXPECT_EQ(run.typed, u"Hello x11");
}

// ---- Activation and stacking ------------------------------------------------

// A thread with a message loop that runs work posted to it.
class X11WindowThread {
public:
    X11WindowThread() {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, ready] {
            MSG m;
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
            m_id = GetCurrentThreadId();
            SetEvent(ready);
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                if (!m.hwnd && m.message == WM_APP) {
                    auto* fn = reinterpret_cast<std::function<void()>*>(m.lParam);
                    (*fn)();
                    delete fn;
                    continue;
                }
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    ~X11WindowThread() {
        Run([] {
            std::vector<HWND> mine;
            EnumWindows(
                [](HWND h, LPARAM p) {
                    if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&mine));
            for (HWND h : mine) DestroyWindow(h);
        });
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    // Runs `fn` on the thread and waits for it.
    void Run(std::function<void()> fn) {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        auto* work = new std::function<void()>([fn, done] {
            fn();
            SetEvent(done);
        });
        PostThreadMessageW(m_id, WM_APP, 0, reinterpret_cast<LPARAM>(work));
        WaitForSingleObject(done, 20000);
        CloseHandle(done);
    }

private:
    std::thread m_thread;
    DWORD m_id = 0;
};

TEST_F(X11, TopmostNoticeStaysAboveAndNeverActivates) {
    HWND main = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 100, 100, 400, 300);
    ShowWindow(main, SW_SHOW);
    const uint64_t mainX = MappedXWindow(main);
    ASSERT_NE(mainX, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == mainX; }));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);

    // The notice lives on a thread of its own: shown without activation at
    // the work area's corner, it slides up and fades in.
    X11WindowThread noticeThread;
    HWND notice = nullptr;
    noticeThread.Run([&] {
        notice = MakeWindow(WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, work.right - 220,
                            work.bottom - 10, 220, 110);
        SetLayeredWindowAttributes(notice, 0, 40, LWA_ALPHA);
        ShowWindow(notice, SW_SHOWNOACTIVATE);
    });
    const uint64_t noticeX = MappedXWindow(notice);
    ASSERT_NE(noticeX, 0u);
    for (int step = 1; step <= 10; ++step) {
        noticeThread.Run([&, step] {
            MoveWindow(notice, work.right - 220, work.bottom - 10 - step * 10, 220, 110, TRUE);
            SetLayeredWindowAttributes(notice, 0, static_cast<BYTE>(40 + step * 20), LWA_ALPHA);
        });
        PumpUntil([] { return false; }, 20);
    }
    // The user works in the main window meanwhile.
    SetForegroundWindow(main);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    auto stackingHasBoth = [&] {
        auto v = PropNumbers("root", "_NET_CLIENT_LIST_STACKING");
        return std::find(v.begin(), v.end(), noticeX) != v.end() && std::find(v.begin(), v.end(), mainX) != v.end();
    };
    ASSERT_TRUE(PumpUntil(stackingHasBoth));
    auto stacking = PropNumbers("root", "_NET_CLIENT_LIST_STACKING");  // bottom to top
    EXPECT_GT(std::find(stacking.begin(), stacking.end(), noticeX) - stacking.begin(),
              std::find(stacking.begin(), stacking.end(), mainX) - stacking.begin());
    std::string state = Tool({"xprop", "-id", Hex(noticeX), "_NET_WM_STATE"});
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(Tool({"xprop", "-id", Hex(noticeX), "_NET_WM_WINDOW_TYPE"}).find("_NET_WM_WINDOW_TYPE_UTILITY"),
              std::string::npos);
    RECT where{};
    GetWindowRect(notice, &where);
    EXPECT_EQ(where.top, work.bottom - 110);
    // Activation never moved.
    EXPECT_EQ(ActiveXWindow(), mainX);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(CountOf(notice, WM_SETFOCUS), 0);
    EXPECT_EQ(CountOf(notice, WM_ACTIVATE, WA_ACTIVE), 0);
}

// A click on an owner disabled under its dialog (another window had the
// focus): the owner takes no mouse message, the dialog is activated and the
// window manager focuses it.
TEST_F(X11, ClickOnADisabledOwnerActivatesItsDialog) {
    HWND owner = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 100, 100, 400, 300);
    ShowWindow(owner, SW_SHOW);
    const uint64_t ownerX = PlacedXWindow(owner);
    ASSERT_NE(ownerX, 0u);
    HWND dialog = CreateWindowExW(0, X11::kRecordingClass, u"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 150, 150, 200,
                                  120, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    const uint64_t dialogX = PlacedXWindow(dialog);
    ASSERT_NE(dialogX, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == dialogX; }));
    HWND other = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 600, 100, 300, 200);
    ShowWindow(other, SW_SHOW);
    const uint64_t otherX = PlacedXWindow(other);
    ASSERT_NE(otherX, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == otherX && GetForegroundWindow() == other; }));

    // The click lands on the owner's client area, clear of the dialog.
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const size_t before = Seen().size();
    zuvo::test::ClickAt(ownerRect.left + 320, ownerRect.top + 250);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == dialog && ActiveXWindow() == dialogX; }))
        << "foreground " << GetForegroundWindow() << ", X active " << Hex(ActiveXWindow()) << " (owner " << Hex(ownerX)
        << ", dialog " << Hex(dialogX) << ", other " << Hex(otherX) << ")";
    // The owner was asked only for the cursor, with HTERROR.
    const std::vector<zuvo::test::X11Seen> seen = Seen();
    bool askedForCursor = false;
    for (size_t i = before; i < seen.size(); ++i) {
        const zuvo::test::X11Seen& m = seen[i];
        if (m.hwnd != owner) continue;
        EXPECT_FALSE(m.msg >= WM_MOUSEFIRST && m.msg <= WM_MOUSELAST) << "mouse message " << m.msg;
        EXPECT_NE(m.msg, WM_NCHITTEST);
        EXPECT_FALSE(m.msg == WM_ACTIVATE && LOWORD(m.wParam) != WA_INACTIVE) << "the owner was activated";
        if (m.msg == WM_SETCURSOR && static_cast<short>(LOWORD(m.lParam)) == HTERROR) askedForCursor = true;
    }
    EXPECT_TRUE(askedForCursor);
}

// What a window chooses in WM_SETCURSOR is the cursor the server shows over
// its X window.
TEST_F(X11, TheCursorChosenInSetCursorIsTheXWindowsCursor) {
    namespace client = zuvo::test::x11client;
    std::atomic<const char16_t*> choice{IDC_HAND};
    HWND w = MakeWindow(WS_POPUP, 0, 100, 420, 200, 150);
    answer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd != w || msg != WM_SETCURSOR || LOWORD(lParam) != HTCLIENT) return std::nullopt;
        SetCursor(LoadCursorW(nullptr, choice.load()));
        return LRESULT{TRUE};
    };
    ShowWindow(w, SW_SHOWNOACTIVATE);
    ASSERT_NE(PlacedXWindow(w), 0u);
    RECT at{};
    GetWindowRect(w, &at);
    const std::vector<uint32_t> hand = client::FontCursorImage(client::FontCursor::Hand, 700, 500);
    const std::vector<uint32_t> ibeam = client::FontCursorImage(client::FontCursor::IBeam, 700, 500);
    const std::vector<uint32_t> arrow = client::FontCursorImage(client::FontCursor::Arrow, 700, 500);
    ASSERT_FALSE(hand.empty());
    ASSERT_NE(hand, arrow);
    ASSERT_NE(ibeam, arrow);
    zuvo::test::PointerAt(at.left + 100, at.top + 80);
    EXPECT_TRUE(PumpUntil([&] { return client::CursorImage() == hand; })) << "the hand over the window";
    choice = IDC_IBEAM;
    zuvo::test::PointerAt(at.left + 110, at.top + 85);
    EXPECT_TRUE(PumpUntil([&] { return client::CursorImage() == ibeam; })) << "the I-beam over the window";
    answer = nullptr;
}

TEST_F(X11, BusyMainThreadDoesNotHoldUpAnotherThreadsInput) {
    HWND main = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200);
    ASSERT_NE(PlacedXWindow(main), 0u);
    X11WindowThread other;
    HWND theirs = nullptr;
    other.Run([&] { theirs = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 500, 0, 300, 200); });
    ASSERT_NE(PlacedXWindow(theirs), 0u);
    RECT mainAt{}, theirsAt{};
    GetWindowRect(main, &mainAt);
    GetWindowRect(theirs, &theirsAt);
    HANDLE clicked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> mainBusy{true};
    std::atomic<bool> handledWhileBusy{false};
    answer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == theirs && msg == WM_LBUTTONUP) {
            handledWhileBusy = mainBusy.load();
            SetEvent(clicked);
        }
        return std::nullopt;
    };
    // The user crosses the main thread's window, then clicks the other one.
    std::thread user([&] {
        zuvo::test::PointerAt(mainAt.left + 100, mainAt.top + 100);
        zuvo::test::PointerAt(mainAt.left + 150, mainAt.top + 120);
        zuvo::test::ClickAt(theirsAt.left + 150, theirsAt.top + 100);
    });
    // The main thread is busy (a long time, so that a loaded machine has time
    // for xdotool and the server): the click is handled meanwhile.
    DWORD waited = WaitForSingleObject(clicked, 10000);
    mainBusy = false;
    user.join();
    if (waited != WAIT_OBJECT_0) WaitForSingleObject(clicked, 10000);
    EXPECT_TRUE(handledWhileBusy.load()) << "the click waited for the busy thread";
    // The main thread's own input waited for it.
    EXPECT_TRUE(PumpUntil([&] { return CountOf(main, WM_MOUSEMOVE) > 0; }));
    answer = nullptr;
    CloseHandle(clicked);
}

// ---- Pixels and properties ----------------------------------------------------

std::vector<uint32_t> X11ReadPng(const std::string& path, int* width, int* height) {
    std::vector<uint32_t> out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        *width = cairo_image_surface_get_width(s), *height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < *height; ++y)
            for (int x = 0; x < *width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

TEST_F(X11, ScreenshotEqualsTheDumpFrameIncluded) {
    answer = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        const bool child = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
        HBRUSH b = CreateSolidBrush(child ? RGB(200, 40, 40) : RGB(30, 120, 200));
        FillRect(dc, &r, b);
        DeleteObject(b);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 4, 4, u"pixels", 6);
        EndPaint(hwnd, &ps);
        return LRESULT{0};
    };
    HWND top = MakeWindow(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST, 300, 200, 320, 200);
    HWND child = CreateWindowExW(0, X11::kRecordingClass, u"", WS_CHILD | WS_VISIBLE, 20, 30, 120, 60, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    const uint64_t xid = MappedXWindow(top);
    ASSERT_NE(xid, 0u);
    const std::string png = m_root.Path() + "/dump.png";
    std::u16string wpng(png.begin(), png.end());
    std::vector<uint32_t> dumped, shown;
    int dw = 0, dh = 0, sw = 0, sh = 0;
    // The screen catches up with the last paint within a few pushes.
    bool same = PumpUntil([&] {
        if (!DumpWindowToPng(top, wpng.c_str())) return false;
        dumped = X11ReadPng(png, &dw, &dh);
        shown = zuvo::test::x11client::Grab(xid, &sw, &sh);
        return !dumped.empty() && dumped == shown;
    });
    EXPECT_TRUE(same) << "dump " << dw << "x" << dh << ", screen " << sw << "x" << sh;
    RECT wr{};
    GetWindowRect(top, &wr);
    EXPECT_EQ(sw, wr.right - wr.left);
    EXPECT_EQ(sh, wr.bottom - wr.top) << "the frame and caption are in the X window";
    answer = nullptr;
}

// A window with three children, each painting the colour the test gives it.
// After each change the screen must come to equal the dump again; a partial
// repaint must send only its own part (a mark another client painted into
// the window elsewhere stays).
TEST_F(X11, RepaintsSendWhatChangedAndTheScreenFollowsEveryChange) {
    std::map<HWND, COLORREF> colours;
    answer = [&colours](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(colours.count(hwnd) ? colours[hwnd] : RGB(250, 250, 250));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return LRESULT{0};
    };
    HWND top = MakeWindow(WS_POPUP, 0, 500, 100, 300, 200);
    HWND kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = CreateWindowExW(0, X11::kRecordingClass, u"", WS_CHILD | WS_VISIBLE, 10 + i * 95, 10, 80, 80, top,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(kids[i], nullptr);
        colours[kids[i]] = RGB(40 + i * 80, 100, 160);
    }
    colours[top] = RGB(20, 160, 60);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    UpdateWindow(top);
    const uint64_t xid = MappedXWindow(top);
    ASSERT_NE(xid, 0u);
    const std::string png = m_root.Path() + "/repaints.png";
    const std::u16string wpng(png.begin(), png.end());
    int sw = 0, sh = 0;
    std::string difference;
    auto screenIsDump = [&] {
        int dw = 0, dh = 0;
        if (!DumpWindowToPng(top, wpng.c_str())) return false;
        const std::vector<uint32_t> dumped = X11ReadPng(png, &dw, &dh);
        const std::vector<uint32_t> grabbed = zuvo::test::x11client::Grab(xid, &sw, &sh);
        difference = "dump " + std::to_string(dw) + "x" + std::to_string(dh) + ", screen " + std::to_string(sw) + "x" +
                     std::to_string(sh);
        for (size_t i = 0; i < std::min(dumped.size(), grabbed.size()); ++i)
            if (dumped[i] != grabbed[i]) {
                char at[96];
                std::snprintf(at, sizeof at, "; first difference at (%d, %d): %06x on the screen, %06x dumped",
                              static_cast<int>(i) % std::max(dw, 1), static_cast<int>(i) / std::max(dw, 1), grabbed[i],
                              dumped[i]);
                difference += at;
                break;
            }
        return !dumped.empty() && dumped == grabbed;
    };
    ASSERT_TRUE(PumpUntil(screenIsDump)) << "first show: " << difference;

    // A mark below the children, once all that was drawn is out, then one
    // child painted again: the child's new colour shows, the mark stays.
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    constexpr uint32_t kMark = 0x000000;
    zuvo::test::x11client::Scribble(xid, 20, 150, 40, 30, kMark);
    colours[kids[1]] = RGB(230, 200, 10);
    InvalidateRect(kids[1], nullptr, TRUE);
    UpdateWindow(kids[1]);
    std::vector<uint32_t> shown;
    auto pixel = [&](int x, int y) { return shown[static_cast<size_t>(y * sw + x)]; };
    ASSERT_TRUE(PumpUntil([&] {
        shown = zuvo::test::x11client::Grab(xid, &sw, &sh);
        return sw == 300 && pixel(105 + 40, 50) == 0xE6C80Au;
    })) << "the repainted child reaches the screen";
    EXPECT_EQ(pixel(30, 160), kMark) << "only the repainted part was sent";
    EXPECT_EQ(pixel(10 + 40, 50), 0x2864A0u) << "the other children stay";

    // Drawing outside WM_PAINT on part of a child.
    HDC dc = GetDC(kids[0]);
    RECT part{0, 0, 20, 20};
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &part, b);
    DeleteObject(b);
    ReleaseDC(kids[0], dc);
    ASSERT_TRUE(PumpUntil([&] {
        shown = zuvo::test::x11client::Grab(xid, &sw, &sh);
        return sw == 300 && pixel(15, 15) == 0xFF00FFu;
    })) << "a drawing outside WM_PAINT reaches the screen";
    EXPECT_EQ(pixel(30, 160), kMark);

    // Children that move, go and come back change what lies where: the
    // whole window goes out again (the mark goes with it).
    MoveWindow(kids[0], 30, 100, 80, 80, TRUE);
    EXPECT_TRUE(PumpUntil(screenIsDump)) << "a child moved: " << difference;
    ShowWindow(kids[2], SW_HIDE);
    EXPECT_TRUE(PumpUntil(screenIsDump)) << "a child hidden: " << difference;
    ShowWindow(kids[2], SW_SHOW);
    EXPECT_TRUE(PumpUntil(screenIsDump)) << "a child shown again: " << difference;
    SetWindowPos(kids[1], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil(screenIsDump)) << "z-order changed: " << difference;
    answer = nullptr;
}

TEST_F(X11, LayeredAlphaSetsTheWindowOpacity) {
    HWND w = MakeWindow(WS_POPUP, WS_EX_LAYERED, 50, 400, 100, 80);
    SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    const uint64_t xid = MappedXWindow(w);
    ASSERT_NE(xid, 0u);
    auto opacity = PropNumbers(Hex(xid), "_NET_WM_WINDOW_OPACITY");
    ASSERT_EQ(opacity.size(), 1u);
    EXPECT_EQ(opacity[0], 0x80808080u);
    SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    EXPECT_TRUE(PropNumbers(Hex(xid), "_NET_WM_WINDOW_OPACITY").empty()) << "opaque again";
}

TEST_F(X11, WorkAreaFollowsTheWindowManager) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 10, 10, 50, 50);
    ASSERT_NE(MappedXWindow(w), 0u);
    auto same = [] {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        auto v = PropNumbers("root", "_NET_WORKAREA");
        return v.size() >= 4 && static_cast<uint64_t>(work.left) == v[0] && static_cast<uint64_t>(work.top) == v[1] &&
               static_cast<uint64_t>(work.right - work.left) == v[2] &&
               static_cast<uint64_t>(work.bottom - work.top) == v[3];
    };
    EXPECT_TRUE(same());
    // Another program takes a band at the bottom (a panel): the window
    // manager shrinks the work area and our windows hear of it.
    {
        zuvo::test::x11client::BottomPanel panel(1024, 768, 30);
        EXPECT_TRUE(PumpUntil([&] {
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            return work.bottom == 738 && CountOf(w, WM_SETTINGCHANGE, SPI_SETWORKAREA) > 0;
        }));
        EXPECT_TRUE(same());
    }
    EXPECT_TRUE(PumpUntil([] {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work.bottom == 768;
    }));
}

TEST_F(X11, SizesBeyondTheServerLimitAreClamped) {
    HWND w = MakeWindow(WS_POPUP, 0, 0, 700, 40000, 50);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    const uint64_t xid = MappedXWindow(w);
    ASSERT_NE(xid, 0u);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 40000) << "the window system keeps the size asked for";
    std::string info = Tool({"xwininfo", "-id", Hex(xid)});
    EXPECT_NE(info.find("Width: 32767"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 50"), std::string::npos) << info;
}

// ---- The clipboard between X clients ------------------------------------------

std::vector<uint8_t> X11Utf16(const std::u16string& s) {
    std::vector<uint8_t> v;
    for (char16_t c : s) v.push_back(static_cast<uint8_t>(c & 0xFF)), v.push_back(static_cast<uint8_t>(c >> 8));
    v.push_back(0), v.push_back(0);
    return v;
}

TEST_F(X11, ClipboardTextCrossesToAnotherClientAndBack) {
    auto& backend = zuvo::ui::CurrentBackend();
    ASSERT_TRUE(backend.PutClipboard(13, X11Utf16(u"Zuvo copied \u00e9")));

    // Another program pastes it.
    EXPECT_EQ(zuvo::test::x11client::PasteText().value_or("(nothing)"), "Zuvo copied \xC3\xA9");
    // That program copies text of its own; we paste it.
    {
        zuvo::test::x11client::ClipboardOwner theirs("from another program");
        ASSERT_TRUE(theirs.Owns());
        auto got = backend.GetClipboard(13);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, X11Utf16(u"from another program"));
    }
    // Over 16 MiB is refused.
    EXPECT_FALSE(backend.PutClipboard(13, std::vector<uint8_t>((16u << 20) + 2, 0x41)));
}

// ---- The window manager's own actions -------------------------------------------

TEST_F(X11, WindowManagerCloseMinimiseAndCaptionDrag) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 200, 150, 300, 200);
    answer = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // Closing hides to the tray instead, as the program does.
        if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return LRESULT{0};
        return std::nullopt;
    };
    ShowWindow(w, SW_SHOW);
    const uint64_t xid = PlacedXWindow(w);
    ASSERT_NE(xid, 0u);

    // The window manager's close (WM_DELETE_WINDOW) is SC_CLOSE.
    zuvo::test::x11client::SendWmDelete(xid);
    EXPECT_TRUE(PumpUntil([&] { return CountOf(w, WM_SYSCOMMAND, SC_CLOSE) == 1; }));
    EXPECT_TRUE(IsWindow(w));

    // A drag by the caption moves the X window, ending on button up.
    RECT before{};
    GetWindowRect(w, &before);
    const int cx = before.left + 60, cy = before.top + 10;
    std::thread drag([&] { zuvo::test::DragAlong({POINT{cx, cy}, POINT{cx + 40, cy + 20}, POINT{cx + 70, cy + 30}}); });
    EXPECT_TRUE(PumpUntil([&] {
        RECT r{};
        GetWindowRect(w, &r);
        return r.left == before.left + 70 && r.top == before.top + 30 && GetCapture() == nullptr;
    }));
    drag.join();
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    std::string info = Tool({"xwininfo", "-id", Hex(xid)});
    EXPECT_NE(info.find("Absolute upper-left X:  " + std::to_string(before.left + 70)), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  " + std::to_string(before.top + 30)), std::string::npos) << info;

    // Minimised by the program, the window manager shows it iconic; restored
    // (as ActivateWindow does) it is mapped and active again.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] {
        return Tool({"xprop", "-id", Hex(xid), "WM_STATE"}).find("Iconic") != std::string::npos;
    }));
    EXPECT_TRUE(IsIconic(w));
    ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
    EXPECT_TRUE(PumpUntil([&] {
        return Tool({"xprop", "-id", Hex(xid), "WM_STATE"}).find("Normal") != std::string::npos &&
               ActiveXWindow() == xid;
    }));
    EXPECT_FALSE(IsIconic(w));
    // Hidden (to the tray), it leaves the screen.
    ShowWindow(w, SW_HIDE);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    EXPECT_TRUE(PumpUntil([&] { return Tool({"xwininfo", "-id", Hex(xid)}).find("IsUnMapped") != std::string::npos; }));
    answer = nullptr;
}

TEST_F(X11, BlendFadesInAndFlashAsksForAttention) {
    HWND main = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 100, 100, 300, 200);
    ShowWindow(main, SW_SHOW);
    const uint64_t mainX = MappedXWindow(main);
    ASSERT_NE(mainX, 0u);

    // Shown with AnimateWindow(AW_ACTIVATE | AW_BLEND, 1000): the server sees
    // the opacity climb, then the window opaque and active.
    HWND shown = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 450, 100, 300, 200);
    std::atomic<bool> animating{true};
    std::vector<uint64_t> seen;
    std::thread watch([&] {
        while (animating) {
            if (uint64_t xid = zuvo::ui::x11::XWindowOf(shown)) {
                auto v = PropNumbers(Hex(xid), "_NET_WM_WINDOW_OPACITY");
                if (!v.empty()) seen.push_back(v[0]);
            }
        }
    });
    EXPECT_TRUE(AnimateWindow(shown, 1000, AW_ACTIVATE | AW_BLEND));
    animating = false;
    watch.join();
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetForegroundWindow(), shown);
    const uint64_t shownX = MappedXWindow(shown);
    ASSERT_NE(shownX, 0u);
    EXPECT_FALSE(seen.empty()) << "no step of the fade reached the server";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the opacity only climbs";
    EXPECT_TRUE(PropNumbers(Hex(shownX), "_NET_WM_WINDOW_OPACITY").empty()) << "opaque at the end";
    EXPECT_TRUE(PumpUntil([&] { return ActiveXWindow() == shownX; }));

    // The window behind asks for attention until told to stop.
    FLASHWINFO flash{sizeof flash, main, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    EXPECT_FALSE(FlashWindowEx(&flash)) << "it was not the active window";
    auto demands = [&] {
        return Tool({"xprop", "-id", Hex(mainX), "_NET_WM_STATE"}).find("_NET_WM_STATE_DEMANDS_ATTENTION") !=
               std::string::npos;
    };
    EXPECT_TRUE(PumpUntil(demands));
    flash.dwFlags = FLASHW_STOP;
    FlashWindowEx(&flash);
    EXPECT_TRUE(PumpUntil([&] { return !demands(); }));
}

}  // namespace

// ---- An owned box stays above its owner ---------------------------------------

// How the owner stands when its box opens, and how the user brings it back.
struct OwnedBoxCase {
    const char* name;
    int ownerShownBefore;  // SW_HIDE (in the tray), SW_SHOW, SW_MINIMIZE; -1: never shown
    bool otherActive;      // another window of the display is active when the box opens
};

void PrintTo(const OwnedBoxCase& c, std::ostream* os) { *os << c.name; }

class X11OwnedBox : public X11, public ::testing::WithParamInterface<OwnedBoxCase> {};

// Where `xid` stands in the window manager's stacking (bottom first); -1 when absent.
long StackIndex(const std::vector<uint64_t>& stacking, uint64_t xid) {
    auto it = std::find(stacking.begin(), stacking.end(), xid);
    return it == stacking.end() ? -1 : static_cast<long>(it - stacking.begin());
}

TEST_P(X11OwnedBox, TheBoxStaysAboveItsOwnerWhenTheOwnerComesBack) {
    const OwnedBoxCase& c = GetParam();
    HWND owner = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 100, 100, 500, 400);
    if (c.ownerShownBefore >= 0) {
        ShowWindow(owner, SW_SHOW);
        ASSERT_NE(PlacedXWindow(owner), 0u);
        if (c.ownerShownBefore != SW_SHOW) ShowWindow(owner, c.ownerShownBefore);
    }
    HWND other = nullptr;
    uint64_t otherX = 0;
    if (c.otherActive) {
        other = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 50, 50, 700, 600);
        ShowWindow(other, SW_SHOW);
        otherX = PlacedXWindow(other);
        ASSERT_NE(otherX, 0u);
        ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == otherX; }));
    }
    // The box opens over its owner, which it disables as a modal box does.
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, X11::kRecordingClass, u"box", WS_POPUP | WS_CAPTION, 250, 250, 220,
                               120, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOW);
    const uint64_t boxX = PlacedXWindow(box);
    ASSERT_NE(boxX, 0u);

    // The user brings the owner back (from the tray, a second start, the
    // task bar) and it comes forward.
    ShowWindow(owner, c.ownerShownBefore == SW_MINIMIZE ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(owner);
    const uint64_t ownerX = PlacedXWindow(owner);
    ASSERT_NE(ownerX, 0u);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    auto boxAboveOwner = [&] {
        const auto stacking = PropNumbers("root", "_NET_CLIENT_LIST_STACKING");
        const long b = StackIndex(stacking, boxX), o = StackIndex(stacking, ownerX);
        return b >= 0 && o >= 0 && b > o && (!otherX || b > StackIndex(stacking, otherX));
    };
    EXPECT_TRUE(PumpUntil(boxAboveOwner))
        << Tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}) << " box " << Hex(boxX) << " owner " << Hex(ownerX);
    // The window manager knows the box for the owner's.
    EXPECT_NE(Tool({"xprop", "-id", Hex(boxX), "WM_TRANSIENT_FOR"}).find(Hex(ownerX)), std::string::npos);
    // Another raise of the owner leaves the box above it.
    SetForegroundWindow(box);
    SetForegroundWindow(owner);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    EXPECT_TRUE(PumpUntil(boxAboveOwner));
    EnableWindow(owner, TRUE);
    DestroyWindow(box);
    if (other) DestroyWindow(other);
}

INSTANTIATE_TEST_SUITE_P(OwnerStates, X11OwnedBox,
                         ::testing::Values(OwnedBoxCase{"HiddenInTheTray", SW_HIDE, false},
                                           OwnedBoxCase{"NeverShown", -1, false},
                                           OwnedBoxCase{"Minimised", SW_MINIMIZE, false},
                                           OwnedBoxCase{"Shown", SW_SHOW, false},
                                           OwnedBoxCase{"HiddenWhileAnotherIsActive", SW_HIDE, true},
                                           OwnedBoxCase{"ShownWhileAnotherIsActive", SW_SHOW, true}),
                         [](const ::testing::TestParamInfo<OwnedBoxCase>& info) { return info.param.name; });
