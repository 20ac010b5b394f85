// The skinned buttons: press, keys and check state by kind, the state
// pictures with their fades, blinking, grey and masked drawing, the text
// button's growth and the registry check box.
#include <algorithm>
#include <string>
#include <vector>

#include "CGraphicButton.h"
#include "CODButton.h"
#include "CODText.h"
#include "CProperty.h"
#include "CRegCheckBox.h"
#include "NRegEntries.h"
#include "SkinnedControlsSupport.h"
#include "platform/Registry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"

namespace {

using zuvo::test::PumpSkinned;
using zuvo::test::PumpUntil;
using zuvo::test::SolidBitmap;
namespace headless = zuvo::ui::headless;

// A button whose pictures a test gives and whose paints it watches: the
// colour at the middle of each paint and the fade level it was drawn at.
class ProbeButton : public CODButton {
public:
    std::vector<COLORREF> painted;
    std::vector<int> levels;

    void UseImages(COLORREF normal, COLORREF hover, COLORREF pressed, int width, int height) {
        m_NormalBmp.SetBitmap(SolidBitmap(width, height, normal), false);
        if (hover != CLR_INVALID) m_HoverBmp.SetBitmap(SolidBitmap(width, height, hover), false);
        if (pressed != CLR_INVALID) m_PressedBmp.SetBitmap(SolidBitmap(width, height, pressed), false);
    }
    CBaseBitmap& Normal() { return m_NormalBmp; }
    CBaseBitmap& Mask() { return m_MaskBmp; }
    CBaseBitmap& Disabled() { return m_DisabledBmp; }
    void MakeGrey() {
        CClientDC screen(nullptr);
        GrayScale(&screen);
    }
    bool Fading() const { return m_Fading; }
    bool Blinking() const { return m_Blinking; }
    bool Hover() const { return m_Hover; }
    void SetHover(bool hover) { m_Hover = hover; }

    void DrawItem(LPDRAWITEMSTRUCT item) override {
        CODButton::DrawItem(item);
        const RECT& r = item->rcItem;
        painted.push_back(GetPixel(item->hDC, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
        levels.push_back(m_Fading ? m_FadeLevel : -1);
    }
};

// ---- Press, keys and check state, by kind ----

enum ButtonIndex { kPush, kCheck, kRadioA1, kRadioA2, kRadioB1, kDisabledCheck, kButtonCount };

struct ButtonSpec {
    DWORD style;
    RECT rect;
    UINT id;
};

const ButtonSpec kButtons[kButtonCount] = {
    {BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, {10, 10, 90, 40}, 101},
    {BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, {10, 50, 90, 70}, 102},
    {BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {10, 80, 90, 100}, 103},
    {BS_AUTORADIOBUTTON, {10, 110, 90, 130}, 104},
    {BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {10, 140, 90, 160}, 105},
    {BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, {10, 170, 90, 190}, 106},
};

enum class Action { Click, DragOut, Space, Return, DoubleClick, SetCheckMessage };

struct ButtonCase {
    const char* name;
    int target;
    Action action;
    std::vector<int> checks;  // every button's check state afterwards
    int clicks;               // BN_CLICKED the target sent
    int returns;              // commands with the target's id and no window
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

// At the start the first radio of each group is checked.
const std::vector<int> kStart = {0, 0, 1, 0, 1, 0};

class ButtonKinds : public zuvo::test::SkinnedControlsTest, public ::testing::WithParamInterface<ButtonCase> {
protected:
    void SetUp() override {
        SkinnedControlsTest::SetUp();
        for (int i = 0; i < kButtonCount; ++i) {
            const ButtonSpec& b = kButtons[i];
            ASSERT_TRUE(m_buttons[i].Create(u"", WS_CHILD | WS_VISIBLE | b.style, CRect(b.rect), &host_, b.id));
        }
        m_buttons[kRadioA1].Check();
        m_buttons[kRadioB1].Check();
        m_buttons[kDisabledCheck].EnableWindow(FALSE);
        PumpSkinned();
        host_.commands.clear();
    }
    std::vector<int> Checks() {
        std::vector<int> states;
        for (auto& b : m_buttons) states.push_back(static_cast<int>(b.SendMessage(BM_GETCHECK)));
        return states;
    }
    static POINT Middle(int i) {
        const RECT& r = kButtons[i].rect;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    CODButton m_buttons[kButtonCount];
};

TEST_P(ButtonKinds, PressKeysAndCheckStateFollowTheKind) {
    const ButtonCase& c = GetParam();
    ASSERT_EQ(Checks(), kStart);
    CODButton& target = m_buttons[c.target];
    const POINT at = Middle(c.target);
    switch (c.action) {
    case Action::Click: headless::Click(at.x, at.y); break;
    case Action::DragOut:
        headless::MouseDown(at.x, at.y);
        PumpSkinned();
        EXPECT_TRUE(target.GetState() & BST_PUSHED) << "pushed while the mouse is on it";
        headless::MouseMove(300, 300);
        PumpSkinned();
        EXPECT_FALSE(target.GetState() & BST_PUSHED) << "released look once dragged out";
        headless::MouseUp(300, 300);
        break;
    case Action::Space:
        target.SetFocus();
        PumpSkinned();
        headless::KeyPress(VK_SPACE);
        break;
    case Action::Return:
        target.SetFocus();
        PumpSkinned();
        headless::KeyPress(VK_RETURN);
        break;
    case Action::DoubleClick: headless::DoubleClick(at.x, at.y); break;
    case Action::SetCheckMessage: target.SendMessage(BM_SETCHECK, BST_CHECKED); break;
    }
    PumpSkinned();
    EXPECT_EQ(Checks(), c.checks);
    EXPECT_EQ(host_.Count(MAKEWPARAM(kButtons[c.target].id, BN_CLICKED), reinterpret_cast<LPARAM>(target.m_hWnd)),
              c.clicks);
    EXPECT_EQ(host_.Count(kButtons[c.target].id, 0), c.returns);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonKinds,
    ::testing::Values(ButtonCase{"pushClicked", kPush, Action::Click, kStart, 1, 0},
                      ButtonCase{"pushDraggedOut", kPush, Action::DragOut, kStart, 0, 0},
                      ButtonCase{"pushReturn", kPush, Action::Return, kStart, 0, 1},
                      ButtonCase{"pushSetCheckStaysUnchecked", kPush, Action::SetCheckMessage, kStart, 0, 0},
                      ButtonCase{"checkClicked", kCheck, Action::Click, {0, 1, 1, 0, 1, 0}, 1, 0},
                      ButtonCase{"checkDraggedOut", kCheck, Action::DragOut, kStart, 0, 0},
                      ButtonCase{"checkSpace", kCheck, Action::Space, {0, 1, 1, 0, 1, 0}, 1, 0},
                      // Enter on a check box or a radio button is left to the dialog (its default button).
                      ButtonCase{"checkReturn", kCheck, Action::Return, kStart, 0, 0},
                      ButtonCase{"radioReturn", kRadioA2, Action::Return, kStart, 0, 0},
                      ButtonCase{"checkDoubleClickFlipsTwice", kCheck, Action::DoubleClick, kStart, 2, 0},
                      ButtonCase{"radioClickedUnchecksItsGroupOnly", kRadioA2, Action::Click, {0, 0, 0, 1, 1, 0}, 1, 0},
                      ButtonCase{"radioSpace", kRadioA2, Action::Space, {0, 0, 0, 1, 1, 0}, 1, 0},
                      ButtonCase{"radioDraggedOut", kRadioA2, Action::DragOut, kStart, 0, 0},
                      ButtonCase{"radioOfTheOtherGroupAgain", kRadioB1, Action::Click, kStart, 1, 0},
                      ButtonCase{"disabledClicked", kDisabledCheck, Action::Click, kStart, 0, 0},
                      ButtonCase{"disabledSetCheckIgnored", kDisabledCheck, Action::SetCheckMessage, kStart, 0, 0}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// ---- Pictures, fades and blinking ----

constexpr COLORREF kNormal = RGB(0, 0, 255);
constexpr COLORREF kHover = RGB(255, 0, 0);
constexpr COLORREF kPressed = RGB(255, 255, 0);

class ButtonPictures : public zuvo::test::SkinnedControlsTest {
protected:
    void Make(ProbeButton& b, bool fade) {
        ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(100, 10, 160, 40), &host_, 201));
        b.UseImages(kNormal, kHover, kPressed, 60, 30);
        b.SetFadeEnable(fade);
        b.Invalidate();
        PumpSkinned();
        b.painted.clear();
        b.levels.clear();
    }
    // The paints with repeats of one picture dropped.
    static std::vector<COLORREF> Distinct(const std::vector<COLORREF>& painted) {
        std::vector<COLORREF> d;
        for (COLORREF c : painted)
            if (d.empty() || d.back() != c) d.push_back(c);
        return d;
    }
};

TEST_F(ButtonPictures, HoveringFadesInFifteenBlendedFramesToTheHoverPicture) {
    ProbeButton b;
    Make(b, true);
    headless::MouseMove(130, 25);
    ASSERT_TRUE(PumpUntil([&] { return !b.Fading() && !b.painted.empty() && b.painted.back() == kHover; }));
    const std::vector<COLORREF> frames = Distinct(b.painted);
    ASSERT_EQ(frames.size(), 16u) << "15 blended frames and then the hover picture";
    EXPECT_EQ(frames.front(), kNormal) << "the first frame is the normal picture at full strength";
    EXPECT_EQ(frames.back(), kHover);
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        EXPECT_GT(GetRValue(frames[i]), GetRValue(frames[i - 1])) << "frame " << i << " is closer to the hover picture";
        EXPECT_LT(GetBValue(frames[i]), GetBValue(frames[i - 1])) << "frame " << i;
    }
}

TEST_F(ButtonPictures, AStateChangeDuringAFadeDoesNotRestartIt) {
    ProbeButton b;
    Make(b, true);
    headless::MouseMove(130, 25);
    ASSERT_TRUE(PumpUntil([&] { return !b.levels.empty() && b.levels.back() >= 50; }));
    headless::MouseMove(400, 300);  // leaves: the normal picture is chosen mid-fade
    ASSERT_TRUE(PumpUntil([&] { return !b.Fading() && !b.painted.empty() && b.painted.back() == kNormal; }));
    EXPECT_FALSE(b.Hover());
    std::vector<int> fading;
    for (int level : b.levels)
        if (level >= 0) fading.push_back(level);
    EXPECT_TRUE(std::is_sorted(fading.begin(), fading.end())) << "the level never went back to 0";
}

TEST_F(ButtonPictures, WithoutFadingTheHoverPictureShowsAtOnce) {
    ProbeButton b;
    Make(b, false);
    headless::MouseMove(130, 25);
    ASSERT_TRUE(PumpUntil([&] { return !b.painted.empty(); }));
    EXPECT_EQ(b.painted.front(), kHover);
    for (COLORREF c : b.painted) EXPECT_TRUE(c == kHover || c == kNormal) << std::hex << c;
    EXPECT_FALSE(b.Fading());
}

TEST_F(ButtonPictures, BlinkingAlternatesHoverAndNormalAndStopsWithTheWindow) {
    ProbeButton b;
    Make(b, false);
    b.SetBlinking(true);
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<COLORREF> d = Distinct(b.painted);
        return d.size() >= 3;
    }));
    const std::vector<COLORREF> d = Distinct(b.painted);
    EXPECT_EQ(d[0], kHover);
    EXPECT_EQ(d[1], kNormal);
    EXPECT_EQ(d[2], kHover);
    b.DestroyWindow();
    EXPECT_FALSE(b.Blinking());
    PumpSkinned();
}

struct GreyCase {
    const char* name;
    COLORREF colour;
    int grey;
};

void PrintTo(const GreyCase& c, std::ostream* out) { *out << c.name; }

class GreyPicture : public zuvo::test::SkinnedControlsTest, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(GreyPicture, EveryPixelBecomesItsWeightedGrey) {
    ProbeButton b;
    ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(100, 10, 104, 13), &host_, 202));
    b.Normal().SetBitmap(SolidBitmap(4, 3, GetParam().colour), false);
    b.MakeGrey();
    ASSERT_TRUE(b.Disabled().IsValid());
    EXPECT_EQ(b.Disabled().Width(), 4);
    EXPECT_EQ(b.Disabled().Height(), 3);
    const zuvo::test::TestPicture grey = zuvo::test::PictureOfBitmap(
        static_cast<HBITMAP>(b.Disabled().GetSafeHandle()));
    const uint32_t g = static_cast<uint32_t>(GetParam().grey);
    EXPECT_EQ(grey.At(0, 0), (g << 16) | (g << 8) | g);
    EXPECT_EQ(grey.At(3, 2), (g << 16) | (g << 8) | g);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GreyPicture,
                         ::testing::Values(GreyCase{"white", RGB(255, 255, 255), 255},
                                           GreyCase{"red", RGB(255, 0, 0), 76}, GreyCase{"green", RGB(0, 255, 0), 150},
                                           GreyCase{"blue", RGB(0, 0, 255), 28}, GreyCase{"black", RGB(0, 0, 0), 0}),
                         [](const ::testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonPictures, ADisabledButtonWithoutADisabledPictureShowsTheGreyNormalOne) {
    ProbeButton b;
    Make(b, false);
    b.EnableWindow(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !b.painted.empty(); }));
    EXPECT_EQ(b.painted.back(), RGB(28, 28, 28)) << "the grey of pure blue";
}

TEST_F(ButtonPictures, AMaskShowsTheParentWhereItIsWhite) {
    ProbeButton b;
    Make(b, false);
    // The left half of the mask is white (transparent), the right half black.
    HBITMAP mask = SolidBitmap(60, 30, RGB(0, 0, 0));
    {
        CClientDC screen(nullptr);
        CDC memory;
        memory.CreateCompatibleDC(&screen);
        HGDIOBJ previous = SelectObject(memory.GetSafeHdc(), mask);
        memory.FillSolidRect(0, 0, 30, 30, RGB(255, 255, 255));
        SelectObject(memory.GetSafeHdc(), previous);
    }
    b.Mask().SetBitmap(mask, false);
    b.Invalidate();
    PumpSkinned();
    const zuvo::test::TestPicture shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "masked-button");
    ASSERT_EQ(shown.width, 600);
    const uint32_t green = 0x008000, blue = 0x0000FF;
    EXPECT_EQ(shown.At(105, 20), green) << "white mask: the parent";
    EXPECT_EQ(shown.At(128, 35), green);
    EXPECT_EQ(shown.At(132, 20), blue) << "black mask: the picture";
    EXPECT_EQ(shown.At(155, 35), blue);
}

// ---- The text button ----

// The pixels of a rectangle of a picture, row by row.
std::vector<uint32_t> AreaOf(const zuvo::test::TestPicture& p, const RECT& r) {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(p.At(x, y));
    return out;
}

class ProbeGraphicButton : public CGraphicButton {
public:
    int TextWidth() const { return m_TextWidth; }
    // The normal face, composed as the button's first normal paint does.
    CBaseBitmap& Face() {
        PrepareStatePictures(0);
        return m_NormalBmp;
    }
};

class TextButtons : public zuvo::test::SkinnedControlsTest {};

TEST_F(TextButtons, AWideSingleLineTextGrowsTheButtonAroundItsCentreAndAShortOneNeverShrinksIt) {
    ProbeGraphicButton b;
    ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", u"OK", BS_PUSHBUTTON, RECT{200, 100, 280, 124}, 301, host_));
    CRect before;
    b.GetWindowRect(&before);
    EXPECT_EQ(before.Width(), 80) << "a short text keeps the size";
    b.SetWindowText(u"Connect to the strongest open network now");
    CRect grown;
    b.GetWindowRect(&grown);
    const int expected = 2 * ((b.TextWidth() + 10) / 2);
    ASSERT_GT(b.TextWidth(), 80);
    EXPECT_EQ(grown.Width(), expected);
    EXPECT_EQ(grown.Width() % 2, 0);
    EXPECT_EQ(grown.Height(), 24);
    EXPECT_LE(std::abs((grown.left + grown.right) / 2 - 240), 1) << "the centre stays";
    EXPECT_EQ((grown.top + grown.bottom) / 2, 112);
    EXPECT_EQ(b.Face().Width(), grown.Width()) << "the faces follow the new size";
    b.SetWindowText(u"No");
    CRect after;
    b.GetWindowRect(&after);
    EXPECT_EQ(after.Width(), grown.Width()) << "never shrinks";
}

// A state's face shows the button's text as it is when the face shows,
// whether the state came before or after the text changed: pixel for pixel
// what a button made with that text shows in that state.
TEST_F(TextButtons, EachStatesFaceShowsTheTextTheButtonHasWhenItShows) {
    class StateButton : public ProbeGraphicButton {
    public:
        void Hover() {
            m_Hover = true;
            Invalidate();
        }
        void Unhover() { m_Hover = false; }
    };
    enum class State { Pressed, Hover, Focus, Disabled };
    const struct {
        const char* what;
        State state;
    } cases[] = {
        {"pressed", State::Pressed}, {"hover", State::Hover}, {"focus", State::Focus}, {"disabled", State::Disabled}};
    auto enter = [](StateButton& b, State state) {
        switch (state) {
        case State::Pressed: b.SetState(TRUE); break;
        case State::Hover: b.Hover(); break;
        case State::Focus: b.SetFocus(); break;
        case State::Disabled: b.EnableWindow(FALSE); break;
        }
    };
    auto leave = [this](StateButton& b, State state) {
        switch (state) {
        case State::Pressed: b.SetState(FALSE); break;
        case State::Hover: b.Unhover(); break;
        case State::Focus: host_.SetFocus(); break;
        case State::Disabled: b.EnableWindow(TRUE); break;
        }
        b.Invalidate();
    };
    auto area = [](const zuvo::test::TestPicture& p, const RECT& r) {
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(p.At(x, y));
        return out;
    };
    const RECT place{100, 100, 220, 124};
    // The normal face of a button that was never in another state.
    std::vector<uint32_t> normal;
    {
        StateButton b;
        b.SetFadeEnable(false);
        ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", u"After", BS_PUSHBUTTON, place, 303, host_));
        zuvo::test::PumpSkinned();
        normal = area(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "button-normal"), place);
        b.DestroyWindow();
        zuvo::test::PumpSkinned();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> shown[2];
        for (int changedAfter = 0; changedAfter < 2; ++changedAfter) {
            StateButton b;
            b.SetFadeEnable(false);
            ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", changedAfter ? u"Before" : u"After", BS_PUSHBUTTON, place,
                                                303, host_));
            if (changedAfter) {
                enter(b, c.state);
                zuvo::test::PumpSkinned();
                b.SetWindowText(u"After");
            } else {
                zuvo::test::PumpSkinned();
                enter(b, c.state);
            }
            zuvo::test::PumpSkinned();
            shown[changedAfter] = area(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "button-state"), place);
            ASSERT_FALSE(shown[changedAfter].empty());
            // Shown first in the state (before any normal paint) or after
            // it, the button's normal face is right once the state ends.
            leave(b, c.state);
            zuvo::test::PumpSkinned();
            EXPECT_TRUE(area(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "button-left"), place) == normal)
                << (changedAfter ? "entered before the first paint" : "entered after it");
            b.DestroyWindow();
            zuvo::test::PumpSkinned();
        }
        EXPECT_TRUE(shown[0] == shown[1]);
    }
}

// A button holds the skin's parts of the faces it has shown: the normal
// face's as it is made, a state's three with that state's face.
TEST_F(TextButtons, AStatesSkinPartsAreLoadedWithItsFace) {
    ProbeGraphicButton b;
    b.SetFadeEnable(false);
    const size_t before = zuvo::gdi::LiveObjectCount(OBJ_BITMAP);
    ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", u"OK", BS_PUSHBUTTON, RECT{200, 100, 280, 124}, 304, host_));
    PumpSkinned();
    const size_t shown = zuvo::gdi::LiveObjectCount(OBJ_BITMAP);
    EXPECT_EQ(shown - before, 4u) << "three parts and the normal face";
    b.SetState(TRUE);
    PumpSkinned();
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_BITMAP) - shown, 4u) << "the pressed face and its three parts";
    b.SetState(FALSE);
    b.SetState(TRUE);
    PumpSkinned();
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_BITMAP) - shown, 4u) << "loaded once";
    b.DestroyWindow();
}

// A button on a hidden page loads and composes nothing until it first
// shows, and then shows what a button made visible shows.
TEST_F(TextButtons, AHiddenButtonComposesNothingUntilItShows) {
    const RECT place{200, 100, 280, 124};
    std::vector<uint32_t> made;
    {
        ProbeGraphicButton b;
        b.SetFadeEnable(false);
        ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", u"Defaults", BS_PUSHBUTTON, place, 305, host_));
        PumpSkinned();
        made = AreaOf(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "button-made-shown"), place);
        b.DestroyWindow();
        PumpSkinned();
    }
    ProbeGraphicButton b;
    b.SetFadeEnable(false);
    const size_t before = zuvo::gdi::LiveObjectCount(OBJ_BITMAP);
    HWND hidden = CreateWindowExW(0, u"Button", u"Defaults", WS_CHILD | BS_PUSHBUTTON, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, host_.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(305)), nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(b.SubclassWindow(hidden));
    host_.Invalidate();
    PumpSkinned();
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_BITMAP), before) << "no skin part and no face while hidden";
    b.ShowWindow(SW_SHOW);
    PumpSkinned();
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_BITMAP) - before, 4u) << "three parts and the normal face";
    EXPECT_TRUE(AreaOf(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "button-shown-later"), place) == made);
    b.DestroyWindow();
}

TEST_F(TextButtons, ATenThousandCharacterCaptionStaysWithinThePicturesLimits) {
    ProbeGraphicButton b;
    ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", u"OK", BS_PUSHBUTTON, RECT{200, 100, 280, 124}, 302, host_));
    b.SetWindowText(std::u16string(10000, u'W').c_str());
    CRect grown;
    b.GetWindowRect(&grown);
    EXPECT_GT(grown.Width(), 80);
    EXPECT_LE(grown.Width(), CGraphicButton::MAX_FACE_WIDTH);
    EXPECT_TRUE(b.Face().IsValid());
    EXPECT_LE(b.Face().Width(), CGraphicButton::MAX_FACE_WIDTH);
    b.Invalidate();
    PumpSkinned();
}

// ---- Check boxes ----

class CheckBoxes : public zuvo::test::SkinnedControlsTest {};

// Check boxes paint through one off-screen picture kept between paints: a
// box painted after larger ones, in other colours and states, shows exactly
// what it shows painted first.
TEST_F(CheckBoxes, ABoxPaintedAfterLargerOnesShowsWhatItShowsAlone) {
    struct Box {
        const char16_t* text;
        RECT rect;
        COLORREF fill;
        bool checked;
        bool disabled;
    };
    const Box small{u"Remember", {20, 20, 140, 38}, RGB(235, 245, 244), false, false};
    const Box others[] = {
        {u"A much longer label that wraps onto a second line", {20, 60, 300, 100}, RGB(40, 40, 200), true, false},
        {u"Wide", {20, 110, 320, 126}, RGB(200, 30, 30), true, true},
        {u"Tall", {200, 10, 260, 140}, RGB(0, 0, 0), false, false},
    };
    auto make = [this](CCheckButton& b, const Box& box, UINT id) {
        b.SetFillColor(box.fill);
        b.SetFadeEnable(false);
        ASSERT_TRUE(zuvo::test::SubclassNew(b, u"Button", box.text, BS_AUTOCHECKBOX, box.rect, id, host_));
        if (box.checked) b.Check();
        if (box.disabled) b.EnableWindow(FALSE);
    };
    std::vector<uint32_t> alone;
    {
        CCheckButton b;
        make(b, small, 601);
        PumpSkinned();
        alone = AreaOf(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "check-alone"), small.rect);
        b.DestroyWindow();
        PumpSkinned();
    }
    ASSERT_FALSE(alone.empty());
    CCheckButton larger[3];
    for (int i = 0; i < 3; ++i) make(larger[i], others[i], 602 + i);
    PumpSkinned();
    CCheckButton b;
    make(b, small, 601);
    PumpSkinned();
    EXPECT_TRUE(AreaOf(zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "check-after"), small.rect) == alone);
    for (auto& other : larger) other.DestroyWindow();
    b.DestroyWindow();
}

// ---- The registry check box ----

constexpr WCHAR kBoxKey[] = u"Software\\Telvora\\Zuvo\\CheckBoxTest";
constexpr WCHAR kBoxValue[] = u"Remember";

enum class Stored { One, Zero, Missing, Text };

struct RegBoxCase {
    const char* name;
    bool inverted;
    Stored stored;
    bool checked;
    DWORD saved;
};

void PrintTo(const RegBoxCase& c, std::ostream* out) { *out << c.name; }

void Store(const WCHAR* keyPath, Stored stored) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1, zero = 0;
    const char16_t text[] = u"1";
    switch (stored) {
    case Stored::One: RegSetValueExW(key, kBoxValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4); break;
    case Stored::Zero: RegSetValueExW(key, kBoxValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4); break;
    case Stored::Text:
        RegSetValueExW(key, kBoxValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        break;
    case Stored::Missing: break;
    }
    RegCloseKey(key);
}

bool ReadStored(const WCHAR* keyPath, DWORD& value, DWORD& type) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = sizeof value;
    const bool ok = RegQueryValueExW(key, kBoxValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

class RegistryCheckBox : public zuvo::test::SkinnedControlsTest, public ::testing::WithParamInterface<RegBoxCase> {
protected:
    void TearDown() override {
        CProperty::Release();
        SkinnedControlsTest::TearDown();
    }
};

TEST_P(RegistryCheckBox, LoadShowsTheValueAndSaveWritesTheState) {
    const RegBoxCase& c = GetParam();
    Store(kBoxKey, c.stored);
    CRegCheckBox box(kBoxValue, kBoxKey, c.inverted);
    ASSERT_TRUE(
        box.Create(u"Remember me", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 200, 30), &host_, 401));
    EXPECT_EQ(box.Load(), c.checked);
    EXPECT_EQ(box.IsChecked(), c.checked);
    EXPECT_EQ(box.Save(), c.saved != 0);
    DWORD value = 99, type = 0;
    ASSERT_TRUE(ReadStored(kBoxKey, value, type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RegistryCheckBox,
                         ::testing::Values(RegBoxCase{"one", false, Stored::One, true, 1},
                                           RegBoxCase{"zero", false, Stored::Zero, false, 0},
                                           RegBoxCase{"missing", false, Stored::Missing, false, 0},
                                           RegBoxCase{"text", false, Stored::Text, false, 0},
                                           RegBoxCase{"invertedOne", true, Stored::One, false, 1},
                                           RegBoxCase{"invertedZero", true, Stored::Zero, true, 0},
                                           RegBoxCase{"invertedMissing", true, Stored::Missing, true, 0},
                                           RegBoxCase{"invertedText", true, Stored::Text, true, 0}),
                         [](const ::testing::TestParamInfo<RegBoxCase>& info) { return std::string(info.param.name); });

class RegistryCheckBoxDefault : public zuvo::test::SkinnedControlsTest {
protected:
    void TearDown() override {
        NRegEntries::SetPropUserId(nullptr);
        CProperty::Release();
        SkinnedControlsTest::TearDown();
    }
};

TEST_F(RegistryCheckBoxDefault, LoadWithADefaultWritesItUnderTheUsersKeyWhenMissingOrNoNumber) {
    const std::u16string userKey = u"Software\\Telvora\\Zuvo\\UserId7";
    NRegEntries::SetPropUserId(userKey.c_str());
    struct Case {
        Stored stored;
        DWORD def;
        bool checked;
        DWORD after;
    };
    const Case cases[] = {{Stored::Missing, 1, true, 1}, {Stored::Text, 1, true, 1}, {Stored::Zero, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, kBoxValue);
            RegCloseKey(key);
        }
        Store(userKey.c_str(), c.stored);
        CRegCheckBox box(kBoxValue, kBoxKey, false);
        ASSERT_TRUE(box.Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 200, 30), &host_, 402));
        EXPECT_EQ(box.Load(c.def), c.checked);
        DWORD value = 99, type = 0;
        ASSERT_TRUE(ReadStored(userKey.c_str(), value, type));
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(value, c.after);
        box.DestroyWindow();
    }
}

// Boxes loaded together read and default each value as each box alone would,
// also when the user's key is missing and the first default makes it.
TEST_F(RegistryCheckBoxDefault, BoxesLoadedTogetherShowAndDefaultEachValueAsAloneAndMakeAMissingKey) {
    const std::u16string userKey = u"Software\\Telvora\\Zuvo\\UserId8";
    NRegEntries::SetPropUserId(userKey.c_str());
    const WCHAR* const names[] = {u"First", u"Second", u"Third", u"Fourth"};
    struct Row {
        const char* name;
        bool keyMissing;
        Stored stored[4];
        DWORD def[4];
        bool checked[4];
        DWORD after[4];
    };
    // A row whose boxes have one default loads them with it; others give each box its own.
    const Row rows[] = {
        {"noKey",
         true,
         {Stored::Missing, Stored::Missing, Stored::Missing, Stored::Missing},
         {1, 1, 1, 1},
         {true, true, true, true},
         {1, 1, 1, 1}},
        {"noKeyDefaultZero",
         true,
         {Stored::Missing, Stored::Missing, Stored::Missing, Stored::Missing},
         {0, 0, 0, 0},
         {false, false, false, false},
         {0, 0, 0, 0}},
        {"mixed",
         false,
         {Stored::One, Stored::Text, Stored::Zero, Stored::Missing},
         {1, 1, 1, 1},
         {true, true, false, true},
         {1, 1, 0, 1}},
        {"mixedDefaultZero",
         false,
         {Stored::Missing, Stored::One, Stored::Text, Stored::Zero},
         {0, 0, 0, 0},
         {false, true, false, false},
         {0, 1, 0, 0}},
        {"noKeyOwnDefaults",
         true,
         {Stored::Missing, Stored::Missing, Stored::Missing, Stored::Missing},
         {0, 1, 0, 1},
         {false, true, false, true},
         {0, 1, 0, 1}},
        {"mixedOwnDefaults",
         false,
         {Stored::Text, Stored::Missing, Stored::Zero, Stored::Text},
         {1, 0, 1, 0},
         {true, false, false, false},
         {1, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, userKey.c_str());
        HKEY key = nullptr;
        if (!row.keyMissing) {
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                      ERROR_SUCCESS);
            const DWORD one = 1, zero = 0;
            const char16_t text[] = u"1";
            for (int i = 0; i < 4; ++i) {
                if (row.stored[i] == Stored::One)
                    RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
                if (row.stored[i] == Stored::Zero)
                    RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
                if (row.stored[i] == Stored::Text)
                    RegSetValueExW(key, names[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
            }
            RegCloseKey(key);
        }
        CRegCheckBox a(names[0]), b(names[1]), c(names[2]), d(names[3]);
        CRegCheckBox* boxes[] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(boxes[i]->Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                                         CRect(10, 10 + 20 * i, 200, 30 + 20 * i), &host_, 410 + i));
        if (row.def[0] == row.def[1] && row.def[1] == row.def[2] && row.def[2] == row.def[3])
            CRegCheckBox::Load({&a, &b, &c, &d}, row.def[0]);
        else CRegCheckBox::Load({{&a, row.def[0]}, {&b, row.def[1]}, {&c, row.def[2]}, {&d, row.def[3]}});
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(boxes[i]->IsChecked(), row.checked[i]);
            DWORD value = 99, type = 0, size = sizeof value;
            ASSERT_EQ(RegQueryValueExW(key, names[i], nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
            EXPECT_EQ(value, row.after[i]);
        }
        RegCloseKey(key);
        for (CRegCheckBox* box : boxes) box->DestroyWindow();
    }
}

}  // namespace

namespace {

// ---- Missing skin pictures ----

class MissingSkin : public zuvo::test::SkinnedControlsTest {
protected:
    // The test skin holds none of the controls' pictures.
    zuvo::test::TestSkin skin_;
};

TEST_F(MissingSkin, ButtonsKeepTheirSizeAndPaintWithoutThePictures) {
    ASSERT_TRUE(skin_.Loaded());
    ProbeButton plain;
    ASSERT_TRUE(plain.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &host_, 951));
    plain.SetImages(201, 204, 210, 207, 213, 214);
    CRect rect;
    plain.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 10, 90, 40)) << "no normal picture: the template size stays";
    plain.EnableWindow(FALSE);
    PumpSkinned();
    EXPECT_FALSE(plain.painted.empty());
    EXPECT_FALSE(plain.Disabled().IsValid()) << "no grey picture without a normal one";

    ProbeGraphicButton text;
    ASSERT_TRUE(zuvo::test::SubclassNew(text, u"Button", u"Connect", BS_PUSHBUTTON, RECT{10, 50, 130, 74}, 952, host_));
    text.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 50, 130, 74));
    EXPECT_TRUE(text.Face().IsValid()) << "the face holds the text on a white strip";

    CCheckButton check;
    ASSERT_TRUE(
        zuvo::test::SubclassNew(check, u"Button", u"Remember", BS_AUTOCHECKBOX, RECT{10, 80, 200, 100}, 953, host_));
    check.Check();
    text.Invalidate();
    check.Invalidate();
    PumpSkinned();
    EXPECT_TRUE(check.IsChecked());
}

}  // namespace
