// The skinned statics, edits, frames, group boxes and sliders.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CBaseBitmap.h"
#include "CODCombo.h"
#include "CODEdit.h"
#include "CODGroupBox.h"
#include "CODSlider.h"
#include "CODStatic.h"
#include "CProperty.h"
#include "ILinkHandler.h"
#include "NRegEntries.h"
#include "ScopedEnv.h"
#include "SkinnedControlsSupport.h"
#include "platform/Clipboard.h"
#include "platform/Registry.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"

namespace {

using zuvo::test::PumpSkinned;
using zuvo::test::PumpUntil;
namespace headless = zuvo::ui::headless;

// ---- Statics ----

class ProbeStatic : public CODStatic {
public:
    int paints = 0;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        ++paints;
        CODStatic::DrawItem(item);
    }
};

class RecordingHandler : public ILinkHandler {
public:
    std::vector<UINT> clicked;
    void OnLinkClicked(UINT controlId) override { clicked.push_back(controlId); }
};

class SkinnedStatics : public zuvo::test::SkinnedControlsTest {};

TEST_F(SkinnedStatics, AnAmpersandShowsAsItselfAndTheWindowTextHoldsItTwice) {
    ProbeStatic s;
    ASSERT_TRUE(s.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 40), &host_, 501));
    s.SetWindowTextW(u"Tom & Jerry");
    CString text;
    s.GetWindowText(text);
    EXPECT_EQ(text.Str(), u"Tom && Jerry");
    // The shown text is as wide as the ampersand drawn literally.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFontW(CStaticProps::FONT_HEIGHT, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    CFont* previous = dc.SelectObject(&font);
    CRect literal(0, 0, 0, 0);
    dc.DrawText(u"Tom & Jerry", -1, &literal, DT_CALCRECT | DT_NOCLIP | DT_NOPREFIX);
    dc.SelectObject(previous);
    EXPECT_EQ(s.GetTextRect().Width(), literal.Width());
}

TEST_F(SkinnedStatics, TheSameTextTwiceRepaintsOnce) {
    ProbeStatic s;
    ASSERT_TRUE(s.Create(u"first", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 40), &host_, 502));
    PumpSkinned();
    const int before = s.paints;
    s.SetWindowTextW(u"second");
    PumpSkinned();
    s.SetWindowTextW(u"second");
    PumpSkinned();
    EXPECT_EQ(s.paints, before + 1);
}

// Whether some pixel of the area has exactly that colour.
bool Shows(const zuvo::test::TestPicture& p, const RECT& area, COLORREF colour) {
    const uint32_t want = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (p.At(x, y) == want) return true;
    return false;
}

TEST_F(SkinnedStatics, ADisabledStaticPaintsInTheDisabledColourAndKeepsItsOwn) {
    ProbeStatic s;
    ASSERT_TRUE(s.Create(u"IIII HHHH", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 40), &host_, 503));
    // Stems wide enough to have pixels of the pure text colour.
    CTextProps large = NTextProps::BoldStaticProps;
    large.m_FontHeight = 30;
    s.SetProps(large);
    s.SetTextColor(RGB(200, 0, 0), TRUE);
    s.SetTextBackGround(RGB(255, 255, 255));
    const RECT area{10, 10, 300, 40};
    s.EnableWindow(FALSE);
    zuvo::test::TestPicture shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "static-disabled");
    ASSERT_EQ(shown.width, 600);
    EXPECT_TRUE(Shows(shown, area, CODStatic::STATIC_DISABLED_TEXT_COLOR));
    EXPECT_FALSE(Shows(shown, area, RGB(200, 0, 0)));
    s.EnableWindow(TRUE);
    shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "static-enabled");
    EXPECT_TRUE(Shows(shown, area, RGB(200, 0, 0)));
    EXPECT_FALSE(Shows(shown, area, CODStatic::STATIC_DISABLED_TEXT_COLOR));
}

TEST_F(SkinnedStatics, ALinkWithAHandlerCallsItWithItsId) {
    ProbeStatic s;
    RecordingHandler handler;
    ASSERT_TRUE(s.Create(u"Forgot the password?", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host_, 504));
    s.SetHyperLink(&handler, true);
    headless::Click(20, 20);
    PumpSkinned();
    EXPECT_EQ(handler.clicked, std::vector<UINT>{504});
    EXPECT_EQ(s.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTCLIENT);
    s.RemoveHyperLink();
    headless::Click(20, 20);
    PumpSkinned();
    EXPECT_EQ(handler.clicked.size(), 1u) << "no longer a link";
}

TEST_F(SkinnedStatics, ALinkOpensWebAddressesOnlyThroughTheDesktopsOpener) {
    // A recording opener found on the PATH.
    const std::filesystem::path bin = std::filesystem::path(m_root.Path()) / "opener-bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path record = std::filesystem::path(m_root.Path()) / "opened.txt";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    }
    chmod((bin / "xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    zuvo::test::ScopedEnv onPath("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
    zuvo::test::ScopedEnv noOther("ZUVO_URL_OPENER", "");

    const std::filesystem::path document = std::filesystem::path(m_root.Path()) / "notes.txt";
    std::ofstream(document) << "a document";
    const std::string documentText = document.string();
    const std::u16string documentPath(documentText.begin(), documentText.end());
    const std::u16string fileUrl = u"file://" + documentPath;
    const std::u16string refused[] = {fileUrl, documentPath, u"javascript:alert(1)", u"http://127.0.0.1/a\nb"};
    int id = 510;
    for (const std::u16string& url : refused) {
        ProbeStatic s;
        ASSERT_TRUE(s.Create(u"link", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host_, static_cast<UINT>(++id)));
        s.SetHyperLink(url.c_str());
        headless::Click(20, 20);
        PumpSkinned();
        s.DestroyWindow();
    }
    ProbeStatic web;
    ASSERT_TRUE(web.Create(u"link", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host_, 520));
    web.SetHyperLink(u"http://127.0.0.1:9/help");
    headless::Click(20, 20);
    PumpSkinned();
    auto lines = [&record] {
        std::ifstream in(record);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    };
    ASSERT_TRUE(zuvo::test::Eventually([&] { return !lines().empty(); }));
    EXPECT_EQ(lines(), std::vector<std::string>{"http://127.0.0.1:9/help"}) << "nothing else was opened";
}

// ---- Edits ----

class ProbeEdit : public CODEdit {
public:
    using CODEdit::CODEdit;
    int menusReachingTheEdit = 0;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CONTEXTMENU) {
            ++menusReachingTheEdit;
            return 0;  // the standard menu would wait for a choice
        }
        return CODEdit::DefWindowProc(message, wParam, lParam);
    }
};

void PutOnClipboard(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::char_traits<char16_t>::copy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

class SkinnedEdits : public zuvo::test::SkinnedControlsTest {
protected:
    void TearDown() override {
        NRegEntries::SetPropUserId(nullptr);
        CProperty::Release();
        SkinnedControlsTest::TearDown();
    }
    static std::u16string TextOf(const CODEdit& e) { return e.GetText(false).Str(); }
};

TEST_F(SkinnedEdits, AForbiddenSpaceIsNeitherTypedNorPasted) {
    ProbeEdit e(u" ", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &host_, 601));
    e.SetFocus();
    PumpSkinned();
    headless::Type(u"ab cd");
    PumpSkinned();
    EXPECT_EQ(TextOf(e), u"abcd");
    PutOnClipboard(u"x y");
    e.SendMessage(WM_PASTE);
    EXPECT_EQ(TextOf(e), u"abcd") << "a paste with a forbidden character changes nothing";
    PutOnClipboard(u"xy");
    e.SendMessage(WM_PASTE);
    EXPECT_EQ(TextOf(e), u"abcdxy");
}

TEST_F(SkinnedEdits, PastesReplaceTheSelectionKeepEveryCharacterAndAreCutToTheLimit) {
    struct Case {
        const char* name;
        std::u16string text;
        int selStart, selEnd;
        UINT limit;
        std::u16string pasted;
        bool clipboard;  // false: an empty clipboard
        std::u16string expected;
    };
    const Case cases[] = {
        {"cut to the limit", u"abcdef", 2, 4, 8, u"12345", true, u"ab12345e"},
        {"any character", u"", 0, 0, 100, u"Z\u00fcrich \u20ac", true, u"Z\u00fcrich \u20ac"},
        {"empty clipboard", u"keep", 0, 4, 100, u"", false, u"keep"},
        {"empty text", u"keep", 0, 4, 100, u"", true, u"keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeEdit e(u"", u"");
        ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &host_, 602));
        e.SetLimitText(c.limit);
        e.SetWindowTextW(c.text.c_str());
        e.SetSel(c.selStart, c.selEnd);
        if (c.clipboard) {
            PutOnClipboard(c.pasted);
        } else {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            CloseClipboard();
        }
        e.SendMessage(WM_PASTE);
        EXPECT_EQ(TextOf(e), c.expected);
        e.DestroyWindow();
    }
}

TEST_F(SkinnedEdits, TypingClearsTheErrorColour) {
    ProbeEdit e(u"", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &host_, 603));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    auto background = [&] {
        host_.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                          reinterpret_cast<LPARAM>(e.GetSafeHwnd()));
        return dc.GetBkColor();
    };
    EXPECT_EQ(background(), CODEdit::BACK_COLOR);
    e.SetErrorColor();
    EXPECT_EQ(background(), CODEdit::ERROR_COLOR);
    e.SetFocus();
    PumpSkinned();
    headless::Type(u"a");
    PumpSkinned();
    EXPECT_EQ(background(), CODEdit::BACK_COLOR);
}

TEST_F(SkinnedEdits, EnterAndKeyReleasesAreCommandsToTheParentAndFocusSelectsAll) {
    ProbeEdit e(u"", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &host_, 604));
    e.SetWindowTextW(u"hello");
    e.SetSelectOnFocus();
    e.SetFocus();
    PumpSkinned();
    int start = -1, end = -1;
    e.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    host_.commands.clear();
    headless::KeyPress(VK_RETURN);
    PumpSkinned();
    EXPECT_EQ(host_.Count(CODEdit::CMD_ENTER, 0), 1);
    EXPECT_EQ(host_.Count(CODEdit::CMD_KEY_UP, 0), 1);
    headless::Type(u"x");
    PumpSkinned();
    EXPECT_EQ(host_.Count(CODEdit::CMD_ENTER, 0), 1);
    EXPECT_EQ(host_.Count(CODEdit::CMD_KEY_UP, 0), 2);
}

TEST_F(SkinnedEdits, AReadOnlyEditShowsNoMenu) {
    for (bool readOnly : {true, false}) {
        ProbeEdit e(u"", u"");
        ASSERT_TRUE(
            e.Create(WS_CHILD | WS_VISIBLE | (readOnly ? ES_READONLY : 0u), CRect(10, 10, 200, 34), &host_, 605));
        e.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(e.GetSafeHwnd()), MAKELPARAM(20, 20));
        EXPECT_EQ(e.menusReachingTheEdit, readOnly ? 0 : 1) << readOnly;
        e.DestroyWindow();
    }
}

struct IntCase {
    const char16_t* text;
    int expected;
};

TEST_F(SkinnedEdits, GetIntReadsTheLeadingNumber) {
    ProbeEdit e(u"", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &host_, 606));
    for (const IntCase& c :
         {IntCase{u"12abc", 12}, IntCase{u"-7", -7}, IntCase{u"", 0}, IntCase{u"x", 0}, IntCase{u"  42 ", 42}}) {
        e.SetWindowTextW(c.text);
        EXPECT_EQ(e.GetInt(), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

std::u16string ReadString(const std::u16string& keyPath, const WCHAR* name, bool& found) {
    found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
    char16_t buffer[512] = {};
    DWORD size = sizeof buffer - sizeof(char16_t);
    DWORD type = 0;
    found = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return buffer;
}

void WriteString(const std::u16string& keyPath, const WCHAR* name, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

TEST_F(SkinnedEdits, SaveAndLoadUseTheUsersKeyForAnEmptyPathAndTheDefaultForNothing) {
    const std::u16string userKey = u"Software\\Telvora\\Zuvo\\UserId3";
    NRegEntries::SetPropUserId(userKey.c_str());
    {
        ProbeEdit e(u"Mail", u"", u"", u"name@example.com");
        ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &host_, 607));
        e.SetWindowTextW(u"  me@home.example  ");
        e.Save();
        bool found = false;
        EXPECT_EQ(ReadString(userKey, u"Mail", found), u"me@home.example");
        EXPECT_TRUE(found);
        e.SetWindowTextW(u"   ");
        e.Save();
        EXPECT_EQ(ReadString(userKey, u"Mail", found), u"name@example.com") << "an empty edit saves its default";
    }
    struct Case {
        const char* name;
        bool stored;
        std::u16string value;
        std::u16string shown;
    };
    const std::u16string longValue(200, u'q');
    const Case cases[] = {{"stored", true, u"saved@example.com", u"saved@example.com"},
                          {"empty value", true, u"", u"name@example.com"},
                          {"longer than 128", true, longValue, longValue.substr(0, 128)},
                          {"missing", false, u"", u"name@example.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, u"Mail");
            RegCloseKey(key);
        }
        if (c.stored) WriteString(userKey, u"Mail", c.value);
        ProbeEdit e(u"Mail", u"", u"", u"name@example.com");
        ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &host_, 608));
        e.Load();
        EXPECT_EQ(TextOf(e), c.shown);
        e.DestroyWindow();
    }
}

TEST_F(SkinnedEdits, APasswordEditSavesNothing) {
    const std::u16string key = u"Software\\Telvora\\Zuvo\\Secrets";
    ProbeEdit e(u"Key", key.c_str(), u"", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, CRect(10, 10, 200, 34), &host_, 609));
    EXPECT_EQ(e.GetPasswordChar(), CODEdit::PASSWORD_CHAR);
    e.SetWindowTextW(u"secret key");
    e.Save();
    bool found = true;
    ReadString(key, u"Key", found);
    EXPECT_FALSE(found);
}

// ---- Frames, group boxes and sliders ----

class SkinnedFrames : public zuvo::test::SkinnedControlsTest {};

TEST_F(SkinnedFrames, AnEditsFrameTakesItsRectangleAndTheGapsAroundTheEdit) {
    ProbeEdit e(u"", u"");
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 60), &host_, 701));
    CODFrame& frame = e.Frame();
    ASSERT_TRUE(frame.GetSafeHwnd());
    const CRect gaps = frame.GetGaps();
    EXPECT_EQ(gaps.left, CODFrame::m_CornersBMP[0].Width());
    EXPECT_EQ(gaps.top, CODFrame::m_CornersBMP[0].Height());
    EXPECT_EQ(gaps.right, CODFrame::m_CornersBMP[2].Width());
    EXPECT_EQ(gaps.bottom, CODFrame::m_CornersBMP[2].Height());
    EXPECT_GT(gaps.left, 0);
    CRect frameRect, editRect;
    frame.GetWindowRect(&frameRect);
    e.GetWindowRect(&editRect);
    EXPECT_EQ(frameRect, CRect(20, 30, 220, 60));
    EXPECT_EQ(editRect, CRect(20 + gaps.left, 30 + gaps.top, 220 - gaps.right, 60 - gaps.bottom));
    frame.SetTop(false);
    const CRect noTop = frame.GetGaps();
    EXPECT_EQ(noTop.top, 0);
    EXPECT_EQ(noTop.left, gaps.left);
    EXPECT_EQ(noTop.bottom, gaps.bottom);
    e.MoveWindow(40, 50, 100, 40);
    frame.GetWindowRect(&frameRect);
    e.GetWindowRect(&editRect);
    EXPECT_EQ(frameRect, CRect(40, 50, 140, 90));
    EXPECT_EQ(editRect, CRect(40 + gaps.left, 50, 140 - gaps.right, 90 - gaps.bottom));
    e.Hide();
    EXPECT_FALSE(frame.IsWindowVisible());
    e.Show();
    EXPECT_TRUE(frame.IsWindowVisible());
}

TEST_F(SkinnedFrames, AGroupBoxOutlineIsBrokenOnlyByItsCaptionAndACaptionClickIsACommand) {
    const COLORREF outline = CODGroupBox::OUTLINE_COLOR;
    const uint32_t outlinePixel = (uint32_t(GetRValue(outline)) << 16) | (uint32_t(GetGValue(outline)) << 8) |
                                  GetBValue(outline);
    for (const char16_t* caption : {u"", u"Connection"}) {
        CODGroupBox box;
        ASSERT_TRUE(zuvo::test::SubclassNew(box, u"Button", caption, BS_GROUPBOX, RECT{10, 10, 310, 110}, 702, host_));
        const zuvo::test::TestPicture shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "group-box");
        ASSERT_EQ(shown.width, 600);
        // The top edge runs at the window's top + 1 + 9, from x + 1 + 2 to the right - 1 - 3.
        int broken = 0;
        for (int x = 10 + 3; x <= 310 - 4; ++x)
            if (shown.At(x, 10 + 10) != outlinePixel) ++broken;
        if (*caption) {
            EXPECT_GT(broken, box.Caption().GetTextSize().cx) << "the caption breaks the top edge";
            host_.commands.clear();
            headless::Click(10 + 1 + 8 + 3, 10 + 1 + 5);
            PumpSkinned();
            EXPECT_EQ(host_.Count(702, reinterpret_cast<LPARAM>(box.GetSafeHwnd())), 1);
        } else {
            EXPECT_EQ(broken, 0) << "an empty caption leaves the top edge whole";
        }
        EXPECT_EQ(shown.At(10 + 1, 60), outlinePixel) << "the left edge";
        box.DestroyWindow();
    }
}

TEST_F(SkinnedFrames, ASliderDrawsItsThumbAndChannelFromTheSkin) {
    CODSlider slider(RGB(255, 255, 255));
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 200, 310, 240), &host_, 703));
    slider.SetRange(0, 10);
    slider.SetPos(5);
    CRect channel, thumb;
    slider.GetChannelRect(&channel);
    slider.GetThumbRect(&thumb);
    ASSERT_FALSE(channel.IsRectEmpty());
    ASSERT_FALSE(thumb.IsRectEmpty());
    const zuvo::test::TestPicture shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "slider");
    ASSERT_EQ(shown.width, 600);
    // The skin's pictures drawn the same way into a memory DC.
    CClientDC screen(nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&screen, 300, 40);
    CBitmap* previous = memory.SelectObject(&canvas);
    CBaseBitmap thumbPicture, leftCap;
    thumbPicture.LoadBitmapW(102);
    leftCap.LoadBitmapW(164);
    ASSERT_TRUE(thumbPicture.IsValid());
    thumbPicture.Draw(&memory, thumb);
    leftCap.Draw(&memory,
                 CRect(channel.left, channel.top, channel.left + leftCap.Width(), channel.top + leftCap.Height()));
    int thumbWrong = 0, capWrong = 0;
    for (int y = thumb.top; y < thumb.bottom; ++y)
        for (int x = thumb.left; x < thumb.right; ++x) {
            const COLORREF c = memory.GetPixel(x, y);
            const uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
            if (shown.At(10 + x, 200 + y) != want) ++thumbWrong;
        }
    for (int y = channel.top; y < channel.top + leftCap.Height(); ++y)
        for (int x = channel.left; x < channel.left + leftCap.Width(); ++x) {
            const COLORREF c = memory.GetPixel(x, y);
            const uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
            if (shown.At(10 + x, 200 + y) != want) ++capWrong;
        }
    memory.SelectObject(previous);
    EXPECT_EQ(thumbWrong, 0) << "only the skin's thumb shows in the thumb's rectangle";
    EXPECT_EQ(capWrong, 0) << "the channel's left cap at the channel's rectangle";
}

}  // namespace

namespace {

class MissingSkinControls : public zuvo::test::SkinnedControlsTest {
protected:
    zuvo::test::TestSkin skin_;
};

TEST_F(MissingSkinControls, FramesAndSlidersPaintWithoutThePictures) {
    ASSERT_TRUE(skin_.Loaded());
    CODSlider slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 200, 310, 240), &host_, 961));
    ProbeEdit edit(u"", u"");
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &host_, 962));
    edit.SetWindowTextW(u"text");
    host_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpSkinned();
    CRect rect;
    slider.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 200, 310, 240));
    EXPECT_EQ(edit.GetText(false).Str(), u"text");
}

}  // namespace
