// One control of every class in a dialog made from a template, driven
// headless by mouse and keys, with the clipboard between two of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "DialogTemplate.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"

namespace zuvo::test {
namespace {

// Holds pairs of control id and code in order of arrival. The dialog procedure is a plain callback
// with no fixture to write to, so the log is a static that outlives a test and must be cleared
// before use.
std::vector<std::pair<UINT, UINT>>& DialogLog() {
    static std::vector<std::pair<UINT, UINT>> log;
    return log;
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE elsewhere leaves
// default handling in place after the logging. Scroll codes are raised by 0x1000 to keep them
// apart from WM_COMMAND codes: SB_LINERIGHT is 1 and is logged as 0x1001.
INT_PTR DialogProcStd(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) DialogLog().emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (msg == WM_HSCROLL)
        DialogLog().emplace_back(static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))),
                                 0x1000u + LOWORD(wParam));
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Searches the whole log, so a match means the notice came at some time since the last clear, not
// that it came just now or only once.
bool Logged(UINT id, UINT code) {
    for (const auto& e : DialogLog())
        if (e.first == id && e.second == code) return true;
    return false;
}

using StandardControls = ControlsTest;

TEST_F(StandardControls, EveryKindAnswersMouseKeysAndClipboardInOneDialog) {
    DialogLog().clear();
    // Each row gives the predefined class atom, text, style, position and size in dialog units,
    // and control id. The order matters for the radio buttons: WS_GROUP on 109 opens their group
    // and WS_GROUP on 111 closes it, so 109 and 110 exclude each other.
    const std::vector<zuvo::test::DialogTemplateItem> items = {
        {0x0080, u"&Press", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 150, 70, 14, 101},
        {0x0082, u"A label that tells", SS_NOTIFY, 10, 8, 150, 10, 102},
        {0x0081, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 22, 150, 12, 103},
        {0x0083, u"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10, 40, 110, 60, 104},
        {0x0085, u"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 130, 40, 110, 80, 105},
        {0x0084, u"", SBS_HORZ, 10, 105, 110, 10, 106},
        {0x0080, u"Options", BS_GROUPBOX, 130, 60, 110, 60, 107},
        {0x0080, u"Remember me", BS_AUTOCHECKBOX | WS_TABSTOP, 136, 72, 90, 10, 108},
        {0x0080, u"First", BS_AUTORADIOBUTTON | WS_GROUP, 136, 86, 90, 10, 109},
        {0x0080, u"Second", BS_AUTORADIOBUTTON, 136, 100, 90, 10, 110},
        {0x0082, u"", SS_ETCHEDHORZ | WS_GROUP, 10, 140, 230, 2, 111},
        {0x0081, u"C:\\Program Files\\Zuvo\\a folder with a long name\\settings.ini",
         ES_AUTOHSCROLL | ES_READONLY | WS_DISABLED | WS_BORDER, 10, 120, 110, 12, 112},
    };
    std::vector<WORD> tmpl = zuvo::test::BuildDialogTemplate(u"Controls", 250, 170, items);
    // The dialog is modeless, so the call returns at once and the test itself pumps the messages
    // between its steps.
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr,
                                          &DialogProcStd, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
    Pump();
    HWND list = GetDlgItem(dlg, 104), combo = GetDlgItem(dlg, 105), edit = GetDlgItem(dlg, 103);
    for (const char16_t* s : {u"Home network", u"Office", u"Cafe hotspot", u"Airport"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char16_t* s : {u"first@example.test", u"second@example.test"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // With a range of 0 to 20 and a page of 5 the position can go up to 20 - 5 + 1 = 16, so
    // starting at 3 leaves room for a step to the right.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 20, 5, 3, 0};
    SetScrollInfo(GetDlgItem(dlg, 106), SB_CTL, &si, TRUE);
    // Checked beforehand so that the later click on 110 has a check mark to take away.
    SendMessageW(GetDlgItem(dlg, 109), BM_SETCHECK, BST_CHECKED, 0);
    PathSetDlgItemPathW(dlg, 112, u"C:\\Program Files\\Zuvo\\a folder with a long name\\settings.ini");
    WCHAR shortened[128];
    GetDlgItemTextW(dlg, 112, shortened, 128);
    // The path is too long for the control, so its middle gives way to an ellipsis while the file
    // name stays whole.
    EXPECT_NE(std::u16string(shortened).find(u"...\\settings.ini"), std::u16string::npos);
    Pump();

    ClickIn(GetDlgItem(dlg, 101), 10, 5);
    EXPECT_TRUE(Logged(101, BN_CLICKED));
    ClickIn(GetDlgItem(dlg, 102), 5, 5);
    EXPECT_TRUE(Logged(102, STN_CLICKED));
    ClickIn(GetDlgItem(dlg, 108), 5, 5);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), BST_CHECKED);
    ClickIn(GetDlgItem(dlg, 110), 5, 5);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 110), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 109), BST_UNCHECKED);

    // Typed into the edit, copied, pasted into the combo box's edit.
    ClickIn(edit, 5, 5);
    zuvo::ui::headless::Type(u"copy me");
    Pump();
    EXPECT_TRUE(Logged(103, EN_CHANGE));
    // Ctrl+C copies only what is selected, so the whole text is selected first; 0 to -1 means all
    // of it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    zuvo::ui::headless::KeyDown(VK_CONTROL);
    zuvo::ui::headless::KeyPress('C');
    zuvo::ui::headless::KeyUp(VK_CONTROL);
    Pump();
    // A drop-down combo box hands the focus on to its inner edit, which is where the paste
    // arrives.
    SetFocus(combo);
    zuvo::ui::headless::KeyDown(VK_CONTROL);
    zuvo::ui::headless::KeyPress('V');
    zuvo::ui::headless::KeyUp(VK_CONTROL);
    Pump();
    WCHAR comboText[64];
    GetWindowTextW(combo, comboText, 64);
    EXPECT_EQ(std::u16string(comboText), u"copy me");
    EXPECT_TRUE(Logged(105, CBN_EDITCHANGE));

    // A row chosen by the mouse, another by the keyboard.
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // The click lands 2 pixels below the top of row 1, selects it and gives the list the focus, so
    // the Down key then moves the selection from 1 to 2.
    ClickIn(list, 5, row.top + 2);
    EXPECT_TRUE(Logged(104, LBN_SELCHANGE));
    zuvo::ui::headless::KeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);

    // The scroll bar's right arrow asks for a line.
    HWND bar = GetDlgItem(dlg, 106);
    RECT br{};
    GetClientRect(bar, &br);
    ClickIn(bar, br.right - 3, br.bottom / 2);
    EXPECT_TRUE(Logged(106, 0x1000u + SB_LINERIGHT));
    // Letting go of the arrow ends the scrolling with a notice of its own, after the line request.
    EXPECT_TRUE(Logged(106, 0x1000u + SB_ENDSCROLL));

    // The combo box's list, dropped by its button and closed by a choice.
    RECT cr{};
    GetClientRect(combo, &cr);
    ClickIn(combo, cr.right - 5, cr.bottom / 2);
    EXPECT_TRUE(Logged(105, CBN_DROPDOWN));
    // The pasted text matches no row, so nothing is selected in the list and Down takes the first
    // row; Enter accepts it and closes the list.
    zuvo::ui::headless::KeyPress(VK_DOWN);
    zuvo::ui::headless::KeyPress(VK_RETURN);
    Pump();
    EXPECT_TRUE(Logged(105, CBN_CLOSEUP));
    GetWindowTextW(combo, comboText, 64);
    EXPECT_EQ(std::u16string(comboText), u"first@example.test");

    SetFocus(edit);
    Pump();
    std::string path = m_root.Path() + "/controls.png";
    std::u16string wide = zuvo::text::FromUtf8(path);
    ASSERT_TRUE(DumpWindowToPng(dlg, wide.c_str()));
    // Setting this variable writes a second picture to the path it names; the outcome of the test
    // does not depend on it.
    if (const char* docs = std::getenv("ZUVO_CONTROLS_PNG")) {
        std::u16string out = zuvo::text::FromUtf8(docs);
        DumpWindowToPng(dlg, out.c_str());
    }
    DestroyWindow(dlg);
}

}  // namespace
}  // namespace zuvo::test
