#include "DialogTestSupport.h"

namespace zuvo::test {

namespace {

constexpr UINT kStep = WM_APP + 77;

// Draws both buttons and edits: with a frame, a raised face and centred text, without one, a plain
// field with text on the left. The text buffer holds 127 characters and its terminator, so longer
// texts are cut.
void Paint(HWND hwnd, bool frame) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(frame ? COLOR_BTNFACE : COLOR_WINDOW));
    if (frame) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    WCHAR text[128];
    int n = GetWindowTextW(hwnd, text, 128);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text, n, &r, DT_SINGLELINE | DT_VCENTER | (frame ? DT_CENTER : DT_LEFT));
    EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Read again for each message, because BM_SETSTYLE can change the type while the window lives.
    DWORD type = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    switch (msg) {
    case WM_GETDLGCODE:
        // The dialog manager asks for these codes to find the button that Enter presses and to
        // tell which buttons can take over the default mark.
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    // The check state lives in the user data, which is 0 in a new window and so reads as
    // BST_UNCHECKED.
    case BM_GETCHECK: return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam)); return 0;
    case BM_SETSTYLE: {
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        // Just the type bits are replaced. The others, such as WS_TABSTOP and WS_VISIBLE, must
        // survive or the button would drop out of the tab order or vanish.
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        return 0;
    }
    case BM_CLICK: {
        if (type == BS_AUTORADIOBUTTON) {
            HWND parent = GetParent(hwnd);
            // The group search is circular, so the walk clears each other item and stops on coming
            // back to this button, or on null.
            for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd;
                 c = GetNextDlgGroupItem(parent, c, FALSE))
                SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
            SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        } else if (type == BS_AUTOCHECKBOX) {
            SendMessageW(hwnd, BM_SETCHECK, SendMessageW(hwnd, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        // Sent after the check state has changed, so a parent that reads it while handling the
        // command sees the new value.
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_SETFONT: SetPropW(hwnd, u"font", reinterpret_cast<HANDLE>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, u"font"));
    case WM_PAINT: Paint(hwnd, true); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Wanting characters keeps plain letters as text and not as mnemonics, and DLGC_HASSETSEL
    // makes the dialog manager select the text when it moves the focus here.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR: {
        WCHAR text[256];
        // With room for 255 including the terminator, at most 254 characters come back. The new
        // one then goes to index 254 at the latest and the terminator to 255, the last element.
        int n = GetWindowTextW(hwnd, text, 255);
        text[n] = static_cast<WCHAR>(wParam);
        text[n + 1] = 0;
        SetWindowTextW(hwnd, text);
        return 0;
    }
    case EM_SETSEL: SetPropW(hwnd, u"selected", reinterpret_cast<HANDLE>(1)); return 0;
    case WM_SETFONT: SetPropW(hwnd, u"font", reinterpret_cast<HANDLE>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, u"font"));
    case WM_PAINT: Paint(hwnd, false); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Mouse hits pass through a label to the window below it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFONT: SetPropW(hwnd, u"font", reinterpret_cast<HANDLE>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, u"font"));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        WCHAR text[128];
        int n = GetWindowTextW(hwnd, text, 128);
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        DrawTextW(dc, text, n, &r, DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterTestControls() {
    // The initializer of a static local runs once in a process, so later tests do not register the
    // classes again.
    static bool done = [] {
        struct {
            const char16_t* name;
            WNDPROC proc;
        } classes[] = {{u"Button", &ButtonProc}, {u"Edit", &EditProc}, {u"Static", &StaticProc}};
        for (auto& c : classes) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            // A global class can be found whatever module a window is created for, which dialogs
            // from the bundle depend on.
            wc.style = CS_GLOBALCLASS;
            wc.lpfnWndProc = c.proc;
            wc.lpszClassName = c.name;
            RegisterClassExW(&wc);
        }
        return true;
    }();
    (void)done;
}

DialogTest* DialogTest::s_current = nullptr;

LRESULT DialogTest::HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kStep && s_current && s_current->next_ < s_current->steps_.size()) {
        // The step is copied and the position advanced before it runs, because a step may call
        // Script, which replaces the vector and resets next_. Running it in place would destroy
        // the function during its own call.
        auto step = s_current->steps_[s_current->next_++];
        step();
        // The position is read again after the step. If a nested script of two steps has finished
        // meanwhile, next_ is 2 of 2 and nothing more is posted.
        if (s_current->next_ < s_current->steps_.size()) PostMessageW(hwnd, kStep, 0, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void DialogTest::SetUp() {
    s_current = this;
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    RegisterTestControls();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DialogTest::HelperProc;
    wc.lpszClassName = u"ZuvoTestScript";
    RegisterClassExW(&wc);
    // A message-only window is not listed by EnumWindows, so WindowCount does not include it and
    // TearDown has to destroy it separately.
    helper_ = CreateWindowExW(0, u"ZuvoTestScript", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    bundle_ = LoadLibraryW(u"zuvo-test-dlg.dll");
    // If this fails the test body is skipped but TearDown still runs, which is why it checks the
    // handles before using them.
    ASSERT_NE(bundle_, nullptr);
}

void DialogTest::TearDown() {
    std::vector<HWND> mine;
    EnumWindows(
        [](HWND h, LPARAM p) {
            if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mine));
    // The handles are gathered first, since destroying windows changes the list being walked.
    // Destroying an owner also destroys the windows it owns, so each handle is tested again before
    // use.
    for (HWND h : mine)
        if (IsWindow(h)) DestroyWindow(h);
    if (helper_) DestroyWindow(helper_);
    zuvo::ui::headless::DispatchPending();
    MSG m;
    // Whatever is left, a WM_QUIT included, would otherwise reach the first loop of the next test.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (bundle_) FreeLibrary(bundle_);
    s_current = nullptr;
}

void DialogTest::Script(std::vector<std::function<void()>> steps) {
    // Replaces any earlier script. Nothing runs yet: the first step waits until a loop dispatches
    // the message posted below.
    steps_ = std::move(steps);
    next_ = 0;
    PostMessageW(helper_, kStep, 0, 0);
}

int DialogTest::WindowCount() {
    int n = 0;
    EnumWindows(
        [](HWND h, LPARAM p) {
            // The enumeration also covers windows of other threads, so they are filtered out.
            if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}

}  // namespace zuvo::test
