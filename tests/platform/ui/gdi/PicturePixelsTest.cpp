// The pixels a decoded picture gives: straight colours with their alpha become
// premultiplied pixels rounded to nearest, for every colour byte against
// every alpha, and opaque pictures keep their colours exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestGif.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Picture.h"

namespace {

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Be32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    Be32(png, Crc32(typed));
}

// A PNG of 8-bit RGBA (colour type 6) or RGB (2) rows, its data kept in
// stored (uncompressed) blocks so that every byte is the one given.
std::string Png(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(pixels.data()) + static_cast<size_t>(y) * width * channels,
                   static_cast<size_t>(width) * channels);
    }
    std::string z("\x78\x01", 2);
    for (size_t at = 0; at < raw.size(); at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, b << 16 | a);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Be32(header, width);
    Be32(header, height);
    header += std::string{8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

// The decoded picture's pixels as stored (premultiplied ARGB), row by row,
// copied into a top-down 32-bit section.
std::vector<uint32_t> DecodedPixels(const std::string& bytes, int width, int height) {
    std::vector<uint32_t> out;
    HBITMAP picture = zuvo::ui::DecodePicture(bytes.data(), bytes.size());
    if (!picture) return out;
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, picture), oldTo = SelectObject(to, section);
    if (section && bits && BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY))
        out.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + static_cast<size_t>(width) * height);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(section);
    DeleteObject(picture);
    return out;
}

// A GIF of four colours whose last is transparent, each pixel's index given.
std::string Gif(int width, int height, const std::vector<uint8_t>& indices) {
    return gdi_test::TestGif(width, height, {0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x10, 0x20, 0xF0},
                             {{0, 0, width, height, indices, 0, 0, 3}});
}

}  // namespace

TEST(GdiPicturePixels, ALargeGifDecodesEveryPixelAcrossItsWholeLength) {
    // Some 17 KB of picture data: its blocks run across every piece the
    // decoder is given, and each pixel must still be its own colour.
    const int width = 200, height = 150;
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices.push_back(static_cast<uint8_t>((x * 3 + y * 5 + x * y) % 4));
    std::string gif = Gif(width, height, indices);
    ASSERT_GT(gif.size(), 16000u);
    std::vector<uint32_t> got = DecodedPixels(gif, width, height);
    ASSERT_EQ(got.size(), indices.size());
    const uint32_t colours[] = {0xFFFF0000u, 0xFF008000u, 0xFF1020F0u, 0u};
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(got[i], colours[indices[i]]) << "at " << i % width << "," << i / width;
}

TEST(GdiPicturePixels, EveryColourByteAgainstEveryAlphaIsPremultipliedRoundedToNearest) {
    // Column: the colour byte; row: the alpha. Red is the byte, green its
    // inverse, blue a third spread of it, so each channel's place is checked.
    std::vector<uint8_t> rgba;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int c = 0; c < 256; ++c)
            rgba.insert(rgba.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5A), uint8_t(alpha)});
    std::vector<uint32_t> got = DecodedPixels(Png(256, 256, 4, rgba), 256, 256);
    ASSERT_EQ(got.size(), 256u * 256u);
    int wrong = 0;
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (uint32_t c = 0; c < 256; ++c) {
            // c * alpha / 255, rounded to nearest (never a tie: 255 is odd).
            auto times = [alpha](uint32_t v) { return (v * alpha + 127) / 255; };
            uint32_t want = alpha << 24 | times(c) << 16 | times(255 - c) << 8 | times(c ^ 0x5A);
            uint32_t pixel = got[alpha * 256 + c];
            if (pixel != want && ++wrong <= 5)
                ADD_FAILURE() << "colour " << c << " alpha " << alpha << ": " << std::hex << pixel << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(GdiPicturePixels, OpaquePicturesKeepEveryColourExactly) {
    // Odd widths leave padding at the end of each decoded row.
    for (int width : {256, 7, 1}) {
        const int height = 3;
        std::vector<uint8_t> rgb;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {uint8_t(x), uint8_t(255 - x), uint8_t(x * 7 + y)});
        std::vector<uint32_t> got = DecodedPixels(Png(width, height, 3, rgb), width, height);
        ASSERT_EQ(got.size(), static_cast<size_t>(width) * height) << width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                uint32_t want = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                ASSERT_EQ(got[static_cast<size_t>(y) * width + x], want)
                    << "width " << width << " at " << x << "," << y;
            }
    }
}
