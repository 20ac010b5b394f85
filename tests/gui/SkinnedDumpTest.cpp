// One window holding every skinned control in its states, as a picture.
#include <memory>
#include <string>
#include <vector>

#include "CCheckButton.h"
#include "CODEdit.h"
#include "CODGroupBox.h"
#include "CGraphicButton.h"
#include "SkinnedControlsSupport.h"
#include "platform/ui/Dialog.h"

namespace {

using zuvo::test::PumpSkinned;

// Lets the test draw the hover look without a mouse: it sets the hover flag directly, then
// invalidates so that the next paint picks it up.
class FacedButton : public CGraphicButton {
public:
    void ShowHover() {
        m_Hover = true;
        Invalidate();
    }
};

class SkinnedPictures : public zuvo::test::SkinnedControlsTest {};

TEST_F(SkinnedPictures, EveryControlInItsStatesMatchesTheFixture) {
    CODGroupBox group;
    ASSERT_TRUE(zuvo::test::SubclassNew(group, u"Button", u"Options", BS_GROUPBOX, RECT{10, 10, 290, 220}, 800, host_));

    struct Box {
        const char16_t* text;
        DWORD style;
        bool blue;
        bool checked;
        RECT rect;
    };
    // WS_GROUP on the first radio button of each colour starts a new group, so the green pair and
    // the blue pair each hold their own checked button.
    const Box boxes[] = {
        {u"Green, unchecked", BS_AUTOCHECKBOX | WS_GROUP, false, false, {20, 30, 280, 50}},
        {u"Green, checked", BS_AUTOCHECKBOX | WS_GROUP, false, true, {20, 55, 280, 75}},
        {u"Blue, unchecked", BS_AUTOCHECKBOX | WS_GROUP, true, false, {20, 80, 280, 100}},
        {u"Blue, checked", BS_AUTOCHECKBOX | WS_GROUP, true, true, {20, 105, 280, 125}},
        {u"Green", BS_AUTORADIOBUTTON | WS_GROUP, false, true, {20, 135, 145, 155}},
        {u"Green", BS_AUTORADIOBUTTON, false, false, {20, 160, 145, 180}},
        {u"Blue", BS_AUTORADIOBUTTON | WS_GROUP, true, true, {150, 135, 280, 155}},
        {u"Blue", BS_AUTORADIOBUTTON, true, false, {150, 160, 280, 180}},
    };
    // Held by pointer because each object is joined to a window: when the vector grows, only the
    // pointers move and the joined objects stay where they are.
    std::vector<std::unique_ptr<CCheckButton>> checks;
    UINT id = 810;
    for (const Box& b : boxes) {
        auto button = std::make_unique<CCheckButton>();
        // Both styles are set whichever kind the row makes; b.style decides below whether the
        // window is a check box or a radio button.
        button->SetCheckBoxStyle(b.blue ? CCheckButton::eBlueCheckbox : CCheckButton::eGreenCheckbox);
        button->SetRadioButtonStyle(b.blue ? CCheckButton::eBlueRadiobutton : CCheckButton::eGreenRadiobutton);
        // With fading off, the picture does not depend on how far a fade has got when it is taken.
        button->SetFadeEnable(false);
        ASSERT_TRUE(zuvo::test::SubclassNew(*button, u"Button", b.text, b.style, b.rect, id++, host_));
        if (b.checked) button->Check();
        checks.push_back(std::move(button));
    }

    // Faces: normal, pressed, hover, focus, disabled.
    std::vector<std::unique_ptr<FacedButton>> faces;
    const char16_t* names[] = {u"Normal", u"Pressed", u"Hover", u"Focus", u"Disabled"};
    for (int i = 0; i < 5; ++i) {
        auto button = std::make_unique<FacedButton>();
        button->SetFadeEnable(false);
        // Each face is 24 high with a gap of 12: i = 4 gives top 164 and bottom 188, with id 834.
        ASSERT_TRUE(zuvo::test::SubclassNew(*button, u"Button", names[i], BS_PUSHBUTTON,
                                            RECT{310, 20 + i * 36, 450, 44 + i * 36}, 830 + i, host_));
        faces.push_back(std::move(button));
    }
    // The indexes follow the order of names; faces[0] is left untouched as the normal look.
    faces[1]->SetState(TRUE);
    faces[2]->ShowHover();
    faces[3]->SetFocus();
    faces[4]->EnableWindow(FALSE);

    CODEdit edit(u"", u"");
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(20, 232, 280, 272), &host_, 840));
    edit.SetWindowTextW(u"user@example.com");
    // Handles the paints still waiting from the state changes above before the picture is taken.
    PumpSkinned();

    const zuvo::test::TestPicture shown = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "skinned-controls");
    // Stops here if the dump failed, since PictureOfWindow then returns a picture that was never
    // filled and At would have nothing to read.
    ASSERT_EQ(shown.width, 600);
    // The part of the window the controls take.
    zuvo::test::TestPicture area;
    // Just encloses the controls: the faces end at x = 450 and the edit at y = 272.
    area.width = 460;
    area.height = 280;
    // Copied row by row, so point (5, 2) lands at index 2 * 460 + 5 = 925.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) area.pixels.push_back(shown.At(x, y));
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(area, zuvo::test::GuiPicture("skinned-controls.png"),
                                                  zuvo::test::GuiTestOutput()));
}

}  // namespace
