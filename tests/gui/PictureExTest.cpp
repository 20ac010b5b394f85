// The picture control: static pictures rendered at once, animated GIFs played
// frame by frame by their own thread (stepped by the test through the wait
// between frames, so that what the off-screen picture holds after each frame
// is checked without any timing), stopping and unloading while playing, the
// skin's animation, damaged data and the trace records of the failures.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CPictureEx.h"
#include "LoggerProbe.h"
#include "SkinnedControlsSupport.h"
#include "platform/Clipboard.h"
#include "platform/Threads.h"
#include "platform/ui/Picture.h"
#include "platform/ui/afx/AfxResources.h"

namespace {

using zuvo::test::PictureOfBitmap;
using zuvo::test::PictureOfDc;
using zuvo::test::PumpUntil;
using zuvo::test::TestPicture;

// ---- Small GIFs written by the test ----

// Colours of the test GIFs' table (RGB) and their COLORREF.
constexpr uint8_t kPicPalette[] = {0xFF, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x20, 0x20, 0x20, 0xFF, 0xFF, 0x00};
enum PicColour : uint8_t { kPicRed = 0, kPicGreen = 1, kPicGrey = 2, kPicYellow = 3 };
constexpr uint32_t kPicRgb[] = {0xFF0000, 0x00C000, 0x202020, 0xFFFF00};

struct PicFrame {
    int x, y, w, h;
    uint8_t colour;
    int delay;  // hundredths; negative: no graphic control extension
    int disposal;
};

void PicPut16(std::string& b, int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A GIF89a of one-coloured frames at their places: a table of 256 colours and
// image data of 9-bit literal codes, which any GIF reader decodes.
std::string PicGif(int width, int height, const std::vector<PicFrame>& frames) {
    std::string b = "GIF89a";
    PicPut16(b, width);
    PicPut16(b, height);
    b.push_back(static_cast<char>(0xF7));
    b.push_back(0);
    b.push_back(0);
    for (size_t i = 0; i < 256 * 3; ++i) b.push_back(static_cast<char>(i < sizeof kPicPalette ? kPicPalette[i] : 0));
    for (const PicFrame& f : frames) {
        if (f.delay >= 0) {
            b += "\x21\xF9\x04";
            b.push_back(static_cast<char>((f.disposal & 7) << 2));
            PicPut16(b, f.delay);
            b.push_back(0);
            b.push_back(0);
        }
        b.push_back(',');
        PicPut16(b, f.x);
        PicPut16(b, f.y);
        PicPut16(b, f.w);
        PicPut16(b, f.h);
        b.push_back(0);
        b.push_back(8);
        std::string codes;
        uint32_t acc = 0;
        int bits = 0;
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) codes.push_back(static_cast<char>(acc & 0xFF));
        };
        put(256);
        for (int i = 0, sinceClear = 0; i < f.w * f.h; ++i, ++sinceClear) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(f.colour);
        }
        put(257);
        if (bits > 0) codes.push_back(static_cast<char>(acc & 0xFF));
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, codes.size() - at);
            b.push_back(static_cast<char>(n));
            b += codes.substr(at, n);
        }
        b.push_back(0);
    }
    b.push_back(';');
    return b;
}

// A 24-bit Windows bitmap of one colour.
std::string PicBmp(int width, int height, uint32_t rgb) {
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(stride * height);
    std::string b = "BM";
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(54 + pixels);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(width));
    put32(static_cast<uint32_t>(height));
    PicPut16(b, 1);
    PicPut16(b, 24);
    for (int i = 0; i < 6; ++i) put32(i == 1 ? pixels : 0);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            b.push_back(static_cast<char>(rgb & 0xFF));
            b.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            b.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        b.append(static_cast<size_t>(stride - width * 3), '\0');
    }
    return b;
}

// Bytes in a movable block of exactly their size; freed with the holder.
class PicBlock {
public:
    explicit PicBlock(const std::string& bytes) : m_size(static_cast<DWORD>(bytes.size())) {
        m_block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (m_block && !bytes.empty()) {
            std::memcpy(GlobalLock(m_block), bytes.data(), bytes.size());
            GlobalUnlock(m_block);
        }
    }
    ~PicBlock() {
        if (m_block) GlobalFree(m_block);
    }
    PicBlock(const PicBlock&) = delete;
    PicBlock& operator=(const PicBlock&) = delete;
    HGLOBAL Get() const { return m_block; }
    DWORD Size() const { return m_size; }

private:
    HGLOBAL m_block = nullptr;
    DWORD m_size = 0;
};

// ---- A control whose animation the test steps ----

// Every wait between frames records the wait asked for and a picture of the
// off-screen bitmap, then holds the thread until the test lets it go on (or
// a stop is asked for).
class SteppedPicture : public CPictureEx {
public:
    std::vector<DWORD> Waits() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_waits;
    }
    std::vector<TestPicture> Shots() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_shots;
    }
    // Waits until `count` frames were drawn.
    bool WaitForFrames(size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(30), [&] { return m_shots.size() >= count; });
    }
    // Lets the thread go on past `count` more waits.
    void Allow(int count) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_allowed += count;
        m_changed.notify_all();
    }
    TestPicture Shown() {
        std::lock_guard<std::mutex> hold(m_DrawLock);
        return PictureOfDc(m_hMemDC, 0, 0, GetSize().cx, GetSize().cy);
    }
    using CPictureEx::FrameWait;

protected:
    BOOL WaitBetweenFrames(DWORD milliseconds) override {
        TestPicture shot = Shown();
        std::unique_lock<std::mutex> hold(m_lock);
        m_waits.push_back(milliseconds);
        m_shots.push_back(std::move(shot));
        m_changed.notify_all();
        while (m_passed >= m_allowed) {
            // A stop sets the control's event: the base wait sees it at once.
            if (CPictureEx::WaitBetweenFrames(0)) return TRUE;
            m_changed.wait_for(hold, std::chrono::milliseconds(2));
        }
        ++m_passed;
        return FALSE;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DWORD> m_waits;
    std::vector<TestPicture> m_shots;
    int m_allowed = 0;
    int m_passed = 0;
};

// A picture of rows drawn with one character a pixel: R, G, K (grey), Y,
// '.' for the background colour.
TestPicture PicRows(const std::vector<std::string>& rows, uint32_t background) {
    TestPicture p;
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            p.pixels.push_back(c == 'R'   ? kPicRgb[kPicRed]
                               : c == 'G' ? kPicRgb[kPicGreen]
                               : c == 'K' ? kPicRgb[kPicGrey]
                               : c == 'Y' ? kPicRgb[kPicYellow]
                                          : background);
    return p;
}

std::string PicRowsText(const TestPicture& p) {
    std::string text;
    for (int y = 0; y < p.height; ++y) {
        text += "\n";
        for (int x = 0; x < p.width; ++x) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%06X ", p.At(x, y));
            text += buffer;
        }
    }
    return text;
}

constexpr COLORREF kPicBackground = RGB(0, 0, 0xFF);
constexpr uint32_t kPicBackgroundRgb = 0x0000FF;

class PictureEx : public zuvo::test::SkinnedControlsTest {
protected:
    void SetUp() override {
        SkinnedControlsTest::SetUp();
        CLoggerProbe::StartCapture();
    }
    void TearDown() override {
        CLoggerProbe::StopCapture();
        SkinnedControlsTest::TearDown();
    }
    bool Create(CPictureEx& picture, UINT id = 700) {
        return picture.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 20, 20), &host_, id) != FALSE;
    }
    // The picture control's records (file 106), as message id and payload.
    static std::vector<std::pair<unsigned, std::vector<std::string>>> PictureRecords() {
        std::vector<std::pair<unsigned, std::vector<std::string>>> found;
        for (const std::string& text : CLoggerProbe::TakeRecords()) {
            SParsedRecord r = SParsedRecord::Parse(text);
            if (r.FileId() == 106) found.emplace_back(r.MessageId(), r.payload);
        }
        return found;
    }
};

TEST_F(PictureEx, AOneImageGifAndABitmapFileAreStaticPicturesDrawnAtOnce) {
    const std::filesystem::path bmp = std::filesystem::path(zuvo::test::GuiTestOutput()) / "picture-ex-3x2.bmp";
    std::ofstream(bmp, std::ios::binary) << PicBmp(3, 2, 0x00C000);
    const std::u16string bmpPath(bmp.u16string());
    const struct {
        const char* name;
        bool gif;
        int width, height;
        uint32_t colour;
    } cases[] = {{"one-image GIF", true, 5, 4, kPicRgb[kPicYellow]}, {"bitmap file", false, 3, 2, 0x00C000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedPicture picture;
        ASSERT_TRUE(Create(picture));
        if (c.gif) {
            PicBlock data(PicGif(5, 4, {{0, 0, 5, 4, kPicYellow, 10, 1}}));
            ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        } else {
            ASSERT_TRUE(picture.Load(bmpPath.c_str()));
        }
        EXPECT_EQ(c.gif, picture.IsGIF() != FALSE);
        EXPECT_FALSE(picture.IsAnimatedGIF());
        EXPECT_EQ(0, picture.GetFrameCount());
        EXPECT_EQ(c.width, picture.GetSize().cx);
        EXPECT_EQ(c.height, picture.GetSize().cy);
        // The control takes the picture's pixel size.
        CRect window;
        picture.GetWindowRect(&window);
        EXPECT_EQ(c.width, window.Width());
        EXPECT_EQ(c.height, window.Height());

        EXPECT_TRUE(picture.Draw());
        EXPECT_FALSE(picture.IsPlaying());
        const TestPicture shown = picture.Shown();
        for (uint32_t pixel : shown.pixels) EXPECT_EQ(c.colour, pixel);
        // Painting copies the off-screen picture to the control.
        picture.UpdateWindow();
        const TestPicture screen = zuvo::test::PictureOfWindow(host_.GetSafeHwnd(), "picture-ex-static");
        ASSERT_GT(screen.width, 10 + c.width);
        EXPECT_EQ(c.colour, screen.At(10, 10));
        EXPECT_EQ(c.colour, screen.At(10 + c.width - 1, 10 + c.height - 1));
        EXPECT_EQ(0x008000u, screen.At(10 + c.width, 10));  // the host's own background
    }
}

TEST_F(PictureEx, FramesAreDisposedInTurnAndTheLastOneStartsAgainOnACleanPicture) {
    // Frame 1 stays, frame 2 goes back to the background (disposal 2), frame
    // 3 gives back what lay under it (disposal 3), frame 4 stays until the
    // wrap clears the whole picture.
    PicBlock data(PicGif(6, 4,
                         {{0, 0, 6, 1, kPicRed, 10, 1},
                          {1, 1, 2, 2, kPicGreen, 10, 2},
                          {3, 0, 2, 2, kPicGrey, 10, 3},
                          {0, 3, 6, 1, kPicYellow, 10, 1}}));
    SteppedPicture picture;
    ASSERT_TRUE(Create(picture));
    ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
    EXPECT_TRUE(picture.IsAnimatedGIF());
    EXPECT_EQ(4, picture.GetFrameCount());
    picture.SetBkColor(kPicBackground);
    EXPECT_EQ(kPicBackground, picture.GetBkColor());
    EXPECT_FALSE(picture.Draw());  // the thread draws
    ASSERT_TRUE(picture.WaitForFrames(1));
    EXPECT_TRUE(PumpUntil([&] { return picture.IsPlaying() != FALSE; }));
    picture.Allow(4);
    ASSERT_TRUE(picture.WaitForFrames(5));
    const std::vector<std::vector<std::string>> expected = {
        {"RRRRRR", "......", "......", "......"},  // frame 1
        {"RRRRRR", ".GG...", ".GG...", "......"},  // frame 2 over it
        {"RRRKKR", "...KK.", "......", "......"},  // frame 2 cleared, frame 3 drawn
        {"RRRRRR", "......", "......", "YYYYYY"},  // frame 3 taken back, frame 4
        {"RRRRRR", "......", "......", "......"},  // cleared, frame 1 again
    };
    const std::vector<TestPicture> shots = picture.Shots();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PicRowsText(PicRows(expected[i], kPicBackgroundRgb)), PicRowsText(shots[i]));
    }
    picture.Stop();
    EXPECT_FALSE(picture.IsPlaying());
}

TEST_F(PictureEx, EachFrameWaitsItsDelay) {
    const struct {
        int delay;  // hundredths; -1: no graphic control extension
        DWORD waitMs;
    } cases[] = {{3, 100}, {50, 500}, {-1, 100}, {0, 100}, {5, 50}, {12, 120}};
    std::vector<PicFrame> frames;
    for (const auto& c : cases) frames.push_back({0, 0, 2, 2, kPicRed, c.delay, 1});
    PicBlock data(PicGif(2, 2, frames));
    SteppedPicture picture;
    ASSERT_TRUE(Create(picture));
    ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
    ASSERT_EQ(static_cast<int>(std::size(cases)), picture.GetFrameCount());
    picture.Draw();
    picture.Allow(static_cast<int>(std::size(cases)));
    ASSERT_TRUE(picture.WaitForFrames(std::size(cases)));
    const std::vector<DWORD> waits = picture.Waits();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].waitMs, waits[i]) << "delay " << cases[i].delay;
    picture.Stop();
}

TEST_F(PictureEx, StopEndsAPlayingAnimationAndUnloadingOrDestroyingWhilePlayingIsClean) {
    // Real waits of half a second a frame: Stop wakes the thread at once.
    PicBlock data(PicGif(8, 8, {{0, 0, 8, 8, kPicRed, 50, 2}, {2, 2, 4, 4, kPicGreen, 50, 3}}));
    auto playing = [&](CPictureEx& picture) {
        picture.Draw();
        return PumpUntil([&] { return picture.IsPlaying() != FALSE; });
    };
    {
        CPictureEx picture;
        ASSERT_TRUE(Create(picture));
        ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        ASSERT_TRUE(playing(picture));
        CLoggerProbe::TakeRecords();
        EXPECT_FALSE(picture.Draw());  // already playing: 743
        picture.Stop();
        EXPECT_FALSE(picture.IsPlaying());
        // It plays again after a stop.
        ASSERT_TRUE(playing(picture));
        picture.UnLoad();
        EXPECT_FALSE(picture.IsPlaying());
        EXPECT_FALSE(picture.IsGIF());
        EXPECT_EQ(0, picture.GetFrameCount());
        EXPECT_EQ(static_cast<COLORREF>(0xFFFFFF), picture.GetBkColor());
        ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        ASSERT_TRUE(playing(picture));
        // The window goes while playing: WM_DESTROY stops the thread.
        picture.DestroyWindow();
        EXPECT_FALSE(picture.IsPlaying());
    }
    {
        CPictureEx picture;
        ASSERT_TRUE(Create(picture));
        ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        ASSERT_TRUE(playing(picture));
    }  // destroyed while playing
}

TEST_F(PictureEx, AnAnimationThatCannotBeSeenHoldsItsFrameWithoutWaitingAndGoesOnWhenShown) {
    // Red, then green over it, each for a second: a hidden control draws its
    // frame once and then sleeps without a period, whether the control
    // itself or the window it lies in is hidden.
    PicBlock data(PicGif(4, 4, {{0, 0, 4, 4, kPicRed, 100, 1}, {0, 0, 4, 4, kPicGreen, 100, 1}}));
    const TestPicture red = PicRows({"RRRR", "RRRR", "RRRR", "RRRR"}, kPicBackgroundRgb);
    const TestPicture green = PicRows({"GGGG", "GGGG", "GGGG", "GGGG"}, kPicBackgroundRgb);
    for (const bool hideParent : {false, true}) {
        SCOPED_TRACE(hideParent ? "the host hidden" : "the control hidden");
        SteppedPicture picture;
        ASSERT_TRUE(Create(picture));
        ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        CWnd& hidden = hideParent ? static_cast<CWnd&>(host_) : static_cast<CWnd&>(picture);
        hidden.ShowWindow(SW_HIDE);
        zuvo::test::PumpSkinned();

        picture.Draw();
        ASSERT_TRUE(PumpUntil([&] { return picture.IsPaused() != FALSE; })) << "a hidden animation kept its period";
        EXPECT_TRUE(picture.IsPlaying());
        EXPECT_TRUE(picture.Waits().empty());
        EXPECT_EQ(PicRowsText(red), PicRowsText(picture.Shown()));

        // Shown: the paint lets the first frame run its delay, then the next.
        hidden.ShowWindow(SW_SHOWNA);
        ASSERT_TRUE(PumpUntil([&] { return picture.Waits().size() == 1; }));
        EXPECT_FALSE(picture.IsPaused());
        EXPECT_EQ(std::vector<DWORD>{1000}, picture.Waits());

        // Hidden again in the middle of a frame: the next one is drawn, and
        // the animation holds it.
        hidden.ShowWindow(SW_HIDE);
        picture.Allow(1);
        ASSERT_TRUE(PumpUntil([&] { return picture.IsPaused() != FALSE; }));
        EXPECT_EQ(1u, picture.Waits().size());
        EXPECT_EQ(PicRowsText(green), PicRowsText(picture.Shown()));

        // A stop ends a held animation at once.
        picture.Stop();
        EXPECT_FALSE(picture.IsPlaying());
        EXPECT_FALSE(picture.IsPaused());
        hidden.ShowWindow(SW_SHOWNA);
        zuvo::test::PumpSkinned();
    }
}

TEST_F(PictureEx, TheSkinsAnimationPlaysItsEightFramesInOrder) {
    HMODULE skin = LoadLibraryW(u"Graphics.dll");
    ASSERT_NE(nullptr, skin);
    const void* bytes = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(zuvo::res::ResourceBytes(skin, MAKEINTRESOURCEW(344), u"GIF", &bytes, &size));
    const std::string gif(static_cast<const char*>(bytes), size);
    FreeLibrary(skin);

    // Every frame of the skin's animation covers the whole picture: after
    // frame k the picture is frame k alone.
    zuvo::ui::GifFile file;
    ASSERT_TRUE(zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file));
    ASSERT_EQ(8u, file.frames.size());
    std::vector<TestPicture> alone;
    for (const auto& frame : file.frames) {
        HBITMAP bitmap = zuvo::ui::DecodePicture(frame.gif.data(), frame.gif.size());
        ASSERT_NE(nullptr, bitmap);
        alone.push_back(PictureOfBitmap(bitmap));
        DeleteObject(bitmap);
    }

    PicBlock data(gif);
    SteppedPicture picture;
    ASSERT_TRUE(Create(picture));
    ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
    EXPECT_EQ(8, picture.GetFrameCount());
    EXPECT_EQ(48, picture.GetSize().cx);
    picture.Draw();
    picture.Allow(8);
    ASSERT_TRUE(picture.WaitForFrames(9));
    const std::vector<TestPicture> shots = picture.Shots();
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shots[i].pixels == alone[i % 8].pixels);
    }
    picture.Stop();
}

TEST_F(PictureEx, DamagedDataFailsOrPlaysTheFramesItCouldRead) {
    const std::string three = PicGif(
        6, 4, {{0, 0, 6, 4, kPicRed, 10, 1}, {1, 1, 2, 2, kPicGreen, 10, 2}, {0, 0, 3, 3, kPicGrey, 10, 3}});
    SteppedPicture picture;
    ASSERT_TRUE(Create(picture));
    for (size_t cut = 0; cut <= three.size(); ++cut) {
        PicBlock data(three.substr(0, cut));
        if (picture.Load(data.Get(), data.Size())) {
            EXPECT_LE(picture.GetFrameCount(), 3) << cut;
            EXPECT_GT(cut, 13u + 768u) << cut;
        }
    }
    std::string manyFrames;
    {
        std::vector<PicFrame> frames(5000, PicFrame{0, 0, 1, 1, kPicRed, 1, 1});
        manyFrames = PicGif(1, 1, frames);
    }
    std::string hugeScreen = PicGif(65535, 65535, {{0, 0, 1, 1, kPicRed, 5, 0}, {0, 0, 1, 1, kPicRed, 5, 0}});
    std::string damagedBitmap = PicBmp(4, 4, 0xFF0000);
    damagedBitmap[10] = '\x7F';  // the pixels' offset past the end
    damagedBitmap[14] = '\x05';  // no known header size
    std::string outside = PicGif(4, 4, {{0, 0, 0, 0, kPicRed, 5, 0}, {2, 2, 9, 9, kPicGreen, 5, 2}});
    const struct {
        const char* name;
        std::string data;
        bool loads;
        int frames;
    } cases[] = {
        {"\"GIF\" alone", "GIF", false, 0},
        {"a screen of 65535 by 65535", hugeScreen, false, 0},
        {"5,000 one-pixel frames", manyFrames, true, CGifParser::kMaxFrames},
        {"a bitmap with a damaged header", damagedBitmap, false, 0},
        {"frames of size 0 and past the screen", outside, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PicBlock data(c.data);
        EXPECT_EQ(c.loads, picture.Load(data.Get(), data.Size()) != FALSE);
        EXPECT_EQ(c.frames, picture.GetFrameCount());
    }
    // The one frame that could be read is drawn at its place, clipped to the screen.
    PicBlock data(outside);
    ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
    picture.SetBkColor(kPicBackground);
    EXPECT_TRUE(picture.Draw());
    EXPECT_EQ(PicRowsText(PicRows({"....", "....", "..GG", "..GG"}, kPicBackgroundRgb)), PicRowsText(picture.Shown()));
}

// Whichever way a load fails, nothing of the picture before it is left: no
// size, no frames, nothing to draw.
TEST_F(PictureEx, AFailedLoadKeepsNothingOfThePictureBefore) {
    const std::string animated = PicGif(6, 4, {{0, 0, 6, 4, kPicRed, 10, 1}, {1, 1, 2, 2, kPicGreen, 10, 2}});
    const std::string damaged = animated.substr(0, 13 + 768 + 4);
    const struct {
        const char* name;
        BOOL (*load)(CPictureEx&, const std::string&);
    } failures[] = {
        {"a damaged GIF",
         [](CPictureEx& p, const std::string& bytes) {
             PicBlock data(bytes);
             return p.Load(data.Get(), data.Size());
         }},
        {"a file that is not there",
         [](CPictureEx& p, const std::string&) { return p.Load(u"C:\\no\\such\\picture.gif"); }},
        {"a resource that is not there",
         [](CPictureEx& p, const std::string&) { return p.Load(u"NoSuchPicture", u"GIF"); }},
    };
    CPictureEx picture;
    ASSERT_TRUE(Create(picture));
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        PicBlock data(animated);
        ASSERT_TRUE(picture.Load(data.Get(), data.Size()));
        ASSERT_EQ(6, picture.GetSize().cx);
        EXPECT_FALSE(failure.load(picture, damaged));
        EXPECT_EQ(0, picture.GetSize().cx);
        EXPECT_EQ(0, picture.GetSize().cy);
        EXPECT_FALSE(picture.IsGIF());
        EXPECT_EQ(0, picture.GetFrameCount());
        EXPECT_FALSE(picture.Draw());
    }
}

TEST_F(PictureEx, FailuresWriteTheirTraceRecords) {
    CPictureEx picture;
    ASSERT_TRUE(Create(picture));
    // A resource from the framework's search, and one that is not there.
    HMODULE skin = LoadLibraryW(u"zuvo-gui-test-skin.dll");
    ASSERT_NE(nullptr, skin);
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(skin);
    EXPECT_TRUE(picture.Load(MAKEINTRESOURCEW(zuvo::test::kTestGifOnlyId), u"GIF"));
    EXPECT_EQ(20, picture.GetSize().cx);
    EXPECT_FALSE(picture.Load(u"NoSuchPicture", u"GIF"));
    EXPECT_FALSE(picture.Load(MAKEINTRESOURCEW(9999), u"GIF"));
    AfxSetResourceHandle(previous);
    FreeLibrary(skin);

    const std::u16string missing = u"C:\\no\\such\\picture.gif";
    EXPECT_FALSE(picture.Load(missing.c_str()));
    picture.UnLoad();
    EXPECT_FALSE(picture.Draw());

    const std::vector<std::pair<unsigned, std::vector<std::string>>> expected = {
        {749, {"NoSuchPicture"}}, {749, {"#9999"}}, {745, {"C:\\no\\such\\picture.gif"}}, {742, {}}};
    EXPECT_EQ(expected, PictureRecords());
}

}  // namespace
