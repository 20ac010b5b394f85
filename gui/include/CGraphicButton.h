// The skinned text button: its five state pictures are composed at run time
// from three-part skin strips (left, middle, right) with the button's text
// and an optional icon drawn on them. A single-line text wider than the
// button grows the button around its centre.
#pragma once

#include <memory>

#include "CODButton.h"
#include "CODText.h"
#include "CTextProps.h"

class GUI_API CGraphicButton : public CODButton {
public:
    // The widest face the platform's pictures allow (even, as the button's
    // width always is).
    static constexpr int MAX_FACE_WIDTH = 32766;

    // `value` is kept and plays no part in drawing; a text colour of 0 keeps
    // the properties' colour.
    explicit CGraphicButton(COLORREF value = 0xFFFFFF, COLORREF textColor = 0);
    ~CGraphicButton() override;

    // The text of string `textId`; an icon of skin id `iconId` (0: none) at
    // the right or centred at the top.
    void Update(UINT textId, UINT iconId, bool iconAtRight);
    void SetProps(const CTextProps& props);
    const CTextProps& GetProps() const;
    void SetTextColor(COLORREF color);

protected:
    void PreSubclassWindow() override;
    // Measures the text (growing the button to it) and forgets the faces:
    // each face, the normal one too, is composed when a paint first shows it
    // (most buttons are never pressed, hovered, focused or disabled while
    // their dialog is open, and a button on a hidden page never paints).
    void Render();
    // Composes the face this paint shows, falling back as the paint's choice
    // does when a face cannot be made.
    void PrepareStatePictures(UINT itemState) override;
    // The face whose skin parts start at `first` into `target`, once after
    // each Render.
    void ComposeFace(int index, int first, CBaseBitmap& target);
    // The skin's three parts of the face whose left part is `first`, loaded
    // when that face is first composed.
    void LoadParts(int first);
    // Grows the window to the text around its centre.
    void ResizeToContent();
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    int m_TextWidth = 0;
    int m_TextHeight = 0;
    CTextProps m_Props;
    // Face by face (normal, disabled, hover, pressed, focus), each left,
    // middle, right; a face's parts are loaded with it.
    CBaseBitmap m_Parts[15];
    CBaseBitmap m_Icon;
    bool m_IconAtRight = false;
    // The text as the last Render measured it and the faces' size, for the
    // faces composed later, and the faces still to compose (disabled,
    // pressed, hover, focus, normal: the order in which a paint chooses).
    std::unique_ptr<CODText> m_FaceText;
    CSize m_FaceSize;
    bool m_FacePending[5] = {};
    COLORREF m_TextColor = 0;
    COLORREF m_Value = 0xFFFFFF;

    DECLARE_MESSAGE_MAP()
};
