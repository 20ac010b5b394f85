#include <gtest/gtest.h>

#include "platform/ui/afx/CRect.h"

namespace {

TEST(CRect, SetOperationsFollowTheWindowSystemRules) {
    struct {
        CRect a, b;
        CRect intersect;
        BOOL overlaps;
        CRect unite;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 20, 10}},  // touching edges do not overlap
        {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE, {0, 0, 10, 10}},     // an empty operand is ignored
        {{-5, -5, 0, 0}, {-10, -2, -4, 4}, {-5, -2, -4, 0}, TRUE, {-10, -5, 0, 4}},
    };
    for (const auto& c : cases) {
        CRect r;
        EXPECT_EQ(r.IntersectRect(&c.a, &c.b), c.overlaps);
        EXPECT_EQ(r, c.intersect);
        EXPECT_EQ(c.a & c.b, c.intersect);
        EXPECT_EQ(c.a | c.b, c.unite);
    }
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 40)));  // right and bottom edges are outside
    r.DeflateRect(2, 3);
    EXPECT_EQ(r, CRect(12, 23, 28, 57));
    r.OffsetRect(CPoint(-12, -23));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    r.MoveToXY(5, 5);
    EXPECT_EQ(r, CRect(5, 5, 21, 39));
    CRect flipped(10, 10, 0, 0);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
    EXPECT_EQ(CPoint(7, 9) - CPoint(2, 4), CSize(5, 5));
    EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELONG(-3, 4))), CPoint(-3, 4));  // packed mouse position
}

}  // namespace
