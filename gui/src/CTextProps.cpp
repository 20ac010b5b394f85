#include "CTextProps.h"

COLORREF CTextProps::GetTextColor() const { return m_TextColor; }

void CTextProps::SetTextColor(COLORREF color) { m_TextColor = color; }

// Field by field: the record has padding bytes, which a byte comparison
// would read.
bool CTextProps::operator!=(const CTextProps& other) const {
    return m_FontHeight != other.m_FontHeight || m_FontWeight != other.m_FontWeight ||
           m_TextAlign != other.m_TextAlign || m_IsUnderline != other.m_IsUnderline || m_IsItalic != other.m_IsItalic ||
           m_VerticalCenter != other.m_VerticalCenter || m_DisableWordWrap != other.m_DisableWordWrap ||
           m_ExpandTabs != other.m_ExpandTabs || m_FontName != other.m_FontName || m_TextColor != other.m_TextColor;
}

bool CTextProps::IsSameFont(const CTextProps& other) const {
    return m_FontHeight == other.m_FontHeight && m_FontWeight == other.m_FontWeight && m_IsItalic == other.m_IsItalic &&
           m_IsUnderline == other.m_IsUnderline && m_FontName == other.m_FontName;
}

namespace NTextProps {

const CStaticProps StaticProps;
const CBoldStaticProps BoldStaticProps;
const CCenterStaticProps CenterStaticProps;
const CLinkStaticProps LinkStaticProps;
const CSmallStaticProps SmallStaticProps;
const CGroupBoxProps GroupBoxProps;
const CTextButtonProps TextButtonProps;
const CCheckBoxProps CheckBoxProps;
const CTrayMsgProps TrayMsgProps;
const CCaptiveConnectWinProps CaptiveConnectWinProps;

}  // namespace NTextProps
