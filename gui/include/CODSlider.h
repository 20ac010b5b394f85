// The skinned slider: the trackbar's thumb and channel drawn with skin
// pictures through its custom drawing, over a background colour.
#pragma once

#include "CBaseBitmap.h"
#include "GuiApi.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CSliderCtrl.h"

#include "platform/ui/CommonControls.h"

class GUI_API CODSlider : public CSliderCtrl {
public:
    // The channel's middle is stretched to this width before it is tiled.
    static constexpr int CHANNEL_MIDDLE_WIDTH = 150;

    explicit CODSlider(COLORREF background = 0xFFFFFF);
    ~CODSlider() override;

    // Used when the control is subclassed.
    void SetBackColor(COLORREF color);

protected:
    void PreSubclassWindow() override;
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);

    COLORREF m_BackColor = 0xFFFFFF;
    CBrush m_Brush;
    CBaseBitmap m_Thumb;
    CBaseBitmap m_ChannelLeft;
    CBaseBitmap m_ChannelMiddle;
    CBaseBitmap m_ChannelRight;

    DECLARE_MESSAGE_MAP()
};
