// The shared GUI helpers: cutting texts to fit, gradients, a transparent
// control's background, the fonts' quality and bringing a window forward.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "CODText.h"
#include "Eventually.h"
#include "GuiTestSupport.h"
#include "MachineRootFixture.h"
#include "NGuiGlobals.h"
#include "platform/Registry.h"
#include "platform/Threads.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CWnd.h"

namespace {

struct CutCase {
    const char* name;
    std::u16string text;
    UINT maxChars;
    std::u16string expected;
};

class GuiHelpers : public zuvo::test::MachineRootTest {};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutTexts : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTexts, KeepWhatFitsAndMarkTheCut) {
    const CutCase& c = GetParam();
    EXPECT_EQ(NGuiGlobals::CutStr(c.text.c_str(), c.maxChars).Str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CutTexts,
                         ::testing::Values(CutCase{"allTen", u"0123456789", 10, u"0123456789"},
                                           CutCase{"sevenOfTen", u"0123456789", 7, u"0123456..."},
                                           CutCase{"pairAtTheCut", u"abc\U0001F600def", 4, u"abc..."},
                                           CutCase{"pairBeforeTheCut", u"abc\U0001F600def", 5, u"abc\U0001F600..."}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(GuiHelpers, HyphensEveryAmpersandIsDoubled) {
    EXPECT_EQ(NGuiGlobals::ShowHyphen(u"Tom & Jerry").Str(), u"Tom && Jerry");
    EXPECT_EQ(NGuiGlobals::ShowHyphen(u"&&").Str(), u"&&&&");
    EXPECT_EQ(NGuiGlobals::ShowHyphen(nullptr).Str(), u"");
}

// A menu written as its items ("-" a separator, else the item's id) keeps,
// after the stray separators are dropped, the layout given.
TEST_F(GuiHelpers, StraySeparatorsGoFromTheEndsAndRunsOfAMenu) {
    const struct {
        const char* items;
        const char* kept;
    } cases[] = {
        {"1 - 2 - 3", "1 - 2 - 3"},     {"1 - - 3", "1 - 3"}, {"- 1 2", "1 2"}, {"1 2 -", "1 2"},
        {"- - 1 - - - 2 - -", "1 - 2"}, {"- - -", ""},        {"", ""},         {"1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        std::istringstream in(c.items);
        for (std::string word; in >> word;) {
            if (word == "-") menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
            else menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(std::stoi(word)), u"item");
        }
        NGuiGlobals::DropStraySeparators(&menu);
        std::string kept;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            if (!kept.empty()) kept += " ";
            kept += (menu.GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR) ? std::string("-")
                                                                         : std::to_string(menu.GetMenuItemID(i));
        }
        EXPECT_EQ(kept, c.kept);
        menu.DestroyMenu();
    }
}

// A memory DC with the static text font selected.
class MeasuringDc {
public:
    MeasuringDc() {
        dc.CreateCompatibleDC(nullptr);
        font.CreateFontW(15, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        previous = dc.SelectObject(&font);
    }
    ~MeasuringDc() { dc.SelectObject(previous); }
    int Width(const std::u16string& text) {
        CRect r(0, 0, 0, 0);
        dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOCLIP);
        return r.Width();
    }
    CDC dc;
    CFont font;
    CFont* previous = nullptr;
};

// The shortening as one character at a time would do it.
std::u16string CutOneByOne(MeasuringDc& m, std::u16string text, size_t maxChars, int maxWidth, bool ellipsis) {
    if (text.size() > maxChars) text.resize(maxChars);
    std::u16string r = text;
    while (!r.empty() && m.Width(r) > maxWidth) r.pop_back();
    if (ellipsis && r.size() < text.size()) r = r.size() < 3 ? u"..." : r.substr(0, r.size() - 3) + u"...";
    return r;
}

TEST_F(GuiHelpers, CutToWidthGivesTheLongestPrefixThatFitsWithOrWithoutEllipsis) {
    MeasuringDc m;
    const std::u16string text = u"Connected to the free network at the central station";
    const int whole = m.Width(text);
    ASSERT_GT(whole, 100);
    struct Case {
        int maxChars;
        int width;
        bool ellipsis;
    };
    const Case cases[] = {{1000, whole, true},      {1000, whole - 1, true}, {1000, whole / 2, true},
                          {1000, whole / 3, false}, {20, whole, true},       {1000, 12, true},
                          {1000, 0, false},         {1000, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maxChars " << c.maxChars << " width " << c.width << " ellipsis "
                                        << c.ellipsis);
        const std::u16string got = NGuiGlobals::GetCutText(text.c_str(), c.maxChars, &m.dc, c.width, c.ellipsis).Str();
        EXPECT_EQ(got, CutOneByOne(m, text, static_cast<size_t>(c.maxChars), c.width, c.ellipsis));
    }
    EXPECT_EQ(NGuiGlobals::GetCutText(text.c_str(), 1000, &m.dc, whole, true).Str(), text) << "fits: unchanged";
    const std::u16string narrow = NGuiGlobals::GetCutText(text.c_str(), 1000, &m.dc, whole / 2, true).Str();
    EXPECT_LT(narrow.size(), text.size());
    EXPECT_TRUE(narrow.ends_with(u"..."));
    EXPECT_EQ(NGuiGlobals::GetCutText(text.c_str(), 1000, &m.dc, 12, true).Str(), u"...") << "under three characters";
}

TEST_F(GuiHelpers, CutToWidthOfAHundredThousandCharactersGiveTheLongestPrefixThatFits) {
    MeasuringDc m;
    const std::u16string text(100000, u'w');
    const std::u16string got = NGuiGlobals::GetCutText(text.c_str(), 100000, &m.dc, 300, true).Str();
    ASSERT_TRUE(got.ends_with(u"..."));
    const size_t fits = got.size();  // the last three of the prefix became "..."
    EXPECT_LE(m.Width(text.substr(0, fits)), 300);
    EXPECT_GT(m.Width(text.substr(0, fits + 1)), 300);
    // And cut by count alone.
    EXPECT_EQ(NGuiGlobals::CutStr(text.c_str(), 99999).GetLength(), 99999 + 3);
}

bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A memory DC of the screen's kind (100 x 60 unless given).
class GradientDc {
public:
    explicit GradientDc(int width = 100, int height = 60) {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, width, height);
        previous = dc.SelectObject(&bitmap);
    }
    ~GradientDc() { dc.SelectObject(previous); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

TEST_F(GuiHelpers, GradientCornersTakeTheirColoursInBothDirectionsAndInTwoParts) {
    const COLORREF red = RGB(220, 20, 20), blue = RGB(20, 20, 220), green = RGB(20, 200, 20);
    struct Corner {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* name;
        void (*draw)(CDC*);
        std::vector<Corner> corners;
    };
    const Case cases[] = {
        {"left to right",
         [](CDC* dc) { NGuiGlobals::GradDraw(dc, CRect(0, 0, 100, 60), RGB(220, 20, 20), RGB(20, 20, 220), true); },
         {{0, 0, red}, {0, 59, red}, {99, 0, blue}, {99, 59, blue}}},
        {"top to bottom",
         [](CDC* dc) { NGuiGlobals::GradDraw(dc, CRect(0, 0, 100, 60), RGB(220, 20, 20), RGB(20, 20, 220), false); },
         {{0, 0, red}, {99, 0, red}, {0, 59, blue}, {99, 59, blue}}},
        {"split columns",
         [](CDC* dc) {
             NGuiGlobals::GradDraw(dc, CRect(0, 0, 100, 60), 30, RGB(220, 20, 20), RGB(20, 200, 20), RGB(20, 20, 220),
                                   false);
         },
         {{0, 0, red}, {29, 0, red}, {0, 59, green}, {30, 0, green}, {99, 0, green}, {99, 59, blue}}},
        {"split rows",
         [](CDC* dc) {
             NGuiGlobals::GradDraw(dc, CRect(0, 0, 100, 60), 20, RGB(220, 20, 20), RGB(20, 200, 20), RGB(20, 20, 220),
                                   true);
         },
         {{0, 0, red}, {0, 19, red}, {99, 0, green}, {0, 20, green}, {0, 59, green}, {99, 59, blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradientDc g;
        c.draw(&g.dc);
        for (const Corner& corner : c.corners)
            EXPECT_TRUE(Near(g.dc.GetPixel(corner.x, corner.y), corner.colour))
                << "(" << corner.x << ", " << corner.y << ") is " << std::hex << g.dc.GetPixel(corner.x, corner.y);
    }
}

LRESULT GradientParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        ::GetClientRect(hwnd, &r);
        NGuiGlobals::GradDraw(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CRect(r.left, r.top, r.right, r.bottom),
                              RGB(250, 240, 10), RGB(10, 40, 250), true);
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeGradientParent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = GradientParentProc;
    wc.lpszClassName = u"ZuvoGuiGradientParent";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoGuiPlainChild";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"ZuvoGuiGradientParent", u"", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

class TransparentControl : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738}); }
};

TEST_F(TransparentControl, AChildShowsItsParentsBackgroundAtItsOwnOffset) {
    HWND parent = MakeGradientParent();
    ASSERT_NE(parent, nullptr);
    HWND child = CreateWindowExW(0, u"ZuvoGuiPlainChild", u"", WS_CHILD | WS_VISIBLE, 70, 25, 40, 30, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    GradientDc whole(200, 100), own(40, 30);
    NGuiGlobals::GradDraw(&whole.dc, CRect(0, 0, 200, 100), RGB(250, 240, 10), RGB(10, 40, 250), true);
    NGuiGlobals::RedrawParent(&own.dc, CWnd::FromHandle(child));
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9)
            EXPECT_EQ(own.dc.GetPixel(x, y), whole.dc.GetPixel(x + 70, y + 25)) << x << ", " << y;
    const POINT origin = own.dc.GetViewportOrg();
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    DestroyWindow(parent);
}

class FontQuality : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { NGuiGlobals::FontQualityCache = NGuiGlobals::kFontQualityNotRead; }
    void TearDown() override { NGuiGlobals::FontQualityCache = NGuiGlobals::kFontQualityNotRead; }
    static void SetSmoothing(DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"FontSmoothingType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
};

TEST_F(FontQuality, ClearTypeGivesSixAndAnythingElseFourAndAMissingValueIsReadAgain) {
    EXPECT_EQ(NGuiGlobals::GetFontQuality(), 4) << "no value";
    EXPECT_EQ(NGuiGlobals::FontQualityCache, NGuiGlobals::kFontQualityNotRead);
    SetSmoothing(2);
    EXPECT_EQ(NGuiGlobals::GetFontQuality(), 6) << "read again once set";
    SetSmoothing(1);
    EXPECT_EQ(NGuiGlobals::GetFontQuality(), 6) << "kept once read";
    NGuiGlobals::FontQualityCache = NGuiGlobals::kFontQualityNotRead;
    EXPECT_EQ(NGuiGlobals::GetFontQuality(), 4) << "standard smoothing";
}

// A thread that owns a minimised window and serves its queue.
class OtherThreadsWindow {
public:
    OtherThreadsWindow() {
        m_thread = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"ZuvoGuiOtherThreadsWindow";
            RegisterClassW(&wc);
            hwnd = CreateWindowExW(0, u"ZuvoGuiOtherThreadsWindow", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200,
                                   150, nullptr, nullptr, nullptr, nullptr);
            ShowWindow(hwnd, SW_MINIMIZE);
            id = GetCurrentThreadId();
            m_ready = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(hwnd);
        });
        while (!m_ready) std::this_thread::yield();
    }
    ~OtherThreadsWindow() {
        PostThreadMessageW(id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd = nullptr;
    DWORD id = 0;

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
};

TEST_F(TransparentControl, ActivatingAMinimisedWindowOfAnotherThreadRestoresItAndBringsItForward) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoGuiOwnWindow";
    RegisterClassW(&wc);
    HWND own = CreateWindowExW(0, u"ZuvoGuiOwnWindow", u"", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(SetForegroundWindow(own));
    OtherThreadsWindow other;
    ASSERT_TRUE(IsIconic(other.hwnd));
    NGuiGlobals::ActivateWindow(other.hwnd);
    EXPECT_EQ(GetForegroundWindow(), other.hwnd);
    EXPECT_TRUE(zuvo::test::Eventually([&] { return !IsIconic(other.hwnd) && IsWindowVisible(other.hwnd); }));
    const RECT r = NGuiGlobals::GetWinRect(other.hwnd);
    EXPECT_GT(r.right - r.left, 0);
    const RECT none = NGuiGlobals::GetWinRect(nullptr);
    EXPECT_EQ(none.right - none.left, 0);
    DestroyWindow(own);
}

}  // namespace
