// GIFs made by the tests: a global table of four colours and frames whose
// colour indices are coded without compression (a clear code before every
// second index keeps the codes 3 bits wide), so any size and any pattern of
// indices is a valid picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi_test {

struct TestGifFrame {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // one a pixel (0-3), row by row
    int delay = -1;                // hundredths of a second; -1: no graphic control extension
    int disposal = 0;
    int transparent = -1;  // the transparent index (with a control extension); -1: none
};

// `table`: the four colours' red, green and blue (missing bytes are 0).
// With `loop`, an application extension (a looping animation) stands before
// the first frame.
inline std::string TestGif(int width, int height, const std::vector<uint8_t>& table,
                           const std::vector<TestGifFrame>& frames, bool loop = false) {
    std::string g = "GIF89a";
    auto le16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    le16(width);
    le16(height);
    g += std::string{'\x81', 0, 0};  // a global table of 4 entries
    std::vector<uint8_t> colours(12, 0);
    std::copy_n(table.begin(), std::min<size_t>(table.size(), colours.size()), colours.begin());
    g.append(colours.begin(), colours.end());
    if (loop) {
        const char extension[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
        g.append(extension, sizeof(extension) - 1);
    }
    for (const TestGifFrame& frame : frames) {
        if (frame.delay >= 0) {
            g += "\x21\xF9\x04";
            g += static_cast<char>((frame.disposal & 7) << 2 | (frame.transparent >= 0 ? 1 : 0));
            le16(frame.delay);
            g += static_cast<char>(frame.transparent >= 0 ? frame.transparent : 0);
            g += '\0';
        }
        g += '\x2C';
        le16(frame.x);
        le16(frame.y);
        le16(frame.width);
        le16(frame.height);
        g += std::string{0, 2};  // no local table; minimum code size 2: clear 4, end 5, 3-bit codes
        std::string data;
        uint32_t acc = 0;
        int bits = 0;
        auto put = [&](int code) {
            acc |= static_cast<uint32_t>(code) << bits;
            for (bits += 3; bits >= 8; bits -= 8, acc >>= 8) data += static_cast<char>(acc & 0xFF);
        };
        for (size_t i = 0; i < frame.indices.size(); ++i) {
            if (i % 2 == 0) put(4);
            put(frame.indices[i]);
        }
        put(5);
        if (bits) data += static_cast<char>(acc & 0xFF);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            g += static_cast<char>(n);
            g += data.substr(at, n);
        }
        g += '\0';
    }
    g += '\x3B';
    return g;
}

}  // namespace gdi_test
