#include "CODSlider.h"

#include "platform/ui/CDC.h"
#include "platform/ui/CommonControls.h"

namespace {

constexpr UINT kThumbId = 102;
constexpr UINT kChannelLeftId = 164;
constexpr UINT kChannelMiddleId = 165;
constexpr UINT kChannelRightId = 166;

}  // namespace

BEGIN_MESSAGE_MAP(CODSlider, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CODSlider::OnCustomDraw)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CODSlider::CODSlider(COLORREF background) : m_BackColor(background) {}

CODSlider::~CODSlider() = default;

void CODSlider::SetBackColor(COLORREF color) { m_BackColor = color; }

void CODSlider::PreSubclassWindow() {
    CSliderCtrl::PreSubclassWindow();
    m_Brush.DeleteObject();
    m_Brush.CreateSolidBrush(m_BackColor);
    m_Thumb.LoadBitmapW(kThumbId);
    m_ChannelLeft.LoadBitmapW(kChannelLeftId);
    m_ChannelMiddle.LoadBitmapW(kChannelMiddleId);
    m_ChannelRight.LoadBitmapW(kChannelRightId);
    m_ChannelMiddle.Stretch(CHANNEL_MIDDLE_WIDTH, 0);
}

void CODSlider::OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    if (!draw) return;
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->dwDrawStage != CDDS_ITEMPREPAINT) return;
    if (draw->dwItemSpec != TBCD_THUMB && draw->dwItemSpec != TBCD_CHANNEL) return;
    CDC* dc = CDC::FromHandle(draw->hdc);
    const int saved = dc->SaveDC();
    if (draw->dwItemSpec == TBCD_THUMB) {
        m_Thumb.Draw(dc, CRect(draw->rc));
    } else {
        CRect channel;
        GetChannelRect(&channel);
        const int leftWidth = m_ChannelLeft.Width();
        const int rightWidth = m_ChannelRight.Width();
        m_ChannelLeft.Draw(
            dc, CRect(channel.left, channel.top, channel.left + leftWidth, channel.top + m_ChannelLeft.Height()));
        m_ChannelMiddle.DrawHorizFill(dc, CRect(channel.left + leftWidth, channel.top, channel.right - rightWidth,
                                                channel.top + m_ChannelMiddle.Height()));
        m_ChannelRight.Draw(
            dc, CRect(channel.right - rightWidth, channel.top, channel.right, channel.top + m_ChannelRight.Height()));
    }
    dc->RestoreDC(saved);
    *result = CDRF_SKIPDEFAULT;
}

HBRUSH CODSlider::CtlColor(CDC* dc, UINT) {
    if (dc) dc->SetBkColor(m_BackColor);
    return static_cast<HBRUSH>(m_Brush.GetSafeHandle());
}
