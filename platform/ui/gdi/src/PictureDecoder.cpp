// Picture bytes to surfaces: our own readers walk the containers (ICO
// directories, GIF blocks) and check every length against the bytes present;
// the pixel data itself is decoded by gdk-pixbuf.
#include "PictureDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/Paths.h"
#include "platform/WinError.h"
#include "platform/ui/Picture.h"

namespace zuvo::gdi {

namespace {

// Pictures larger than this many pixels are refused before decoding. The
// fuzzing tree refuses them from a quarter of a million (512 by 512): a few
// header bytes can state a picture of sixteen million, whose making (a
// zero-filled canvas, then its conversion) is all such an input does, and a
// run that finds a few spends its time there instead of in the readers. The
// decoding of a large picture is the same code as a small one's, and
// refusing stays reached.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int64_t kMaxPixels = int64_t(1) << 18;
#else
constexpr int64_t kMaxPixels = int64_t(1) << 24;
#endif
// Picture files larger than this are refused before reading.
constexpr std::streamoff kMaxFileBytes = std::streamoff(64) << 20;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The decoded bytes as pixman reads them: R, G, B (and A) in memory order.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr pixman_format_code_t kStraightRgba = PIXMAN_a8b8g8r8, kOpaqueRgba = PIXMAN_x8b8g8r8, kRgb = PIXMAN_b8g8r8;
#else
constexpr pixman_format_code_t kStraightRgba = PIXMAN_r8g8b8a8, kOpaqueRgba = PIXMAN_r8g8b8x8, kRgb = PIXMAN_r8g8b8;
#endif

// Converts the decoded rows into the surface a whole picture at a time (large
// pictures cost millions of pixels). With alpha, the colours (read as opaque)
// are the source and the same bytes' alpha the mask: each colour byte becomes
// c * a / 255 rounded to nearest, (c * a + 127) / 255 in integers, and the
// alpha is kept. Without alpha the bytes are copied and the alpha is 255.
// False when the rows are not laid out as pixman reads them.
bool ConvertRows(const guchar* src, int rowstride, bool alpha, int w, int h, const PixelView& v) {
    if (rowstride % 4 != 0 || reinterpret_cast<uintptr_t>(src) % 4 != 0) return false;
    auto* bits = reinterpret_cast<uint32_t*>(const_cast<guchar*>(src));  // read only
    pixman_image_t* colours = pixman_image_create_bits(alpha ? kOpaqueRgba : kRgb, w, h, bits, rowstride);
    pixman_image_t* mask = alpha ? pixman_image_create_bits(kStraightRgba, w, h, bits, rowstride) : nullptr;
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(v.data),
                                                   v.stride);
    bool done = colours && out && (mask || !alpha);
    if (done) pixman_image_composite32(PIXMAN_OP_SRC, colours, mask, out, 0, 0, 0, 0, 0, 0, w, h);
    for (pixman_image_t* image : {colours, mask, out})
        if (image) pixman_image_unref(image);
    return done;
}

cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels < 3)
        return nullptr;
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    cairo_surface_t* s = NewSurface(w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    PixelView v(s);
    if (channels != (alpha ? 4 : 3) || !ConvertRows(src, rowstride, alpha, w, h, v)) {
        for (int y = 0; y < h; ++y) {
            const guchar* row = src + static_cast<size_t>(y) * rowstride;
            uint32_t* out = v.Row(y);
            for (int x = 0; x < w; ++x) {
                const guchar* p = row + x * channels;
                uint32_t a = alpha ? p[3] : 255;
                uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
                out[x] = a << 24 | r << 16 | g << 8 | b;
            }
        }
    }
    v.Done();
    return s;
}

// Refuses pictures whose stated size is too large before any pixel is made.
void LimitSize(GdkPixbufLoader* loader, gint width, gint height, gpointer refused) {
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxPixels) {
        *static_cast<bool*>(refused) = true;
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

cairo_surface_t* DecodeWithPixbuf(const void* data, size_t size, const char* type) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
    if (!loader) {
        g_clear_error(&error);
        return nullptr;
    }
    bool refused = false;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(LimitSize), &refused);
    // Written a piece at a time: the GIF loader drops each block it has read
    // from the front of what it holds, moving the rest, so one write of a
    // large file would move the file's remainder once per block. A refused
    // size needs no more bytes.
    constexpr size_t kPiece = 1024;
    auto* bytes = static_cast<const guchar*>(data);
    bool written = true;
    for (size_t at = 0; written && !refused && at < size; at += kPiece) {
        written = gdk_pixbuf_loader_write(loader, bytes + at, std::min(kPiece, size - at), &error);
        g_clear_error(&error);
    }
    bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    cairo_surface_t* surface = nullptr;
    GdkPixbuf* pixbuf = written && closed && !refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) surface = SurfaceFromPixbuf(pixbuf);
    g_object_unref(loader);
    return surface;
}

uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Surfaces are at most 32767 pixels on a side.
bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= 32767 && height <= 32767 && width * height <= kMaxPixels;
}

// A device-independent bitmap's header, palette and pixels are all present
// and of a size we draw: `dib` starts at the info header and the pixels
// start `pixelsAt` bytes into it (0: right after the palette). An icon's
// height counts its colour rows and its mask rows.
bool ValidDib(const uint8_t* dib, size_t bytes, size_t pixelsAt, bool icon) {
    if (bytes < 12) return false;
    uint32_t header = Le32(dib);
    int64_t width, height;
    uint32_t bits, compression = 0, colors = 0;
    if (header == 12) {
        width = Le16(dib + 4);
        height = Le16(dib + 6);
        bits = Le16(dib + 10);
    } else {
        if (header < 40 || header > 124 || bytes < header) return false;
        width = static_cast<int32_t>(Le32(dib + 4));
        height = static_cast<int32_t>(Le32(dib + 8));
        bits = Le16(dib + 14);
        compression = Le32(dib + 16);
        colors = Le32(dib + 32);
    }
    if (height < 0) height = -height;
    if (icon) height /= 2;
    if (!SizeAllowed(width, height)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != 0 && compression != 3 && !(compression == 1 && bits == 8) && !(compression == 2 && bits == 4))
        return false;
    uint64_t paletteEntries = bits <= 8 ? (colors ? colors : (1u << bits)) : colors;
    if (paletteEntries > 256) return false;
    uint64_t palette = paletteEntries * (header == 12 ? 3 : 4) + (compression == 3 && header == 40 ? 12 : 0);
    if (pixelsAt == 0) pixelsAt = header + palette;
    if (header + palette > bytes || pixelsAt > bytes) return false;
    if (compression == 1 || compression == 2) return true;  // run lengths: bounded by the pixel count above
    uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    uint64_t need = row * height;
    if (icon) need += (static_cast<uint64_t>(width) + 31) / 32 * 4 * height;  // the mask
    return need <= bytes - pixelsAt;
}

}  // namespace

bool JpegFrameSize(const void* data, size_t size, int& width, int& height) {
    auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    size_t at = 2;
    for (;;) {
        if (at >= size || p[at] != 0xFF) return false;
        while (at < size && p[at] == 0xFF) ++at;  // fill bytes before a marker
        if (at >= size) return false;
        const uint8_t marker = p[at++];
        // Markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // The image data or its end before any frame header: no frame.
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) return false;
        if (at + 2 > size) return false;
        const size_t length = static_cast<size_t>(p[at] << 8 | p[at + 1]);
        if (length < 2 || length > size - at) return false;
        // Every start-of-frame marker (baseline, progressive, lossless,
        // arithmetic) except the three that share its range: the Huffman
        // tables, the JPEG extension and the arithmetic conditioning.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8) return false;
            height = p[at + 3] << 8 | p[at + 4];
            width = p[at + 5] << 8 | p[at + 6];
            return true;
        }
        at += length;
    }
}

namespace {

// The sizes a header states are checked before any decoder allocates for
// them.
bool HeaderAllowed(PictureFormat format, const uint8_t* p, size_t size) {
    switch (format) {
    case PictureFormat::Bmp: {
        constexpr size_t kFileHeader = 14;
        if (size < kFileHeader + 12) return false;
        uint32_t pixels = Le32(p + 10);
        if (pixels < kFileHeader || pixels > size) return false;
        return ValidDib(p + kFileHeader, size - kFileHeader, pixels - kFileHeader, false);
    }
    case PictureFormat::Png:
        // The first chunk is the image header: width and height, big-endian.
        return size >= 24 && std::memcmp(p + 12, "IHDR", 4) == 0 && SizeAllowed(Be32(p + 16), Be32(p + 20));
    case PictureFormat::Jpeg: {
        // The decoder would work through a huge frame at a reduced scale
        // before its size could be refused: read the frame header first. A
        // height of 0 (given later by the data) is refused too.
        int width = 0, height = 0;
        return JpegFrameSize(p, size, width, height) && SizeAllowed(width, height);
    }
    default: return true;
    }
}

}  // namespace

PictureFormat FormatOf(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    if (!p) return PictureFormat::None;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return PictureFormat::Bmp;
    if (size >= 6 && std::memcmp(p, "GIF", 3) == 0) return PictureFormat::Gif;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::Png;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return PictureFormat::Jpeg;
    if (size >= 6 && Le16(p) == 0 && Le16(p + 2) == 1 && Le16(p + 4) > 0) return PictureFormat::Ico;
    return PictureFormat::None;
}

std::string PickIconEntry(const void* data, size_t size, int want) {
    auto* p = static_cast<const uint8_t*>(data);
    if (FormatOf(data, size) != PictureFormat::Ico) return {};
    size_t count = Le16(p + 4);
    constexpr size_t kHeader = 6, kEntry = 16;
    if (kHeader + count * kEntry > size) return {};
    size_t best = count;
    int bestDistance = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = p + kHeader + i * kEntry;
        uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
        if (bytes == 0 || offset > size || bytes > size - offset) continue;
        int width = e[0] ? e[0] : 256;  // 0 stands for 256
        int distance = want ? std::abs(width - want) : static_cast<int>(i);
        // Nearest width wins; among equals, the first entry.
        if (best == count || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best == count) return {};
    const uint8_t* e = p + kHeader + best * kEntry;
    uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    if (FormatOf(p + offset, bytes) == PictureFormat::Png)
        return std::string(reinterpret_cast<const char*>(p + offset), bytes);
    std::string one(kHeader + kEntry, '\0');
    std::memcpy(one.data(), p, kHeader);
    one[4] = 1;
    one[5] = 0;
    std::memcpy(one.data() + kHeader, e, 12);
    uint32_t newOffset = kHeader + kEntry;
    for (int i = 0; i < 4; ++i) one[kHeader + 12 + i] = static_cast<char>((newOffset >> (8 * i)) & 0xFF);
    one.append(reinterpret_cast<const char*>(p + offset), bytes);
    return one;
}

cairo_surface_t* DecodeSurface(const void* data, size_t size, int want) {
    switch (FormatOf(data, size)) {
    case PictureFormat::Bmp:
        if (!HeaderAllowed(PictureFormat::Bmp, static_cast<const uint8_t*>(data), size)) return nullptr;
        return DecodeWithPixbuf(data, size, "bmp");
    case PictureFormat::Png:
        if (!HeaderAllowed(PictureFormat::Png, static_cast<const uint8_t*>(data), size)) return nullptr;
        return DecodeWithPixbuf(data, size, "png");
    case PictureFormat::Jpeg:
        if (!HeaderAllowed(PictureFormat::Jpeg, static_cast<const uint8_t*>(data), size)) return nullptr;
        return DecodeWithPixbuf(data, size, "jpeg");
    case PictureFormat::Gif: {
        // The first image alone, cut out by our own block reader, which
        // stops there: the frames after it are never drawn.
        zuvo::ui::GifFile gif;
        if (!zuvo::ui::ReadGifFrames(data, size, gif, 1) || gif.frames.empty()) return nullptr;
        const auto& first = gif.frames[0];
        if (!SizeAllowed(gif.width, gif.height) || (first.width && !SizeAllowed(first.width, first.height)))
            return nullptr;
        return DecodeWithPixbuf(gif.frames[0].gif.data(), gif.frames[0].gif.size(), "gif");
    }
    case PictureFormat::Ico: {
        std::string entry = PickIconEntry(data, size, want);
        if (entry.empty()) return nullptr;
        auto* e = reinterpret_cast<const uint8_t*>(entry.data());
        if (FormatOf(e, entry.size()) == PictureFormat::Png)
            return HeaderAllowed(PictureFormat::Png, e, entry.size()) ? DecodeWithPixbuf(e, entry.size(), "png")
                                                                      : nullptr;
        constexpr size_t kOneEntry = 6 + 16;
        if (!ValidDib(e + kOneEntry, entry.size() - kOneEntry, 0, true)) return nullptr;
        return DecodeWithPixbuf(e, entry.size(), "ico");
    }
    default: return nullptr;
    }
}

Bitmap* BitmapFromSurface(cairo_surface_t* surface) {
    auto* b = new Bitmap;
    b->width = cairo_image_surface_get_width(surface);
    b->height = cairo_image_surface_get_height(surface);
    b->SetSurface(CopySurface(surface));
    Register(b);
    return b;
}

bool ReadPictureFile(LPCWSTR path, std::string& bytes) {
    std::string host;
    if (!path || !zuvo::fs::ToHostPath(path, host)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) return false;
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(bytes.data(), size));
}

}  // namespace zuvo::gdi

namespace zuvo::ui {

namespace {

// The bytes of a GIF as a cursor that never reads past the end.
struct GifReader {
    const uint8_t* p;
    size_t size;

    // The length of the data sub-blocks at `at` including the terminator;
    // 0 when they run past the end.
    size_t SubBlocks(size_t at) const {
        size_t start = at;
        while (at < size) {
            size_t n = p[at];
            at += n + 1;
            if (n == 0) return at <= size ? at - start : 0;
        }
        return 0;
    }
    // The length of the block at `at`, 0 for an unknown, damaged or cut one.
    size_t BlockLength(size_t at) const {
        if (at >= size) return 0;
        size_t fixed = 0;
        if (p[at] == 0x21) {
            if (at + 2 > size) return 0;
            switch (p[at + 1]) {
            case 0xF9: return at + 8 <= size && p[at + 2] == 4 ? 8 : 0;
            case 0xFF: fixed = 14; break;
            case 0xFE: fixed = 2; break;
            case 0x01: fixed = 15; break;
            default: return 0;
            }
        } else if (p[at] == 0x2C) {
            if (at + 11 > size) return 0;
            fixed = 11;
            if (p[at + 9] & 0x80) fixed += 3u << ((p[at + 9] & 7) + 1);
        } else {
            return 0;
        }
        if (at + fixed > size) return 0;
        size_t sub = SubBlocks(at + fixed);
        return sub ? fixed + sub : 0;
    }
    bool IsRendering(size_t at) const {
        return at < size && (p[at] == 0x2C || (p[at] == 0x21 && at + 1 < size && p[at + 1] == 0x01));
    }
    bool IsControl(size_t at) const { return at + 1 < size && p[at] == 0x21 && p[at + 1] == 0xF9; }
};

}  // namespace

bool ReadGifFrames(const void* data, size_t size, GifFile& out, size_t maxFrames) {
    out = GifFile{};
    maxFrames = std::min(maxFrames, kGifMaxFrames);
    uint64_t pixels = 0;  // of the frames kept
    auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 13 || std::memcmp(p, "GIF", 3) != 0) return false;
    size_t table = (p[10] & 0x80) ? 3u << ((p[10] & 7) + 1) : 0;
    if (13 + table > size) return false;
    out.width = p[6] | p[7] << 8;
    out.height = p[8] | p[9] << 8;
    if (table) {
        size_t index = p[11];
        if (index * 3 + 2 < table) {
            const uint8_t* c = p + 13 + index * 3;
            out.hasBackground = true;
            out.background = RGB(c[0], c[1], c[2]);
        }
    }
    GifReader r{p, size};
    size_t at = 13 + table;
    std::string head(reinterpret_cast<const char*>(p), 13 + table);
    while (at < size && p[at] != 0x3B && out.frames.size() < maxFrames) {
        GifFrame frame;
        size_t start = at;
        // Blocks before the frame's control extension or image (application
        // and comment extensions) belong to no frame.
        while (!r.IsControl(at) && !r.IsRendering(at)) {
            size_t n = r.BlockLength(at);
            if (!n) return !out.frames.empty();
            at += n;
            start = at;
        }
        if (r.IsControl(at)) {
            if (r.BlockLength(at) != 8) return !out.frames.empty();
            frame.delay = p[at + 4] | p[at + 5] << 8;
            frame.disposal = (p[at + 3] >> 2) & 7;
            at += 8;
            while (!r.IsRendering(at)) {
                size_t n = r.BlockLength(at);
                if (!n) return !out.frames.empty();
                at += n;
            }
        }
        size_t n = r.BlockLength(at);
        if (!n) return !out.frames.empty();
        if (p[at] == 0x2C) {
            frame.x = p[at + 1] | p[at + 2] << 8;
            frame.y = p[at + 3] | p[at + 4] << 8;
            frame.width = p[at + 5] | p[at + 6] << 8;
            frame.height = p[at + 7] | p[at + 8] << 8;
        }
        // Each frame kept is a GIF of its own that a caller may decode: the
        // frames stop where their pixels together would pass the bound.
        pixels += static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
        if (pixels > kGifMaxFramePixels) break;
        at += n;
        frame.gif = head;
        frame.gif.append(reinterpret_cast<const char*>(p + start), at - start);
        frame.gif += '\x3B';
        out.frames.push_back(std::move(frame));
    }
    return !out.frames.empty();
}

HBITMAP DecodePicture(const void* data, size_t size) {
    cairo_surface_t* s = zuvo::gdi::DecodeSurface(data, size);
    if (!s) return nullptr;
    zuvo::gdi::Bitmap* b = zuvo::gdi::BitmapFromSurface(s);
    cairo_surface_destroy(s);
    return reinterpret_cast<HBITMAP>(b);
}

}  // namespace zuvo::ui
