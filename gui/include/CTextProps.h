// How a text of an owner-drawn control looks: font height, weight and style,
// alignment, wrapping, face and colour, a plain value. The presets give each
// kind of control its look; NTextProps holds one instance of each.
#pragma once

#include "GuiApi.h"
#include "NGuiSharedGlobals.h"
#include "platform/ui/Gdi.h"

// Carries the look of a text as one value that can be copied and compared field by field. The
// static constants supply the starting values of the fields, and each preset derives from this
// class and overwrites some fields in its constructor. The presets add no fields of their own, so
// copying one into a plain CTextProps keeps its whole look.
class GUI_API CTextProps {
public:
    static constexpr int FONT_HEIGHT = 14;  // a cell height in device units
    static constexpr unsigned FONT_WEIGHT = 400;
    static constexpr unsigned TEXT_ALIGN = 0;  // 0 left, 1 centred, 2 right (DT_LEFT, DT_CENTER, DT_RIGHT)
    static constexpr bool IS_UNDERLINE = false;
    static constexpr bool IS_ITALIC = false;
    static constexpr bool VERTICAL_CENTER = false;
    static constexpr bool DISABLE_WORD_WRAP = false;
    static constexpr bool EXPEND_TABS = false;
    static constexpr const WCHAR* FONT_NAME = NGuiSharedGlobals::FONT_NAME_TAHOMA;
    static constexpr COLORREF TEXT_COLOR = 0;

    // Being constexpr, it lets the constructors of the derived presets be constexpr too.
    constexpr CTextProps() = default;

    COLORREF GetTextColor() const;
    void SetTextColor(COLORREF color);
    // True when any field differs; the face is compared by address.
    bool operator!=(const CTextProps& other) const;
    // Same height, weight, italic, underline and face address.
    bool IsSameFont(const CTextProps& other) const;

    int m_FontHeight = FONT_HEIGHT;
    unsigned m_FontWeight = FONT_WEIGHT;
    unsigned m_TextAlign = TEXT_ALIGN;
    bool m_IsUnderline = IS_UNDERLINE;
    bool m_IsItalic = IS_ITALIC;
    bool m_VerticalCenter = VERTICAL_CENTER;
    bool m_DisableWordWrap = DISABLE_WORD_WRAP;
    bool m_ExpandTabs = EXPEND_TABS;
    // The pointer is not owned, so the string must outlive every copy of the properties. Because
    // faces are compared by address, the same name held in two different arrays counts as two
    // fonts.
    const WCHAR* m_FontName = FONT_NAME;
    // Colour takes no part in IsSameFont: two texts that differ only here differ under operator!=
    // but still have the same font.
    COLORREF m_TextColor = TEXT_COLOR;
};

class GUI_API CStaticProps : public CTextProps {
public:
    // This hides the base constant without changing it. The base initialiser still sets 14, so the
    // new value counts only because the constructor assigns it.
    static constexpr int FONT_HEIGHT = 15;
    static constexpr COLORREF TEXT_COLOR = 0x212121;
    constexpr CStaticProps() {
        m_FontHeight = FONT_HEIGHT;
        m_TextColor = TEXT_COLOR;
    }
};

class GUI_API CBoldStaticProps : public CStaticProps {
public:
    static constexpr unsigned FONT_WEIGHT = 700;
    // Height 15 and colour 0x212121 come from the CStaticProps constructor, which runs first.
    constexpr CBoldStaticProps() { m_FontWeight = FONT_WEIGHT; }
};

class GUI_API CCenterStaticProps : public CStaticProps {
public:
    static constexpr unsigned TEXT_ALIGN = 1;
    constexpr CCenterStaticProps() { m_TextAlign = TEXT_ALIGN; }
};

class GUI_API CLinkStaticProps : public CStaticProps {
public:
    static constexpr bool IS_UNDERLINE = true;
    // A COLORREF holds its bytes as blue, green, red: 0xBF3F07 is red 7, green 63, blue 191, a
    // blue.
    static constexpr COLORREF TEXT_COLOR = 0xBF3F07;
    constexpr CLinkStaticProps() {
        m_IsUnderline = IS_UNDERLINE;
        m_TextColor = TEXT_COLOR;
    }
};

class GUI_API CSmallStaticProps : public CStaticProps {
public:
    // Has to be stated although it equals the CTextProps default: the height goes from 14 to 15 in
    // CStaticProps and back to 14 here.
    static constexpr int FONT_HEIGHT = 14;
    static constexpr COLORREF TEXT_COLOR = 0x993300;
    constexpr CSmallStaticProps() {
        m_FontHeight = FONT_HEIGHT;
        m_TextColor = TEXT_COLOR;
    }
};

// Derives from CTextProps directly, so the colour stays 0 (black), not the 0x212121 of the static
// presets.
class GUI_API CGroupBoxProps : public CTextProps {
public:
    static constexpr int FONT_HEIGHT = 15;
    static constexpr unsigned FONT_WEIGHT = 700;
    static constexpr bool VERTICAL_CENTER = true;
    constexpr CGroupBoxProps() {
        m_FontHeight = FONT_HEIGHT;
        m_FontWeight = FONT_WEIGHT;
        m_VerticalCenter = VERTICAL_CENTER;
    }
};

class GUI_API CTextButtonProps : public CTextProps {
public:
    static constexpr int FONT_HEIGHT = 13;
    static constexpr unsigned FONT_WEIGHT = 700;
    static constexpr unsigned TEXT_ALIGN = 1;
    static constexpr bool VERTICAL_CENTER = true;
    // No other preset here turns word wrap off.
    static constexpr bool DISABLE_WORD_WRAP = true;
    constexpr CTextButtonProps() {
        m_FontHeight = FONT_HEIGHT;
        m_FontWeight = FONT_WEIGHT;
        m_TextAlign = TEXT_ALIGN;
        m_VerticalCenter = VERTICAL_CENTER;
        m_DisableWordWrap = DISABLE_WORD_WRAP;
    }
};

// Repeats the height and colour of CStaticProps instead of inheriting them, so a change there does
// not reach this preset.
class GUI_API CCheckBoxProps : public CTextProps {
public:
    static constexpr int FONT_HEIGHT = 15;
    static constexpr COLORREF TEXT_COLOR = 0x212121;
    static constexpr bool VERTICAL_CENTER = true;
    constexpr CCheckBoxProps() {
        m_FontHeight = FONT_HEIGHT;
        m_TextColor = TEXT_COLOR;
        m_VerticalCenter = VERTICAL_CENTER;
    }
};

// Keeps the default height 14 and weight 400. The colour is that of CLinkStaticProps, without its
// underline.
class GUI_API CTrayMsgProps : public CTextProps {
public:
    static constexpr unsigned TEXT_ALIGN = 1;
    static constexpr COLORREF TEXT_COLOR = 0xBF3F07;
    static constexpr bool VERTICAL_CENTER = true;
    constexpr CTrayMsgProps() {
        m_TextAlign = TEXT_ALIGN;
        m_TextColor = TEXT_COLOR;
        m_VerticalCenter = VERTICAL_CENTER;
    }
};

// Holds the same values as CTrayMsgProps but is tied to it in no way: a change meant for both has
// to be made in both.
class GUI_API CCaptiveConnectWinProps : public CTextProps {
public:
    static constexpr unsigned TEXT_ALIGN = 1;
    static constexpr COLORREF TEXT_COLOR = 0xBF3F07;
    static constexpr bool VERTICAL_CENTER = true;
    constexpr CCaptiveConnectWinProps() {
        m_TextAlign = TEXT_ALIGN;
        m_TextColor = TEXT_COLOR;
        m_VerticalCenter = VERTICAL_CENTER;
    }
};

// One instance of each preset, made when the library loads.
namespace NTextProps {
// Without extern, a const object at namespace scope would be private to each source file that
// includes this header. As the presets are const, a variation starts from a copy.
GUI_API extern const CStaticProps StaticProps;
GUI_API extern const CBoldStaticProps BoldStaticProps;
GUI_API extern const CCenterStaticProps CenterStaticProps;
GUI_API extern const CLinkStaticProps LinkStaticProps;
GUI_API extern const CSmallStaticProps SmallStaticProps;
GUI_API extern const CGroupBoxProps GroupBoxProps;
GUI_API extern const CTextButtonProps TextButtonProps;
GUI_API extern const CCheckBoxProps CheckBoxProps;
GUI_API extern const CTrayMsgProps TrayMsgProps;
GUI_API extern const CCaptiveConnectWinProps CaptiveConnectWinProps;
}  // namespace NTextProps
