#include "Pictures.h"

#include "Art.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace zuvo::skin {

namespace {

void Put16(std::string& b, uint32_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

bool ParseInt(const std::string& s, int& v) {
    if (s.empty() || s.size() > 6) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

// "WxH" with both sides 1..4096.
bool ParseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    return x != std::string::npos && ParseInt(s.substr(0, x), w) && ParseInt(s.substr(x + 1), h) && w >= 1 && h >= 1 &&
           w <= 4096 && h <= 4096;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace

bool ReadPictureList(const std::string& text, const std::string& name, std::vector<PictureRow>& rows,
                     std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::vector<bool> seen(65536 * 4);
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != 5) return fail("expected five tab-separated fields: id, kind, size, role, user");
        PictureRow row;
        row.line = number;
        int id = 0;
        if (!ParseInt(f[0], id) || id < 1 || id > 65535) return fail("id out of range: " + f[0]);
        row.id = static_cast<unsigned>(id);
        row.kind = f[1];
        if (row.kind == "bitmap") {
            if (!ParseSize(f[2], row.width, row.height)) return fail("bad bitmap size " + f[2] + " (WxH)");
        } else if (row.kind == "icon") {
            for (const std::string& s : Split(f[2], ',')) {
                int w = 0, h = 0;
                if (!ParseSize(s, w, h) || w != h || w > 256) return fail("bad icon size " + s + " (NxN, up to 256)");
                row.iconSizes.push_back(w);
            }
            row.width = row.height = row.iconSizes.front();
        } else if (row.kind == "gif") {
            std::vector<std::string> p = Split(f[2], '/');
            if (p.size() != 2 || !ParseSize(p[0], row.width, row.height) || !ParseInt(p[1], row.frames) ||
                row.frames < 1 || row.frames > 64)
                return fail("bad GIF size " + f[2] + " (WxH/frames)");
        } else if (row.kind == "wav") {
            if (f[2].size() < 3 || f[2].substr(f[2].size() - 2) != "ms" ||
                !ParseInt(f[2].substr(0, f[2].size() - 2), row.milliseconds) || row.milliseconds < 1 ||
                row.milliseconds > 10000)
                return fail("bad sound length " + f[2] + " (Nms)");
        } else {
            return fail("unknown kind " + f[1] + " (bitmap, icon, gif or wav)");
        }
        // One picture per kind and id: a bitmap and an icon may share an id.
        static const char* const kKinds[] = {"bitmap", "icon", "gif", "wav"};
        size_t kind = 0;
        while (row.kind != kKinds[kind]) ++kind;
        size_t slot = kind * 65536 + static_cast<size_t>(id);
        if (seen[slot]) return fail("the " + row.kind + " " + f[0] + " is given twice");
        seen[slot] = true;
        row.role = f[3];
        row.user = f[4];
        rows.push_back(row);
    }
    return true;
}

std::string DrawBitmap(const PictureRow& row) {
    // A 24-bit bottom-up BMP file with its file header.
    const std::vector<uint32_t> px = DrawArt(row.role, row.width, row.height, false).pixels;
    const uint32_t rowBytes = (static_cast<uint32_t>(row.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(row.height);
    std::string b;
    b += "BM";
    Put32(b, 14 + 40 + imageBytes);
    Put32(b, 0);
    Put32(b, 14 + 40);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(row.width));
    Put32(b, static_cast<uint32_t>(row.height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, imageBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = row.height - 1; y >= 0; --y) {
        std::string line(rowBytes, '\0');
        for (int x = 0; x < row.width; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(row.width) + static_cast<size_t>(x)];
            line[static_cast<size_t>(x) * 3] = static_cast<char>(p & 0xff);
            line[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((p >> 8) & 0xff);
            line[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((p >> 16) & 0xff);
        }
        b += line;
    }
    return b;
}

std::string DrawIcon(const PictureRow& row) {
    // An icon file with one 32-bit image per size (colour rows bottom up,
    // then an all-zero AND mask: the alpha channel gives the shape).
    std::vector<std::string> images;
    for (int side : row.iconSizes) {
        const std::vector<uint32_t> px = DrawArt(row.role, side, side, true).pixels;
        const uint32_t maskRow = ((static_cast<uint32_t>(side) + 31) / 32) * 4;
        std::string img;
        Put32(img, 40);
        Put32(img, static_cast<uint32_t>(side));
        Put32(img, static_cast<uint32_t>(side) * 2);
        Put16(img, 1);
        Put16(img, 32);
        Put32(img, 0);
        Put32(img, static_cast<uint32_t>(side * side * 4) + maskRow * static_cast<uint32_t>(side));
        for (int i = 0; i < 4; ++i) Put32(img, 0);
        for (int y = side - 1; y >= 0; --y)
            for (int x = 0; x < side; ++x) {
                // Straight alpha, as icon files hold it.
                Put32(img, Unpremultiply(px[static_cast<size_t>(y * side + x)]));
            }
        img += std::string(maskRow * static_cast<uint32_t>(side), '\0');
        images.push_back(img);
    }
    std::string b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        int side = row.iconSizes[i];
        b.push_back(static_cast<char>(side == 256 ? 0 : side));
        b.push_back(static_cast<char>(side == 256 ? 0 : side));
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, static_cast<uint32_t>(images[i].size()));
        Put32(b, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::string& img : images) b += img;
    return b;
}

std::string EncodeGif(int width, int height, const std::vector<uint8_t>& palette, const std::vector<GifFrame>& frames) {
    std::string b = "GIF89a";
    Put16(b, static_cast<uint32_t>(width));
    Put16(b, static_cast<uint32_t>(height));
    b.push_back(static_cast<char>(0xF7));  // global table of 256 colours
    b.push_back(0);
    b.push_back(0);
    for (size_t i = 0; i < 256 * 3; ++i) b.push_back(static_cast<char>(i < palette.size() ? palette[i] : 0));
    // Loop for ever.
    b += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const GifFrame& f : frames) {
        b += "\x21\xF9\x04";
        b.push_back(static_cast<char>((f.disposal & 7) << 2));
        Put16(b, static_cast<uint32_t>(f.delay));
        b.push_back(0);
        b.push_back(0);
        b.push_back(',');
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, static_cast<uint32_t>(width));
        Put16(b, static_cast<uint32_t>(height));
        b.push_back(0);
        // LZW with 9-bit codes only: every pixel is a literal, and a clear
        // code comes before the table would grow past 9 bits.
        b.push_back(8);
        std::string codes;
        uint32_t acc = 0;
        int bits = 0;
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            bits += 9;
            while (bits >= 8) {
                codes.push_back(static_cast<char>(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        };
        int sinceClear = 0;
        put(256);
        for (uint8_t p : f.pixels) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(p);
            ++sinceClear;
        }
        put(257);
        if (bits > 0) codes.push_back(static_cast<char>(acc & 0xff));
        for (size_t at = 0; at < codes.size(); at += 255) {
            size_t n = std::min<size_t>(255, codes.size() - at);
            b.push_back(static_cast<char>(n));
            b += codes.substr(at, n);
        }
        b.push_back(0);
    }
    b.push_back(';');
    return b;
}

std::vector<uint8_t> GifPalette() {
    // A 6x6x6 colour cube and a ramp of 40 greys.
    std::vector<uint8_t> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                for (int c : {r, g, b}) palette.push_back(static_cast<uint8_t>(c * 51));
    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 3; ++c) palette.push_back(static_cast<uint8_t>(std::lround(i * 255.0 / 39)));
    return palette;
}

uint8_t GifIndex(uint32_t pixel) {
    const int r = static_cast<int>((pixel >> 16) & 0xff), g = static_cast<int>((pixel >> 8) & 0xff),
              b = static_cast<int>(pixel & 0xff);
    auto level = [](int c) { return (c + 25) / 51; };
    const int cube = level(r) * 36 + level(g) * 6 + level(b);
    auto distance = [&](int pr, int pg, int pb) {
        return (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
    };
    const int grey = static_cast<int>(std::lround((r + g + b) / 3.0 * 39 / 255));
    const int greyValue = static_cast<int>(std::lround(grey * 255.0 / 39));
    if (distance(greyValue, greyValue, greyValue) < distance(level(r) * 51, level(g) * 51, level(b) * 51))
        return static_cast<uint8_t>(216 + grey);
    return static_cast<uint8_t>(cube);
}

std::string DrawGif(const PictureRow& row) {
    // The frames of the animation the role names; the first one is kept
    // under the next (disposal 1), the others are restored to the background
    // (disposal 2), the last one waits longer.
    std::vector<GifFrame> frames;
    for (int i = 0; i < row.frames; ++i) {
        const Art art = DrawAnimationFrame(row.role, row.width, row.height, i, row.frames);
        GifFrame f;
        f.pixels.reserve(art.pixels.size());
        for (uint32_t p : art.pixels) f.pixels.push_back(GifIndex(p));
        f.delay = i + 1 == row.frames ? 50 : 12;
        f.disposal = i == 0 ? 1 : 2;
        frames.push_back(std::move(f));
    }
    return EncodeGif(row.width, row.height, GifPalette(), frames);
}

std::string MakeWav(const PictureRow& row) {
    // 16-bit mono at 22050 Hz: a 660 Hz tone with a short fade at both ends.
    const uint32_t rate = 22050;
    const uint32_t samples = rate * static_cast<uint32_t>(row.milliseconds) / 1000;
    std::string b = "RIFF";
    Put32(b, 36 + samples * 2);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, rate);
    Put32(b, rate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b += "data";
    Put32(b, samples * 2);
    const uint32_t fade = std::min<uint32_t>(rate / 100, samples / 2);
    for (uint32_t i = 0; i < samples; ++i) {
        double env = 1.0;
        if (fade && i < fade) env = static_cast<double>(i) / fade;
        if (fade && samples - i < fade) env = static_cast<double>(samples - i) / fade;
        auto v = static_cast<int16_t>(std::lround(9000 * env * std::sin(2 * M_PI * 660 * i / rate)));
        Put16(b, static_cast<uint16_t>(v));
    }
    return b;
}

}  // namespace zuvo::skin
