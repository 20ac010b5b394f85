// The skinned check box and radio button with a text label: the box is one
// of four pictures of a class-wide green or blue set, the label a CODText in
// the normal, highlight (hover or pressed) or disabled colour.
#pragma once

#include "CODButton.h"
#include "CODText.h"
#include "CTextProps.h"

class GUI_API CCheckButton : public CODButton {
public:
    enum eCheckboxStyle { eGreenCheckbox = 0, eBlueCheckbox = 1 };
    enum eRadiobuttonStyle { eGreenRadiobutton = 0, eBlueRadiobutton = 1 };

    static constexpr COLORREF HIGHLIGHT_COLOR = 0xC04000;
    static constexpr COLORREF DISABLED_COLOR = 0x7F7F7F;
    static constexpr COLORREF FILL_COLOR = 0xFFFFFF;
    // The label starts this far right of the box.
    static constexpr int LABEL_GAP = 5;

    CCheckButton();
    ~CCheckButton() override;

    // Used at the next subclassing or drawing.
    void SetProps(const CTextProps& props);
    void SetFillColor(COLORREF color);
    // Before subclassing.
    void SetCheckBoxStyle(eCheckboxStyle style);
    void SetRadioButtonStyle(eRadiobuttonStyle style);
    // The size of the blue check box's unchecked picture (known once a check
    // button was subclassed).
    static CSize GetMinSize();

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // The class-wide sets: [0] unchecked, [1] checked, [2] unchecked pressed,
    // [3] checked pressed.
    static CBaseBitmap m_CheckBmpGreen[4];
    static CBaseBitmap m_CheckBmpBlue[4];
    static CBaseBitmap m_RadioBmpGreen[4];
    static CBaseBitmap m_RadioBmpBlue[4];
    static CSize m_MinCheckSize;

protected:
    void PreSubclassWindow() override;
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    CODText m_Label;
    CTextProps m_Props;
    COLORREF m_NormalColor = 0;
    COLORREF m_HighlightColor = HIGHLIGHT_COLOR;
    COLORREF m_DisabledColor = DISABLED_COLOR;
    COLORREF m_FillColor = FILL_COLOR;
    eCheckboxStyle m_CheckboxStyle = eGreenCheckbox;
    eRadiobuttonStyle m_RadiobuttonStyle = eGreenRadiobutton;
    CBaseBitmap* m_pImages = nullptr;

    DECLARE_MESSAGE_MAP()
};
