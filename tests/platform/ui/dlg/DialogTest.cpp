// Dialogs from templates and the dialog manager's keys, run headless.
#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "DialogTestSupport.h"
#include "platform/ui/WindowDump.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyDown;
using zuvo::ui::headless::KeyPress;
using zuvo::ui::headless::KeyUp;

// A dialog procedure that ends the dialog on OK and Cancel, as most do.
INT_PTR EndingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    // TRUE leaves the first focus to the dialog manager, which gives it to the first tab stop. The
    // tests that look at the focus rely on this.
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The command ID itself becomes the result, so DialogBoxParamW returns IDOK or IDCANCEL
        // and a test can tell which button ended the box.
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

HWND ActiveDialog() { return GetActiveWindow(); }

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscCancels) {
    HWND owner = CreateWindowExW(0, u"ZuvoTestScript", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    struct Case {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        // The script has to be set before the call below, because DialogBoxParamW does not return
        // until the dialog has ended. The step waits in the queue as a posted message, and the
        // dialog's own loop dispatches it.
        Script({[&] { KeyPress(c.key); }});
        EXPECT_EQ(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), owner, &EndingProc, 0), c.result) << c.key;
        // A modal box disables its owner while it runs. Both checks sit inside the loop because
        // the second round needs an owner that is enabled and active again.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner);
    }
}

TEST_F(DialogTest, TabRunsInCreationOrderThroughAFormAndArrowsMoveTheRadioChoice) {
    // The dialog is modeless here, so no modal loop runs and the test feeds each message to
    // IsDialogMessageW itself.
    HWND dlg = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, &EndingProc, 0);
    ASSERT_NE(dlg, nullptr);
    // A form inside the dialog, placed after the name field.
    HWND form = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(131), dlg, nullptr, 0);
    ASSERT_NE(form, nullptr);
    // This style lets the search for the next tab stop go down into the form's own controls.
    // Without it 201 and 202 would be missing from the order checked below.
    EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // Tab follows the order of sibling windows, so placing the form right behind 101 puts 201 and
    // 202 between the name field and the radio buttons. The flags leave its position, size and the
    // activation alone.
    SetWindowPos(form, GetDlgItem(dlg, 101), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CheckRadioButton(dlg, 103, 104, 103);
    // WM_INITDIALOG said TRUE: the first tab stop has the focus, its text selected.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    // The mark is a window property that the test edit control sets when it receives EM_SETSEL, so
    // finding it shows that the dialog manager asked for the selection.
    EXPECT_NE(GetPropW(GetDlgItem(dlg, 101), u"selected"), nullptr);

    // Injects one key, empties the queue and returns the ID of the control that then has the
    // focus. IsDialogMessageW sees each message first. What it handles must not be dispatched a
    // second time, so only the messages it declines are translated and dispatched here.
    auto pump = [&](UINT key) {
        KeyPress(key);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        return GetDlgCtrlID(GetFocus());
    };
    std::vector<int> order;
    // Seven Tabs make one full round from 101: the form's 201 and 202, the checked radio button
    // 103, the check box 105, OK (1), Cancel (2), then back to 101. The other radio button, 104,
    // is no stop of its own.
    for (int i = 0; i < 7; ++i) order.push_back(pump(VK_TAB));
    EXPECT_EQ(order, (std::vector<int>{201, 202, 103, 105, 1, 2, 101}));
    // Shift stays down over both Tabs and reverses the walk: from 101 it wraps back to Cancel (2)
    // and then goes to OK (1).
    KeyDown(VK_SHIFT);
    EXPECT_EQ(pump(VK_TAB), 2);
    EXPECT_EQ(pump(VK_TAB), 1);
    KeyUp(VK_SHIFT);

    // Arrows within the radio group: the choice follows the focus.
    SetFocus(GetDlgItem(dlg, 103));
    EXPECT_EQ(pump(VK_DOWN), 104);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_UNCHECKED);
    EXPECT_EQ(pump(VK_DOWN), 103);  // the group wraps
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED);

    // Typing goes to the edit; Alt+letter and a plain letter outside an edit go to the marked control.
    SetFocus(GetDlgItem(dlg, 101));
    // The argument is a virtual key, not a character. With Shift up it is translated to a small q,
    // which is the text expected below.
    pump('Q');
    WCHAR text[16];
    GetDlgItemTextW(dlg, 101, text, 16);
    EXPECT_EQ(std::u16string(text), u"q");
    // The focus is still in the edit, which asks for plain characters, so the letter needs Alt to
    // count as a mnemonic. Reaching 105 also clicks it, hence the check mark tested after the key
    // is released.
    KeyDown(VK_MENU);
    EXPECT_EQ(pump('L'), 105);
    KeyUp(VK_MENU);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 105), BST_CHECKED);
    // The focus is now on check box 105, which does not ask for characters, so the bare letter is
    // enough.
    EXPECT_EQ(pump('N'), 101);  // the label "&Name:" gives the focus to the field after it
    SetFocus(GetDlgItem(dlg, 103));
    EXPECT_EQ(pump('S'), 104);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), BST_CHECKED);
}

TEST_F(DialogTest, InitDialogAnsweringFalseKeepsTheFocusItSet) {
    // The lambda captures nothing, so it converts to the plain function pointer that the call
    // takes.
    auto proc = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg != WM_INITDIALOG) return FALSE;
        SetFocus(GetDlgItem(dlg, IDCANCEL));
        return FALSE;
    };
    HWND dlg = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, proc, 0);
    ASSERT_NE(dlg, nullptr);
    // Had the manager applied its default, the focus would be on 101, the first tab stop of this
    // same template.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
}

TEST_F(DialogTest, EndDialogInsideInitDialogReturnsWithoutEverShowingTheWindow) {
    // A lambda without captures can still use a static local, which is how the procedure reports
    // back. Since a static outlives the test, it is reset by hand for the case where the test runs
    // again in the same process.
    static bool shown;
    shown = false;
    auto proc = [](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // The end is asked for before the modal loop has started, so the call must notice it
            // after WM_INITDIALOG and neither show the window nor wait for messages.
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (msg == WM_SHOWWINDOW && wParam) shown = true;
        return FALSE;
    };
    // Counting the windows before and after shows that the dialog was also destroyed, and not just
    // left hidden.
    int before = WindowCount();
    EXPECT_EQ(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), nullptr, proc, 0), IDOK);
    EXPECT_FALSE(shown);
    EXPECT_EQ(WindowCount(), before);
}

TEST_F(DialogTest, NestedModalDialogsDisableTheOuterOneAndGiveItBackTheActivation) {
    HWND outer = nullptr;
    bool outerDisabledInside = false;
    // The first step runs in the outer dialog's loop, where the active window is that dialog. Its
    // handle is kept because the second step uses it as the owner of the inner one.
    Script({[&] { outer = ActiveDialog(); },
            [&] {
                // The inner dialog runs from inside the outer one's loop.
                Script({[&] { outerDisabledInside = !IsWindowEnabled(outer); }, [&] { KeyPress(VK_ESCAPE); }});
                // This call blocks inside the second step until the inner script has sent Esc. The
                // inner script has replaced the outer one by then, so the outer dialog has no
                // further steps and is ended by the Enter sent below.
                EXPECT_EQ(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), outer, &EndingProc, 0), IDCANCEL);
                EXPECT_TRUE(IsWindowEnabled(outer));
                EXPECT_EQ(GetActiveWindow(), outer);
                KeyPress(VK_RETURN);
            }});
    EXPECT_EQ(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), nullptr, &EndingProc, 0), IDOK);
    EXPECT_TRUE(outerDisabledInside);
}

TEST_F(DialogTest, QuitDuringNestedDialogsEndsBothLoopsInOrderAndReachesTheOuterLoop) {
    std::vector<int> ended;
    // The quit is posted while two modal loops are on the stack. The inner call returns first and
    // records its -1 within the step, then the outer call returns and records the second.
    Script({[&] {
        HWND outer = ActiveDialog();
        Script({[&] { PostQuitMessage(5); }});
        ended.push_back(static_cast<int>(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), outer, &EndingProc, 0)));
    }});
    ended.push_back(static_cast<int>(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(129), nullptr, &EndingProc, 0)));
    EXPECT_EQ(ended, (std::vector<int>{-1, -1}));
    MSG m;
    // A loop that takes WM_QUIT out of the queue must post it again, or the loops around it would
    // go on waiting. Finding it here with exit code 5 shows that both dialogs passed it on.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(DialogTest, BrokenTemplatesFailAndLeaveNoWindow) {
    int before = WindowCount();
    // Cleared first so that an error code left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamW(bundle_, MAKEINTRESOURCEW(132), nullptr, &EndingProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A missing template makes the modal call return -1, which differs from every button ID used
    // here.
    EXPECT_EQ(DialogBoxParamW(bundle_, MAKEINTRESOURCEW(999), nullptr, &EndingProc, 0), -1);
    // A template cut in the middle of its only item.
    HRSRC r = FindResourceW(bundle_, MAKEINTRESOURCEW(129), RT_DIALOG);
    // The resource is copied into a string, so that the reader can be given any shorter length of
    // the same bytes.
    std::string bytes(static_cast<const char*>(LockResource(LoadResource(bundle_, r))), SizeofResource(bundle_, r));
    zuvo::ui::DialogLayout layout;
    EXPECT_TRUE(zuvo::ui::ReadDialogTemplate(bytes.data(), bytes.size(), layout));
    EXPECT_EQ(layout.items.size(), 3u);
    // Saved now because the loop below passes the same layout to readings that fail.
    const DWORD wholeStyle = layout.style;
    // Steps of seven bytes stop at odd and even offsets, so the cuts fall inside fields as well as
    // between them. The loop ends before the full size, so each reading lacks at least one byte.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_FALSE(zuvo::ui::ReadDialogTemplate(bytes.data(), cut, layout)) << cut;
    // The style alone comes from the header: the same as the whole reading's,
    // refused while the header is cut.
    DWORD style = 0;
    EXPECT_TRUE(zuvo::ui::ReadDialogTemplateStyle(bytes.data(), bytes.size(), style));
    EXPECT_EQ(style, wholeStyle);
    // An extended template starts with version 1 and the signature 0xFFFF. Its style follows a
    // help ID and an extended style, in bytes 12 to 15, so 16 bytes are needed. A classic template
    // starts with the style, so 4 are enough.
    const bool extended = bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes.substr(2, 2) == "\xff\xff";
    for (size_t cut = 0; cut < (extended ? 16u : 4u); ++cut)
        EXPECT_FALSE(zuvo::ui::ReadDialogTemplateStyle(bytes.data(), cut, style)) << cut;
    // The exact boundary: with the last byte of the style present, the reading must succeed.
    EXPECT_TRUE(zuvo::ui::ReadDialogTemplateStyle(bytes.data(), extended ? 16 : 4, style));
    EXPECT_EQ(style, wholeStyle);
    EXPECT_EQ(WindowCount(), before);
    // An ordinary window of the thread, not made from a template, has no dialog to end, so
    // EndDialog must refuse it.
    HWND plain = CreateWindowExW(0, u"ZuvoTestScript", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(EndDialog(plain, IDOK));
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFont) {
    HWND dlg = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(129), nullptr, &EndingProc, 0);
    ASSERT_NE(dlg, nullptr);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height, so a 4 by 8 rectangle maps to exactly one base unit each way. The checks below
    // use it as their scale.
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dlg, &units));
    // The base units of the 8-point template font (printed for the record).
    std::printf("dialog base units: %ld x %ld; system: %d x %d\n", static_cast<long>(units.right),
                static_cast<long>(units.bottom), LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits()));
    EXPECT_GT(units.right, 3);
    EXPECT_GT(units.bottom, 8);
    RECT client;
    GetClientRect(dlg, &client);
    // The template's size is that of the client area, without the frame. With a base of 6 by 13,
    // for example, 180 by 60 units would give 270 by 98 pixels, as MulDiv rounds 97.5 up.
    EXPECT_EQ(client.right, MulDiv(180, units.right, 4));
    EXPECT_EQ(client.bottom, MulDiv(60, units.bottom, 8));
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    // The width is the mapped right edge less the mapped left edge. With a base width of 6 that is
    // 129 - 54 = 75 pixels.
    EXPECT_EQ(ok.right - ok.left, MulDiv(86, units.right, 4) - MulDiv(36, units.right, 4));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, IDOK), WM_GETFONT, 0, 0), SendMessageW(dlg, WM_GETFONT, 0, 0));
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // DS_CENTER: centred in the work area.
    RECT w;
    GetWindowRect(dlg, &w);
    // The fixture's work area is 1024 by 738, so its centre is at 512, 369. One pixel of tolerance
    // covers the halving of odd sums.
    EXPECT_LE(std::abs((w.left + w.right) / 2 - 512), 1);
    EXPECT_LE(std::abs((w.top + w.bottom) / 2 - 369), 1);
}

TEST_F(DialogTest, ItemCallsReadAndWriteNumbersTextsAndChecks) {
    HWND dlg = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, &EndingProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The numeric edges matter most: 4294967295 is the largest unsigned value and one more fails,
    // while 2147483648 is one above the signed maximum. A minus sign is accepted only for a signed
    // reading, blanks around the digits are allowed, and a failure gives 0.
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {u"42", FALSE, TRUE, 42},
        {u" 7 ", FALSE, TRUE, 7},
        {u"-3", TRUE, TRUE, static_cast<UINT>(-3)},
        {u"-3", FALSE, FALSE, 0},
        {u"4x", FALSE, FALSE, 0},
        {u"", FALSE, FALSE, 0},
        {u"4294967295", FALSE, TRUE, 0xffffffffu},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg, 101, c.text);
        // Neither TRUE nor FALSE, so the later comparison also shows that the call wrote the flag.
        BOOL ok = -1;
        EXPECT_EQ(GetDlgItemInt(dlg, 101, &ok, c.isSigned), c.value) << std::string(c.text, c.text + 0);
        EXPECT_EQ(ok, c.ok);
    }
    // The signed flag makes the same bits read as -12. Taken as unsigned they would be 4294967284.
    SetDlgItemInt(dlg, 101, static_cast<UINT>(-12), TRUE);
    WCHAR text[16];
    GetDlgItemTextW(dlg, 101, text, 16);
    EXPECT_EQ(std::u16string(text), u"-12");
    EXPECT_TRUE(CheckDlgButton(dlg, 105, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 105), BST_CHECKED);
    EXPECT_FALSE(CheckDlgButton(dlg, 999, BST_CHECKED));
    // DM_SETDEFID moves the default to another button.
    SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    // Only one button may look like the default, so the old one must have been sent back to the
    // plain style. The test button does this when it receives BM_SETSTYLE.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_PUSHBUTTON));
    // WM_NEXTDLGCTL moves the focus like Tab.
    SetFocus(GetDlgItem(dlg, 101));
    // With FALSE as the last argument, a first argument of 0 means the next tab stop. No form is
    // inserted in this test, so 103 comes straight after 101.
    SendMessageW(dlg, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 103));
    // With TRUE as the last argument, the first one is the handle of the control that gets the
    // focus.
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 2)), TRUE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 2));
}

// Converts one pixel to a COLORREF. Cairo keeps red in bits 16 to 23 and blue in the lowest byte,
// a COLORREF the other way round, so pixel 0x00FF8000 becomes RGB(255, 128, 0). The flush must
// come before direct access to the data, and rows are found by the stride because it may exceed
// the width times 4.
COLORREF PngPixel(cairo_surface_t* png, int x, int y) {
    cairo_surface_flush(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    uint32_t px;
    std::memcpy(&px, data + y * stride + x * 4, 4);
    return RGB((px >> 16) & 0xff, (px >> 8) & 0xff, px & 0xff);
}

TEST_F(DialogTest, DumpShowsFrameCaptionAndControls) {
    HWND dlg = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, &EndingProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The caption colour checked below is that of an active window, so the test stops here if the
    // dialog is not active.
    ASSERT_EQ(GetActiveWindow(), dlg);
    std::string path = m_root.Path() + "/box.png";
    std::u16string wide(path.begin(), path.end());
    ASSERT_TRUE(DumpWindowToPng(dlg, wide.c_str()));
    // Set this variable to a path to keep a copy of the picture for viewing. The result of that
    // extra dump does not affect the test.
    if (const char* keep = std::getenv("ZUVO_DIALOG_PNG")) {
        std::string k = keep;
        DumpWindowToPng(dlg, std::u16string(k.begin(), k.end()).c_str());
    }
    RECT window, ok;
    GetWindowRect(dlg, &window);
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), window.right - window.left);
    EXPECT_EQ(cairo_image_surface_get_height(png), window.bottom - window.top);
    // The picture starts at the window's corner, not at the client area's. These offsets are the
    // widths of the frame on the left and at the top, caption included.
    const int cx = client.x - window.left, cy = client.y - window.top;
    // Each point is in picture coordinates. The caption is sampled half its height above the
    // client area, the background six pixels above the window's bottom edge, and the button one
    // pixel inside its corner, where the inner line of the raised edge runs.
    struct Check {
        int x, y;
        COLORREF expected;
        const char* what;
    } checks[] = {
        {(window.right - window.left) / 2, cy - GetSystemMetrics(SM_CYCAPTION) / 2 + 0,
         GetSysColor(COLOR_ACTIVECAPTION), "the caption of an active window"},
        {cx + 2, cy + (window.bottom - window.top - cy) - 6, GetSysColor(COLOR_BTNFACE), "the dialog's background"},
        {ok.left - window.left + 1, ok.top - window.top + 1, GetSysColor(COLOR_3DHIGHLIGHT),
         "the OK button's raised edge"},
    };
    for (const Check& c : checks) EXPECT_EQ(PngPixel(png, c.x, c.y), c.expected) << c.what;
    cairo_surface_destroy(png);

    // The window's device context starts at the window's top-left corner.
    HDC dc = GetWindowDC(dlg);
    // This pixel lies in the frame, outside the client area. The second dump overwrites the first
    // file and must still show it, so a dump may not paint the frame afresh over what was drawn
    // there.
    SetPixel(dc, 1, 1, RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 255));
    ReleaseDC(dlg, dc);
    ASSERT_TRUE(DumpWindowToPng(dlg, wide.c_str()));
    png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(PngPixel(png, 1, 1), RGB(255, 0, 255));
    cairo_surface_destroy(png);
}

}  // namespace

}  // namespace zuvo::test

namespace zuvo::test {
namespace {

// Owned by the test below, which creates it before the dialogs and deletes it after them. The
// procedure just lends it out.
HBRUSH g_sheetBrushDlg = nullptr;
int g_colorAsksDlg = 0;

// A dialog procedure that answers the dialog's own colour, as the
// installer's sheet does with its RGB(167,188,193) brush.
INT_PTR ColouredProcDlg(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_CTLCOLORDLG) {
        EXPECT_EQ(reinterpret_cast<HWND>(lParam), dlg);
        ++g_colorAsksDlg;
        // For this message a dialog procedure returns the brush itself as its result, not TRUE
        // with the result stored elsewhere.
        return reinterpret_cast<INT_PTR>(g_sheetBrushDlg);
    }
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(DialogTest, TheBackgroundIsTheBrushTheDialogAnswersForItsOwnColour) {
    g_sheetBrushDlg = CreateSolidBrush(RGB(167, 188, 193));
    HWND coloured = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, &ColouredProcDlg, 0);
    // Made from the same template with a procedure that ignores the colour message, so any
    // difference between the two pictures comes from the answered brush.
    HWND plain = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, &EndingProc, 0);
    ASSERT_TRUE(coloured && plain);
    for (HWND dlg : {coloured, plain}) {
        std::string path = m_root.Path() + "/coloured.png";
        ASSERT_TRUE(DumpWindowToPng(dlg, std::u16string(path.begin(), path.end()).c_str()));
        RECT window, client;
        GetWindowRect(dlg, &window);
        GetClientRect(dlg, &client);
        // Three pixels in from the bottom right corner of the client area. The point goes to
        // screen coordinates and then has the window's origin taken off, because the picture
        // includes the frame.
        POINT corner{client.right - 3, client.bottom - 3};
        ClientToScreen(dlg, &corner);
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(PngPixel(png, corner.x - window.left, corner.y - window.top),
                  dlg == coloured ? RGB(167, 188, 193) : GetSysColor(COLOR_BTNFACE));
        cairo_surface_destroy(png);
    }
    EXPECT_GT(g_colorAsksDlg, 0);
    // Both dialogs go before the brush, since the coloured one may still ask for it as long as it
    // exists.
    DestroyWindow(coloured);
    DestroyWindow(plain);
    DeleteObject(g_sheetBrushDlg);
}

TEST_F(DialogTest, ATopLevelDialogIsPlacedOnTheWorkAreaWithItsWholeFrame) {
    const std::vector<WORD> atOrigin = BuildDialogTemplate(
        u"Zuvo", 200, 70, {{0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 49, 50, 14, IDOK}});
    const std::vector<WORD> pastTheEdge = [] {
        std::vector<WORD> t = BuildDialogTemplate(u"Zuvo", 200, 70, {});
        // Words 0 to 3 hold the style and extended style and word 4 the number of items, which
        // puts the position at words 5 and 6.
        t[5] = 2000;  // x, dialog units: past the right edge of the screen
        t[6] = 2000;  // y
        return t;
    }();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const auto* t : {&atOrigin, &pastTheEdge}) {
        HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t->data()), nullptr,
                                              &EndingProc, 0);
        ASSERT_NE(dlg, nullptr);
        RECT r;
        GetWindowRect(dlg, &r);
        POINT client{0, 0};
        ClientToScreen(dlg, &client);
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        EXPECT_GE(client.y - r.top, GetSystemMetrics(SM_CYCAPTION));  // the caption is above the client area
        // Only the template at the origin has a known exact place: the outer frame, not the client
        // area, starts at the work area's corner. The other one is just required to have been
        // moved back inside.
        if (t == &atOrigin) {
            EXPECT_EQ(r.left, work.left);
            EXPECT_EQ(r.top, work.top);
        }
        DestroyWindow(dlg);
    }
}

}  // namespace
}  // namespace zuvo::test
