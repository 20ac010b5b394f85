// Drawing on memory DCs: blits, masks, alpha, gradients, clipping, text
// geometry, pictures and image lists.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "TestGif.h"
#include "platform/Bstr.h"
#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "platform/ui/FontCoverage.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Picture.h"

namespace {

// A memory DC with a bitmap of its own, released at the end of the test.
struct Canvas {
    // The bitmap is filled white at once, so the tests below can count a pixel of another colour
    // as ink or as something drawn. The DC's first bitmap is kept in old, because the destructor
    // has to put it back.
    Canvas(int w, int h) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    // The order matters: a bitmap still selected into a DC cannot be deleted
    // (LinesRectanglesEdgesAndSaveRestore checks that), so the first bitmap goes back in before
    // DeleteObject. The memory DC is deleted, while the screen DC came from GetDC and is released.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    // Goes through the DC's current clip region and viewport origin, which the scenes below use on
    // purpose: with a clip set, a fill of the whole canvas changes just the clipped part. The
    // rectangle's right and bottom edges are exclusive, as in FillRect.
    void Fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HDC screen;
    HDC dc;
    HBITMAP bitmap;
    // What the DC held before the canvas's bitmap. A test that takes the bitmap out of the DC for
    // a while must select it again and store the result here, or the destructor would not free the
    // bitmap.
    HGDIOBJ old;
};

// Compares red, green and blue apart, at shifts 0, 8 and 16, and ignores the top byte. The
// tolerance is inclusive and per channel: with 1, a channel of 99 matches 100 and 98 does not. A
// tolerance of 0 demands equal colours.
bool Near(COLORREF a, COLORREF b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::u16string Wide(const std::string& s) { return zuvo::text::FromUtf8(s); }

void FillWith(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Copies a w by h bitmap of one colour to the top left dw by dh pixels of a
// DC, stretched or as it is (what the source lacks is then not drawn).
void CopyColor(HDC dc, int w, int h, int dw, int dh, COLORREF c, bool stretch) {
    // Builds a source DC of one colour, copies from it and frees it again. Without stretch the
    // source may be smaller than the area asked for: w 20 and dw 40 give colour in columns 0 to 19
    // and leave the other columns of the target to whatever rule the caller checks.
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(src, w, h);
    HGDIOBJ old = SelectObject(src, b);
    FillWith(src, RECT{0, 0, w, h}, c);
    if (!stretch) BitBlt(dc, 0, 0, dw, dh, src, 0, 0, SRCCOPY);
    else StretchBlt(dc, 0, 0, dw, dh, src, 0, 0, w, h, SRCCOPY);
    // The source bitmap must leave its DC before it is deleted, as in Canvas.
    SelectObject(src, old);
    DeleteObject(b);
    DeleteDC(src);
}

}  // namespace

// Gradients whose colour changes only every few rows or columns, clipped to
// a frame: each pixel inside the frame has its row's (column's) colour, the
// hole and the outside keep theirs.
TEST(GdiScene, GradientsOfSlowColoursFillEveryPixelOfTheirClip) {
    struct Case {
        const char* name;
        ULONG mode;
        COLOR16 from, to;  // of the green component
    };
    // The colours are 16 bits a channel and the high byte is what shows. From 0x4000 to 0x4C00 is
    // 12 visible steps: over 46 rows a step lasts about 4 rows, over 60 columns exactly 5. From
    // 0x8000 to 0x80FF the high byte stays 0x80, so the fill is one colour. From 0 to 0xFF00 the
    // byte moves by 5 or 6 a row.
    const Case cases[] = {
        {"vertical, a colour every few rows", GRADIENT_FILL_RECT_V, 0x4000, 0x4C00},
        {"vertical, one colour", GRADIENT_FILL_RECT_V, 0x8000, 0x80FF},
        {"vertical, a colour every row", GRADIENT_FILL_RECT_V, 0x0000, 0xFF00},
        {"horizontal, a colour every few columns", GRADIENT_FILL_RECT_H, 0x4000, 0x4C00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(60, 50);
        c.Fill(RECT{0, 0, 60, 50}, RGB(0, 0, 200));
        // The two calls make a frame: columns 5 to 54 and rows 4 to 45, less a hole of columns 20
        // to 29 and rows 15 to 34.
        IntersectClipRect(c.dc, 5, 4, 55, 46);
        ExcludeClipRect(c.dc, 20, 15, 30, 35);
        // The gradient spans rows 2 to 47, more than the clip lets through. The first visible row
        // is thus already the third of the gradient, and a fill that began its colours at the
        // clip's edge would give wrong values.
        TRIVERTEX v[2] = {{0, 2, 0, k.from, 0, 0}, {60, 48, 0, k.to, 0, 0}};
        GRADIENT_RECT mesh{0, 1};
        ASSERT_TRUE(GradientFill(c.dc, v, 2, &mesh, 1, k.mode));
        // GetPixel gives CLR_INVALID outside the clip region, so the clip has to go before the
        // hole and the border can be read.
        SelectClipRgn(c.dc, nullptr);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= 5 && x < 55 && y >= 4 && y < 46 && !(x >= 20 && x < 30 && y >= 15 && y < 35);
                // The position counts from the gradient's own start, not from the clip. In the
                // first case row 25 is at 23 of 46, so green is (0x4000 + 0xC00 * 23 / 46) >> 8 =
                // 0x46. Rows above the gradient give a negative position, but they lie outside the
                // frame, where green is not used.
                const int at = k.mode == GRADIENT_FILL_RECT_V ? y - 2 : x,
                          span = k.mode == GRADIENT_FILL_RECT_V ? 46 : 60;
                const int green = (k.from + (k.to - k.from) * at / span) >> 8;
                const COLORREF want = inside ? RGB(0, green, 0) : RGB(0, 0, 200);
                // ASSERT ends the test at the first wrong pixel, where EXPECT could print
                // thousands of them.
                ASSERT_EQ(GetPixel(c.dc, x, y), want) << x << "," << y;
            }
        }
    }
}

// The drawings share one canvas and lie apart from each other, so one table of pixels can check
// them at the end. The ground is a colour with three different channels, neither black nor white,
// so that a pixel kept, cleared or painted can be told apart.
TEST(GdiScene, PixelsOfBlitsMasksAlphaGradientsAndClipping) {
    Canvas c(100, 60);
    c.Fill(RECT{0, 0, 100, 60}, RGB(40, 80, 120));

    // Gradients, horizontal (red to blue) and vertical (black to green).
    TRIVERTEX h[2] = {{0, 0, 0xFF00, 0, 0, 0}, {32, 8, 0, 0, 0xFF00, 0}};
    TRIVERTEX v[2] = {{40, 0, 0, 0, 0, 0}, {48, 16, 0, 0xFF00, 0, 0}};
    // Vertex 0 is the upper left corner and vertex 1 the lower right one, and the lower right is
    // exclusive. The same mesh serves both gradients.
    GRADIENT_RECT mesh{0, 1};
    ASSERT_TRUE(GradientFill(c.dc, h, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));

    // A sprite through its mask: SRCAND of the mask, then SRCINVERT of the
    // sprite, whose outside is black. The mask is monochrome (white outside).
    Canvas sprite(8, 8);
    sprite.Fill(RECT{0, 0, 8, 8}, RGB(0, 0, 0));
    sprite.Fill(RECT{2, 2, 6, 6}, RGB(250, 200, 10));
    // Two bytes a row, although eight pixels need one: CreateBitmap takes rows padded to 16 bits.
    const uint8_t maskBits[8 * 2] = {0xFF, 0, 0xFF, 0, 0xC3, 0, 0xC3, 0, 0xC3, 0, 0xC3, 0, 0xFF, 0, 0xFF, 0};
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, maskBits);
    HDC maskDc = CreateCompatibleDC(c.dc);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // White in the mask keeps the ground and black clears it to 0. The SRCINVERT after it then
    // XORs the sprite into the cleared part, which gives the sprite's exact colour, and XORs black
    // elsewhere, which changes nothing. In the other order the mask would wipe out the sprite just
    // drawn.
    ASSERT_TRUE(BitBlt(c.dc, 60, 0, 8, 8, maskDc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(c.dc, 60, 0, 8, 8, sprite.dc, 0, 0, SRCINVERT));

    // A solid colour faded in at half strength.
    Canvas paint(10, 10);
    paint.Fill(RECT{0, 0, 10, 10}, RGB(200, 100, 0));
    c.Fill(RECT{0, 30, 10, 40}, RGB(0, 0, 200));
    // The constant alpha is 128 of 255 and the format 0, so the source's own alpha has no part in
    // it. Red gives 200 * 128 / 255 = 100.4 and blue 200 * 127 / 255 = 99.6, which is why this
    // pixel's check has a tolerance of 1.
    ASSERT_TRUE(AlphaBlend(c.dc, 0, 30, 10, 10, paint.dc, 0, 0, 10, 10, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));

    // A fill clipped to a frame: inside the area, outside the hole.
    IntersectClipRect(c.dc, 20, 30, 40, 50);
    // Leaves columns 20 to 39 and rows 30 to 49 without the middle square from 25,35 to 34,44. The
    // fill that follows asks for the whole canvas, so the clip alone decides what it reaches.
    ExcludeClipRect(c.dc, 25, 35, 35, 45);
    c.Fill(RECT{0, 0, 100, 60}, RGB(255, 0, 255));
    SelectClipRgn(c.dc, nullptr);

    // The viewport origin moves later drawing (and only it).
    SetViewportOrgEx(c.dc, 80, 40, nullptr);
    // With the origin at 80,40 this covers the device pixels 80,40 to 81,41. The table reads 81,41
    // as the last one painted and 82,42 as the first one left alone.
    c.Fill(RECT{0, 0, 2, 2}, RGB(1, 2, 3));
    // GetPixel takes logical coordinates too. With the origin still moved, the checks below would
    // read 80 columns and 40 rows away from where they mean to.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);

    // The gradient values follow from steps of a 32nd and a 16th. In column 31 red is 0xFF00 / 32
    // >> 8 = 7 and blue 0xFF00 * 31 / 32 >> 8 = 247; in row 15 of the vertical one green is 0xFF00
    // * 15 / 16 >> 8 = 239. The end colour itself would fall on the first column or row past the
    // rectangle.
    struct Check {
        int x, y;
        COLORREF expected;
        int tolerance;
        const char* what;
    } checks[] = {
        {0, 4, RGB(255, 0, 0), 0, "horizontal gradient starts on its first colour"},
        {31, 4, RGB(7, 0, 247), 0, "horizontal gradient's last column is one step short of the end colour"},
        {32, 4, RGB(40, 80, 120), 0, "horizontal gradient ends at its right edge"},
        {44, 0, RGB(0, 0, 0), 0, "vertical gradient starts black"},
        {44, 15, RGB(0, 239, 0), 0, "vertical gradient's last row"},
        {60, 0, RGB(40, 80, 120), 0, "sprite corner keeps the background"},
        {61, 7, RGB(40, 80, 120), 0, "sprite edge keeps the background"},
        {63, 3, RGB(250, 200, 10), 0, "sprite inside shows the sprite"},
        {65, 5, RGB(250, 200, 10), 0, "sprite inside, last pixel"},
        {5, 35, RGB(100, 50, 100), 1, "half fade mixes both colours"},
        {20, 30, RGB(255, 0, 255), 0, "clipped fill inside the area"},
        {39, 49, RGB(255, 0, 255), 0, "clipped fill at the area's last pixel"},
        {30, 40, RGB(40, 80, 120), 0, "excluded hole keeps the background"},
        {19, 30, RGB(40, 80, 120), 0, "left of the area untouched"},
        {40, 50, RGB(40, 80, 120), 0, "past the area untouched"},
        {81, 41, RGB(1, 2, 3), 0, "viewport origin offsets drawing"},
        {82, 42, RGB(40, 80, 120), 0, "viewport fill ends at its rectangle"},
    };
    for (const auto& check : checks) {
        COLORREF got = GetPixel(c.dc, check.x, check.y);
        EXPECT_TRUE(Near(got, check.expected, check.tolerance))
            << check.what << ": (" << check.x << "," << check.y << ") = " << std::hex << got << " expected "
            << check.expected;
    }

    // The mask's DC is not a Canvas, so it is taken apart by hand: the mask out of the DC, then
    // both deleted.
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);
    DeleteObject(mask);
}

// Source and target have different bytes in the three channels, so an operation that mixed up the
// channel order would miss the expected value as well. The first four rows work out the bitwise
// result in the table itself; the inverted ones are written out, such as 0xFF - 0x12 = 0xED for
// NOTSRCCOPY.
TEST(GdiScene, RasterOperationsGiveExactBytes) {
    struct Case {
        DWORD rop;
        COLORREF src, dst, expected;
    } cases[] = {
        {SRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0x12, 0x34, 0x56)},
        {SRCINVERT, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0xAA)},
        {SRCAND, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0x12 & 0xF0, 0x34 & 0x0F, 0x56 & 0xAA)},
        {SRCPAINT, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0x12 | 0xF0, 0x34 | 0x0F, 0x56 | 0xAA)},
        {NOTSRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0xED, 0xCB, 0xA9)},
        {DSTINVERT, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0x0F, 0xF0, 0x55)},
    };
    for (const auto& k : cases) {
        Canvas src(4, 4), dst(4, 4);
        src.Fill(RECT{0, 0, 4, 4}, k.src);
        dst.Fill(RECT{0, 0, 4, 4}, k.dst);
        // DSTINVERT needs no source, so it goes through PatBlt. Its result depends on the target
        // alone: 0xF0, 0x0F, 0xAA turn into 0x0F, 0xF0, 0x55.
        if (k.rop == DSTINVERT) ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 4, 4, k.rop));
        else ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, k.rop));
        EXPECT_EQ(GetPixel(dst.dc, 2, 2), k.expected) << std::hex << k.rop;
    }
}

TEST(GdiScene, LinesRectanglesEdgesAndSaveRestore) {
    Canvas c(40, 40);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Saved before the pen and the brush go in, so that one RestoreDC takes both out again and the
    // handles they replaced need not be kept.
    int saved = SaveDC(c.dc);
    SelectObject(c.dc, red);
    SelectObject(c.dc, blue);
    // Right and bottom are exclusive here: the outline's last row and column is 9, and pixel 10,10
    // keeps the white ground. The selected pen draws the outline and the selected brush fills the
    // inside in the same call.
    Rectangle(c.dc, 0, 0, 10, 10);
    MoveToEx(c.dc, 20, 0, nullptr);
    LineTo(c.dc, 20, 10);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));  // outline
    EXPECT_EQ(GetPixel(c.dc, 9, 9), RGB(255, 0, 0));  // outline ends inside right/bottom
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 255));  // brush inside
    EXPECT_EQ(GetPixel(c.dc, 20, 9), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 20, 10), RGB(255, 255, 255));  // the end point is not drawn
    ASSERT_TRUE(RestoreDC(c.dc, saved));
    // RestoreDC has to have unselected the pen and the brush for the two deletions below to be
    // valid.
    EXPECT_NE(GetCurrentObject(c.dc, OBJ_PEN), static_cast<HGDIOBJ>(red));
    // Deleting objects no longer selected works.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));

    RECT edge{20, 20, 30, 30};
    // BF_ADJUST shrinks the rectangle by the edge's width. An etched edge has two rings of one
    // pixel, so left moves from 20 to 22.
    DrawEdge(c.dc, &edge, EDGE_ETCHED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(edge.left, 22);
    // Etched: the outer ring is shadow then highlight, the inner ring the reverse.
    EXPECT_EQ(GetPixel(c.dc, 20, 20), GetPixel(c.dc, 28, 22));
    // On the left and top the outer ring is column and row 20 and the inner one 21; on the right
    // they are columns 29 and 28. The outer left pixel thus equals the inner right one at 28,22,
    // and the inner left pixel the outer right one at 29,22. The colours themselves are not fixed
    // here, just that the two differ.
    EXPECT_EQ(GetPixel(c.dc, 21, 21), GetPixel(c.dc, 29, 22));
    EXPECT_NE(GetPixel(c.dc, 20, 20), GetPixel(c.dc, 21, 21));
    RECT focus{0, 20, 10, 30};
    // The focus rectangle is drawn by XOR. On white the first call gives black at the corner, and
    // the second call with the same rectangle takes it away again.
    DrawFocusRect(c.dc, &focus);
    EXPECT_EQ(GetPixel(c.dc, 0, 20), RGB(0, 0, 0));
    DrawFocusRect(c.dc, &focus);
    EXPECT_EQ(GetPixel(c.dc, 0, 20), RGB(255, 255, 255));  // twice restores

    BITMAP bm{};
    // GetObjectW returns the number of bytes it wrote, which for a BITMAP is the size of the
    // structure.
    ASSERT_EQ(GetObjectW(c.bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 40);
    // The picture tests below convert HIMETRIC sizes to pixels with 96 as a fixed number, which
    // holds as long as the DC reports 96 dots an inch.
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 96);
    // The refusal also means that the bitmap stays valid here, so the drawing that follows and the
    // canvas's destructor can still use it.
    EXPECT_FALSE(DeleteObject(c.bitmap));  // still selected

    // A font deleted while selected (now and in a saved state) leaves the DC
    // drawing with the default font.
    HFONT font = CreateFontW(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SelectObject(c.dc, font);
    // Saving while the font is selected puts it into the saved state too, so the deletion has to
    // be dealt with in two places: the DC as it is now and the level that RestoreDC brings back.
    int level = SaveDC(c.dc);
    EXPECT_TRUE(DeleteObject(font));
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(c.dc, &tm));
    // The deleted font had an em height of 30, and its cell would be at least that high. A height
    // below 30 shows that the DC measures with another font.
    EXPECT_LT(tm.tmHeight, 30);
    EXPECT_TRUE(RestoreDC(c.dc, level));
    // The restored state must name the stock font, not the handle that was deleted after the state
    // was saved.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

TEST(GdiText, CalcRectOfWrappedTextIsWhereTheSameCallDraws) {
    // The same text is drawn twice: on clipped the rectangle cuts it, on free DT_NOCLIP lets it
    // run out. Comparing the two pixel by pixel shows whether the measured rectangle was large
    // enough.
    Canvas clipped(400, 300), free(400, 300);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    const std::u16string text =
        u"The quick brown fox jumps over the lazy dog while the spots around refresh their signal bars";
    // Measuring and drawing must share these flags. Other wrapping or prefix rules in one of the
    // calls could break the lines elsewhere, and the rectangle would no longer fit the text.
    const UINT flags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    for (Canvas* c : {&clipped, &free}) SelectObject(c->dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(clipped.dc, &tm));

    // Gives a width of 150 and no height. With DT_WORDBREAK, DT_CALCRECT keeps to the width and
    // moves the bottom down to hold the lines, and the return value is that height.
    RECT rc{10, 10, 160, 10};
    int height = DrawTextW(clipped.dc, text.c_str(), -1, &rc, flags | DT_CALCRECT);
    EXPECT_EQ(height, rc.bottom - rc.top);
    // Wrapped lines follow each other at tmHeight with nothing between, so the height must divide
    // evenly. The number of lines sizes the ink table further down.
    int lines = height / tm.tmHeight;
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(lines, 4);
    EXPECT_LE(rc.right, 160);

    // With a transparent background a draw changes just the pixels of the glyphs, so a pixel that
    // is not white is ink.
    for (Canvas* c : {&clipped, &free}) SetBkMode(c->dc, TRANSPARENT);
    EXPECT_EQ(DrawTextW(clipped.dc, text.c_str(), -1, &rc, flags), height);
    EXPECT_EQ(DrawTextW(free.dc, text.c_str(), -1, &rc, flags | DT_NOCLIP), height);
    // Unclipped, the text stays in the measured rectangle (give or take the
    // one-pixel soft edge of a glyph); clipped, it changes nothing inside
    // it. Every measured line has ink.
    std::vector<int> inkPerLine(lines, 0);
    // Goes over the whole canvas, not just the rectangle, so that ink which ran far out of it is
    // found as well.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            COLORREF a = GetPixel(clipped.dc, x, y), b = GetPixel(free.dc, x, y);
            bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
            if (inside) ASSERT_EQ(a, b) << x << "," << y;
            else ASSERT_EQ(a, RGB(255, 255, 255)) << x << "," << y;
            if (b != RGB(255, 255, 255)) {
                // The margin of one pixel holds for the unclipped drawing alone. The clipped one
                // was required to be pure white outside the rectangle just above.
                ASSERT_TRUE(x >= rc.left - 1 && x <= rc.right && y >= rc.top - 1 && y <= rc.bottom) << x << "," << y;
                // Counted for pixels inside the rectangle, which keeps the index between 0 and
                // lines - 1. With a line height of 16, for example, row 30 belongs to line (30 -
                // 10) / 16 = 1.
                if (inside) ++inkPerLine[(y - rc.top) / tm.tmHeight];
            }
        }
    for (int i = 0; i < lines; ++i) EXPECT_GT(inkPerLine[i], 0) << "line " << i;

    // A single line measures wider than a narrow rectangle; an ellipsis keeps it inside.
    RECT one{0, 0, 40, 0};
    // With DT_SINGLELINE the measure may widen the rectangle: its right edge goes past the 40 it
    // was given, to the full width of the text.
    DrawTextW(clipped.dc, text.c_str(), -1, &one, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(one.right, 40);
    EXPECT_EQ(one.bottom, tm.tmHeight);
    RECT cut{0, 0, 60, 0};
    // With DT_END_ELLIPSIS the measure is that of the shortened text, so it stays within the 60
    // given, unlike the plain single line above.
    DrawTextW(clipped.dc, text.c_str(), -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(cut.right, 60);
    SIZE extent{};
    GetTextExtentPoint32W(clipped.dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // Two different ways to measure one line must agree. The text has no '&', so it makes no
    // difference that the DrawTextW call handles prefixes.
    EXPECT_EQ(extent.cx, one.right);
    // The font is shared by both canvases and their destructors put back the bitmap alone, so the
    // font must leave both DCs before it is deleted.
    for (Canvas* c : {&clipped, &free}) SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// The letter after a single '&' is underlined (the mark itself is not drawn);
// "&&" draws one '&', DT_HIDEPREFIX and DT_NOPREFIX draw no underline.
TEST(GdiText, TheLetterAfterAnAmpersandIsUnderlinedUnlessTheMarksAreHidden) {
    // One font for the whole test: the lambda and the two later canvases select it and let it go
    // again, and it is deleted at the very end.
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    // Ink in the rows below the baseline, under each of the text's parts.
    auto inkUnder = [&](const std::u16string& text, UINT format) {
        // A fresh white canvas for each call, so no ink of an earlier text can be counted.
        Canvas c(200, 40);
        SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc, &tm);
        // The text starts at column 10 and its first row is 5, the same 5 that the row to read is
        // worked out from below.
        RECT rc{10, 5, 190, 35};
        DrawTextW(c.dc, text.c_str(), -1, &rc, format | DT_SINGLELINE);
        std::vector<int> columns;
        // Rows of the underline (one below the baseline), where "o", "p" and "e"
        // of the lower-case words tested have no ink but for "p"'s stem.
        int y = 5 + tm.tmAscent + 1;
        // Columns are collected from left to right, so front() is the leftmost inked column and
        // back() the rightmost. The comparison of the two underlines further down relies on that
        // order.
        for (int x = 0; x < 200; ++x)
            if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) columns.push_back(x);
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        return columns;
    };
    // None of the letters in "Sane" reaches below the baseline, so ink found in that row can come
    // from nothing but an underline. The plain text is required to give none.
    const auto plain = inkUnder(u"Sane", 0);
    const auto marked = inkUnder(u"&Sane", 0);
    const auto second = inkUnder(u"S&ane", 0);
    EXPECT_TRUE(plain.empty());
    ASSERT_GE(marked.size(), 5u) << "the S underlined";
    ASSERT_GE(second.size(), 4u) << "the a underlined";
    // The last column under the S must come before the first one under the a. A line drawn under
    // the whole word, or under the wrong letter, fails here.
    EXPECT_LT(marked.back(), second.front()) << "each under its own letter";
    EXPECT_TRUE(inkUnder(u"&Sane", DT_HIDEPREFIX).empty());
    EXPECT_TRUE(inkUnder(u"&Sane", DT_NOPREFIX).empty());
    EXPECT_TRUE(inkUnder(u"Sa&&ne", 0).empty());
    // Measured alike with and without the mark's line.
    Canvas c(10, 10);
    SelectObject(c.dc, font);
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    DrawTextW(c.dc, u"&Sane", -1, &a, DT_SINGLELINE | DT_CALCRECT);
    DrawTextW(c.dc, u"Sane", -1, &b, DT_SINGLELINE | DT_CALCRECT);
    // The '&' itself takes no width: a label with a marked letter measures exactly as wide as the
    // same label without the mark.
    EXPECT_EQ(a.right, b.right);
    // A marked letter of a wrapped paragraph's second line is underlined there.
    Canvas w(200, 80);
    SelectObject(w.dc, font);
    SetBkMode(w.dc, TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(w.dc, &tm);
    RECT rc{0, 0, 60, 80};
    // The width of 60 is meant to put one word on a line, so the marked word is the third line. It
    // shows that a mark is placed by the line its letter ends up on, not by its position in the
    // whole text.
    DrawTextW(w.dc, u"Sane Sane &Sane", -1, &rc, DT_WORDBREAK);
    int ink[3] = {0, 0, 0};
    // Line n starts at n * tmHeight, and its underline is looked for one row below that line's
    // baseline. The first two lines have no mark and must have no ink there.
    for (int line = 0; line < 3; ++line)
        for (int x = 0; x < 60; ++x)
            if (GetPixel(w.dc, x, line * tm.tmHeight + tm.tmAscent + 1) != RGB(255, 255, 255)) ++ink[line];
    EXPECT_EQ(ink[0], 0);
    EXPECT_EQ(ink[1], 0);
    EXPECT_GE(ink[2], 5) << "the last line's S";
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(w.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// A negative height asks for the em height, which is tmHeight less the internal leading, and a
// positive one for the whole cell. The two are checked by different formulas, each with a pixel
// allowed for rounding.
TEST(GdiText, FontHeightsAndFacesResolveAlike) {
    Canvas c(10, 10);
    struct Case {
        const char16_t* face;
        int height;
        bool cell;  // positive height: the whole cell
    } cases[] = {
        {u"Tahoma", -20, false},     {u"Arial", -20, false}, {u"MS Shell Dlg", -20, false},
        {u"NoSuchFace", -20, false}, {u"Tahoma", 20, true},  {u"vardena", 15, true},
    };
    // The size of "Signal" in the first face asked for at -20. A width of 0 means that it is not
    // set yet.
    SIZE reference{};
    for (const auto& k : cases) {
        HFONT f = CreateFontW(k.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, k.face);
        HGDIOBJ old = SelectObject(c.dc, f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        if (k.cell) EXPECT_NEAR(tm.tmHeight, k.height, 1) << zuvo::text::ToUtf8(k.face);
        else EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, -k.height, 1) << zuvo::text::ToUtf8(k.face);
        SIZE size{};
        GetTextExtentPoint32W(c.dc, u"Signal", 6, &size);
        // The faces asked for at -20, a known one, a dialog alias or an unknown one, must measure
        // the same, so a dialog is laid out alike whichever it names. The positive heights give
        // another scale and are left out of the comparison.
        if (k.height == -20) {
            if (reference.cx == 0) reference = size;
            EXPECT_EQ(size.cx, reference.cx) << zuvo::text::ToUtf8(k.face);
            EXPECT_EQ(size.cy, reference.cy) << zuvo::text::ToUtf8(k.face);
        }
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

// The ink of a text drawn in one weight: the sum of how dark its pixels are.
long InkOfWeight(int weight) {
    Canvas c(200, 40);
    HFONT f = CreateFontW(-24, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(c.dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    // The metrics report the weight that was asked for, even where the glyphs are drawn in
    // another: 500 is reported as 500 although it looks like 400. Code that reads tmWeight cannot
    // tell from it how the text was drawn.
    EXPECT_EQ(tm.tmWeight, weight);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutW(c.dc, 2, 2, u"Balance", 7);
    long ink = 0;
    // A white pixel adds 0 and a black one 255, with the soft edges of the glyphs in between. Text
    // and ground are grey, so one channel is enough.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) ink += 255 - GetRValue(GetPixel(c.dc, x, y));
    SelectObject(c.dc, old);
    DeleteObject(f);
    return ink;
}

TEST(GdiText, WeightsDrawWithTheNearestWeightTheFontsHave) {
    const long normal = InkOfWeight(FW_NORMAL), medium = InkOfWeight(FW_MEDIUM), semibold = InkOfWeight(FW_SEMIBOLD),
               bold = InkOfWeight(FW_BOLD), heavy = InkOfWeight(FW_HEAVY);
    // The fonts here have a book and a bold weight: 500 is drawn as book,
    // 600 and 900 as bold.
    EXPECT_EQ(medium, normal);
    EXPECT_EQ(semibold, bold);
    EXPECT_GE(heavy, bold);
    // Bold must have over a tenth more ink than normal. With 10000 for normal, 11000 would still
    // fail. The margin tells a real bold face from a small difference in how the edges are drawn.
    EXPECT_GT(bold, normal + normal / 10);
}

TEST(GdiText, NetworkNamesInEveryScriptDrawWithoutBoxes) {
    Canvas c(400, 40);
    const struct {
        const char* script;
        const char16_t* ssid;
    } cases[] = {
        {"Greek", u"Καφενείο Ωμέγα"},
        {"Arabic", u"مقهى الإنترنت"},
        {"Chinese", u"咖啡馆无线网络"},
        {"Japanese", u"カフェのネット ひらがな 漢字"},
        {"Korean", u"카페 와이파이"},
        {"emoji", u"Café ☕📶🚀👩‍💻"},
        {"mixed", u"Ωμέγα 咖啡 カフェ 카페 مقهى 📶"},
    };
    // Both weights are tried because the glyphs may come from different font files for bold and
    // normal text, and a script could be covered in one of them alone.
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        HFONT f = CreateFontW(-13, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        HGDIOBJ old = SelectObject(c.dc, f);
        // The count sees a box where there is one: a code point no font has.
        EXPECT_GT(zuvo::gdi::UnknownGlyphs(c.dc, u"a\u0378b"), 0);
        // A count of 0 is required for the whole name, so a single character without a glyph in a
        // mixed name is enough to fail.
        for (const auto& k : cases)
            EXPECT_EQ(zuvo::gdi::UnknownGlyphs(c.dc, k.ssid), 0) << k.script << " weight " << weight;
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

// For the tests that need real files. The fixture's base provides m_root, the directory under
// which the files are written.
class GdiPictures : public zuvo::test::MachineRootTest {
protected:
    // Returns the full path, ready to be widened and loaded. The bytes are written as they are,
    // zero bytes included, because the length comes from the string and not from a terminator. A
    // second call with the same name replaces the file.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = m_root.Path() + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
};

TEST_F(GdiPictures, GifFramesKeepDelaysDisposalAndOffsets) {
    // Four RGB entries. A frame's index picks one of them, in the same order as the colours table
    // below.
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Frames of one colour each (a delay of -1: no control extension).
    const auto frame = [](int x, int y, int w, int h, int delay, int disposal, uint8_t index) {
        return gdi_test::TestGifFrame{x,     y,       w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, index),
                                      delay, disposal};
    };
    // With an extension before the first frame.
    std::string gif = gdi_test::TestGif(8, 6, palette,
                                        {frame(0, 0, 8, 6, 10, 1, 0), frame(2, 1, 4, 3, 20, 2, 1),
                                         frame(4, 2, 2, 2, 0, 3, 2), frame(0, 0, 2, 2, -1, 0, 3)},
                                        true);
    zuvo::ui::GifFile file;
    ASSERT_TRUE(zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file));
    EXPECT_EQ(file.width, 8);
    EXPECT_EQ(file.height, 6);
    ASSERT_EQ(file.frames.size(), 4u);
    // The last frame has no control extension and must report 0xFFFFFFFF, which sets it apart from
    // the third, whose extension says a delay of 0. Its disposal is then 0.
    const UINT delays[] = {10, 20, 0, 0xFFFFFFFFu};
    const UINT disposals[] = {1, 2, 3, 0};
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    Canvas c(8, 6);
    for (size_t i = 0; i < file.frames.size(); ++i) {
        const auto& f = file.frames[i];
        EXPECT_EQ(f.delay, delays[i]) << i;
        EXPECT_EQ(f.disposal, disposals[i]) << i;
        // The reader hands out every frame as a GIF of its own in f.gif, so the ordinary picture
        // decoder can take it without the frames before it.
        HBITMAP frame = zuvo::ui::DecodePicture(f.gif.data(), f.gif.size());
        ASSERT_NE(frame, nullptr) << i;
        HDC fdc = CreateCompatibleDC(c.dc);
        HGDIOBJ old = SelectObject(fdc, frame);
        // Each frame decodes on its own; its pixels sit at its offset.
        EXPECT_EQ(GetPixel(fdc, f.x, f.y), colours[i]) << i;
        // The frame's bitmap leaves the DC before both are deleted; otherwise DeleteObject would
        // refuse it.
        SelectObject(fdc, old);
        DeleteDC(fdc);
        DeleteObject(frame);
    }
    EXPECT_EQ(file.frames[1].x, 2);
    EXPECT_EQ(file.frames[1].y, 1);
    EXPECT_EQ(file.frames[1].width, 4);

    // Cut inside the third frame: the two whole frames remain.
    std::string cut = gif.substr(0, gif.size() - 30);
    // The same file object is used again. Two frames afterwards means that the call replaced the
    // four from before instead of adding to them. A GIF that ends early still counts as read as
    // long as it has whole frames.
    ASSERT_TRUE(zuvo::ui::ReadGifFrames(cut.data(), cut.size(), file));
    EXPECT_EQ(file.frames.size(), 2u);
    // The signature alone, with no screen size and no frame, is refused.
    EXPECT_FALSE(zuvo::ui::ReadGifFrames("GIF89a", 6, file));

    // The picture object of a GIF is its first frame.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gif.size());
    // A movable block has no fixed address, so it is locked for the copy and unlocked before the
    // stream takes it.
    memcpy(GlobalLock(block), gif.data(), gif.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it with its last reference. There must be no
    // GlobalFree here.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    IPicture* picture = nullptr;
    ASSERT_EQ(
        OleLoadPicture(stream, static_cast<LONG>(gif.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)),
        S_OK);
    // Released before the picture is asked for its width, so the picture must not depend on the
    // stream being held by the caller.
    stream->Release();
    OLE_XSIZE_HIMETRIC w = 0;
    picture->get_Width(&w);
    // 8 pixels are 8 * 2540 / 96 = 211.7 HIMETRIC. Both 211 and 212 turn back into 8, so the check
    // does not depend on how the width was rounded.
    EXPECT_EQ(MulDiv(w, 96, 2540), 8);
    picture->Release();
}

TEST_F(GdiPictures, PictureSizeIsHimetricAndRendersUprightFromAFlippedSource) {
    // A 100 by 50 PNG: red top half, blue bottom half.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 50);
    // The file is drawn with cairo and not with the GDI calls under test, so the halves of the
    // picture are known from another source. Cairo counts rows from the top, so red is the upper
    // half.
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 100, 25);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 25, 100, 25);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string path = m_root.Path() + "/picture.png";
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);

    VARIANT file{};
    file.vt = VT_BSTR;
    std::u16string wide = Wide(path);
    file.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(OleLoadPictureFile(file, &dispatch), S_OK);
    // The string belongs to the caller, who frees it once the call is back.
    SysFreeString(file.bstrVal);
    IPicture* picture = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
    // QueryInterface added a reference of its own, so the picture lives on after the dispatch
    // pointer is let go.
    dispatch->Release();
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    // 100 * 2540 / 96 = 2645.8 and 50 * 2540 / 96 = 1322.9, both rounded to the nearest whole.
    // Cutting them off would give 2645 and 1322.
    EXPECT_EQ(w, 2646);
    EXPECT_EQ(h, 1323);
    EXPECT_EQ(MulDiv(w, 96, 2540), 100);
    EXPECT_EQ(MulDiv(h, 96, 2540), 50);

    Canvas c(100, 50);
    // Render takes its source in HIMETRIC with the origin at the bottom left and y going up. To
    // draw upright the source starts at the top, y = h, and has the negative height -h.
    ASSERT_EQ(picture->Render(c.dc, 0, 0, 100, 50, 0, h, w, -h, nullptr), S_OK);
    EXPECT_EQ(GetPixel(c.dc, 10, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 10, 45), RGB(0, 0, 255));
    // The source unflipped draws the picture upside down.
    ASSERT_EQ(picture->Render(c.dc, 0, 0, 100, 50, 0, 0, w, h, nullptr), S_OK);
    EXPECT_EQ(GetPixel(c.dc, 10, 5), RGB(0, 0, 255));
    // Its bitmap: the picture's pixels, one handle for the picture's life,
    // deleted with it.
    auto* bitmap = static_cast<HBITMAP>(picture->GetHandle());
    // The handle belongs to the picture. The caller may select and read it but must not delete it.
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture->GetHandle(), bitmap);
    BITMAP bm{};
    ASSERT_NE(GetObjectW(bitmap, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 50);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 10, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory, 10, 45), RGB(0, 0, 255));
    // Taken out of the DC before the picture is released, because the picture deletes the bitmap
    // then and a selected bitmap cannot be deleted.
    SelectObject(memory, before);
    DeleteDC(memory);
    picture->Release();
    // GetObjectW returns 0 for a handle that no longer exists, which shows that the bitmap went
    // with the picture.
    EXPECT_EQ(GetObjectW(bitmap, sizeof bm, &bm), 0);

    // Not a picture, and no file.
    std::string junk = Write("junk.png", "not a picture at all");
    IStream* stream = nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, junk.size());
    CreateStreamOnHGlobal(block, TRUE, &stream);
    void* out = nullptr;
    EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out), CTL_E_INVALIDPICTURE);
    EXPECT_EQ(out, nullptr);
    stream->Release();
    EXPECT_EQ(LoadImageW(nullptr, u"/no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // The PNG is loaded as an IMAGE_BITMAP, and the sizes of 0 without further flags ask for the
    // size the file has.
    HBITMAP loaded = static_cast<HBITMAP>(LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(loaded, nullptr);
    // Cleared first: bm still holds 100 by 50 from the picture's bitmap, and a failed GetObjectW
    // would otherwise pass the two checks below.
    bm = BITMAP{};
    GetObjectW(loaded, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 50);
    DeleteObject(loaded);
}

TEST(GdiImageList, MaskedImagesDrawOverTheBackground) {
    struct Case {
        int size;
        UINT flags;
    } cases[] = {{16, ILC_COLOR32 | ILC_MASK}, {10, ILC_COLOR24 | ILC_MASK}};
    for (const auto& k : cases) {
        // Runs for a list of 32 bits and one of 24, and for two sizes of image, as the strip is
        // cut by the size of the list.
        HIMAGELIST list = ImageList_Create(k.size, k.size, k.flags, 2, 2);
        ASSERT_NE(list, nullptr);
        // Two images side by side, magenta where transparent.
        Canvas strip(k.size * 2, k.size);
        strip.Fill(RECT{0, 0, k.size * 2, k.size}, RGB(255, 0, 255));
        strip.Fill(RECT{2, 2, 6, 6}, RGB(0, 128, 0));
        // Each image has a square of 4 by 4 at 2,2 of its own area, in a different colour, so that
        // drawing the wrong image shows.
        strip.Fill(RECT{k.size + 2, 2, k.size + 6, 6}, RGB(0, 0, 128));
        SelectObject(strip.dc, strip.old);  // the list reads the bitmap outside a DC
        // Returns the index of the first image added, 0. The strip is two images wide, so one call
        // adds two, which the count below confirms.
        EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, RGB(255, 0, 255)), 0);
        // Puts the bitmap back and stores the DC's first one in old again, as the strip's
        // destructor expects.
        strip.old = SelectObject(strip.dc, strip.bitmap);
        EXPECT_EQ(ImageList_GetImageCount(list), 2);
        Canvas c(40, 20);
        c.Fill(RECT{0, 0, 40, 20}, RGB(10, 20, 30));
        // Image 1 at 20,0: pixel 23,3 is 3,3 of the image, inside its blue square, and 20,0 is its
        // magenta corner, where the ground must show through.
        ASSERT_TRUE(ImageList_Draw(list, 1, c.dc, 20, 0, ILD_TRANSPARENT));
        EXPECT_EQ(GetPixel(c.dc, 23, 3), RGB(0, 0, 128)) << k.size;
        EXPECT_EQ(GetPixel(c.dc, 20, 0), RGB(10, 20, 30)) << k.size;
        // The indexes are 0 and 1, so 2 is past the end and the call must fail instead of drawing
        // something.
        EXPECT_FALSE(ImageList_Draw(list, 2, c.dc, 0, 0, ILD_NORMAL));
        ImageList_Destroy(list);
    }
}

TEST(GdiFrameworkClasses, WrappersOwnTheirHandlesAndDrawThroughTheDc) {
    CClientDC screen(nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 20));
    // The DC's first bitmap, kept so that the DC can let go of bitmap again before the image list
    // reads it near the end.
    CBitmap* previous = dc.SelectObject(&bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(dc.GetCurrentBitmap()->GetSafeHandle(), bitmap.GetSafeHandle());

    dc.FillSolidRect(0, 0, 20, 20, RGB(9, 9, 9));
    EXPECT_EQ(dc.GetBkColor(), RGB(9, 9, 9));  // left set, as callers expect
    // The box covers 2 to 11 in both directions. The first colour has the top and the left side,
    // the second the right and the bottom, and the inside stays as it was.
    dc.Draw3dRect(2, 2, 10, 10, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(11, 2), RGB(0, 0, 255));  // the far corners belong to the second colour
    EXPECT_EQ(dc.GetPixel(2, 11), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(6, 6), RGB(9, 9, 9));

    CFont font;
    ASSERT_TRUE(font.CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma"));
    CFont* oldFont = dc.SelectObject(&font);
    SIZE wide = dc.GetTextExtent(u"Zuvo", 4);
    EXPECT_GT(wide.cx, 0);
    // Put back so that the DC no longer holds the font when the CFont is destroyed at the end of
    // the test.
    dc.SelectObject(oldFont);
    LOGFONTW lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);

    {
        CBrush brush(RGB(1, 2, 3));
        HGDIOBJ handle = brush.GetSafeHandle();
        EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_BRUSH));
        // A wrapper made from a bare handle does not own it. The brush object stays the owner and
        // deletes the handle when this block ends.
        CBrush* temp = CBrush::FromHandle(static_cast<HBRUSH>(handle));
        EXPECT_EQ(temp->GetSafeHandle(), handle);
        // Has to come before DeleteTempMap, because previous may itself be a temporary wrapper
        // that the call throws away. It also frees bitmap from the DC for images.Add below.
        dc.SelectObject(previous);
        CGdiObject::DeleteTempMap();  // temporary wrappers never delete their handle
        EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_BRUSH));
    }

    CImageList images;
    ASSERT_TRUE(images.Create(10, 10, ILC_COLOR24 | ILC_MASK, 1, 1));
    // The bitmap is 20 wide and the images 10, so this adds two, the first at index 0. The ground
    // colour 9,9,9 becomes the transparent one.
    EXPECT_EQ(images.Add(&bitmap, RGB(9, 9, 9)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
}

TEST(GdiPictureBytes, DamagedPicturesAreRefusedWithoutReadingPastThem) {
    // Inputs that once read past their end or asked for huge allocations.
    const std::string cases[] = {
        std::string("BM") + std::string(40, '\x86'),                    // header sizes beyond the bytes
        std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xF9", 15),  // control extension cut short
        std::string("\x47\x49\x46\x38\x39\x61\x1a\xf8\xd4\x00\x02\x00\x00\x2c\xc3\x21\x66\xbd\x1a\x01\x00\x60\xd0\x00"
                    "\x08\xd5\xeb\x00\x2b\x00\x02\x00\x00\x2c\xc3\x21\x66\xbd\x42\x4d\x00\x00\x00\x00\x00\x2c\x00\x00"
                    "\x00\x00\x2c\x21\x66\xbd\x42\x4d\x00\x2c\x78\x70\x6d\x17\x17\x17\x17\x17\x17\x17\x17\x17\x46\xfe"
                    "\xff\xc7\x00\x00\x00\x00\x2c\x21\x66\xbd\x42\x4d\x00\x2c\x78\x25\x00\x00\x00\x00\x00\x2c\x42\x4d"
                    "\x00\x2c\x78\x25\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x2c\x21\x66\xbd\x42\x00\x00\x2c\xc3\x21"
                    "\x66\xbd\x1a\x00\x2b\x00\x02\xd0\x00\x08\xd5\xeb\x00\x2b\x00\x02\x00\x00\x00\x00\x00\x17\x17\x17"
                    "\x17",
                    145),  // a screen wider than any surface
        std::string("\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20\x00\xFF\xFF\x00\x00\x16\x00\x00\x00",
                    22),  // icon entry past the end
    };
    // Both entry points get the same bytes: the splitter for GIF frames and the general picture
    // decoder. The lengths come from the strings, which were built with explicit sizes because
    // they contain zero bytes.
    for (const auto& bytes : cases) {
        zuvo::ui::GifFile gif;
        // The result is not looked at: whole frames may be found before the damage. What is
        // required is that a frame handed out is at most one byte longer than the input it was cut
        // from.
        zuvo::ui::ReadGifFrames(bytes.data(), bytes.size(), gif);
        for (const auto& f : gif.frames) EXPECT_LE(f.gif.size(), bytes.size() + 1);
        HBITMAP b = zuvo::ui::DecodePicture(bytes.data(), bytes.size());
        // Freed before the check, so a decoder that wrongly gave a bitmap does not leave it behind
        // as well.
        if (b) DeleteObject(b);
        EXPECT_EQ(b, nullptr);
    }
}

TEST(GdiScene, DibSectionBitsAreTheBitmapsPixelsInRowOrder) {
    for (LONG height : {4, -4}) {  // bottom-up, then top-down
        BITMAPINFO info{};
        // The sign of the height sets the order of the rows in memory: 4 puts the bottom row
        // first, -4 the top one. With 32 bits a pixel, a row is exactly four uint32_t without
        // padding.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(bits, nullptr);
        auto* first = static_cast<uint32_t*>(bits);
        first[1] = 0xFF102030u;  // second pixel of the first row in memory
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        // The row on the bitmap that the first four values in memory stand for: the last one, 3,
        // when the rows run bottom-up, and 0 when they run top-down.
        int row = height > 0 ? 3 : 0;
        EXPECT_EQ(GetPixel(dc, 1, row), RGB(0x10, 0x20, 0x30)) << height;
        // The first check wrote to memory and read through the DC, this one goes the other way.
        // The two together show that bits and bitmap share the same pixels and are not copies.
        SetPixel(dc, 2, row, RGB(1, 2, 3));
        // The raw pixel has red in bits 16 to 23, while a COLORREF has it in the lowest byte. The
        // top byte is masked off, so nothing is required of it after SetPixel.
        EXPECT_EQ(first[2] & 0xFFFFFFu, 0x010203u) << height;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
    BITMAPINFO deep{};
    deep.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // A section of 24 bits a pixel is expected to be refused here, so callers have to ask for 32.
    EXPECT_EQ(CreateDIBSection(nullptr, &deep, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

namespace {

std::string PngOfColor(int size, double r, double g, double b) {
    // An ARGB32 surface starts out fully transparent, and that is what leaves the half that is not
    // painted without colour and alpha.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, 0, 0, size / 2, size);  // the right half stays transparent
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo hands over the file in pieces, so they are appended. The closure is the
            // address of out.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// An icon file of PNG entries, in the order given.
std::string IconFile(const std::vector<std::pair<int, std::string>>& entries) {
    // The length is given because the text starts with a zero byte. These are the reserved word
    // and the type 1 of an icon; the number of entries follows in two bytes, low byte first, so
    // this builder holds at most 255.
    std::string ico("\0\0\1\0", 4);
    ico += static_cast<char>(entries.size());
    ico += '\0';
    // The pictures follow the header of 6 bytes and the 16 bytes of each entry. With two entries
    // the first picture starts at 38, and the next one after that picture's length.
    size_t offset = 6 + 16 * entries.size();
    for (const auto& [size, png] : entries) {
        char e[16] = {};
        // Width and height have one byte each, so sizes up to 255 can be written this way. The
        // entry then has 1 plane and 32 bits a pixel.
        e[0] = e[1] = static_cast<char>(size);
        e[4] = 1;
        e[6] = 32;
        // The picture's length, then in the next line its place in the file, both as four bytes
        // with the lowest first.
        for (int i = 0; i < 4; ++i) e[8 + i] = static_cast<char>((png.size() >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i) e[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        ico.append(e, 16);
        offset += png.size();
    }
    // The pictures must be written in the order of the entries, because the offsets above were
    // added up in that order.
    for (const auto& entry : entries) ico += entry.second;
    return ico;
}

}  // namespace

TEST_F(GdiPictures, IconsPickTheNearestEntryAndDrawThroughTheirMask) {
    // The larger entry comes first in the file, so a loader that just took the first entry would
    // give blue for a size of 16 and fail.
    std::string path = Write("spot.ico", IconFile({{32, PngOfColor(32, 0, 0, 1)}, {16, PngOfColor(16, 1, 0, 0)}}));
    std::u16string wide = Wide(path);
    struct Case {
        int asked;
        int size;
        COLORREF color;
    } cases[] = {{16, 16, RGB(255, 0, 0)}, {20, 16, RGB(255, 0, 0)}, {32, 32, RGB(0, 0, 255)}};
    // A size of 20 lies between the two entries: 16 is 4 away and 32 is 12 away, so the 16 is the
    // nearest.
    for (const auto& k : cases) {
        HICON icon = static_cast<HICON>(
            LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, k.asked, k.asked, LR_LOADFROMFILE));
        ASSERT_NE(icon, nullptr) << k.asked;
        Canvas c(40, 40);
        c.Fill(RECT{0, 0, 40, 40}, RGB(0, 255, 0));
        // Drawn at the asked size; the transparent half shows the background.
        ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, k.asked, k.asked, 0, nullptr, DI_NORMAL));
        // Pixels are compared when the entry is drawn at its own size. Scaled from 16 to 20, the
        // edge between the halves need not fall on a whole pixel.
        if (k.asked == k.size) {
            EXPECT_EQ(GetPixel(c.dc, 1, 1), k.color) << k.asked;
            EXPECT_EQ(GetPixel(c.dc, k.size - 1, 1), RGB(0, 255, 0)) << k.asked;
        }
        SIZE size{};
        ASSERT_TRUE(GetIconSize(icon, size));
        // The icon reports the size that was asked for and not that of the entry it came from: 20
        // for the middle case.
        EXPECT_EQ(size.cx, k.asked);
        HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
        // The list's images are 16 by 16, while the icons are 16, 20 and 32. Each must still be
        // accepted and become image 0 of its new list.
        EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
        ImageList_Destroy(list);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    // A directory entry that points past the file is refused.
    std::string broken = IconFile({{16, PngOfColor(16, 1, 0, 0)}});
    // With the last 10 bytes gone, the entry still states the picture's full length, which now
    // reaches past the end of the file.
    broken.resize(broken.size() - 10);
    std::string brokenPath = Write("broken.ico", broken);
    std::u16string brokenWide = Wide(brokenPath);
    EXPECT_EQ(LoadImageW(nullptr, brokenWide.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
}

// Texts once shaped and pictures once decoded are used again: what is used
// again is what the same call gave the first time, and never what another
// font, width or picture gave.
TEST(GdiText, TextsMeasuredAgainGiveWhatTheFirstMeasureGaveAndNoOtherFontsOrWidths) {
    Canvas c(300, 60);
    const std::u16string text = u"Spots around you are refreshed every few seconds (automatic)";
    // A width of 0 stands for no limit. The checks at the end of the test use the cases by index,
    // so a new case belongs at the end of the table.
    struct Case {
        const char* what;
        int height, weight;
        BOOL italic, underline;
        const char16_t* face;
        int width;
        UINT format;
    };
    const Case cases[] = {
        {"plain", -13, FW_NORMAL, 0, 0, u"Tahoma", 0, DT_SINGLELINE},
        {"bold", -13, FW_BOLD, 0, 0, u"Tahoma", 0, DT_SINGLELINE},
        {"italic", -13, FW_NORMAL, 1, 0, u"Tahoma", 0, DT_SINGLELINE},
        {"underlined", -13, FW_NORMAL, 0, 1, u"Tahoma", 0, DT_SINGLELINE},
        {"larger", -16, FW_NORMAL, 0, 0, u"Tahoma", 0, DT_SINGLELINE},
        {"cell height", 13, FW_NORMAL, 0, 0, u"Tahoma", 0, DT_SINGLELINE},
        {"wrapped at 100", -13, FW_NORMAL, 0, 0, u"Tahoma", 100, DT_WORDBREAK},
        {"wrapped at 200", -13, FW_NORMAL, 0, 0, u"Tahoma", 200, DT_WORDBREAK},
        {"cut at 80", -13, FW_NORMAL, 0, 0, u"Tahoma", 80, DT_SINGLELINE | DT_END_ELLIPSIS},
        {"cut at 160", -13, FW_NORMAL, 0, 0, u"Tahoma", 160, DT_SINGLELINE | DT_END_ELLIPSIS},
    };
    // What each case measures and draws: its rectangle and its ink.
    auto measure = [&](const Case& k, RECT& rc, std::vector<COLORREF>& ink) {
        // A new font object on each call. A second measure can thus not be told from the first by
        // its handle, just by what the font was made with.
        HFONT font = CreateFontW(k.height, 0, 0, 0, k.weight, k.italic, k.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 k.face);
        HGDIOBJ old = SelectObject(c.dc, font);
        // Without a limit the rectangle is 2000 wide, far more than the canvas, so a single line
        // can be measured at its full width.
        rc = RECT{0, 0, k.width ? k.width : 2000, 0};
        DrawTextW(c.dc, text.c_str(), -1, &rc, k.format | DT_NOPREFIX | DT_CALCRECT);
        // The canvas is shared by all the cases, so the text of the last one must be painted over.
        // The measure before it draws nothing.
        c.Fill(RECT{0, 0, 300, 60}, RGB(255, 255, 255));
        RECT draw{0, 0, k.width ? k.width : 300, 60};
        SetBkMode(c.dc, TRANSPARENT);
        DrawTextW(c.dc, text.c_str(), -1, &draw, k.format | DT_NOPREFIX);
        ink.clear();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) ink.push_back(GetPixel(c.dc, x, y));
        SelectObject(c.dc, old);
        DeleteObject(font);
    };
    std::vector<RECT> first(std::size(cases));
    std::vector<std::vector<COLORREF>> firstInk(std::size(cases));
    // The first round keeps rectangle and pixels of each case. All of them are measured before one
    // is repeated, so a result that was stored under too few attributes would come back for the
    // wrong case.
    for (size_t i = 0; i < std::size(cases); ++i) measure(cases[i], first[i], firstInk[i]);
    // Again, in the other order, with new fonts made alike.
    for (size_t i = std::size(cases); i-- > 0;) {
        SCOPED_TRACE(cases[i].what);
        RECT again{};
        std::vector<COLORREF> ink;
        measure(cases[i], again, ink);
        EXPECT_EQ(again.right, first[i].right);
        EXPECT_EQ(again.bottom, first[i].bottom);
        // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would try to print vectors of
        // 18000 pixels each.
        EXPECT_TRUE(ink == firstInk[i]);
    }
    // Each attribute and each width gives its own result.
    EXPECT_GT(first[1].right, first[0].right) << "bold";
    EXPECT_TRUE(firstInk[2] != firstInk[0]) << "italic";
    EXPECT_TRUE(firstInk[3] != firstInk[0]) << "underlined";
    // An underline adds ink but no width: the pixels differ from the plain text, and the measure
    // does not.
    EXPECT_EQ(first[3].right, first[0].right) << "underlined";
    EXPECT_GT(first[4].bottom, first[0].bottom) << "larger";
    // -13 asks for 13 pixels of em height and 13 for a cell of that height with the leading in it,
    // so the sign alone has to change the result.
    EXPECT_NE(first[5].bottom, first[0].bottom) << "cell height";
    EXPECT_GT(first[6].bottom, first[7].bottom) << "narrower wraps into more lines";
    EXPECT_LE(first[8].right, 80);
    // Both texts are shortened, and the wider limit leaves room for more of the text. An equal
    // result would mean that the limit was not taken into account.
    EXPECT_GT(first[9].right, first[8].right);
    EXPECT_LE(first[9].right, 160);
}

TEST_F(GdiPictures, APictureLoadedAgainHasItsOwnPixelsAsTheFileHasThem) {
    // The two files have the same structure and the same size of picture and differ in colour, so
    // a picture mistaken for the other one shows at once.
    const std::string red = Write("red.ico", IconFile({{16, PngOfColor(16, 1, 0, 0)}}));
    const std::string blue = Write("blue.ico", IconFile({{16, PngOfColor(16, 0, 0, 1)}}));
    // Pixel 1,1 lies in the painted left half. Were nothing drawn, the green ground would come
    // back, which matches neither file.
    auto colourOf = [](HICON icon) {
        Canvas c(16, 16);
        c.Fill(RECT{0, 0, 16, 16}, RGB(0, 255, 0));
        DrawIconEx(c.dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
        return GetPixel(c.dc, 1, 1);
    };
    struct Case {
        const std::string* path;
        // The files alternate, so the second load of each comes after a load of the other one.
        COLORREF colour;
    } cases[] = {{&red, RGB(255, 0, 0)}, {&blue, RGB(0, 0, 255)}, {&red, RGB(255, 0, 0)}, {&blue, RGB(0, 0, 255)}};
    for (const Case& k : cases) {
        const std::u16string wide = Wide(*k.path);
        HICON icon = static_cast<HICON>(LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(colourOf(icon), k.colour) << *k.path;
        DestroyIcon(icon);
    }
    // Bitmaps of one size that differ only in their middle rows (the states
    // of one button): each load has its own file's pixels.
    auto banded = [](COLORREF band) {
        // 32 pixels of 3 bytes make 96, a multiple of 4, so the rows need none of the padding that
        // a BMP asks for. With another side it would have to be added.
        constexpr int kSide = 32, kRow = kSide * 3;
        auto put = [](std::string& b, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        std::string b = "BM";
        // The file header: the whole length, 54 + 96 * 32 = 3126, a reserved field, and the place
        // where the pixels start, after 14 bytes of file header and 40 of bitmap header.
        put(b, 54 + kRow * kSide, 4);
        put(b, 0, 4);
        put(b, 54, 4);
        for (uint32_t v : {40u, uint32_t(kSide), uint32_t(kSide)}) put(b, v, 4);
        put(b, 1, 2);
        put(b, 24, 2);
        // The other six fields of the bitmap header, compression, image size, resolution and
        // colour counts, are 0, which means plain pixels without a palette.
        for (int i = 0; i < 6; ++i) put(b, 0, 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // A BMP with a positive height has its bottom row first. The band, rows 8 to 23 of
                // 32, is the same counted from either end, so the order does not matter to the
                // checks.
                const COLORREF c = y >= 8 && y < 24 ? band : RGB(255, 255, 255);
                for (int v : {GetBValue(c), GetGValue(c), GetRValue(c)}) b.push_back(static_cast<char>(v));
            }
        return b;
    };
    const std::string redBand = Write("red-band.bmp", banded(RGB(255, 0, 0)));
    const std::string blueBand = Write("blue-band.bmp", banded(RGB(0, 0, 255)));
    for (const Case& k : {Case{&redBand, RGB(255, 0, 0)}, Case{&blueBand, RGB(0, 0, 255)},
                          Case{&redBand, RGB(255, 0, 0)}, Case{&blueBand, RGB(0, 0, 255)}}) {
        const std::u16string wide = Wide(*k.path);
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 16, 16), k.colour) << *k.path;
        // The white row near the top shows that the band was read in its place and that the
        // picture is not one colour throughout.
        EXPECT_EQ(GetPixel(dc, 16, 2), RGB(255, 255, 255)) << *k.path;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A bitmap drawn over by its user: the next load still has the file's pixels.
    const std::string png = Write("red.png", PngOfColor(16, 1, 0, 0));
    const std::u16string wide = Wide(png);
    // The first round paints the whole loaded bitmap black. If the next load gave the same pixels
    // again instead of a copy of its own, the second round would find black at 1,1.
    for (int round = 0; round < 2; ++round) {
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, wide.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0)) << "round " << round;
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        RECT all{0, 0, 16, 16};
        FillRect(dc, &all, black);
        DeleteObject(black);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

// A bitmap made without bits is black wherever its first drawing did not
// reach: the layer writes it black only when that drawing does not cover it
// whole. The bitmap's memory held white just before, so pixels never written
// would show; its pixels are read raw, through a copy to a DIB section.
TEST(GdiScene, NewBitmapsAreBlackWhereTheirFirstDrawingDidNotReach) {
    constexpr int kW = 40, kH = 30;
    constexpr COLORREF kColor = RGB(20, 120, 220);
    // Raw pixels as the DIB section has them, with alpha on top and then red, green and blue: 20,
    // 120, 220 is 14, 78, DC. Black has its alpha set, so a pixel that was really written black
    // differs from memory that is merely zero.
    constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kPainted = 0xFF1478DCu;
    struct Case {
        const char* what;
        UINT bits;
        // A plain function pointer, so the lambdas in the table cannot capture. They can use kW,
        // kH and kColor because those are constants known when compiling.
        void (*draw)(HDC dc);
        RECT painted;    // pixels the drawing makes `paint`
        uint32_t paint;  // raw pixel
        // A pixel in touched but not in painted is not checked. The text cases need that, since
        // the exact shape of the glyphs is not known here. Outside touched a pixel must be black.
        RECT touched;    // pixels the drawing may change at all
    };
    const Case cases[] = {
        {"nothing drawn", 32, [](HDC) {}, {}, 0, {}},
        {"a solid fill of its left half",
         32,
         [](HDC dc) {
             RECT r{0, 0, kW / 2, kH};
             SetBkColor(dc, kColor);
             // With no text and ETO_OPAQUE the call just fills the rectangle with the background
             // colour.
             ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
         },
         {0, 0, kW / 2, kH},
         kPainted,
         {0, 0, kW / 2, kH}},
        {"a brush fill from outside short of its right edge",
         32,
         [](HDC dc) {
             // Starts outside the bitmap and covers every row, but stops one column short. Column
             // 39 is thus the one place where the bitmap must have been made black first.
             FillWith(dc, RECT{-5, -5, kW - 1, kH + 5}, kColor);
         },
         {0, 0, kW - 1, kH},
         kPainted,
         {0, 0, kW - 1, kH}},
        {"a whole fill, clipped",
         32,
         [](HDC dc) {
             HRGN clip = CreateRectRgn(4, 5, 30, 20);
             SelectClipRgn(dc, clip);
             // SelectClipRgn takes a copy of the region, so it can be deleted while the clip is
             // still in force.
             DeleteObject(clip);
             FillWith(dc, RECT{0, 0, kW, kH}, kColor);
             SelectClipRgn(dc, nullptr);
         },
         {4, 5, 30, 20},
         kPainted,
         {4, 5, 30, 20}},
        {"a whole fill moved by the origin",
         32,
         [](HDC dc) {
             SetViewportOrgEx(dc, 3, 2, nullptr);
             // As wide and high as the bitmap, but it lands 3 to the right and 2 down. The part
             // beyond the edges is lost, and the first 3 columns and 2 rows stay unreached.
             FillWith(dc, RECT{0, 0, kW, kH}, kColor);
             // The origin goes back because the DC is the source of the copy that reads the
             // pixels, and that copy starts at 0,0.
             SetViewportOrgEx(dc, 0, 0, nullptr);
         },
         {3, 2, kW, kH},
         kPainted,
         {3, 2, kW, kH}},
        {"a whole solid fill",
         32,
         [](HDC dc) {
             RECT r{0, 0, kW, kH};
             SetBkColor(dc, kColor);
             ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
         },
         {0, 0, kW, kH},
         kPainted,
         {0, 0, kW, kH}},
        {"a whole copy from a smaller source",
         32,
         [](HDC dc) { CopyColor(dc, kW / 2, kH, kW, kH, kColor, false); },
         {0, 0, kW / 2, kH},
         kPainted,
         {0, 0, kW / 2, kH}},
        {"a whole copy from itself", 32, [](HDC dc) { BitBlt(dc, 0, 0, kW, kH, dc, 0, 0, SRCCOPY); }, {}, 0, {}},
        {"a stretched copy over its left half",
         32,
         [](HDC dc) { CopyColor(dc, 5, 5, kW / 2, kH, kColor, true); },
         {0, 0, kW / 2, kH},
         kPainted,
         {0, 0, kW / 2, kH}},
        {"text on no background",
         32,
         [](HDC dc) {
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, kColor);
             TextOutW(dc, 2, 2, u"W", 1);
         },
         {},
         0,
         {0, 0, kW * 3 / 4, kH}},
        {"text in an opaque box over its top",
         32,
         [](HDC dc) {
             RECT r{0, 0, kW, 10};
             SetBkColor(dc, kColor);
             // ETO_CLIPPED keeps the letter inside the box, so the rows from 10 down must stay
             // black even where the glyph would be taller.
             ExtTextOutW(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, u"W", 1, nullptr);
         },
         {},
         0,
         {0, 0, kW, 10}},
        {"a one-bit bitmap, its left half filled white",
         1,
         [](HDC dc) {
             FillWith(dc, RECT{0, 0, kW / 2, kH}, RGB(255, 255, 255));
         },
         {0, 0, kW / 2, kH},
         kWhite,
         {0, 0, kW / 2, kH}},
    };
    // Right and bottom are exclusive, so the empty rectangles in the table contain no pixel. A
    // case with two of them requires the whole bitmap to be black.
    auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    // Leaves white in the memory the next bitmap of the size most likely gets.
    auto whiteBefore = [] {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP b = CreateBitmap(kW, kH, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        FillWith(dc, RECT{0, 0, kW, kH}, RGB(255, 255, 255));
        SelectObject(dc, old);
        // Freed at the end, and that is the purpose: the next bitmap may get this memory. If it
        // gets other memory, a correct result is still correct, so the test does not fail by
        // chance.
        DeleteObject(b);
        DeleteDC(dc);
    };
    BITMAPINFO info{};
    // A negative height puts the top row first in memory, so the pixel x,y is read[y * kW + x].
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC reader = CreateCompatibleDC(nullptr);
    HGDIOBJ readerOld = SelectObject(reader, dib);
    const auto* read = static_cast<const uint32_t*>(bits);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Right before the bitmap of the case is made, so that as little as possible can take the
        // freed memory in between.
        whiteBefore();
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP b = CreateBitmap(kW, kH, 1, k.bits, nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        k.draw(dc);
        // Copies the whole area, so nothing that an earlier case left in the section can be taken
        // for a result of this one.
        ASSERT_TRUE(BitBlt(reader, 0, 0, kW, kH, dc, 0, 0, SRCCOPY));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t got = read[y * kW + x];
                if (inside(k.painted, x, y)) {
                    ASSERT_EQ(got, k.paint) << x << "," << y;
                } else if (!inside(k.touched, x, y)) {
                    ASSERT_EQ(got, kBlack) << x << "," << y;
                }
            }
        SelectObject(dc, old);
        DeleteObject(b);
        DeleteDC(dc);
    }
    // An image list reads a new bitmap as black too.
    whiteBefore();
    HBITMAP fresh = CreateCompatibleBitmap(reader, kW, kH);
    HIMAGELIST list = ImageList_Create(kW, kH, ILC_COLOR32, 1, 1);
    ASSERT_EQ(ImageList_Add(list, fresh, nullptr), 0);
    // The section still holds the pixels of the last case, half of them white. The image must
    // therefore be drawn as opaque black, not skipped as empty.
    ASSERT_TRUE(ImageList_Draw(list, 0, reader, 0, 0, ILD_NORMAL));
    for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(read[i], kBlack) << i;
    ImageList_Destroy(list);
    DeleteObject(fresh);
    SelectObject(reader, readerOld);
    DeleteObject(dib);
    DeleteDC(reader);
}

// A plain copy of the same size takes each pixel the source has to the place
// the destination's origin and clipping allow, and leaves every other pixel
// as it was: checked pixel by pixel against that rule.
TEST(GdiScene, PlainCopiesTakeTheSourcesPixelsWhereTheClipAndTheSourceAllow) {
    struct Case {
        const char* what;
        int x, y, w, h, srcX, srcY;
        // The origins are added to the positions above, for the target and the source apart.
        POINT destOrigin, srcOrigin;
        RECT clip;  // device coordinates of the destination; empty: none
    };
    const Case cases[] = {
        {"inside both", 5, 6, 20, 10, 3, 4, {0, 0}, {0, 0}, {}},
        {"the source's right and bottom edges", 30, 20, 30, 25, 20, 15, {0, 0}, {0, 0}, {}},
        {"left of and above the source", 10, 10, 20, 20, -7, -5, {0, 0}, {0, 0}, {}},
        {"past the destination's edges", 50, 40, 30, 30, 0, 0, {0, 0}, {0, 0}, {}},
        {"both origins moved", 2, 3, 25, 15, 1, 2, {7, 5}, {4, -3}, {}},
        {"clipped", 0, 0, 40, 40, 0, 0, {0, 0}, {0, 0}, {10, 12, 25, 30}},
    };
    constexpr int kW = 64, kH = 48;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas source(32, 24), dest(kW, kH);
        // Each pixel gets a colour that tells its place, red x * 8 up to 248 and green y * 10 up
        // to 230, so a copy shifted by one pixel is found. With blue at 200 none can equal the
        // target's 1,2,3.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) SetPixel(source.dc, x, y, RGB(x * 8, y * 10, 200));
        dest.Fill(RECT{0, 0, kW, kH}, RGB(1, 2, 3));
        // Set after both canvases were filled, so that the fills and the pattern lie at their
        // plain positions.
        SetViewportOrgEx(dest.dc, k.destOrigin.x, k.destOrigin.y, nullptr);
        SetViewportOrgEx(source.dc, k.srcOrigin.x, k.srcOrigin.y, nullptr);
        // An empty rectangle means no clip region at all. It is not made into an empty region,
        // which would let nothing through.
        const bool clipped = k.clip.right > k.clip.left;
        if (clipped) {
            HRGN region = CreateRectRgn(k.clip.left, k.clip.top, k.clip.right, k.clip.bottom);
            SelectClipRgn(dest.dc, region);
            DeleteObject(region);
        }
        ASSERT_TRUE(BitBlt(dest.dc, k.x, k.y, k.w, k.h, source.dc, k.srcX, k.srcY, SRCCOPY));
        // The clip and both origins are undone before the check, as GetPixel would otherwise be
        // clipped and moved as well.
        SelectClipRgn(dest.dc, nullptr);
        SetViewportOrgEx(dest.dc, 0, 0, nullptr);
        SetViewportOrgEx(source.dc, 0, 0, nullptr);
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                // Goes backwards from a target pixel to the source pixel that belongs there. With
                // both origins moved the copy starts at 9,8. Pixel 9,8 would need source row 2 - 3
                // = -1 and keeps its ground, while pixel 9,9 takes source 5,0 and becomes
                // 40,0,200.
                const int i = px - (k.x + k.destOrigin.x), j = py - (k.y + k.destOrigin.y);
                const int sx = k.srcX + k.srcOrigin.x + i, sy = k.srcY + k.srcOrigin.y + j;
                const bool inCopy = i >= 0 && j >= 0 && i < k.w && j < k.h;
                const bool inClip = !clipped ||
                                    (px >= k.clip.left && px < k.clip.right && py >= k.clip.top && py < k.clip.bottom);
                // The source is 32 by 24, and what lies beyond it is not drawn. For the case at
                // -7,-5 the first 7 columns and 5 rows of the copy stay as they were, and target
                // pixel 17,15 is the first to get a colour.
                const bool inSource = sx >= 0 && sy >= 0 && sx < 32 && sy < 24;
                const COLORREF want = inCopy && inClip && inSource ? RGB(sx * 8, sy * 10, 200) : RGB(1, 2, 3);
                ASSERT_EQ(GetPixel(dest.dc, px, py), want) << px << "," << py;
            }
    }
}

namespace {
// The rows the ink of a line spans, drawn at the top of a canvas far taller
// than any line.
int InkRows(HDC dc, const std::u16string& text) {
    // These must fit the canvas of the caller, which is 400 by 200. The whole of it is painted
    // white first, so the DC can be used for one text after another.
    constexpr int kWidth = 400, kHeight = 200;
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    RECT r{4, 4, kWidth - 4, kHeight - 4};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    // Start values that cannot come from a pixel: a bottom that is still -1 means no ink, and the
    // result is 0. Ink from row 10 to row 21 gives 21 - 10 + 1 = 12.
    int top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom < 0 ? 0 : bottom - top + 1;
}
}  // namespace

// The colour emoji face has only large bitmaps: every emoji, a single one
// or a sequence (joined, a flag, a keycap, a skin tone), draws at the size
// of the line it is in, in the fonts the spots list, its panel and the chat
// use, so a name or a chat line never covers the rows below it.
TEST(GdiText, EmojiDrawAtTheSizeOfTheirLine) {
    Canvas c(400, 200);
    SetBkMode(c.dc, TRANSPARENT);
    const struct {
        const char16_t* face;
        int height;
        int weight;
    } fonts[] = {
        {u"Tahoma", 13, FW_NORMAL},        {u"Tahoma", 13, FW_BOLD},    // the spots list's rows
        {u"Tahoma", 16, FW_BOLD},          {u"Tahoma", 12, FW_NORMAL},  // the status panel
        {u"MS Shell Dlg", -11, FW_NORMAL}, {u"Tahoma", 14, FW_NORMAL},  // the chat's history and lines
    };
    const std::u16string emoji[] = {
        u"\U0001F600",           u"\u2615",        u"\U0001F469\u200D\U0001F4BB",
        u"\U0001F1E9\U0001F1EA", u"1\uFE0F\u20E3", u"\U0001F44D\U0001F3FD",
        u"\u2764\uFE0F",
    };
    for (const auto& f : fonts) {
        HFONT font = CreateFontW(f.height, 0, 0, 0, f.weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face);
        HGDIOBJ old = SelectObject(c.dc, font);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        // The same words without an emoji, in the same font. This is the least number of rows a
        // line with an emoji can span, since its letters are still there.
        const int plain = InkRows(c.dc, u"Caf\u00e9 Net");
        for (const std::u16string& e : emoji) {
            const std::u16string line = u"Caf\u00e9 " + e + u" Net";
            const int rows = InkRows(c.dc, line);
            // The first check finds a line whose text went missing or was shrunk together with the
            // emoji. The second allows two rows more than the font's line height, which an emoji
            // drawn at the size of its large bitmap would go far beyond.
            EXPECT_GE(rows, plain) << zuvo::text::ToUtf8(line) << " in " << zuvo::text::ToUtf8(f.face) << " "
                                   << f.height;
            EXPECT_LE(rows, tm.tmHeight + 2) << zuvo::text::ToUtf8(line) << " in " << zuvo::text::ToUtf8(f.face) << " "
                                             << f.height << " (the line without it: " << plain << ")";
        }
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
}

namespace {
// The pixels of a text drawn alone in pure green that show the text's own
// colour: a glyph of a text face shows it, a colour emoji never does.
int TextColouredPixels(HDC dc, const std::u16string& text) {
    constexpr int kWidth = 200, kHeight = 60;
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    // Pure green, chosen so that text in this colour can be told from an emoji's own colours. The
    // colour stays set in the DC after the call.
    SetTextColor(dc, RGB(0, 255, 0));
    RECT r{4, 4, kWidth - 4, kHeight - 4};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            // Counts a pixel where green leads both other channels by more than 80. White gives 0
            // and pure green 255. A soft edge of 127,255,127 gives 128 and counts, while a faint
            // one of 200,255,200 gives 55 and does not.
            if (GetGValue(p) - std::max(GetRValue(p), GetBValue(p)) > 80) ++n;
        }
    return n;
}
}  // namespace

// An emoji sequence whose first character a text face has too (a keycap's
// digit, a heart asked for as emoji) is drawn whole from the emoji face,
// not as the text face's character beside an empty key cap.
TEST(GdiText, AnEmojiSequenceIsDrawnFromTheEmojiFaceWhole) {
    Canvas c(200, 60);
    SetBkMode(c.dc, TRANSPARENT);
    HFONT font = CreateFontW(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(c.dc, font);
    // The text face's own characters show the text's colour.
    for (const char16_t* text : {u"1", u"#", u"\u2764"}) EXPECT_GT(TextColouredPixels(c.dc, text), 10);
    // The first character of each is one that could be drawn as plain text. What follows it, a
    // variation selector, a key cap mark or a joiner, makes it part of an emoji, so the font must
    // be chosen for the sequence and not for one character at a time.
    const std::u16string sequences[] = {
        u"1\uFE0F\u20E3", u"#\uFE0F\u20E3", u"*\uFE0F\u20E3",
        u"0\u20E3",       u"\u2764\uFE0F",  u"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F",
    };
    // Not one pixel may have the text's colour. A digit taken from the text face would show green,
    // as the same digit alone did above with more than 10 pixels.
    for (const std::u16string& s : sequences) EXPECT_EQ(TextColouredPixels(c.dc, s), 0) << zuvo::text::ToUtf8(s);
    SelectObject(c.dc, old);
    DeleteObject(font);
}
