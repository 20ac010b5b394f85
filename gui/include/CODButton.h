// The skinned, owner-drawn button every dialog of the program uses: one of six
// state pictures (normal, pressed or checked, hover, focus, disabled, and an
// optional mask whose white pixels let the parent show through), a
// cross-fade from the previous picture to the new one when the state
// changes, an optional blink between the hover and normal pictures, and the
// behaviour of a push button, check box or radio button taken from the style
// the dialog's control has when it is subclassed. GUI thread only.
#pragma once

#include "CBaseBitmap.h"
#include "GuiApi.h"
#include "platform/Messages.h"
#include "platform/ui/afx/CButton.h"

class GUI_API CODButton : public CButton {
public:
    static constexpr UINT_PTR FADE_TIMER_ID = 18;
    static constexpr UINT FADE_TIMER_ELAPSE = 10;  // ms between fade frames
    static constexpr int FADE_TIME = 150;          // the level at which a fade ends
    static constexpr UINT_PTR BLINK_TIMER_ID = 19;
    static constexpr UINT BLINK_INTERVAL = 500;  // ms
    // Sent to the other radio buttons of a group when one is checked.
    static constexpr UINT WM_CXSHADE_RADIO = WM_USER + 256;

    // The kinds the style gives.
    static constexpr int KIND_PUSH = 0;
    static constexpr int KIND_CHECK = 2;
    static constexpr int KIND_RADIO = 4;

    CODButton();
    ~CODButton() override;

    // Skin ids, 0 for none. A normal picture sizes the button to itself.
    void SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focus, UINT mask);
    void SetFadeEnable(bool enable);
    void SetBlinking(bool blink);
    void Check(bool check);
    void Check();
    void Uncheck();
    void Flip();
    bool IsChecked() const;
    // Whether a cross-fade between two state pictures is still running.
    bool IsFading() const { return m_Fading; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);

protected:
    void PreSubclassWindow() override;
    // Called as a paint is about to choose its state picture by `itemState`
    // (the draw item's state): a button that makes its pictures makes the
    // ones that paint may choose.
    virtual void PrepareStatePictures(UINT itemState);

    // The picture into rc: a picture-mode image stretched, a bitmap copied
    // from its top-left part, through the mask when there is one.
    void Draw(CDC* dc, CBaseBitmap& image, CRect& rc);
    // The picture with the fading-out one blended over it at the fade level.
    void DrawFadeBitmap(CDC* dc, CBaseBitmap& image, CRect& rc);
    void StartFade();
    // The disabled picture made as the grey version of the normal one.
    void GrayScale(CDC* dc);

    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newWnd);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);
    LRESULT OnCxShadeRadio(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);

    // Whether the window under the screen point is this button.
    bool IsUnder(POINT screenPoint) const;

    BYTE m_Checked = 0;
    int m_Kind = KIND_PUSH;
    bool m_Hover = false;
    bool m_Pressed = false;
    CBaseBitmap m_NormalBmp;
    CBaseBitmap m_PressedBmp;
    CBaseBitmap m_MaskBmp;
    CBaseBitmap m_HoverBmp;
    CBaseBitmap m_FocusBmp;
    CBaseBitmap m_DisabledBmp;
    CBaseBitmap m_FadeBmp;
    CBaseBitmap* m_pFadeSource = nullptr;
    int m_FadeLevel = 0;
    bool m_Fading = false;
    bool m_Blinking = false;
    bool m_FadeEnabled = true;
    CBaseBitmap* m_pLastImage = nullptr;
    UINT_PTR m_FadeTimer = 0;

    DECLARE_MESSAGE_MAP()
};
