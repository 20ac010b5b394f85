// The text renderer: where a text lands in its bounds, when it is measured,
// and which texts share the process's preset fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CODText.h"
#include "MachineRootFixture.h"
#include "CTextProps.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"

namespace {

// The size DrawText gives the text in the font of `props`.
CSize MeasureLikeTheRenderer(const CTextProps& props, const std::u16string& text, bool singleLine, int width) {
    // A memory DC is enough here, since DT_CALCRECT only computes the rectangle and paints
    // nothing.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFontW(props.m_FontHeight, 0, 0, 0, static_cast<int>(props.m_FontWeight), props.m_IsItalic,
                     props.m_IsUnderline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, props.m_FontName);
    // The old font is kept so that it can be selected back before the return. A font must not be
    // destroyed while a DC holds it, and `font`, declared after `dc`, is destroyed first.
    CFont* previous = dc.SelectObject(&font);
    // A wrapping text gets the real width, where its lines break, and an open height. DrawText
    // then writes the size it needed into `r`, which is why the width is read from there
    // afterwards.
    CRect r(0, 0, singleLine ? 0x7FFF : width, 0x7FFF);
    const int height = dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r,
                                   DT_CALCRECT | DT_NOCLIP | (singleLine ? DT_SINGLELINE : DT_WORDBREAK));
    dc.SelectObject(previous);
    return CSize(r.Width(), height);
}

// Only the alignment (0 left, 1 centre, 2 right) and the vertical centring differ from
// StaticProps, so these texts still wrap.
CTextProps Aligned(unsigned alignment, bool verticalCentre = false) {
    CTextProps p = NTextProps::StaticProps;
    p.m_TextAlign = alignment;
    p.m_VerticalCenter = verticalCentre;
    return p;
}

// `expected` is a plain function pointer, so the lambdas given for it must capture nothing. They
// get the measured size as an argument because it depends on the font and cannot be written down
// as a constant.
struct PlaceCase {
    const char* name;
    CTextProps props;
    CSize bounds;
    std::u16string text;
    // The expected rectangle from the text's measured size s and the bounds b.
    CRect (*expected)(CSize s, CSize b);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlaceCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class TextPlacement : public ::testing::TestWithParam<PlaceCase> {
protected:
    // Held as a member because the base class is already TestWithParam. GoogleTest builds a new
    // fixture object for each case, so each one gets its own root.
    zuvo::test::MachineRoot m_root;
};

class TextRendering : public zuvo::test::MachineRootTest {};

TEST_P(TextPlacement, TheMeasuredRectangleSitsWhereTheAlignmentSays) {
    const PlaceCase& c = GetParam();
    CODText text;
    text.SetBounds(c.bounds);
    // The bounds and properties go in before the text, because a text is measured with what was
    // set when it arrived. `true` applies the properties now instead of at the next draw.
    text.SetProps(c.props, true);
    ASSERT_TRUE(text.SetText(c.text.c_str()));
    // Bounds are raised to at least 2 by 2, so a case with (0, 0) is wrapped and aligned as (2,
    // 2). The expected rectangle has to start from the same raised bounds.
    const CSize b(c.bounds.cx < 2 ? 2 : c.bounds.cx, c.bounds.cy < 2 ? 2 : c.bounds.cy);
    const CSize s = MeasureLikeTheRenderer(c.props, c.text, c.props.m_DisableWordWrap, b.cx);
    const CRect want = c.expected(s, b);
    const CRect& got = text.GetTextRect();
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // MeasureTextSize answers a size only for a text that does not wrap and gives zero for a
    // wrapping one. The rectangle is filled in for both.
    if (c.props.m_DisableWordWrap) {
        EXPECT_EQ(text.MeasureTextSize().cx, s.cx);
        EXPECT_EQ(text.MeasureTextSize().cy, s.cy);
    } else {
        EXPECT_EQ(text.MeasureTextSize().cx, 0) << "wrapping text";
        EXPECT_EQ(text.MeasureTextSize().cy, 0);
    }
}

// TextButtonProps is the preset with word wrap off. Its alignment and centring are reset so that
// the text starts at the origin, whatever the preset says.
CTextProps SingleLine() {
    CTextProps p = NTextProps::TextButtonProps;
    p.m_TextAlign = 0;
    p.m_VerticalCenter = false;
    return p;
}

// For a text 80 wide in bounds of 200, centring gives left 60 and right 140, and right alignment
// gives left 115 and right 195. Nothing is clamped to the bounds: a text 16 high centred in a
// height of 4 has top -6 and bottom 10, and in the zero bounds the right edge is 2 - 5 = -3.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextPlacement,
    ::testing::Values(
        PlaceCase{"left", Aligned(0), CSize(200, 40), u"Spots around",
                  [](CSize s, CSize) { return CRect(0, 0, s.cx, s.cy); }},
        PlaceCase{"centred", Aligned(1), CSize(200, 40), u"Spots around",
                  [](CSize s, CSize b) { return CRect((b.cx - s.cx) / 2, 0, (b.cx - s.cx) / 2 + s.cx, s.cy); }},
        PlaceCase{"rightEndsFiveBeforeTheBounds", Aligned(2), CSize(200, 40), u"Spots around",
                  [](CSize s, CSize b) { return CRect(b.cx - 5 - s.cx, 0, b.cx - 5, s.cy); }},
        PlaceCase{"taller text centred above the top", Aligned(0, true), CSize(200, 4), u"Spots around",
                  [](CSize s, CSize b) { return CRect(0, (b.cy - s.cy) / 2, s.cx, (b.cy - s.cy) / 2 + s.cy); }},
        PlaceCase{"singleLineWiderThanTheBounds", SingleLine(), CSize(30, 20), u"A single line far wider than 30",
                  [](CSize s, CSize) { return CRect(0, 0, s.cx, s.cy); }},
        PlaceCase{"wrappingText", Aligned(0), CSize(60, 20), u"A text that wraps in a narrow box",
                  [](CSize s, CSize) { return CRect(0, 0, s.cx, s.cy); }},
        PlaceCase{"boundsOfZeroAreTwoByTwo", Aligned(2), CSize(0, 0), u"x",
                  [](CSize s, CSize) { return CRect(2 - 5 - s.cx, 0, 2 - 5, s.cy); }}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces of
        // a readable case name are replaced. Two cases must not end up with the same name.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(TextRendering, AHundredThousandCharactersAreMeasuredInOneLineOrWrapped) {
    const std::u16string huge(100000, u'w');
    CODText line;
    line.SetBounds(CSize(200, 20));
    line.SetProps(SingleLine(), true);
    ASSERT_TRUE(line.SetText(huge.c_str()));
    // MeasureTextSize serves for the single line only. The wrapped text below has to be read
    // through GetTextSize, as the other would give zero.
    EXPECT_EQ(line.MeasureTextSize(), MeasureLikeTheRenderer(SingleLine(), huge, true, 200));
    std::u16string words;
    // 20000 times five characters is again 100000, now with spaces to break at. Even at one pixel
    // a character a line of 200 holds 40 words, so there are at least 500 lines.
    for (int i = 0; i < 20000; ++i) words += u"word ";
    CODText wrapped;
    wrapped.SetBounds(CSize(200, 20));
    wrapped.SetProps(NTextProps::StaticProps, true);
    ASSERT_TRUE(wrapped.SetText(words.c_str()));
    EXPECT_EQ(wrapped.GetTextSize(), MeasureLikeTheRenderer(NTextProps::StaticProps, words, false, 200));
    EXPECT_GT(wrapped.GetTextSize().cy, 1000) << "many lines";
}

TEST_F(TextRendering, TheSameTextIsNotMeasuredAgainAndAGivenRectangleIsTakenAsTheSize) {
    CODText text(u"Connected");
    // This read measures the text, so the bounds and properties set below come too late for it.
    const CRect first = text.GetTextRect();
    EXPECT_GT(first.Width(), 0);
    text.SetBounds(CSize(400, 100));
    text.SetProps(Aligned(2), false);  // deferred to the next draw
    // The text is equal to the one held, so SetText answers false and the stored rectangle stays,
    // although bounds and alignment have changed.
    EXPECT_FALSE(text.SetText(u"Connected"));
    EXPECT_EQ(text.GetTextRect(), first) << "not measured again";
    // A different text is measured at once with the current state, including the deferred
    // properties: right aligned in 400, it ends at 400 - 5 = 395.
    EXPECT_TRUE(text.SetText(u"Other", nullptr));
    EXPECT_EQ(text.GetTextRect().right, 395);
    // The caller's rectangle replaces the measuring and only its size counts. The position still
    // follows the alignment, so the right edge is 395 and not 33.
    const CRect given(0, 0, 33, 17);
    EXPECT_TRUE(text.SetText(u"Given", &given));
    EXPECT_EQ(text.GetTextSize(), CSize(33, 17));
    EXPECT_EQ(text.GetTextRect().right, 395);
}

TEST_F(TextRendering, ADeferredChangeIsMeasuredAtTheNextDraw) {
    CODText text(u"Connected");
    text.SetBounds(CSize(300, 50));
    text.SetProps(Aligned(1), false);
    const CRect before = text.GetTextRect();
    EXPECT_EQ(before.left, 0) << "not yet";
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // Draw applies the deferred properties first, which is why the centred position can be read
    // afterwards.
    text.Draw(&dc, 0, 0);
    EXPECT_EQ(text.GetTextRect().left, (300 - text.GetTextRect().Width()) / 2);
    EXPECT_GT(text.GetTextRect().left, 0);
    // The first `false` turns wrapping off, the second defers it to the next draw. If the draw did
    // not apply it, MeasureTextSize would still answer zero and the comparison would fail.
    text.SetWordWrap(false, false);
    text.Draw(&dc, 0, 0);
    EXPECT_EQ(text.MeasureTextSize(), text.GetTextSize()) << "the wrap change applied by the draw";
}

// A text is measured when its rectangle is first asked for or drawn, yet
// as it was set: with the bounds and the properties it had then, whatever
// changed after it without a draw.
TEST_F(TextRendering, ATextKeepsTheMeasureOfWhatItWasSetWithUntilTheNextDraw) {
    const std::u16string words = u"Connect to the strongest open network when the current one fades";
    const CSize wide = MeasureLikeTheRenderer(NTextProps::StaticProps, words, false, 300);
    // Guards the test itself: if both widths gave the same size, the checks below could not tell
    // old bounds from new ones.
    ASSERT_NE(wide, MeasureLikeTheRenderer(NTextProps::StaticProps, words, false, 60)) << "the bounds matter";

    CODText bounds;
    bounds.SetBounds(CSize(300, 50));
    bounds.SetProps(NTextProps::StaticProps, true);
    ASSERT_TRUE(bounds.SetText(words.c_str()));
    // The bounds change before anything has read the size, so a measuring that simply used the
    // current bounds on the first read would give the size for 60 instead of 300.
    bounds.SetBounds(CSize(60, 50));
    EXPECT_EQ(bounds.GetTextSize(), wide) << "new bounds wait for the next measuring";
    // ReRender measures with the current state without needing a DC or a draw.
    bounds.ReRender();
    EXPECT_EQ(bounds.GetTextSize(), MeasureLikeTheRenderer(NTextProps::StaticProps, words, false, 60));

    CODText props;
    props.SetBounds(CSize(300, 50));
    props.SetProps(NTextProps::StaticProps, true);
    ASSERT_TRUE(props.SetText(u"Connected"));
    props.SetProps(Aligned(1), false);
    EXPECT_EQ(props.GetTextRect().left, 0) << "a deferred alignment waits for the draw";

    CODText wrap;
    wrap.SetBounds(CSize(300, 50));
    wrap.SetProps(NTextProps::StaticProps, true);
    ASSERT_TRUE(wrap.SetText(words.c_str()));
    wrap.SetWordWrap(false, false);
    EXPECT_EQ(wrap.GetTextSize(), wide) << "a deferred wrap change waits for the draw";
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    wrap.Draw(&dc, 0, 0);
    EXPECT_EQ(wrap.GetTextSize(), MeasureLikeTheRenderer(NTextProps::StaticProps, words, true, 300));

    CODText now;
    now.SetBounds(CSize(300, 50));
    now.SetProps(NTextProps::StaticProps, true);
    ASSERT_TRUE(now.SetText(u"Connected"));
    // With `true` the alignment applies although the text was set earlier as left aligned: 300 - 5
    // = 295.
    now.SetProps(Aligned(2), true);
    EXPECT_EQ(now.GetTextRect().right, 295) << "properties set now are measured with the text";
}

// Takes the properties by value, so the shared presets stay unchanged.
CTextProps WithColour(CTextProps p, COLORREF colour) {
    p.SetTextColor(colour);
    return p;
}

TEST_F(TextRendering, PresetTextsShareTheProcessFontsAndOnlyOtherFontsMakeTheirOwn) {
    // This text must come before the count. Otherwise the shared fonts could be made inside the
    // loop and look like fonts of the labels.
    CODText first(u"makes the shared fonts when none exist yet");
    const size_t fonts = zuvo::gdi::LiveObjectCount(OBJ_FONT);
    // Twelve entries over 100 texts: each is used at least eight times, so a font made per text or
    // per preset would show in the count.
    const CTextProps presets[] = {NTextProps::StaticProps,
                                  NTextProps::BoldStaticProps,
                                  NTextProps::CenterStaticProps,
                                  NTextProps::LinkStaticProps,
                                  NTextProps::SmallStaticProps,
                                  NTextProps::GroupBoxProps,
                                  NTextProps::TextButtonProps,
                                  NTextProps::CheckBoxProps,
                                  NTextProps::TrayMsgProps,
                                  NTextProps::CaptiveConnectWinProps,
                                  CTextProps(),
                                  WithColour(NTextProps::CheckBoxProps, RGB(1, 2, 3))};
    // The texts stay alive until the end of the test, so a font owned by one of them would still
    // exist when the count is read.
    std::vector<std::unique_ptr<CODText>> texts;
    for (int i = 0; i < 100; ++i) {
        auto t = std::make_unique<CODText>(u"a label");
        t->SetProps(presets[i % std::size(presets)], true);
        texts.push_back(std::move(t));
    }
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_FONT), fonts) << "no font of their own";

    // A colour change keeps the font and measures again.
    CODText link(u"a link");
    link.SetProps(NTextProps::LinkStaticProps, true);
    link.SetProps(WithColour(NTextProps::LinkStaticProps, RGB(200, 0, 0)), true);
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_FONT), fonts);

    // The face is matched by address: the same name held elsewhere is another font.
    static const WCHAR kOtherTahoma[] = u"Tahoma";
    // CheckBoxProps is among the presets above that need no font of their own, so the other
    // address of the face name is the only reason for the extra font.
    CTextProps copy = NTextProps::CheckBoxProps;
    copy.m_FontName = kOtherTahoma;
    CODText own(u"own font");
    own.SetProps(copy, true);
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_FONT), fonts + 1);
    own.SetProps(WithColour(copy, RGB(0, 90, 0)), true);
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_FONT), fonts + 1) << "a colour change makes no new font";
    // Going back to a preset must release the text's own font at once, while the text itself lives
    // on.
    own.SetProps(NTextProps::StaticProps, true);
    EXPECT_EQ(zuvo::gdi::LiveObjectCount(OBJ_FONT), fonts) << "its own font goes with the change";
}

TEST_F(TextRendering, PresetsDifferFromTheDefaultsOnlyWhereTheySay) {
    const CTextProps d;
    EXPECT_EQ(d.m_FontHeight, 14);
    EXPECT_EQ(d.m_FontWeight, 400u);
    // Both sides are pointers, so this compares addresses and not letters, the same rule by which
    // a font counts as shared.
    EXPECT_EQ(d.m_FontName, NGuiSharedGlobals::FONT_NAME_TAHOMA);
    EXPECT_EQ(std::u16string(NGuiSharedGlobals::FONT_NAME_NORMAL), u"vardena");
    EXPECT_EQ(NTextProps::StaticProps.m_TextColor, 0x212121u);
    // A COLORREF holds blue, green and red from the high byte down, so 0xBF3F07 is red 7, green 63
    // and blue 191, a blue link.
    EXPECT_EQ(NTextProps::LinkStaticProps.m_TextColor, 0xBF3F07u);
    EXPECT_TRUE(NTextProps::LinkStaticProps.m_IsUnderline);
    EXPECT_EQ(NTextProps::SmallStaticProps.m_FontHeight, 14);
    EXPECT_TRUE(NTextProps::TextButtonProps.m_DisableWordWrap);
    // IsSameFont ignores the alignment, while the inequality two lines further down sees it. That
    // is how differently aligned texts can share one font.
    EXPECT_TRUE(NTextProps::StaticProps.IsSameFont(NTextProps::CenterStaticProps));
    EXPECT_FALSE(NTextProps::StaticProps != WithColour(NTextProps::StaticProps, 0x212121));
    EXPECT_TRUE(NTextProps::StaticProps != NTextProps::CenterStaticProps);
}

}  // namespace
