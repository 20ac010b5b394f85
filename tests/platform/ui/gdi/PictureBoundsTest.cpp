// Pictures whose decoding would cost far more than their bytes: a GIF of
// many frames and a small JPEG whose frame header claims a huge size. Each is
// refused or bounded, and the process's peak memory shows what it cost.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/Picture.h"

namespace {

// The process's peak resident memory in KiB since the last reset; -1 when
// the kernel does not say.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Starts a new peak at the present resident size; false when the kernel
// does not allow it (then the memory is not checked).
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear) && PeakKiB() >= 0;
}

// What a call may add to the peak: far less than the hundreds of MiB the
// inputs below cost when decoded whole.
constexpr long kBoundKiB = 24 * 1024;

void Le16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// A GIF of a 256-colour global table (entry 0 red) and `frames` images of
// width x height, each giving pixels of colour 0 (its data may end early:
// the block reader never decodes it).
std::string ManyFrameGif(int frames, int width, int height) {
    std::string g = "GIF89a";
    Le16(g, width);
    Le16(g, height);
    g += static_cast<char>(0xF7);  // global table of 256 entries
    g += '\0';
    g += '\0';
    std::string table(768, '\0');
    table[0] = static_cast<char>(0xFF);
    g += table;
    for (int i = 0; i < frames; ++i) {
        g += '\x2C';
        Le16(g, 0);
        Le16(g, 0);
        Le16(g, width);
        Le16(g, height);
        g += '\0';
        // Minimum code size 2; the codes clear, 0, end in 3 bits each.
        g += std::string("\x02\x02\x44\x01\x00", 5);
    }
    g += '\x3B';
    return g;
}

std::string Segment(uint8_t marker, const std::string& body) {
    std::string s = {'\xFF', static_cast<char>(marker)};
    const size_t length = body.size() + 2;
    s += static_cast<char>(length >> 8);
    s += static_cast<char>(length & 0xFF);
    return s + body;
}

// A grayscale baseline JPEG of the stated size, padded to `total` bytes with
// image data: one-code Huffman tables make every zero bit a block of flat
// mid-grey, so the data is valid however large the frame claims to be.
std::string Jpeg(int width, int height, size_t total, bool withFrame = true) {
    std::string j = "\xFF\xD8";
    j += Segment(0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
    j += Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    if (withFrame) {
        std::string frame = "\x08";
        frame += static_cast<char>(height >> 8);
        frame += static_cast<char>(height & 0xFF);
        frame += static_cast<char>(width >> 8);
        frame += static_cast<char>(width & 0xFF);
        frame += std::string("\x01\x01\x11\x00", 4);
        j += Segment(0xC0, frame);
    }
    std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    j += Segment(0xC4, std::string(1, '\x00') + oneCode);  // DC table 0
    j += Segment(0xC4, std::string(1, '\x10') + oneCode);  // AC table 0
    j += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    if (j.size() + 2 < total) j += std::string(total - j.size() - 2, '\0');
    return j + "\xFF\xD9";
}

COLORREF FirstPixel(HBITMAP bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(PictureBounds, ManyFramedGifGivesBoundedFramesAndDecodesOnlyTheFirst) {
    const std::string gif = ManyFrameGif(100000, 1, 1);  // 1.5 MB
    const bool measured = ResetPeak();
    const long before = PeakKiB();
    {
        zuvo::ui::GifFile file;
        ASSERT_TRUE(zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file));
        EXPECT_EQ(file.frames.size(), zuvo::ui::kGifMaxFrames);
        EXPECT_EQ(file.frames.back().width, 1);
        ASSERT_TRUE(zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file, 3));
        EXPECT_EQ(file.frames.size(), 3u);
    }
    HBITMAP first = zuvo::ui::DecodePicture(gif.data(), gif.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FirstPixel(first), RGB(255, 0, 0));
    DeleteObject(first);
    if (measured) {
        EXPECT_LT(PeakKiB() - before, kBoundKiB);
    }

    // Frames of 2048 x 2048 pixels: four fill the bound of their pixels
    // together, the fifth is left out.
    const std::string large = ManyFrameGif(10, 2048, 2048);
    zuvo::ui::GifFile file;
    ASSERT_TRUE(zuvo::ui::ReadGifFrames(large.data(), large.size(), file));
    EXPECT_EQ(file.frames.size(), 4u);
    // A single frame beyond the bound is no frame at all.
    const std::string huge = ManyFrameGif(1, 4097, 4096);
    EXPECT_FALSE(zuvo::ui::ReadGifFrames(huge.data(), huge.size(), file));
}

TEST(PictureBounds, JpegFrameHeaderIsReadBeforeDecoding) {
    // A small JPEG decodes: its blocks are flat mid-grey.
    const std::string small = Jpeg(16, 8, 200);
    HBITMAP grey = zuvo::ui::DecodePicture(small.data(), small.size());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(FirstPixel(grey), RGB(128, 128, 128));
    DeleteObject(grey);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string cut = Jpeg(16, 8, 200);
    cut.resize(40);  // ends inside the quantisation table
    const Case refused[] = {
        {"629 bytes claiming 65500 x 65500", Jpeg(65500, 65500, 629)},
        {"wider than any surface", Jpeg(40000, 2, 629)},
        {"height left to the data", Jpeg(64, 0, 629)},
        {"no frame header before the data", Jpeg(16, 8, 629, false)},
        {"cut inside a segment", cut},
    };
    ASSERT_EQ(refused[0].bytes.size(), 629u);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const bool measured = ResetPeak();
        const long before = PeakKiB();
        HBITMAP b = zuvo::ui::DecodePicture(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(b, nullptr);
        if (b) DeleteObject(b);
        if (measured) {
            EXPECT_LT(PeakKiB() - before, kBoundKiB);
        }
    }
}

}  // namespace
