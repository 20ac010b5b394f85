/*
 * Drives edit controls on the headless screen and reads back their text, selection, clipboard,
 * line positions, caret, repaint area and pixels. Keys and mouse events go through the thread's
 * queue and take effect when it is pumped, while messages sent with SendMessageW act at once, so a
 * test pumps between its keys and its checks. The host window of the fixture counts the
 * notifications by control id, and those counts add up over a test. Where a result is hard to
 * state directly, a second edit of the same size is given the expected content and the two are
 * compared.
 */
#include <string>
#include <vector>

#include "ControlsTestSupport.h"

namespace zuvo::test {
namespace {

using EditTest = ControlsTest;

// The buffer holds 511 characters and the terminator, so longer text would come back cut. The
// string is built from the returned count, which makes an empty edit give an empty string.
std::u16string EditText(HWND edit) {
    WCHAR buf[512];
    int n = GetWindowTextW(edit, buf, 512);
    return std::u16string(buf, static_cast<size_t>(n));
}

// Both ends are read through pointers, because the message's packed return value has just 16 bits
// for each. The end is exclusive, and equal ends mean a bare caret.
std::pair<DWORD, DWORD> Sel(HWND edit) {
    DWORD a = 0, b = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

// The modifier goes down before the key and up after it, so the key is handled with the modifier
// held. The events are queued; the caller pumps.
void Chord(UINT modifier, UINT key) {
    zuvo::ui::headless::KeyDown(modifier);
    zuvo::ui::headless::KeyPress(key);
    zuvo::ui::headless::KeyUp(modifier);
}

// A failed open gives a text of its own, so it can't pass for an empty clipboard; without CF_TEXT
// data the result is empty. The text is copied before the clipboard is closed, because the handle
// belongs to the clipboard.
std::string ClipboardText() {
    std::string out;
    if (!OpenClipboard(nullptr)) return "<not open>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) out = static_cast<const char*>(GlobalLock(h));
    CloseClipboard();
    return out;
}

TEST_F(EditTest, TypingShiftSelectionClipboardAndUndo) {
    HWND edit = Make(u"Edit", u"", ES_AUTOHSCROLL | WS_BORDER, 10, 10, 200, 22, 10);
    SetFocus(edit);
    Pump();
    zuvo::ui::headless::Type(u"hello world");
    Pump();
    EXPECT_EQ(EditText(edit), u"hello world");
    // "hello world" has 11 characters, and each one typed sends one EN_UPDATE and one EN_CHANGE.
    EXPECT_EQ(Count(10, EN_CHANGE), 11);
    EXPECT_EQ(Count(10, EN_UPDATE), 11);
    EXPECT_EQ(Count(10, EN_SETFOCUS), 1);
    EXPECT_TRUE(zuvo::ui::GetCaretInfo().visible);
    EXPECT_EQ(zuvo::ui::GetCaretInfo().hwnd, edit);

    // Home puts the caret at 0, and five Rights with Shift held stretch the selection over
    // "hello", 0 to 5.
    zuvo::ui::headless::KeyPress(VK_HOME);
    zuvo::ui::headless::KeyDown(VK_SHIFT);
    for (int i = 0; i < 5; ++i) zuvo::ui::headless::KeyPress(VK_RIGHT);
    zuvo::ui::headless::KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{0}, DWORD{5}));
    Chord(VK_CONTROL, 'C');
    Pump();
    EXPECT_EQ(ClipboardText(), "hello");

    // Ctrl+Right goes to the next word; Shift+End selects to the end.
    zuvo::ui::headless::KeyPress(VK_HOME);
    // From 0 the caret passes "hello" and the space and stops at 6, where "world" starts. That 6
    // is then the anchor from which Shift+End reaches 11.
    Chord(VK_CONTROL, VK_RIGHT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{6}, DWORD{6}));
    Chord(VK_SHIFT, VK_END);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{6}, DWORD{11}));

    // End drops the selection from 6 to 11 first; otherwise the paste would replace "world"
    // instead of following it.
    zuvo::ui::headless::KeyPress(VK_END);
    Chord(VK_CONTROL, 'V');
    Pump();
    EXPECT_EQ(EditText(edit), u"hello worldhello");
    // The undo takes back the five pasted characters as one step and leaves the typed text alone.
    Chord(VK_CONTROL, 'Z');
    Pump();
    EXPECT_EQ(EditText(edit), u"hello world");
    // After an undo there is still something to undo, namely the undo itself.
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, WM_UNDO, 0, 0);  // undoing the undo puts the paste back
    EXPECT_EQ(EditText(edit), u"hello worldhello");

    // 0 and -1 select the whole text, so the cut empties the edit and puts its 16 characters on
    // the clipboard in place of "hello".
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Chord(VK_CONTROL, 'X');
    Pump();
    EXPECT_EQ(EditText(edit), u"");
    EXPECT_EQ(ClipboardText(), "hello worldhello");

    // A selection by the mouse: press at the start, drag to the end.
    SetWindowTextW(edit, u"drag me");
    // The points are in the edit's client area, with y about halfway down its 22 pixels. The
    // release near the right border selects up to the end of the text, 7.
    DragIn(edit, POINT{2, 10}, POINT{190, 10});
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{0}, DWORD{7}));
    // Backspace removes the selection, Delete the next character.
    zuvo::ui::headless::KeyPress(VK_BACK);
    // The selected "drag me" is gone by now, so "ab" is the whole text; Home and Delete then take
    // the "a" and leave "b".
    zuvo::ui::headless::Type(u"ab");
    zuvo::ui::headless::KeyPress(VK_HOME);
    zuvo::ui::headless::KeyPress(VK_DELETE);
    Pump();
    EXPECT_EQ(EditText(edit), u"b");
}

// The start and end as sent, and the ordered pair that EM_GETSEL must report for them.
struct SelCase {
    int start, end;
    DWORD a, b;
};

TEST_F(EditTest, SetSelIsClampedAndOrdered) {
    HWND edit = Make(u"Edit", u"abcdef", ES_AUTOHSCROLL, 10, 10, 200, 22, 11);
    // The text has 6 characters. An end of -1 means the end of the text, and anything past it is
    // cut to 6: 65535 and 0 become 6 and 0, then are ordered to 0 and 6. A start of -5 is a huge
    // number once unsigned, so it is cut to 6 as well and gives 2 to 6 with the end 2.
    const SelCase cases[] = {{2, 4, 2, 4},   {4, 2, 2, 4},  {0, -1, 0, 6}, {65535, 0, 0, 6},
                             {10, 20, 6, 6}, {-5, 2, 2, 6}, {3, 3, 3, 3}};
    for (const SelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.end);
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), static_cast<LPARAM>(c.end));
        EXPECT_EQ(Sel(edit), std::make_pair(c.a, c.b));
    }
    // -1 as the start drops the selection and keeps the caret.
    SendMessageW(edit, EM_SETSEL, 1, 4);
    // The earlier selection ran from 1 to 4 with the caret at its end, so what remains is a bare
    // caret at 4.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{4}, DWORD{4}));

    // The caret never splits a surrogate pair.
    SetWindowTextW(edit, u"a\U0001F600b");
    // The text is four UTF-16 units: "a", the two halves of the emoji, and "b". Position 2 lies
    // between the halves, so the caret goes back to 1.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{1}, DWORD{1}));
    SetFocus(edit);
    // One Right crosses both halves, from 1 to 3, and one Backspace removes both.
    zuvo::ui::headless::KeyPress(VK_RIGHT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{3}, DWORD{3}));
    zuvo::ui::headless::KeyPress(VK_BACK);
    Pump();
    EXPECT_EQ(EditText(edit), u"ab");
}

TEST_F(EditTest, LimitCutsTypingPastingAndTextWithMaxText) {
    HWND edit = Make(u"Edit", u"", ES_AUTOHSCROLL, 10, 10, 200, 22, 12);
    // The limit that holds before any EM_LIMITTEXT is sent.
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
    SetFocus(edit);
    // Five of the seven characters fit; "f" and "g" are refused, and each refusal sends
    // EN_MAXTEXT, hence the count of 2.
    zuvo::ui::headless::Type(u"abcdefg");
    Pump();
    EXPECT_EQ(EditText(edit), u"abcde");
    EXPECT_EQ(Count(12, EN_MAXTEXT), 2);

    // A paste longer than the room left is cut.
    SetWindowTextW(edit, u"ab");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Five digits and the terminating null that CF_TEXT data needs. Once SetClipboardData succeeds
    // the system owns the block, so it must not be freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::char_traits<char>::copy(static_cast<char*>(GlobalLock(block)), "12345", 6);
    ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
    // With the caret after "ab" there is room for 5 - 2 = 3 characters, so "123" goes in. The cut
    // paste sends one more EN_MAXTEXT, which raises the running count from 2 to 3.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(EditText(edit), u"ab123");
    EXPECT_EQ(Count(12, EN_MAXTEXT), 3);

    // The limit is the user's: the program's own text is kept whole.
    SetWindowTextW(edit, u"toolongtext");
    // These 11 characters exceed the limit of 5, which is still set.
    EXPECT_EQ(EditText(edit), u"toolongtext");

    // A clipboard without text pastes nothing.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 4);
    // A format other than CF_TEXT: the clipboard holds data, yet nothing that could be pasted as
    // text.
    ASSERT_NE(SetClipboardData(0xC123u, other), nullptr);
    CloseClipboard();
    SetWindowTextW(edit, u"x");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(EditText(edit), u"x");

    // A read-only edit takes no typing and asks for the static colours.
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    zuvo::ui::headless::Type(u"zz");
    colors_.clear();
    // A paint is what makes the edit ask its parent for colours. Invalidating and updating forces
    // one now, and the list was cleared just before, so its last entry comes from this paint.
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    EXPECT_EQ(EditText(edit), u"x");
    ASSERT_FALSE(colors_.empty());
    EXPECT_EQ(colors_.back().first, WM_CTLCOLORSTATIC);
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    // The same check once the edit is writable again, so the colour request has to follow the
    // current state and not the one at creation.
    colors_.clear();
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    ASSERT_FALSE(colors_.empty());
    EXPECT_EQ(colors_.back().first, WM_CTLCOLOREDIT);
}

// Whether two windows of one size show the same pixels.
bool SamePixels(HWND a, HWND b) {
    // The size is taken from the first window alone, so the second must be at least as large. Both
    // must be painted already, because the pixels are read from their DCs. The scan stops at the
    // first difference.
    RECT r{};
    GetClientRect(a, &r);
    HDC da = GetDC(a), db = GetDC(b);
    bool same = true;
    for (int y = 0; y < r.bottom && same; ++y)
        for (int x = 0; x < r.right && same; ++x) same = GetPixel(da, x, y) == GetPixel(db, x, y);
    ReleaseDC(a, da);
    ReleaseDC(b, db);
    return same;
}

TEST_F(EditTest, PasswordEditKeepsItsTextAndShowsDots) {
    HWND secret = Make(u"Edit", u"abc", ES_PASSWORD | ES_AUTOHSCROLL, 10, 10, 150, 22, 13);
    // This edit spells out the mask character, once for each letter of "abc", so a masked edit
    // must look exactly like it.
    HWND dots = Make(u"Edit", u"\u25CF\u25CF\u25CF", ES_AUTOHSCROLL, 10, 40, 150, 22, 14);
    HWND plain = Make(u"Edit", u"abc", ES_AUTOHSCROLL, 10, 70, 150, 22, 15);
    SendMessageW(secret, EM_SETPASSWORDCHAR, 0x25CF, 0);
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
    Pump();
    EXPECT_EQ(EditText(secret), u"abc");
    EXPECT_TRUE(SamePixels(secret, dots));
    // The counterpart of the check above: it would fail if the comparison passed merely because
    // the edits had drawn no text.
    EXPECT_FALSE(SamePixels(secret, plain));
    // Copying a password is refused.
    SendMessageW(secret, EM_SETSEL, 0, -1);
    // The whole text is selected first, so an empty selection can't be the reason that nothing is
    // copied.
    SendMessageW(secret, WM_COPY, 0, 0);
    EXPECT_NE(ClipboardText(), "abc");
    // Character 0 shows the text.
    SendMessageW(secret, EM_SETPASSWORDCHAR, 0, 0);
    // The selection is dropped so that no highlight can make the pixels differ from the plain
    // edit, which has none.
    SendMessageW(secret, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    Pump();
    // Clearing the character also takes ES_PASSWORD out of the window's style.
    EXPECT_EQ(GetWindowLongW(secret, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_TRUE(SamePixels(secret, plain));
}

TEST_F(EditTest, ContextMenuOffersTheEditingCommandsUnlessReadOnly) {
    HWND edit = Make(u"Edit", u"pick all", ES_AUTOHSCROLL, 10, 10, 200, 22, 17);
    SetFocus(edit);
    // A bare caret in the middle, so that a "Select All" is sure to change the selection.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    Pump();
    // A right click opens the menu; its "Select &All" is chosen by its letter.
    POINT p{20, 10};
    // The headless click takes screen coordinates, so the client point is converted.
    ClientToScreen(edit, &p);
    zuvo::ui::headless::Click(p.x, p.y, zuvo::ui::MouseButton::Right);
    // The letter is queued before the pump, so it is already waiting when the menu opens and runs
    // its own message loop.
    zuvo::ui::headless::KeyPress('A');
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{0}, DWORD{8}));
    // A read-only edit shows no menu: the letter then reaches the edit, which ignores it.
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    // The caret returns to 2, since the earlier 0 to 8 would hide whether anything got selected
    // this time.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    zuvo::ui::headless::Click(p.x, p.y, zuvo::ui::MouseButton::Right);
    zuvo::ui::headless::KeyPress('A');
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(DWORD{2}, DWORD{2}));
    EXPECT_EQ(EditText(edit), u"pick all");
}

TEST_F(EditTest, MultiLineHistoryScrolledToTheBottomShowsTheLastLine) {
    HWND edit = Make(u"Edit", u"", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL, 10, 10, 220, 100, 16,
                     WS_EX_CLIENTEDGE);
    std::u16string text;
    for (int i = 0; i < 30; ++i) {
        // The break goes before each line but the first, so the text ends with a line's letters
        // and not with an empty thirtieth-and-first line.
        if (i) text += u"\r\n";
        text += u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    }
    SetWindowTextW(edit, text.c_str());
    // The history grows at its end even though the user cannot type into it.
    const auto len = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    // An empty selection at the end makes the replacement an append. The length is 30 * 6 letters
    // and 29 * 2 break characters, 238.
    SendMessageW(edit, EM_SETSEL, len, static_cast<LPARAM>(len));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"\r\nlast"));
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 31);
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    const int first = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    RECT rc{};
    GetClientRect(edit, &rc);
    HDC dc = GetDC(edit);
    TEXTMETRICW tm{};
    // A fresh DC has another font, so the font the edit's text is measured by must be selected
    // before the metrics are read.
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetStockObject(DEFAULT_GUI_FONT)));
    GetTextMetricsW(dc, &tm);
    ReleaseDC(edit, dc);
    // The division drops a line that is partly visible; the client area already leaves out the
    // edge and the scroll bar.
    const int visible = rc.bottom / tm.tmHeight;
    EXPECT_GT(first, 0);
    EXPECT_EQ(first + visible, 31);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), first);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 30, 0), static_cast<LRESULT>(len + 2));
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 31, 0), -1);
    // Lines scroll back up by EM_LINESCROLL and SB_TOP.
    SendMessageW(edit, EM_LINESCROLL, 0, -2);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), first - 2);
    SendMessageW(edit, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// A character typed within a line repaints that line from the change on; a
// line break, or a change that scrolls the text, repaints the whole edit.
TEST_F(EditTest, TypingRepaintsTheChangedLinesRestUnlessTheLinesOrTheViewMove) {
    HWND edit = Make(u"Edit", u"", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, 10, 10, 300, 120,
                     30);
    // The reference edit has the same styles and size, so its pixels can be compared one to one.
    HWND whole = Make(u"Edit", u"", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, 10, 140, 300, 120,
                      31);
    RECT client{};
    GetClientRect(edit, &client);
    HDC dc = GetDC(edit);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(edit, dc);
    struct Case {
        const char* what;
        DWORD from, to;  // the selection typed over
        char16_t typed;
        bool whole;
    };
    // The lines start at 0, 17 and 34. So 31 is before the last letter of "the middle line", 11 is
    // before "here", and 21 to 24 covers "mid". The start 0 in the last case is a mark for the
    // long line, not a position.
    const Case cases[] = {
        {"near the end of the middle line", 31, 31, u'x', false},
        {"in the middle of the first line", 11, 11, u'y', false},
        {"over a selection within a line", 21, 24, u'z', false},
        {"a line break", 11, 11, u'\r', true},
        {"past the right edge", 0, 0, u'w', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 80 letters are wider than the edit. They are added as a fourth line, which starts at
        // 40, just for the case marked by 0.
        const std::u16string line(c.from == 0 ? 80 : 15, u'm');
        SetWindowTextW(edit,
                       (u"first line here\r\nthe middle line\r\nlast" + (c.from == 0 ? u"\r\n" + line : u"")).c_str());
        if (c.from == 0) {
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 40, 40);  // the start of the long line, its end past the edge
            SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            // The caret goes to 120, the long line's end, with no EM_SCROLLCARET after it, so
            // bringing it into view is left to the typed character.
            SendMessageW(edit, EM_SETSEL, 40 + 80, 40 + 80);
        } else {
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, c.from, static_cast<LPARAM>(c.to));
        }
        // Paints what setting the text and selection left pending. The update rectangle read later
        // then comes from the typed character alone.
        UpdateWindow(edit);
        POINT at{};
        GetCaretPos(&at);
        if (c.to != c.from) {
            // The caret sits at the selection's end: the change begins at its start.
            SendMessageW(edit, EM_SETSEL, c.from, static_cast<LPARAM>(c.from));
            GetCaretPos(&at);
            SendMessageW(edit, EM_SETSEL, c.from, static_cast<LPARAM>(c.to));
            // Putting the selection back can invalidate its highlight again, so this is painted
            // too before the check that nothing is pending.
            UpdateWindow(edit);
        }
        RECT update{};
        ASSERT_FALSE(GetUpdateRect(edit, &update, FALSE));
        // The character is sent and not queued, so no paint can run before the update rectangle is
        // read.
        SendMessageW(edit, WM_CHAR, c.typed, 0);
        ASSERT_TRUE(GetUpdateRect(edit, &update, FALSE));
        if (c.whole) {
            EXPECT_EQ(update.left, 0);
            EXPECT_EQ(update.top, 0);
            EXPECT_EQ(update.right, client.right);
            EXPECT_EQ(update.bottom, client.bottom);
            continue;
        }
        EXPECT_EQ(update.top, at.y);
        EXPECT_EQ(update.bottom, at.y + tm.tmHeight);
        EXPECT_EQ(update.right, client.right);
        // The repaint may start a little left of the change, by less than a line's height: with a
        // height of 16 and the caret at x = 50, from 35 to 50.
        EXPECT_LE(update.left, at.x);
        EXPECT_GT(update.left, at.x - tm.tmHeight);
        // What is shown then is what an edit painted whole with the same text
        // and caret shows (the caret splits a line's text where it stands).
        UpdateWindow(edit);
        // The pixels are kept row by row, at y * width + x, before the focus moves to the other
        // edit, as losing it can change how this one is drawn.
        std::vector<COLORREF> shown;
        HDC dc = GetDC(edit);
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) shown.push_back(GetPixel(dc, x, y));
        ReleaseDC(edit, dc);
        const auto [selA, selB] = Sel(edit);
        SetWindowTextW(whole, EditText(edit).c_str());
        SetFocus(whole);
        SendMessageW(whole, EM_SETSEL, selA, static_cast<LPARAM>(selB));
        UpdateWindow(whole);
        dc = GetDC(whole);
        int differ = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                differ += shown[static_cast<size_t>(y * client.right + x)] != GetPixel(dc, x, y);
        ReleaseDC(whole, dc);
        EXPECT_EQ(differ, 0);
    }
}

// The lines and the caret's place after edits anywhere in the text, against
// an edit that is given the resulting text whole.
TEST_F(EditTest, EditsAnywhereLeaveTheLinesAndTheCaretOfAFreshLayout) {
    const DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
    HWND edit = Make(u"Edit", u"", style, 10, 10, 600, 200, 20);
    HWND fresh = Make(u"Edit", u"", style, 10, 220, 600, 200, 21);
    SetWindowTextW(edit, u"first line\r\nsecond\r\nthird");
    struct Case {
        const char* what;
        DWORD from, to;  // the selection replaced
        const char16_t* insert;
    };
    // The cases build on each other, so each offset refers to the text the previous ones left. The
    // 25 characters grow to 27, which moves "second" to 14, then to 28, so the end at 29 is cut to
    // 28. Later "1st\rst\n line" loses the "st" at 4 to 6, and the lone return and line feed meet
    // to form one line break. A change in the order or in one insertion shifts the offsets after
    // it.
    const Case cases[] = {
        {"typed in the middle of a line", 3, 3, u"XY"},
        {"typed at a line's start", 14, 14, u"Q"},
        {"typed at the end", 29, 29, u"!"},
        {"a word replaced within a line", 0, 5, u"1st"},
        {"a line break typed", 4, 4, u"\r\n"},
        {"a line break taken away", 4, 6, u""},
        {"a lone return before a new line's text", 3, 3, u"\r"},
        {"a lone line feed typed", 6, 6, u"\n"},
        {"the text between a lone return and a lone line feed taken away", 4, 6, u""},
        {"a character after a pair's first half", 0, 0, u"\xD835"},
        {"the pair's second half typed after it", 1, 1, u"\xDC00z"},
        {"a range over two lines replaced", 2, 20, u"mid"},
        {"everything taken away", 0, 0xFFFF, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other edit took the focus in the previous round. The caret belongs to the focused
        // window, so each position is read while its own edit has the focus.
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, c.from, static_cast<LPARAM>(c.to));
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.insert));
        POINT caret{};
        GetCaretPos(&caret);
        const auto [selA, selB] = Sel(edit);
        const std::u16string text = EditText(edit);
        SetWindowTextW(fresh, text.c_str());
        SetFocus(fresh);
        SendMessageW(fresh, EM_SETSEL, selA, static_cast<LPARAM>(selB));
        SendMessageW(fresh, EM_SCROLLCARET, 0, 0);
        POINT expected{};
        GetCaretPos(&expected);
        EXPECT_EQ(caret.x, expected.x);
        EXPECT_EQ(caret.y, expected.y);
        const LRESULT lines = SendMessageW(fresh, EM_GETLINECOUNT, 0, 0);
        // Stops the test on a mismatch, since the loop below would then compare lines that one of
        // the edits doesn't have.
        ASSERT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), lines);
        for (LRESULT i = 0; i < lines; ++i) {
            const LRESULT start = SendMessageW(fresh, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
            EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0), start) << "line " << i;
            // EM_LINELENGTH takes a character position and not a line number, hence the line's
            // start.
            EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0),
                      SendMessageW(fresh, EM_LINELENGTH, static_cast<WPARAM>(start), 0))
                << "line " << i;
        }
    }
}

}  // namespace
}  // namespace zuvo::test
