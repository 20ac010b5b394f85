// Lays out and paints one text of an owner-drawn control. The text is
// measured after it or its properties change, into a rectangle relative to
// the bounds' top-left corner, when the rectangle is first asked for or
// painted (a control on a page never shown never measures its text);
// painting only offsets that rectangle. Texts whose font matches a preset share one font object of the
// process; any other text has a font of its own. GUI thread only.
#pragma once

#include "CTextProps.h"
#include "GuiApi.h"
#include "platform/ui/CDC.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"

class GUI_API CODText {
public:
    CODText();
    explicit CODText(const WCHAR* text);
    ~CODText();
    CODText(const CODText&) = delete;
    CODText& operator=(const CODText&) = delete;

    // False, measuring nothing, when the text is the current one. With
    // `measureRect` that rectangle is taken as the text's measured size.
    bool SetText(const WCHAR* text, const CRect* measureRect = nullptr);
    const CString& GetText() const { return m_Text; }
    const CRect& GetTextRect() const;
    CSize GetTextSize() const { return GetTextRect().Size(); }
    // The measured size of a single-line text; 0 by 0 for wrapping text.
    CSize MeasureTextSize() const;
    // At least 2 by 2; takes effect at the next measuring (a text set before
    // keeps the measure of the bounds it was set with).
    void SetBounds(const CSize& bounds);
    // Nothing when the properties are the current ones. With `now` the font
    // and the measuring follow at once, else at the next Draw.
    void SetProps(const CTextProps& props, bool now);
    void SetProps(const CODText& other, bool now);
    const CTextProps& GetProps() const { return m_Props; }
    void SetWordWrap(bool wrap, bool now);
    // The previous colour; the new one shows at the next Draw.
    COLORREF SetTextColor(COLORREF color);
    // Measures again with the current text, properties and bounds.
    void ReRender();

    // The text rectangle offset by the origin.
    void Draw(CDC* dc, const CPoint& origin);
    void Draw(CDC* dc, int x, int y);
    // Centred text: centred across the area at height y; other alignments
    // draw at (0, 0).
    void Draw(CDC* dc, const CRect& area, int y);

private:
    CFont* GetFont() const;
    void CreateFonts() const;
    static void CreateStaticFonts();
    void DestroyFonts() const;
    void RenderText(const CRect* measureRect) const;
    // Measures a text set and not measured yet.
    void Settle() const;

    CString m_Text;
    int m_BoundsWidth = 20;
    int m_BoundsHeight = 20;
    // Measured when first needed: kept by the const accessors too.
    mutable CRect m_TextRect;
    mutable bool m_Unmeasured = false;
    bool m_DeferredRender = false;
    mutable CFont m_Font;
    CTextProps m_Props;

    static CFont m_StaticFont;
    static CFont m_BoldStaticFont;
    static CFont m_LinkStaticFont;
    static CFont m_SmallStaticFont;
    static CFont m_GroupBoxFont;
    static CFont m_CheckBoxFont;
    static CFont m_TextButtonFont;
};
