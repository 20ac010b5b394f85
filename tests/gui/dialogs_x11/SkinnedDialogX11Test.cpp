// The skin-framed dialog box on a real X server: dragged by a real press on
// a free spot of its client area, sized by its frame with its width snapping
// back, and shown on the screen as its dump draws it.
#include <gtest/gtest.h>

#include <string>

#include "CDialogBox.h"
#include "DumpOnScreenTest.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/ui/WindowDump.h"
#include "zuvo/resources/SkinIds.h"

namespace {

using zuvo::test::X11Test;

constexpr UINT kFramedTemplate = 9105;

class FramedBox : public CDialogBox {
public:
    FramedBox() : CDialogBox(kFramedTemplate, nullptr, IDB_4) { m_bSkinFrame = true; }
    int CaptionBand() const { return m_nCaptionBandHeight; }
};

class SkinnedDialogX11 : public zuvo::test::DumpOnScreenTest {};

TEST_F(SkinnedDialogX11, ARealPressDragsItTheFrameSizesItAndTheScreenShowsTheDump) {
    FramedBox box;
    ASSERT_TRUE(box.Create(nullptr));
    box.UpdateWindow();
    const uint64_t xid = PlacedXWindow(box.m_hWnd);
    ASSERT_NE(xid, 0u);
    PumpUntil([&] { return ActiveXWindow() == xid; }, 3000);
    RECT start{};
    GetWindowRect(box.m_hWnd, &start);

    // A free spot below the caption band: the drag starts with the first
    // move of the held button, and the box follows it by 40 x 30.
    POINT spot{60, box.CaptionBand() + 8};
    ClientToScreen(box.m_hWnd, &spot);
    ASSERT_TRUE(UserDrags({spot, POINT{spot.x + 2, spot.y + 2}, POINT{spot.x + 42, spot.y + 32}}));
    RECT moved{};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowRect(box.m_hWnd, &moved);
        return moved.left == start.left + 40 && moved.top == start.top + 30;
    })) << moved.left
        << "," << moved.top << " from " << start.left << "," << start.top;
    GetWindowRect(box.m_hWnd, &moved);
    EXPECT_EQ(moved.right - moved.left, start.right - start.left);

    // The left border dragged outwards: the width snaps back; the bottom
    // border dragged down: the box grows.
    const int midY = (moved.top + moved.bottom) / 2;
    ASSERT_TRUE(UserDrags({POINT{moved.left + 1, midY}, POINT{moved.left - 20, midY}, POINT{moved.left - 50, midY}}));
    ASSERT_TRUE(UserDrags({POINT{moved.left + 60, moved.bottom - 2}, POINT{moved.left + 60, moved.bottom + 10},
                           POINT{moved.left + 60, moved.bottom + 28}}));
    RECT sized{};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowRect(box.m_hWnd, &sized);
        return sized.bottom - sized.top == moved.bottom - moved.top + 30;
    })) << sized.bottom - sized.top;
    EXPECT_EQ(sized.left, moved.left);
    EXPECT_EQ(sized.right - sized.left, moved.right - moved.left);

    // The screen shows what the dump draws.
    EXPECT_TRUE(ScreenShowsTheDump(box.m_hWnd, xid, m_root.Path() + "/framed.png"));
}

}  // namespace
