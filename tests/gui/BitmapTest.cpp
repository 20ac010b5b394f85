// Skin bitmaps: loading by id (a bitmap, or a picture that is only a "GIF"
// resource), files, adopted handles, stretching, tiling and three-part
// strips; and the off-screen DCs of a paint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CBaseBitmap.h"
#include "CMyMemDC.h"
#include "CODText.h"
#include "CSmartMemDC.h"
#include "GuiTestSupport.h"
#include "MachineRootFixture.h"
#include "NGuiGlobals.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CWnd.h"
#include "zuvo/resources/SkinIds.h"

namespace {

using zuvo::test::PictureOfBitmap;
using zuvo::test::PictureOfDc;
using zuvo::test::TestPicture;

// A colour the test pictures are not expected to hold, so that a pixel nobody drew can be told
// from a drawn one.
constexpr COLORREF kUntouched = RGB(255, 0, 255);

// A memory DC of the screen's kind, filled with kUntouched.
class CanvasDc {
public:
    // The bitmap is made compatible with the screen DC, not with the new memory DC: a fresh memory
    // DC holds a 1 x 1 monochrome bitmap, and a bitmap made to match it would lose all colour.
    CanvasDc(int width, int height) {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, width, height);
        previous = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, kUntouched);
    }
    // Puts the first bitmap back before the members go. They are destroyed in reverse order,
    // bitmap before dc, and GDI does not delete a bitmap that is still selected into a DC.
    ~CanvasDc() { dc.SelectObject(previous); }
    TestPicture Part(int x, int y, int w, int h) { return PictureOfDc(dc.GetSafeHdc(), x, y, w, h); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

// Copies row by row, the order in which the pixel lists are compared. The rectangle has to lie
// inside `p`, as nothing is clipped here: columns 0 to 9 of a 12 x 20 tile are Crop(t, 0, 0, 10,
// 20).
TestPicture Crop(const TestPicture& p, int x, int y, int w, int h) {
    TestPicture c;
    c.width = w;
    c.height = h;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) c.pixels.push_back(p.At(x + col, y + row));
    return c;
}

// True for a picture without pixels as well, so the part asked for must have a size for the check
// to mean something.
bool AllOf(const TestPicture& p, uint32_t colour) {
    for (uint32_t px : p.pixels)
        if (px != colour) return false;
    return true;
}

// kUntouched as a picture's pixel value. Red and blue are both 255, so COLORREF's order (red in
// the low byte) and the opposite order give the same number.
constexpr uint32_t kUntouchedPixel = 0xFF00FF;

// Copies a skin resource by its given size, so zero bytes inside the data are kept. Gives an empty
// string when the resource is not found.
std::string SkinBytes(UINT id, const char16_t* type) {
    const void* data = nullptr;
    DWORD size = 0;
    if (!zuvo::res::ResourceBytes(NResMan::GetSkinHandle(), MAKEINTRESOURCEW(id), type, &data, &size)) return {};
    return std::string(static_cast<const char*>(data), size);
}

// Shared ground of the bitmap tests: a headless screen of fixed size and the tile that the fill
// tests measure against.
class SkinBitmaps : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738}); }
    // The test skin's 12 x 20 cap loaded into `tile`, and its pixels.
    static TestPicture LoadCapTile(CBaseBitmap& tile) {
        tile.LoadBitmapW(zuvo::test::kTestCapId);
        // EXPECT, because an ASSERT cannot stand in a function that returns a value. The callers
        // check the size again with ASSERT before they rely on 12 x 20 in their sums.
        EXPECT_EQ(tile.Size(), CSize(12, 20));
        return PictureOfBitmap(static_cast<HBITMAP>(tile.GetSafeHandle()));
    }
};

TEST_F(SkinBitmaps, ASkinBitmapHasItsSizeAndIdZeroLeavesTheObjectEmpty) {
    CBaseBitmap b;
    EXPECT_FALSE(b.IsValid());
    // The call returns 0 although the picture is loaded, so success has to be read from IsValid.
    EXPECT_EQ(b.LoadBitmapW(IDB_31), 0);
    EXPECT_TRUE(b.IsValid());
    EXPECT_FALSE(b.IsGif());
    EXPECT_EQ(b.Width(), 13);
    EXPECT_EQ(b.Height(), 13);
    // Id zero on a loaded object drops the picture it had, and the width falls back to 0 with it.
    b.LoadBitmapW(0);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.Width(), 0);
    b.LoadBitmapW(1);  // no such picture
    EXPECT_FALSE(b.IsValid());
    CanvasDc canvas(10, 10);
    // Both forms of Draw, at a point and into a rectangle, have to cope with an object that holds
    // nothing.
    b.Draw(&canvas.dc, 0, 0);
    b.Draw(&canvas.dc, CRect(0, 0, 10, 10));
    EXPECT_TRUE(AllOf(canvas.Part(0, 0, 10, 10), kUntouchedPixel)) << "an empty bitmap draws nothing";
}

TEST_F(SkinBitmaps, AnIdThatIsOnlyAGifIsHeldAsAPictureOfItsPixelSizeAndRendersItsPixels) {
    // Puts the test skin in force for this test; it is made before the first load, since the kTest
    // ids are looked up in it.
    zuvo::test::TestSkin skin;
    ASSERT_TRUE(skin.Loaded());
    CBaseBitmap b;
    b.LoadBitmapW(zuvo::test::kTestGifOnlyId);
    ASSERT_TRUE(b.IsValid());
    EXPECT_TRUE(b.IsGif());
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.Height(), 10);
    const std::string gif = SkinBytes(zuvo::test::kTestGifOnlyId, u"GIF");
    // Decodes the same resource bytes apart from CBaseBitmap, so that its drawing is compared with
    // pixels it had no part in.
    HBITMAP decoded = zuvo::ui::DecodePicture(gif.data(), gif.size());
    ASSERT_NE(decoded, nullptr);
    const TestPicture want = PictureOfBitmap(decoded);
    // The decoded handle belongs to the test. Its pixels are already copied into `want`, so it can
    // go before the drawing starts.
    DeleteObject(decoded);
    CanvasDc canvas(30, 20);
    b.Draw(&canvas.dc, CPoint(3, 4));
    EXPECT_EQ(canvas.Part(3, 4, 20, 10).pixels, want.pixels);
    // The picture starts at row 4, so rows 0 to 3 must still be bare over the full width.
    EXPECT_TRUE(AllOf(canvas.Part(0, 0, 30, 4), kUntouchedPixel));
}

TEST_F(SkinBitmaps, StretchingStartsFromTheSkinPictureAsLoadedAndKeepsThePictureWhenRefused) {
    CBaseBitmap b;
    b.LoadBitmapW(IDB_31);
    // The 13 x 13 pixels before any stretching, the yardstick for the rest of the test.
    const TestPicture loaded = PictureOfBitmap(static_cast<HBITMAP>(b.GetSafeHandle()));
    b.Stretch(10, 10);
    EXPECT_EQ(b.Size(), CSize(10, 10));
    const TestPicture small = PictureOfBitmap(static_cast<HBITMAP>(b.GetSafeHandle()));
    // Zero for both sides asks for no new size: neither the size nor one pixel may change.
    b.Stretch(0, 0);
    EXPECT_EQ(b.Size(), CSize(10, 10));
    EXPECT_EQ(PictureOfBitmap(static_cast<HBITMAP>(b.GetSafeHandle())).pixels, small.pixels);
    // Each call names one side and passes zero for the other; after both, the object is 13 x 13
    // again. Enlarging the 10 x 10 copy could not bring back the rows and columns lost in it, so
    // equal pixels show that the skin picture was read anew.
    b.Stretch(13, 0);
    b.Stretch(0, 13);
    EXPECT_EQ(PictureOfBitmap(static_cast<HBITMAP>(b.GetSafeHandle())).pixels, loaded.pixels)
        << "back at its own size from the skin, not from the small copy";

    // A size the drawing layer refuses keeps what the object has.
    b.Stretch(40000, 40000);
    EXPECT_EQ(b.Size(), CSize(13, 13));
    EXPECT_EQ(PictureOfBitmap(static_cast<HBITMAP>(b.GetSafeHandle())).pixels, loaded.pixels);
    // So does an object without a skin id.
    CBaseBitmap adopted;
    // Given a bare handle, the object has no id from which to fetch the picture again, so Stretch
    // has no source and leaves 13 x 13 in place. The false hands the handle over to the object.
    adopted.SetBitmap(NResMan::LoadResBitmap(IDB_31), false);
    adopted.Stretch(5, 5);
    EXPECT_EQ(adopted.Size(), CSize(13, 13));
    EXPECT_TRUE(adopted.IsValid());
}

TEST_F(SkinBitmaps, FillsTileWholeTilesAndCutOrShiftTheLast) {
    zuvo::test::TestSkin skin;
    CBaseBitmap tile;
    const TestPicture t = LoadCapTile(tile);
    ASSERT_EQ(tile.Size(), CSize(12, 20));

    CanvasDc across(40, 20);
    // 34 = 12 + 12 + 10: tiles start at 0, 12 and 24, and the third is cut to its left 10 columns.
    // The canvas is 6 pixels wider to show any overrun.
    tile.DrawHorizFill(&across.dc, CRect(0, 0, 34, 20));  // two tiles and 10 pixels
    EXPECT_EQ(across.Part(0, 0, 12, 20).pixels, t.pixels);
    EXPECT_EQ(across.Part(12, 0, 12, 20).pixels, t.pixels);
    EXPECT_EQ(across.Part(24, 0, 10, 20).pixels, Crop(t, 0, 0, 10, 20).pixels);
    EXPECT_TRUE(AllOf(across.Part(34, 0, 6, 20), kUntouchedPixel));

    CanvasDc down(12, 60);
    // 50 = 20 + 20 + 10, but a vertical fill does not cut the last tile. It moves it up to start
    // at 50 - 20 = 30, over the lower half of the second tile, which covers rows 20 to 39.
    tile.DrawVertFill(&down.dc, CRect(0, 0, 12, 50));  // two tiles and 10 pixels
    EXPECT_EQ(down.Part(0, 0, 12, 20).pixels, t.pixels);
    // The lower half of the first tile: the shifted last tile must not reach up into it.
    EXPECT_EQ(down.Part(0, 10, 12, 10).pixels, Crop(t, 0, 10, 12, 10).pixels);
    EXPECT_EQ(down.Part(0, 30, 12, 20).pixels, t.pixels) << "the third tile ends at the bottom edge";
    EXPECT_TRUE(AllOf(down.Part(0, 50, 12, 10), kUntouchedPixel));

    // A tile without size draws nothing and returns.
    CBaseBitmap empty;
    CanvasDc none(10, 10);
    empty.DrawHorizFill(&none.dc, CRect(0, 0, 10, 10));
    empty.DrawVertFill(&none.dc, CRect(0, 0, 10, 10));
    EXPECT_TRUE(AllOf(none.Part(0, 0, 10, 10), kUntouchedPixel));
}

// Long fills (a list's frame sides, a wide face's middle) are laid out
// apart and copied at once, tile for tile as the short ones.
TEST_F(SkinBitmaps, LongFillsTileAsShortOnes) {
    zuvo::test::TestSkin skin;
    CBaseBitmap tile;
    const TestPicture t = LoadCapTile(tile);
    ASSERT_EQ(tile.Size(), CSize(12, 20));
    // Counts from 7 to 33 tiles, each with no remainder, a single pixel, a middling one and 11,
    // which is one short of a whole tile across.
    for (int tiles : {7, 8, 9, 16, 33}) {
        for (int rest : {0, 1, 5, 11}) {
            SCOPED_TRACE(testing::Message() << tiles << " tiles and " << rest);
            const int across = tiles * 12 + rest;
            // Leaves 3 bare pixels at the left, 7 at the right and 2 above and below. With the
            // fill away from the origin, a mix-up of canvas and rectangle coordinates shows.
            CanvasDc wide(across + 10, 24);
            tile.DrawHorizFill(&wide.dc, CRect(3, 2, 3 + across, 22));
            // ASSERT stops at the first wrong tile; `k` in the message tells which one.
            for (int k = 0; k < tiles; ++k) ASSERT_EQ(wide.Part(3 + 12 * k, 2, 12, 20).pixels, t.pixels) << k;
            // Without a remainder there is no cut tile, and a part of width 0 would compare
            // nothing.
            if (rest) {
                EXPECT_EQ(wide.Part(3 + 12 * tiles, 2, rest, 20).pixels, Crop(t, 0, 0, rest, 20).pixels);
            }
            EXPECT_TRUE(AllOf(wide.Part(3 + across, 0, 7, 24), kUntouchedPixel));
            EXPECT_TRUE(AllOf(wide.Part(0, 0, 3, 24), kUntouchedPixel));
            EXPECT_TRUE(AllOf(wide.Part(0, 22, across + 10, 2), kUntouchedPixel));

            const int down = tiles * 20 + rest;
            // The fill covers columns 2 to 13 from row 4 on, with 2 bare columns on each side, 4
            // bare rows above and 6 below.
            CanvasDc tall(16, down + 10);
            tile.DrawVertFill(&tall.dc, CRect(2, 4, 14, 4 + down));
            // Whole tiles from the top; the last one whole against the bottom
            // edge, over the tile before it but for its first `rest` rows.
            for (int k = 0; k < tiles - 1; ++k) ASSERT_EQ(tall.Part(2, 4 + 20 * k, 12, 20).pixels, t.pixels) << k;
            // With 7 tiles and a rest of 5, `down` is 145. The last whole tile starts at 4 + 145 -
            // 20 = 129, while the seventh tile began at 4 + 120 = 124, so just its first 5 rows
            // stay visible.
            if (rest) {
                EXPECT_EQ(tall.Part(2, 4 + 20 * (tiles - 1), 12, rest).pixels, Crop(t, 0, 0, 12, rest).pixels);
            }
            // Holds without a remainder too: the last tile then simply stands in its regular
            // place.
            EXPECT_EQ(tall.Part(2, 4 + down - 20, 12, 20).pixels, t.pixels) << "the last tile ends at the bottom edge";
            EXPECT_TRUE(AllOf(tall.Part(0, 4 + down, 16, 6), kUntouchedPixel));
            EXPECT_TRUE(AllOf(tall.Part(0, 0, 16, 4), kUntouchedPixel));
            EXPECT_TRUE(AllOf(tall.Part(14, 0, 2, down + 10), kUntouchedPixel));
        }
    }
}

TEST_F(SkinBitmaps, AKeptHandleOutlivesTheObjectAndAnAdoptedOneDoesNot) {
    HBITMAP kept = CreateBitmap(4, 4, 1, 32, nullptr);
    HBITMAP adopted = CreateBitmap(4, 4, 1, 32, nullptr);
    {
        CBaseBitmap a, b;
        // The second argument says whether the handle is kept: with true the object leaves it
        // alive when it goes, with false the object deletes it.
        a.SetBitmap(kept, true);
        b.SetBitmap(adopted, false);
        EXPECT_EQ(a.Size(), CSize(4, 4));
        a.SetBitmap(nullptr, false);  // changes nothing
        EXPECT_EQ(a.GetSafeHandle(), kept);
    }
    // Read after the block has closed, so both destructors have run. GetObjectType gives 0 for a
    // handle that no longer names an object.
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetObjectType(adopted), 0u);
    // DetachImages keeps the current handle too; Release clears the keep flag.
    HBITMAP detached = CreateBitmap(4, 4, 1, 32, nullptr);
    {
        CBaseBitmap c;
        c.SetBitmap(detached, false);
        // Turns a handle taken over with false into one that survives the object.
        c.DetachImages();
    }
    EXPECT_EQ(GetObjectType(detached), static_cast<DWORD>(OBJ_BITMAP));
    // What outlived its object is the test's to delete; `adopted` is already gone.
    DeleteObject(kept);
    DeleteObject(detached);
}

// The using-declaration makes LoadFromBuffer public here, so that a test can hand it bytes without
// a file.
class BufferedBitmap : public CBaseBitmap {
public:
    using CBaseBitmap::LoadFromBuffer;
};

TEST_F(SkinBitmaps, PictureFilesLoadAsBitmapsAndJunkLeavesTheObjectEmpty) {
    zuvo::test::TestSkin skin;
    const std::string gif = SkinBytes(zuvo::test::kTestGifOnlyId, u"GIF");
    const std::filesystem::path folder(m_root.Path());
    const std::filesystem::path good = folder / "picture.gif";
    const std::filesystem::path junk = folder / "junk.gif";
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(good, std::ios::binary) << gif;
    // Starts with a correct six-byte signature, so looking at the signature alone would let it
    // through; loading has to fail further in.
    std::ofstream(junk, std::ios::binary) << "GIF89a but nothing of a picture after it";
    struct Case {
        std::u16string path;
        bool loads;
    };
    const Case cases[] = {{zuvo::text::FromUtf8(good.string()), true},
                          {zuvo::text::FromUtf8(junk.string()), false},
                          {zuvo::text::FromUtf8((folder / "missing.gif").string()), false},
                          {u"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.path));
        // A new object for each case, so that a picture left from the case before cannot make a
        // failed load look valid.
        CBaseBitmap b;
        EXPECT_EQ(b.SetBitmap(c.path.c_str()), c.loads);
        EXPECT_EQ(b.IsValid(), c.loads);
        // Even the GIF file that loads is held as a plain bitmap, unlike a picture that comes from
        // a GIF resource.
        EXPECT_FALSE(b.IsGif());
        if (c.loads) {
            EXPECT_EQ(b.Size(), CSize(20, 10));
        }
    }
    CBaseBitmap b;
    // The cast chooses the overload that takes a path; a null path is refused just like an empty
    // one.
    EXPECT_FALSE(b.SetBitmap(static_cast<const WCHAR*>(nullptr)));
    BufferedBitmap buffered;
    std::string bytes = "not a picture at all";
    EXPECT_EQ(buffered.LoadFromBuffer(reinterpret_cast<BYTE*>(bytes.data()), static_cast<int>(bytes.size())), nullptr);
}

TEST_F(SkinBitmaps, AThreePartStripWithCentredTextAndAnIconAtTheRightLooksAsItsPicture) {
    zuvo::test::TestSkin skin;
    CBaseBitmap cap, tile, rightCap, icon;
    cap.LoadBitmapW(zuvo::test::kTestCapId);
    tile.LoadBitmapW(zuvo::test::kTestTileId);
    rightCap.LoadBitmapW(zuvo::test::kTestRightCapId);
    // The icon is the 20 x 10 GIF picture, so the strip also covers drawing an object that is not
    // held as a bitmap.
    icon.LoadBitmapW(zuvo::test::kTestGifOnlyId);
    CODText text(u"Connect");
    // The text's bounds equal the strip's size, so centring in them is centring in the whole
    // strip.
    text.SetBounds(CSize(120, 20));
    text.SetProps(NTextProps::CenterStaticProps, true);
    CBaseBitmap strip;
    ASSERT_TRUE(strip.CreateBitmap(CRect(0, 0, 120, 20), cap, tile, rightCap, &text, &icon, true));
    EXPECT_EQ(strip.Size(), CSize(120, 20));
    const TestPicture drawn = PictureOfBitmap(static_cast<HBITMAP>(strip.GetSafeHandle()));
    // Compares with a stored picture, so a wanted change in how strips or text are drawn needs
    // that picture renewed too.
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(drawn, zuvo::test::GuiPicture("three-part-strip.png"),
                                                  zuvo::test::GuiTestOutput()));
    // The form by ids draws the same.
    CBaseBitmap byIds;
    // The caps and the tile are given as ids this time. Equal pixels show that both forms build
    // the same strip, so the stored picture covers them both.
    ASSERT_TRUE(byIds.CreateBitmap(CRect(0, 0, 120, 20), zuvo::test::kTestCapId, zuvo::test::kTestTileId,
                                   zuvo::test::kTestRightCapId, &text, &icon, true));
    EXPECT_EQ(PictureOfBitmap(static_cast<HBITMAP>(byIds.GetSafeHandle())).pixels, drawn.pixels);
}

// Paints a gradient and not one flat colour, so that a child showing the wrong part of its parent
// gives different pixels.
LRESULT SolidParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        ::GetClientRect(hwnd, &r);
        // For WM_ERASEBKGND, wParam carries the DC to paint on. The gradient spans the full client
        // area, which the transparency test reproduces at 120 x 80.
        NGuiGlobals::GradDraw(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CRect(r.left, r.top, r.right, r.bottom),
                              RGB(10, 200, 30), RGB(200, 10, 30), false);
        // Nonzero tells the system that the background is done and needs no further erasing.
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PaintBuffers : public SkinBitmaps {
protected:
    void SetUp() override {
        // The screen has to be set up before the windows are created on it.
        SkinBitmaps::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = SolidParentProc;
        wc.lpszClassName = u"ZuvoGuiBufferParent";
        // The result is not looked at: the names are registered again for each test, and Win32
        // refuses a name it already has and keeps the first registration.
        RegisterClassW(&wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ZuvoGuiBufferChild";
        RegisterClassW(&wc);
        // A popup without a border or caption, so its client area is the full 120 x 80.
        parent = CreateWindowExW(0, u"ZuvoGuiBufferParent", u"", WS_POPUP | WS_VISIBLE, 20, 20, 120, 80, nullptr,
                                 nullptr, nullptr, nullptr);
        child = CreateWindowExW(0, u"ZuvoGuiBufferChild", u"", WS_CHILD | WS_VISIBLE, 30, 20, 40, 30, parent, nullptr,
                                nullptr, nullptr);
    }
    // Destroying the parent destroys its child window with it, so `child` needs no call of its
    // own.
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr;
    HWND child = nullptr;
};

TEST_F(PaintBuffers, ASmartDcCopiesOnceSoDrawingAfterTheFlipNeverReachesTheWindow) {
    CWnd* wnd = CWnd::FromHandle(child);
    CClientDC target(wnd);
    // Starts from black, so that red, blue or green in the window can have come only from a
    // buffer.
    target.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 0));
    {
        CSmartMemDC buffer(CRect(0, 0, 40, 30), &target, wnd, false);
        buffer.FillSolidRect(0, 0, 40, 30, RGB(200, 0, 0));
        EXPECT_EQ(target.GetPixel(5, 5), RGB(0, 0, 0)) << "nothing reaches the window before the flip";
        buffer.Flip();
        // Blue drawn after the first flip stays in the buffer: neither the second Flip nor the
        // destructor copies again, and the window keeps its red.
        buffer.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 200));
        buffer.Flip();
    }
    EXPECT_EQ(target.GetPixel(5, 5), RGB(200, 0, 0));
    // The last pixel of the 40 x 30 rectangle, to show that the copy reached the far corner.
    EXPECT_EQ(target.GetPixel(39, 29), RGB(200, 0, 0));
    {
        // Nobody flips: the destructor does.
        CSmartMemDC buffer(CRect(10, 10, 20, 20), &target, wnd, false);
        // Drawing in the buffer starts at its own 0,0, although it stands for 10,10 to 20,20 of
        // the window. Pixel 15,15 therefore turns green while 5,5 keeps the red from before.
        buffer.FillSolidRect(0, 0, 10, 10, RGB(0, 150, 0));
    }
    EXPECT_EQ(target.GetPixel(15, 15), RGB(0, 150, 0));
    EXPECT_EQ(target.GetPixel(5, 5), RGB(200, 0, 0));
    // A plain memory DC gives its bitmap back once.
    CMyMemDC plain(8, 8, &target);
    plain.DeInit();
    // The second call must find nothing left to give back, and so must the destructor after it.
    plain.DeInit();
}

TEST_F(PaintBuffers, ATransparentControlShowsItsParentBehindIt) {
    CanvasDc whole(120, 80);
    // The same gradient over the same size as the parent paints, drawn apart from it as the
    // expected picture.
    NGuiGlobals::GradDraw(&whole.dc, CRect(0, 0, 120, 80), RGB(10, 200, 30), RGB(200, 10, 30), false);
    CWnd* wnd = CWnd::FromHandle(child);
    CClientDC target(wnd);
    { CSmartMemDC buffer(CRect(0, 0, 40, 30), &target, wnd, true); }
    // The child stands at 30,20 in its parent, so that part of the gradient must appear at its
    // 0,0. Nothing was drawn into the buffer, so what its destructor copied is the parent's
    // background alone.
    EXPECT_EQ(PictureOfDc(target.GetSafeHdc(), 0, 0, 40, 30).pixels, whole.Part(30, 20, 40, 30).pixels);
}

}  // namespace
