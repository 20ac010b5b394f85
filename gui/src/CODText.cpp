#include "CODText.h"

#include "NGuiGlobals.h"

CFont CODText::m_StaticFont;
CFont CODText::m_BoldStaticFont;
CFont CODText::m_LinkStaticFont;
CFont CODText::m_SmallStaticFont;
CFont CODText::m_GroupBoxFont;
CFont CODText::m_CheckBoxFont;
CFont CODText::m_TextButtonFont;

namespace {

// The measuring rectangle's open side.
constexpr int kUnbounded = 0x7FFF;
// A right-aligned text ends this far before the bounds' right edge.
constexpr int kRightMargin = 5;
constexpr int kMinBounds = 2;

void MakeFont(CFont& font, const CTextProps& props) {
    font.CreateFontW(props.m_FontHeight, 0, 0, 0, static_cast<int>(props.m_FontWeight), props.m_IsItalic,
                     props.m_IsUnderline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH | FF_DONTCARE, props.m_FontName);
}

}  // namespace

CODText::CODText() : CODText(nullptr) {}

CODText::CODText(const WCHAR* text) {
    if (!m_StaticFont.GetSafeHandle()) CreateStaticFonts();
    m_Text = text;
    if (!m_Text.IsEmpty()) RenderText(nullptr);
}

CODText::~CODText() { DestroyFonts(); }

void CODText::CreateStaticFonts() {
    MakeFont(m_StaticFont, NTextProps::StaticProps);
    MakeFont(m_BoldStaticFont, NTextProps::BoldStaticProps);
    MakeFont(m_LinkStaticFont, NTextProps::LinkStaticProps);
    MakeFont(m_SmallStaticFont, NTextProps::SmallStaticProps);
    MakeFont(m_GroupBoxFont, NTextProps::GroupBoxProps);
    MakeFont(m_CheckBoxFont, NTextProps::CheckBoxProps);
    MakeFont(m_TextButtonFont, NTextProps::TextButtonProps);
}

// First match wins.
CFont* CODText::GetFont() const {
    if (m_Props.IsSameFont(NTextProps::TextButtonProps)) return &m_TextButtonFont;
    if (m_Props.IsSameFont(NTextProps::CheckBoxProps)) return &m_CheckBoxFont;
    if (m_Props.IsSameFont(NTextProps::GroupBoxProps)) return &m_GroupBoxFont;
    if (m_Props.IsSameFont(NTextProps::SmallStaticProps)) return &m_SmallStaticFont;
    if (m_Props.IsSameFont(NTextProps::LinkStaticProps)) return &m_LinkStaticFont;
    if (m_Props.IsSameFont(NTextProps::BoldStaticProps)) return &m_BoldStaticFont;
    if (m_Props.IsSameFont(NTextProps::StaticProps) || m_Props.IsSameFont(NTextProps::CenterStaticProps))
        return &m_StaticFont;
    return &m_Font;
}

void CODText::CreateFonts() const {
    m_Font.DeleteObject();
    if (GetFont() == &m_Font) MakeFont(m_Font, m_Props);
}

void CODText::DestroyFonts() const { m_Font.DeleteObject(); }

void CODText::RenderText(const CRect* measureRect) const {
    m_Unmeasured = false;
    CFont* font = GetFont();
    if (!font->GetSafeHandle()) {
        CreateFonts();
        font = GetFont();
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* previous = dc.SelectObject(font);

    const int width = m_BoundsWidth;
    CRect measured(0, 0, m_Props.m_DisableWordWrap ? kUnbounded : width, kUnbounded);
    int height = 0;
    if (measureRect) {
        measured = *measureRect;
        height = measureRect->Height();
    } else {
        height = dc.DrawText(m_Text, &measured,
                             DT_CALCRECT | DT_NOCLIP | (m_Props.m_DisableWordWrap ? DT_SINGLELINE : DT_WORDBREAK));
    }
    const int textWidth = measured.Width();

    m_TextRect.top = m_Props.m_VerticalCenter ? (m_BoundsHeight - height) / 2 : 0;
    m_TextRect.bottom = m_TextRect.top + height;
    switch (m_Props.m_TextAlign) {
    case 0:
        m_TextRect.left = 0;
        m_TextRect.right = textWidth;
        break;
    case 1:
        m_TextRect.left = (width - textWidth) / 2;
        m_TextRect.right = m_TextRect.left + textWidth;
        break;
    case 2:
        m_TextRect.right = width - kRightMargin;
        m_TextRect.left = m_TextRect.right - textWidth;
        break;
    default: break;  // any other alignment keeps left and right
    }

    dc.SelectObject(previous);
    dc.DeleteDC();
}

bool CODText::SetText(const WCHAR* text, const CRect* measureRect) {
    CString fresh(text);
    if (fresh == m_Text) return false;
    m_Text = fresh;
    if (m_DeferredRender) {
        DestroyFonts();
        m_DeferredRender = false;
    }
    if (measureRect) RenderText(measureRect);
    else m_Unmeasured = true;
    return true;
}

void CODText::Settle() const {
    if (m_Unmeasured) RenderText(nullptr);
}

const CRect& CODText::GetTextRect() const {
    Settle();
    return m_TextRect;
}

CSize CODText::MeasureTextSize() const { return m_Props.m_DisableWordWrap ? GetTextSize() : CSize(0, 0); }

void CODText::SetBounds(const CSize& bounds) {
    Settle();
    m_BoundsWidth = bounds.cx < kMinBounds ? kMinBounds : bounds.cx;
    m_BoundsHeight = bounds.cy < kMinBounds ? kMinBounds : bounds.cy;
}

void CODText::SetProps(const CTextProps& props, bool now) {
    if (!(props != m_Props)) return;
    const bool sameFont = m_Props.IsSameFont(props);
    // Only the colour changed (a control's hover or disabled colour, at each
    // paint): the text lies where it lay.
    const bool sameLayout = sameFont && props.m_TextAlign == m_Props.m_TextAlign &&
                            props.m_VerticalCenter == m_Props.m_VerticalCenter &&
                            props.m_DisableWordWrap == m_Props.m_DisableWordWrap &&
                            props.m_ExpandTabs == m_Props.m_ExpandTabs;
    if (sameLayout) {
        // The colour plays no part in the measure.
        m_Props = props;
        return;
    }
    if (!now) {
        // Until the next draw the text keeps the measure of its properties
        // before.
        Settle();
        m_Props = props;
        m_DeferredRender = true;
        return;
    }
    m_Props = props;
    if (!sameFont) CreateFonts();
    if (!m_Text.IsEmpty()) m_Unmeasured = true;
}

void CODText::SetProps(const CODText& other, bool now) { SetProps(other.m_Props, now); }

void CODText::SetWordWrap(bool wrap, bool now) {
    if (!now) {
        // Applied by the next Draw, as a deferred change of the properties is.
        Settle();
        m_Props.m_DisableWordWrap = !wrap;
        m_DeferredRender = true;
        return;
    }
    m_Props.m_DisableWordWrap = !wrap;
    CreateFonts();
    if (!m_Text.IsEmpty()) m_Unmeasured = true;
}

COLORREF CODText::SetTextColor(COLORREF color) {
    const COLORREF previous = m_Props.m_TextColor;
    m_Props.m_TextColor = color;
    return previous;
}

void CODText::ReRender() { RenderText(nullptr); }

void CODText::Draw(CDC* dc, const CPoint& origin) {
    if (!dc) return;
    if (m_DeferredRender) {
        DestroyFonts();
        RenderText(nullptr);
        m_DeferredRender = false;
    }
    Settle();
    CFont* font = GetFont();
    if (!font->GetSafeHandle()) {
        CreateFonts();
        font = GetFont();
    }
    CFont* previous = dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_Props.m_TextColor);
    CRect r = m_TextRect;
    r.OffsetRect(origin);
    dc->DrawText(m_Text, &r,
                 DT_NOCLIP | m_Props.m_TextAlign | (m_Props.m_DisableWordWrap ? 0u : DT_WORDBREAK) |
                     (m_Props.m_ExpandTabs ? DT_EXPANDTABS : 0u));
    dc->SelectObject(previous);
}

void CODText::Draw(CDC* dc, int x, int y) { Draw(dc, CPoint(x, y)); }

void CODText::Draw(CDC* dc, const CRect& area, int y) {
    Settle();
    if (m_Props.m_TextAlign == 1) {
        const int textWidth = m_TextRect.Width();
        m_TextRect = CRect(0, 0, textWidth, area.bottom);
        Draw(dc, CPoint((area.Width() - textWidth) / 2, y));
    } else {
        Draw(dc, CPoint(0, 0));
    }
}
