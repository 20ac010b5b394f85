// Update regions and WM_PAINT.
#include <gtest/gtest.h>

#include "UiTest.h"

namespace {

using zuvo::test::UiTest;
using PaintTest = UiTest;
namespace hl = zuvo::ui::headless;

TEST_F(PaintTest, InvalidationCoalescesIntoOneWmPaintAfterPostedMessages) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    hl::DispatchPending();
    ClearLog();
    RECT seen{};
    bool erase = false;
    handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == w && m == WM_PAINT) {
            // Taking the state also empties the update region: the check after the dispatch finds
            // no region left.
            zuvo::ui::UpdateState s = zuvo::ui::TakeUpdateState(w);
            for (const RECT& r : s.rects) UnionRect(&seen, &seen, &r);
            erase = s.erase;
            return 0;
        }
        return std::nullopt;
    };
    // The parts span 0,0 to 300,300; cut to the 200 by 100 client area, the box is 0,0,200,100.
    // The rectangles taken in the handler must add up to the same box.
    const RECT parts[] = {{0, 0, 10, 10}, {5, 5, 30, 20}, {100, 50, 300, 300}};
    for (const RECT& r : parts) InvalidateRect(w, &r, FALSE);
    // One request to erase is enough: the flag stays set although the other parts were added
    // without it.
    InvalidateRect(w, &parts[0], TRUE);
    RECT box;
    EXPECT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_EQ(box.right, 200) << "clipped to the client area";
    // Posted after the invalidation but delivered before the paint, which waits until the queue
    // has no posted messages.
    PostMessageW(w, WM_USER, 0, 0);
    hl::DispatchPending();
    EXPECT_EQ(Messages(w, {WM_USER, WM_PAINT}), (std::vector<UINT>{WM_USER, WM_PAINT}));
    EXPECT_TRUE(EqualRect(&seen, &box));
    EXPECT_TRUE(erase);
    EXPECT_FALSE(GetUpdateRect(w, &box, FALSE));

    // Nothing paints while redrawing is off; UpdateWindow paints at once.
    SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(w, nullptr, TRUE);
    hl::DispatchPending();
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(Count(w, WM_PAINT), 2);
    hl::DispatchPending();
    // UpdateWindow has already painted the region, so the dispatch finds nothing more to paint.
    EXPECT_EQ(Count(w, WM_PAINT), 2);

    // A hidden window is never painted; the default procedure validates.
    handler = nullptr;
    // RDW_FRAME adds the single WM_NCPAINT. With no handler, the paint count stops at 3 because
    // the default procedure validates the region.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    hl::DispatchPending();
    EXPECT_EQ(Count(w, WM_NCPAINT), 1);
    EXPECT_EQ(Count(w, WM_PAINT), 3);
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, TRUE);
    hl::DispatchPending();
    EXPECT_EQ(Count(w, WM_PAINT), 3);
}

TEST_F(PaintTest, ParentInvalidationReachesChildrenUnlessClipped) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 20, 40, 40, parent);
    hl::DispatchPending();
    RECT r{60, 30, 70, 40};
    InvalidateRect(parent, &r, TRUE);
    zuvo::ui::UpdateState s;
    ASSERT_TRUE(zuvo::ui::GetUpdateState(child, &s));
    ASSERT_EQ(s.rects.size(), 1u);
    // Rectangles are in the child's own coordinates: 60,30 less its position 50,20 gives 10,10.
    EXPECT_EQ(s.rects[0].left, 10);
    EXPECT_EQ(s.rects[0].top, 10);
    // Emptied first, so that a rectangle found below could come only from the second invalidation.
    ValidateRect(child, nullptr);
    SetWindowLongPtrW(parent, GWL_STYLE, GetWindowLongPtrW(parent, GWL_STYLE) | WS_CLIPCHILDREN);
    InvalidateRect(parent, &r, TRUE);
    ASSERT_TRUE(zuvo::ui::GetUpdateState(child, &s));
    EXPECT_TRUE(s.rects.empty());
}

}  // namespace
