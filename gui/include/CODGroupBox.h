// The skinned group box: a rounded outline broken by a CODText caption. A
// click on the caption is a command of the group box to its parent.
#pragma once

#include "CODText.h"
#include "CTextProps.h"
#include "GuiApi.h"
#include "platform/ui/afx/CButton.h"

class GUI_API CODGroupBox : public CButton {
public:
    static constexpr COLORREF OUTLINE_COLOR = 0x8F8C88;
    // WS_CLIPSIBLINGS and every button-type bit.
    static constexpr DWORD GROUP_STYLE = 0x0400000F;

    CODGroupBox();
    ~CODGroupBox() override;

    void SetProps(CTextProps& props);
    const CODText& Caption() const { return m_Caption; }

protected:
    void PreSubclassWindow() override;
    // The caption's rectangle in client coordinates.
    CRect CaptionRect() const;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    CODText m_Caption;

    DECLARE_MESSAGE_MAP()
};
