// What the X server shows of a dialog of standard controls and of a framed
// top-level window with a menu bar: pixel for pixel what the window system
// composed (its dump). With ZUVO_X11_DIALOG_PNG / ZUVO_X11_WINDOW_PNG set,
// the server's pictures (XGetImage) are written there for the README.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DialogTemplate.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowDump.h"

namespace {

// WM_COMMAND gets FALSE as well, so no button ends this dialog; the tests that use it call
// DestroyWindow themselves.
INT_PTR PictureDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// Gives the pixels row by row as 0xRRGGBB without row padding, the same layout Grab returns, so
// the two vectors can be compared with ==. A file that cannot be read gives an empty vector and
// leaves *width and *height as they were.
std::vector<uint32_t> PictureReadPng(const std::string& path, int* width, int* height) {
    std::vector<uint32_t> out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        *width = cairo_image_surface_get_width(s), *height = cairo_image_surface_get_height(s);
        // The stride counts bytes and may exceed width * 4, so each row's address comes from the
        // stride and not from the width.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        // The mask drops the top byte, which holds alpha or nothing of meaning: 0xFF336699 becomes
        // 0x336699.
        for (int y = 0; y < *height; ++y)
            for (int x = 0; x < *width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

// `pixels` must hold at least width * height entries, row by row without padding. The result is
// false when cairo cannot write the file.
bool PictureWritePng(const std::vector<uint32_t>& pixels, int width, int height, const char* path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Copied one row at a time because cairo's rows may be padded while those of `pixels` are not.
    for (int y = 0; y < height; ++y)
        std::memcpy(data + y * stride, pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    // Cairo has to be told that its memory was changed directly before it uses the surface again.
    cairo_surface_mark_dirty(s);
    const bool written = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return written;
}

class X11Pictures : public zuvo::test::X11Test {
protected:
    // Waits until the server shows the window as its dump has it; then, when
    // `envName` names a file, writes the server's picture there.
    void ExpectScreenIsDump(HWND hwnd, const char* envName) {
        // Without an X window there is nothing to compare. The ASSERT leaves only this helper; the
        // test that called it goes on.
        const uint64_t xid = MappedXWindow(hwnd);
        ASSERT_NE(xid, 0u);
        const std::string png = m_root.Path() + "/picture.png";
        const std::u16string wpng = zuvo::text::FromUtf8(png);
        std::vector<uint32_t> shown;
        int sw = 0, sh = 0, dw = 0, dh = 0;
        // Each round takes a new dump and a new grab, since the window may still be painting
        // between the two. An empty dump never counts as a match, or a failed dump and a failed
        // grab would pass as equal. The vectors carry no shape (2x6 and 3x4 both have 12 pixels),
        // which is why the sizes are checked separately below.
        const bool same = PumpUntil([&] {
            if (!DumpWindowToPng(hwnd, wpng.c_str())) return false;
            const std::vector<uint32_t> dumped = PictureReadPng(png, &dw, &dh);
            shown = zuvo::test::x11client::Grab(xid, &sw, &sh);
            return !dumped.empty() && dumped == shown;
        });
        EXPECT_TRUE(same) << "dump " << dw << "x" << dh << ", screen " << sw << "x" << sh;
        RECT wr{};
        // The window rectangle includes the frame and the caption, so these checks require the X
        // window to cover the whole window and not just its client area.
        GetWindowRect(hwnd, &wr);
        EXPECT_EQ(sw, wr.right - wr.left);
        EXPECT_EQ(sh, wr.bottom - wr.top);
        // This also runs after a failed comparison, because EXPECT_TRUE does not return: the file
        // then holds the last grab.
        if (const char* out = std::getenv(envName)) {
            EXPECT_TRUE(PictureWritePng(shown, sw, sh, out)) << out;
        }
    }
};

// The dialog is compared and destroyed before the framed window is made. The two would overlap on
// the screen (80,80 lies inside 360x240 at 60,60), and a grab of a covered window need not show
// that window's own pixels.
TEST_F(X11Pictures, DialogAndFramedWindowShowAsComposed) {
    ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    // Each row gives class, text, style, x, y, width, height and id. The positions are in dialog
    // units, not pixels, and the order of the rows is also the Tab order.
    const std::vector<zuvo::test::DialogTemplateItem> items = {
        {0x0082, u"Network name:", 0, 8, 10, 60, 10, 101},
        {0x0081, u"Home network", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 8, 120, 12, 102},
        {0x0082, u"Password:", 0, 8, 28, 60, 10, 103},
        {0x0081, u"secret", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 26, 120, 12, 104},
        {0x0080, u"Connect automatically", BS_AUTOCHECKBOX | WS_TABSTOP, 70, 46, 120, 10, 105},
        {0x0082, u"", SS_ETCHEDHORZ, 8, 66, 184, 2, 106},
        {0x0080, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 76, 50, 14, IDOK},
        {0x0080, u"Cancel", WS_TABSTOP, 142, 76, 50, 14, IDCANCEL},
    };
    std::vector<WORD> tmpl = zuvo::test::BuildDialogTemplate(u"Connect to a network", 200, 110, items);
    // This dialog is modeless: the call returns at once, and its messages are handled while
    // ExpectScreenIsDump pumps.
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                             &PictureDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    CheckDlgButton(dialog, 105, BST_CHECKED);
    // SWP_NOSIZE makes the two zeros for the size count for nothing; only the position changes.
    SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    // The focus on a button: no caret blinks while the pictures are compared.
    SetFocus(GetDlgItem(dialog, IDOK));
    ExpectScreenIsDump(dialog, "ZUVO_X11_DIALOG_PNG");
    DestroyWindow(dialog);

    // Made without WS_VISIBLE, so the menu bar, the list and the button are all in place before
    // the window is first shown.
    HWND window = CreateWindowExW(0, kRecordingClass, u"Zuvo", WS_OVERLAPPEDWINDOW, 60, 60, 360, 240, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 1, u"&File");
    AppendMenuW(bar, MF_STRING, 2, u"&View");
    AppendMenuW(bar, MF_STRING, 3, u"&Help");
    SetMenu(window, bar);
    // Read after SetMenu, because the menu bar takes its height from the client area and the
    // children are laid out from this rectangle. The list ends at bottom - 46 and the button runs
    // from bottom - 36 to bottom - 10, which leaves 10 pixels between them and 10 below.
    RECT client{};
    GetClientRect(window, &client);
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10,
                                client.right - 20, client.bottom - 56, window, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    for (const char16_t* s : {u"Home network", u"Office", u"Cafe hotspot", u"Airport lounge"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The list has no LBS_SORT, so the strings keep the order they were added in and index 1 is
    // "Office".
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    CreateWindowExW(0, u"Button", u"Connect", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, client.right - 100,
                    client.bottom - 36, 90, 26, window, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    ExpectScreenIsDump(window, "ZUVO_X11_WINDOW_PNG");
}

// A box at (0, 0) of its template: its frame and caption show from the
// work area's corner, not above and left of the screen.
TEST_F(X11Pictures, ADialogAtTheOriginShowsItsWholeFrame) {
    ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    std::vector<WORD> tmpl = zuvo::test::BuildDialogTemplate(
        u"Zuvo", 200, 70,
        {{0x0082, u"Connected to Home network", 0, 36, 7, 157, 24, 1474},
         {0x0080, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 49, 50, 14, IDOK}});
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                             &PictureDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, IDOK));
    RECT window{}, work{};
    // This is the rectangle with frame and caption. Were the client area put at the corner
    // instead, left and top would lie outside the work area and the checks below would fail.
    GetWindowRect(dialog, &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(window.left, work.left);
    EXPECT_EQ(window.top, work.top);
    ExpectScreenIsDump(dialog, "ZUVO_X11_ORIGIN_PNG");
    DestroyWindow(dialog);
}

// Points at the running case's `shown` only while its modal box is up. The test's thread alone
// uses this pointer; the other thread reads the atomic it points to.
std::atomic<HWND>* g_shownBoxX11 = nullptr;

INT_PTR QuestionBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Publishes the box's handle as soon as it exists, since DialogBoxIndirectParamW does not return
// until the box has ended, then passes every message on.
INT_PTR ShownBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG && g_shownBoxX11) *g_shownBoxX11 = dialog;
    return QuestionBoxProc(dialog, msg, wParam, lParam);
}

// The question box's keys on the display: the focused push button is the
// default for Enter, Space presses the focused button, Escape cancels.
INT_PTR QuestionBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    // TRUE leaves the first focus to the dialog manager, which picks the first tab stop: the check
    // box in the template below.
    if (msg == WM_INITDIALOG) return TRUE;
    // Enter, Space and Escape all arrive here as a command with the button's id, and that id
    // becomes the modal result. The check box's id 1473 matches neither, so ticking it leaves the
    // box open.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(X11Pictures, TheQuestionBoxAnswersEnterSpaceAndEscapeAsTheFocusSays) {
    ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    const std::vector<WORD> tmpl = zuvo::test::BuildDialogTemplate(
        u"Zuvo", 200, 74,
        {{0x0082, u"Disconnect from Home network?", 0, 36, 7, 157, 24, 1474},
         {0x0080, u"Do not show this again", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 36, 110, 10, 1473},
         {0x0080, u"Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 88, 53, 50, 14, IDOK},
         {0x0080, u"No", BS_PUSHBUTTON | WS_TABSTOP, 143, 53, 50, 14, IDCANCEL}});
    // From the check box one Tab reaches "Yes" and two reach "No". So Return alone presses the
    // default "Yes" (IDOK), while Tab, Tab, Return ends with IDCANCEL because the focused "No" has
    // become the default.
    struct {
        std::vector<std::string> keys;  // after the box has the focus (on the check box)
        INT_PTR result;
    } const runs[] = {
        {{"Return"}, IDOK},
        {{"Tab", "Tab", "Return"}, IDCANCEL},  // Enter on "No" answers no
        {{"Tab", "Tab", "space"}, IDCANCEL},
        {{"Tab", "space"}, IDOK},
        {{"Escape"}, IDCANCEL},
    };
    for (const auto& run : runs) {
        std::atomic<HWND> shown{nullptr};
        std::string problem;
        // The modal call below blocks the test's thread until the box ends, so the keys have to
        // come from a second thread.
        std::thread user([&] {
            if (!PollUntil([&] { return shown.load() != nullptr; })) {
                problem = "no box";
                return;
            }
            HWND box = shown;
            const uint64_t xid = MappedXWindow(box, false);
            // The keys go to whichever window has the focus on the display, so none is sent before
            // the server names the box as active.
            if (!xid || !PollUntil([&] { return ActiveXWindow() == xid; })) {
                problem = "the box never got the focus";
                // Ending the box lets the modal call return; otherwise the test would never reach
                // join(). -2 equals neither expected result, so the run fails on the result too.
                EndDialog(box, -2);
                return;
            }
            for (const std::string& key : run.keys) Tool({"xdotool", "key", "--delay", "30", key});
            if (!PollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
                problem = "the keys never ended the box";
                EndDialog(box, -2);
            }
        });
        g_shownBoxX11 = &shown;
        const INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                                       &ShownBoxProc, 0);
        // Cleared before `shown` goes out of scope, so that a later box cannot write through a
        // dangling pointer.
        g_shownBoxX11 = nullptr;
        // `problem` is a plain string written by the other thread; only after the join may it be
        // read here.
        user.join();
        std::string keys;
        for (const std::string& k : run.keys) keys += k + " ";
        EXPECT_EQ(problem, "") << keys;
        EXPECT_EQ(result, run.result) << keys;
    }
}

}  // namespace
