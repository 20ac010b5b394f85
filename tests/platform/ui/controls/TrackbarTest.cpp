// A slider whose parent draws the thumb and the channel itself, as an
// owner-drawn slider object does through reflected NM_CUSTOMDRAW.
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/Afx.h"
#include "platform/ui/afx/CSliderCtrl.h"

namespace zuvo::test {
namespace {

// The pixel loop below compares GetPixel with the thumb colour for exact equality, so both colours
// are used as solid fills.
constexpr COLORREF kThumbColorTb = RGB(200, 0, 0);
constexpr COLORREF kChannelColorTb = RGB(0, 160, 0);

class DrawnSliderTb : public CSliderCtrl {
public:
    std::vector<DWORD_PTR> items;
    RECT channelSeen{};
    std::vector<std::pair<UINT, int>> scrolls;
    // The control calls this once for the whole paint and then once per part. Without
    // CDRF_NOTIFYITEMDRAW at the first stage no part would be announced and items would stay
    // empty.
    void OnCustomDraw(NMHDR* header, LRESULT* result) {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(header);
        if (cd->dwDrawStage == CDDS_PREPAINT) {
            *result = CDRF_NOTIFYITEMDRAW;
            return;
        }
        // Recorded before any drawing, so items keeps the order in which the parts are painted.
        items.push_back(cd->dwItemSpec);
        *result = CDRF_DODEFAULT;  // the ticks keep the default drawing
        if (cd->dwItemSpec == TBCD_THUMB || cd->dwItemSpec == TBCD_CHANNEL) {
            HBRUSH b = CreateSolidBrush(cd->dwItemSpec == TBCD_THUMB ? kThumbColorTb : kChannelColorTb);
            FillRect(cd->hdc, &cd->rc, b);
            DeleteObject(b);
            if (cd->dwItemSpec == TBCD_CHANNEL) channelSeen = cd->rc;
            *result = CDRF_SKIPDEFAULT;
        }
    }
    void HScroll(UINT code, UINT pos) { scrolls.emplace_back(code, static_cast<int>(pos)); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrawnSliderTb, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &DrawnSliderTb::OnCustomDraw)
    ON_WM_HSCROLL_REFLECT()
END_MESSAGE_MAP()

using TrackbarTest = ControlsTest;

TEST_F(TrackbarTest, CustomDrawnSliderPaintsItsOwnThumbAndChannel) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    DrawnSliderTb slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(10, 10, 260, 50), &parent, 80));
    slider.SetRange(0, 10, TRUE);
    // Position 4 is also the baseline that the drag at the end has to exceed.
    slider.SetPos(4);
    // Paints synchronously. The comparison with order is exact, so it also requires that a single
    // paint pass has run by now.
    slider.UpdateWindow();
    const std::vector<DWORD_PTR> order = {TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB};
    EXPECT_EQ(slider.items, order);
    RECT channel{};
    slider.GetChannelRect(&channel);
    EXPECT_TRUE(EqualRect(&channel, &slider.channelSeen));
    // Only the parent's colour where the thumb is: no default thumb pixels.
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    HDC dc = ::GetDC(slider.m_hWnd);
    int other = 0;
    // The rectangle is half-open, and each differing pixel adds 1 to other.
    for (int y = thumb.top; y < thumb.bottom; ++y)
        for (int x = thumb.left; x < thumb.right; ++x) other += GetPixel(dc, x, y) != kThumbColorTb;
    ::ReleaseDC(slider.m_hWnd, dc);
    EXPECT_EQ(other, 0);

    // A thumb drag: tracking, then the position, then the end.
    POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ::ClientToScreen(slider.m_hWnd, &grab);
    zuvo::ui::headless::MouseMove(grab.x, grab.y);
    zuvo::ui::headless::MouseDown(grab.x, grab.y);
    // The slider is 250 pixels wide for 10 steps, so a step takes at most 25 pixels and a move of
    // 60 covers at least two.
    zuvo::ui::headless::MouseMove(grab.x + 60, grab.y);
    zuvo::ui::headless::MouseUp(grab.x + 60, grab.y);
    Pump();
    // Tracking may be reported several times, so only a minimum is fixed. The assertion also keeps
    // the size() - 2 index below in range.
    ASSERT_GE(slider.scrolls.size(), 3u);
    EXPECT_EQ(slider.scrolls.front().first, TB_THUMBTRACK);
    EXPECT_EQ(slider.scrolls[slider.scrolls.size() - 2].first, TB_THUMBPOSITION);
    EXPECT_EQ(slider.scrolls.back().first, TB_ENDTRACK);
    EXPECT_GT(slider.GetPos(), 4);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
