// Blits with raster operations, alpha and gradients, fills, lines, edges and
// pixels, worked on the pixels of the target so every byte is predictable.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GdiColors.h"
#include "platform/ui/PaintRegion.h"
#include "GdiObjects.h"
#include "platform/WinError.h"

using namespace zuvo::gdi;

namespace {

// The raster operation's result for pattern P, source S and destination D:
// bit i of the operation code gives the result for the inputs (P, S, D)
// spelling i in binary. The common operations take the short way.
inline uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
    case 0xCC: return s;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
    }
    // Each set bit adds one combination of inputs. For code 0xB8, bits 3, 4, 5 and 7 are set,
    // which together reduce to (P and not S) or (S and D): the pattern shows where the source is
    // 0, the target where it is 1.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// The operation code sits in bits 16 to 23 of the DWORD: SRCCOPY, 0x00CC0020, gives 0xCC.
inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
// The source matters if flipping S changes some result. Shifting by 2 lines up the bits for S = 1
// with those for S = 0: 0xCC gives 0x33 against 0x00, so it is used; 0x5A gives 0x12 against 0x12,
// so it is not.
inline bool UsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
// The same test for P, whose bit is worth 4 in the index: the high half of the code is compared
// with the low half. 0x5A gives 5 against 10, so the pattern is used.
inline bool UsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// A monochrome target holds black or white only: a colour becomes white when
// it is light.
inline uint32_t ToMono(uint32_t p) {
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Weighted brightness against a threshold of 128: pure green gives 150 and turns white, while
    // pure red gives 76 and pure blue 28, so both turn black.
    return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Owns the region it is given and destroys it at the end of the scope. It must not be copied,
// since two copies would release the same region twice.
struct Rects {
    explicit Rects(cairo_region_t* r) : region(r), count(cairo_region_num_rectangles(r)) {}
    ~Rects() { cairo_region_destroy(region); }
    cairo_rectangle_int_t operator[](int i) const {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        return r;
    }
    cairo_region_t* region;
    int count;
};

// A DC with a window surface reports no bitmap here, so TargetIsMono is false for it and no
// black-and-white conversion takes place.
Bitmap* TargetBitmap(Dc* dc) { return dc->windowSurface ? nullptr : dc->state.bitmap; }
bool TargetIsMono(Dc* dc) {
    Bitmap* b = TargetBitmap(dc);
    return b && b->monochrome;
}

// Copies a rectangle of a DC's target (device coordinates) so that a blit
// onto the same surface reads the pixels as they were.
std::vector<uint32_t> Snapshot(cairo_surface_t* s, int x, int y, int w, int h) {
    // Pixels outside the surface stay 0 in the result, which looks the same as a real zero pixel;
    // callers tell them apart with Source::Inside. The width and height must not be negative, as
    // they size the vector.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    PixelView v(s);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int sx = x + i, sy = y + j;
            if (sx >= 0 && sy >= 0 && sx < v.width && sy < v.height)
                out[static_cast<size_t>(j) * w + i] = v.Row(sy)[sx];
        }
    return out;
}

// A source read through nearest-pixel sampling; pixels outside the source
// are reported missing.
struct Source {
    Dc* dc = nullptr;
    bool mono = false;
    int x = 0, y = 0, w = 0, h = 0;  // device rectangle in the source
    int sw = 0, sh = 0;              // source surface size
    std::vector<uint32_t> pixels;    // the w by h block

    // Takes a logical position and stores it in device coordinates by adding the DC's origin. The
    // pixels are copied at once, so later writes to the target can't change what At returns. False
    // means the DC has no surface to read.
    bool Load(Dc* src, int sx, int sy, int width, int height) {
        dc = src;
        cairo_surface_t* s = TargetOf(src);
        if (!s) return false;
        Bitmap* b = TargetBitmap(src);
        mono = b && b->monochrome;
        x = sx + src->state.origin.x;
        y = sy + src->state.origin.y;
        w = width;
        h = height;
        sw = cairo_image_surface_get_width(s);
        sh = cairo_image_surface_get_height(s);
        pixels = Snapshot(s, x, y, w, h);
        return true;
    }
    // Tests an index within the block against the real surface. At does no checking of its own, so
    // i and j must already lie within w and h.
    bool Inside(int i, int j) const { return x + i >= 0 && y + j >= 0 && x + i < sw && y + j < sh; }
    uint32_t At(int i, int j) const { return pixels[static_cast<size_t>(j) * w + i]; }
};

// The device rectangle of a logical one, and the drawable parts of it.
Rects Area(Dc* dc, int x, int y, int w, int h) {
    return Rects(DrawableRegion(dc, ToDevice(dc, RECT{x, y, x + w, y + h})));
}

// Maps a destination pixel to a source pixel of a (possibly mirrored)
// stretch: the centre of the destination pixel, scaled.
inline int MapIndex(int i, int dst, int src) {
    if (dst == src) return i;
    // Adding 0.5 samples at pixel centres. Stretching 2 to 4 maps 0, 1, 2, 3 to 0, 0, 1, 1;
    // shrinking 4 to 2 maps 0, 1 to 1, 3. The result stays below `src` for each i below `dst`.
    return static_cast<int>(std::floor((i + 0.5) * src / dst));
}

// The pixel a raster operation leaves, given the source pixel already
// converted to the destination's kind.
inline uint32_t Apply(uint8_t code, uint32_t p, uint32_t s, uint32_t d, bool mono) {
    if (code == 0xCC) return mono ? ToMono(s) : s;  // a plain copy keeps the source's alpha
    // Operations other than a plain copy work on the colour bits only, and the alpha byte is
    // forced to opaque; otherwise an XOR of two opaque pixels would leave alpha 0.
    uint32_t r = 0xFF000000u | (Rop3(code, p, s, d) & 0x00FFFFFFu);
    return mono ? ToMono(r) : r;
}

// A plain copy of the same size from another surface of colour pixels, the
// commonest blit by far (every double-buffered paint ends with one): whole
// rows at once, with what the general loop below would give. False, having
// done nothing, when the copy is not of that kind.
bool CopyUnscaled(Dc* d, cairo_surface_t* target, int x, int y, int width, int height, Dc* s, int srcX, int srcY) {
    if (!s) return false;
    cairo_surface_t* from = TargetOf(s);
    // A copy within one surface is refused because rows copied in place could overwrite source
    // rows not yet read; Blit's general path reads from a snapshot instead. Monochrome on either
    // side needs colour conversion, which a row copy can't do.
    if (!from || from == target || TargetIsMono(d) || TargetIsMono(s)) return false;
    const int sx = srcX + s->state.origin.x, sy = srcY + s->state.origin.y;
    PixelView in(from);
    const RECT dev = ToDevice(d, RECT{x, y, x + width, y + height});
    Rects rects = Area(d, x, y, width, height);
    PixelView out(target);
    for (int k = 0; k < rects.count; ++k) {
        const cairo_rectangle_int_t r = rects[k];
        // Pixels the source does not have leave the target as it is.
        const int left = std::max(r.x, dev.left - sx), right = std::min(r.x + r.width, dev.left - sx + in.width);
        // Example: with dev.left 10 and sx -3, source column 0 lands on target column 13, so the
        // span starts no earlier than 13. The row copy then reads from sx + (13 - 10) = 0. A span
        // with no source columns is skipped.
        if (left >= right) continue;
        for (int py = r.y; py < r.y + r.height; ++py) {
            const int row = sy + (py - dev.top);
            if (row < 0 || row >= in.height) continue;
            std::memcpy(out.Row(py) + left, in.Row(row) + sx + (left - dev.left),
                        static_cast<size_t>(right - left) * sizeof(uint32_t));
        }
    }
    out.Done();
    return true;
}

// Negative extents mirror the image. TRUE is also returned when there is nothing to draw on or
// read from; FALSE means that a DC handle was not valid.
BOOL Blit(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
          DWORD rop) {
    Dc* d = AsDc(dest);
    if (!d) return FALSE;
    uint8_t code = RopCode(rop);
    if (code == 0xCC && width > 0 && height > 0 && srcWidth == width && srcHeight == height) {
        // A plain copy from wholly inside a colour surface: CopyUnscaled below
        // writes every pixel it may draw in (a copy within one bitmap has
        // reached it as the source here).
        Dc* s = AsDc(src);
        cairo_surface_t* from = s ? TargetOf(s) : nullptr;
        if (from && !TargetIsMono(d) && !TargetIsMono(s)) {
            const int sx = srcX + s->state.origin.x, sy = srcY + s->state.origin.y;
            // The whole source rectangle has to lie inside its surface, because missing source
            // pixels leave the target as it was and the area would then not be fully covered.
            // WillCover is told before TargetOf(d) is asked for, the order FillDeviceRegion also
            // keeps.
            if (sx >= 0 && sy >= 0 && sx + width <= cairo_image_surface_get_width(from) &&
                sy + height <= cairo_image_surface_get_height(from))
                WillCover(d, ToDevice(d, RECT{x, y, x + width, y + height}));
        }
    }
    cairo_surface_t* target = TargetOf(d);
    if (!target) return TRUE;
    bool usesSource = UsesSource(code);
    int sxCount = std::abs(srcWidth), syCount = std::abs(srcHeight);
    // When CopyUnscaled declines, it has written nothing, so the general path below can start
    // afresh with the same arguments.
    if (code == 0xCC && width > 0 && height > 0 && srcWidth == width && srcHeight == height &&
        CopyUnscaled(d, target, x, y, width, height, AsDc(src), srcX, srcY))
        return TRUE;
    Source source;
    if (usesSource) {
        Dc* s = AsDc(src);
        if (!s) return FALSE;
        // With a negative width the rectangle extends left of srcX: srcX 10 and width -4 cover
        // columns 6 to 9, so loading starts at 6.
        int sx0 = srcWidth < 0 ? srcX + srcWidth : srcX;
        int sy0 = srcHeight < 0 ? srcY + srcHeight : srcY;
        // The block is loaded before the first target pixel is written, so a blit that overlaps
        // itself still reads the old pixels.
        if (!source.Load(s, sx0, sy0, sxCount, syCount)) return TRUE;
    }
    // Mirroring happens only when the two signs differ; if both source and destination are
    // reversed, the two flips cancel out.
    bool flipX = (width < 0) != (srcWidth < 0);
    bool flipY = (height < 0) != (srcHeight < 0);
    int dx0 = width < 0 ? x + width : x, dy0 = height < 0 ? y + height : y;
    int dw = std::abs(width), dh = std::abs(height);
    if (dw == 0 || dh == 0) return TRUE;
    bool destMono = TargetIsMono(d);
    Brush* brush = d->state.brush;
    // A null brush has no pattern to combine, so an operation that needs one succeeds without
    // drawing.
    if (UsesPattern(code) && brush->null) return TRUE;
    uint32_t pattern = PixelOf(brush->color);
    uint32_t textPixel = PixelOf(d->state.textColor), bkPixel = PixelOf(d->state.bkColor);
    // source.dc is still null when the operation uses no source, in which case this value is never
    // read.
    uint32_t srcBk = source.dc ? PixelOf(source.dc->state.bkColor) : 0;
    RECT dev = ToDevice(d, RECT{dx0, dy0, dx0 + dw, dy0 + dh});
    Rects rects = Area(d, dx0, dy0, dw, dh);
    PixelView v(target);
    for (int k = 0; k < rects.count; ++k) {
        cairo_rectangle_int_t r = rects[k];
        for (int py = r.y; py < r.y + r.height; ++py) {
            uint32_t* row = v.Row(py);
            int j = py - dev.top;
            // A flipped row index counts from the far edge before scaling: with dh 4, row 0 reads
            // as row 3.
            int sj = usesSource ? MapIndex(flipY ? dh - 1 - j : j, dh, syCount) : 0;
            for (int px = r.x; px < r.x + r.width; ++px) {
                uint32_t s = 0;
                if (usesSource) {
                    int i = px - dev.left;
                    int si = MapIndex(flipX ? dw - 1 - i : i, dw, sxCount);
                    // A source pixel that doesn't exist leaves the target pixel alone instead of
                    // painting it black.
                    if (!source.Inside(si, sj)) continue;
                    s = source.At(si, sj);
                    // From monochrome to colour, black source pixels take the target DC's text
                    // colour and the others its background colour. The other way round, pixels
                    // matching the source DC's background colour turn white and the rest black.
                    if (source.mono && !destMono) s = (s & 0xFFFFFF) ? bkPixel : textPixel;
                    else if (!source.mono && destMono) s = (s | 0xFF000000u) == srcBk ? 0xFFFFFFFFu : 0xFF000000u;
                }
                // The pattern is one solid colour worked out before the loops, so it does not vary
                // with the position.
                row[px] = Apply(code, pattern, s, row[px], destMono);
            }
        }
    }
    v.Done();
    return TRUE;
}

// Scales the source smoothly (for the halftone mode of a plain copy).
BOOL SmoothStretch(Dc* d, int x, int y, int width, int height, Dc* s, int srcX, int srcY, int srcWidth, int srcHeight) {
    cairo_surface_t* source = TargetOf(s);
    if (!source) return TRUE;
    int sx = srcX + s->state.origin.x, sy = srcY + s->state.origin.y;
    int sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    // Moves the start to the left edge of a reversed rectangle, since `part` is cut out with
    // positive sizes. The sign itself is still used below for the scale.
    if (srcWidth < 0) sx += srcWidth;
    if (srcHeight < 0) sy += srcHeight;
    // Only the source rectangle takes part: its edges repeat outwards.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(source, sx, sy, sw, sh);
    cairo_t* cr = CairoFor(d);
    if (!cr) {
        cairo_surface_destroy(part);
        return TRUE;
    }
    RECT dev = ToDevice(d, RECT{x, y, x + width, y + height});
    // The clip uses the smaller edge and absolute sizes because a negative width or height leaves
    // the device rectangle's edges reversed.
    cairo_rectangle(cr, std::min(dev.left, dev.right), std::min(dev.top, dev.bottom), std::abs(width),
                    std::abs(height));
    cairo_clip(cr);
    cairo_translate(cr, dev.left, dev.top);
    // The scale keeps its sign, and a negative one mirrors the image about the translated origin.
    double scaleX = static_cast<double>(width) / srcWidth, scaleY = static_cast<double>(height) / srcHeight;
    cairo_scale(cr, scaleX, scaleY);
    // For width 20 and srcWidth -10 the scale is -2. Shifting by -10 puts the part's column 0 at
    // -10, which lands at 20, and its column 10 at 0, which lands at 0: the image is mirrored and
    // fills exactly 0 to 20.
    if (srcWidth < 0) cairo_translate(cr, srcWidth, 0);
    if (srcHeight < 0) cairo_translate(cr, 0, srcHeight);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // The source operator replaces the target's pixels, alpha included, as a plain copy does; the
    // default operator would blend them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(part);
    return TRUE;
}

// Takes a logical rectangle and a ready pixel value, then fills whatever part of it the DC may
// draw in. FillRect, FrameRect, EdgeRing and the inside of Rectangle all come through here.
void FillDeviceRegion(Dc* d, const RECT& logical, uint32_t pixel) {
    WillCover(d, ToDevice(d, logical));
    cairo_surface_t* target = TargetOf(d);
    if (!target) return;
    if (TargetIsMono(d)) pixel = ToMono(pixel);
    cairo_region_t* region = DrawableRegion(d, ToDevice(d, logical));
    FillRegionPixels(target, region, pixel);
    cairo_region_destroy(region);
}

// Plots device pixels of one colour through the DC's clipping.
struct Plotter {
    explicit Plotter(Dc* dc) : dc(dc), target(TargetOf(dc)) {
        if (target) {
            // A rectangle this large asks for the DC's entire drawable region. The bounds are half
            // the int range so that right minus left, 0x7FFFFFFE, still fits in 32 bits.
            region = DrawableRegion(dc, RECT{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF});
            view = std::make_unique<PixelView>(target);
        }
    }
    // Done and the release of the region happen here, so the pixel view stays open for the
    // plotter's whole life. Both exist only if there was a target.
    ~Plotter() {
        if (target) {
            view->Done();
            cairo_region_destroy(region);
        }
    }
    // Points outside the drawable region, or with no target at all, are dropped silently, so
    // callers may pass coordinates that fall off the surface. The pixel is stored as given, with
    // no monochrome conversion.
    void Set(int x, int y, uint32_t pixel) {
        if (target && cairo_region_contains_point(region, x, y)) view->Row(y)[x] = pixel;
    }
    void Invert(int x, int y) {
        // The XOR flips the colour bits and leaves alpha as it is, so a second call on the same
        // point restores the pixel.
        if (target && cairo_region_contains_point(region, x, y)) view->Row(y)[x] ^= 0x00FFFFFFu;
    }
    Dc* dc;
    cairo_surface_t* target;
    cairo_region_t* region = nullptr;
    std::unique_ptr<PixelView> view;
};

// A one-pixel line from (x0, y0) up to but not including (x1, y1), device
// coordinates; dashes follow the pen's style.
void PlotLine(Plotter& plot, int x0, int y0, int x1, int y1, const Pen& pen) {
    uint32_t pixel = PixelOf(pen.color);
    // Bresenham's method: dx is positive, dy negative, and err holds the balance between the axes.
    // From (0, 0) to (4, 2) it plots (0, 0), (1, 1), (2, 1) and (3, 2), then stops at the end
    // point. A line of no length plots nothing.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int step = 0;
    // Dots run 3 on and 3 off; any other style that isn't solid runs 18 on and 6 off. For the
    // latter, steps 0 to 17 draw, 18 to 23 leave a gap, and 24 starts again.
    int on = pen.style == PS_DOT ? 3 : 18, off = pen.style == PS_DOT ? 3 : 6;
    while (!(x0 == x1 && y0 == y1)) {
        bool draw = pen.style == PS_SOLID || (step % (on + off)) < on;
        if (draw) {
            // A wider pen stamps a square around each point. Width 3 covers offsets -1 to 1, while
            // an even width reaches one further right and down: width 2 covers 0 to 1.
            int half = (pen.width - 1) / 2;
            for (int oy = -half; oy < pen.width - half; ++oy)
                for (int ox = -half; ox < pen.width - half; ++ox) plot.Set(x0 + ox, y0 + oy, pixel);
        }
        ++step;
        // Both tests use the error from before this step, so x and y can advance together for a
        // diagonal move. Reading err again for the second test would change the path.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// One ring of an edge: the top and left sides in one colour, the bottom and
// right sides (which own the corners they share) in the other.
void EdgeRing(Dc* d, const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // For a ring of (0, 0, 10, 10) the top covers columns 0 to 8 and the left side rows 0 to 8,
    // while the bottom and right sides run 0 to 9. The far ends of the top and left are left out
    // even if the neighbouring side isn't requested.
    if (flags & BF_TOP) FillDeviceRegion(d, RECT{r.left, r.top, r.right - 1, r.top + 1}, PixelOf(topLeft));
    if (flags & BF_LEFT) FillDeviceRegion(d, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, PixelOf(topLeft));
    if (flags & BF_BOTTOM) FillDeviceRegion(d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, PixelOf(bottomRight));
    if (flags & BF_RIGHT) FillDeviceRegion(d, RECT{r.right - 1, r.top, r.right, r.bottom}, PixelOf(bottomRight));
}

// Looks for a real brush object first, then for a system-colour brush. `color` is written only
// when one is found, so callers must test the result before using it.
Brush* BrushOf(HBRUSH h, COLORREF& color) {
    Brush* b = As<Brush>(h, Kind::Brush);
    if (!b) b = SysBrush(h);
    if (b) color = b->color;
    return b;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return Blit(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
    Dc* d = AsDc(dest);
    Dc* s = AsDc(src);
    if (!d) return FALSE;
    if (srcWidth == 0 || srcHeight == 0 || width == 0 || height == 0) return TRUE;
    // Sizes are compared without their signs, so a mirrored copy of equal size is not a stretch
    // and goes to Blit, which copies its pixels exactly.
    bool stretched = std::abs(width) != std::abs(srcWidth) || std::abs(height) != std::abs(srcHeight);
    // Smoothing mixes neighbouring colours, so it is kept to plain copies in HALFTONE mode onto
    // colour targets. Every other stretch picks the nearest pixel in Blit, whatever the stretch
    // mode.
    if (stretched && s && rop == SRCCOPY && d->state.stretchMode == HALFTONE && !TargetIsMono(d))
        return SmoothStretch(d, x, y, width, height, s, srcX, srcY, srcWidth, srcHeight);
    return Blit(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

int SetStretchBltMode(HDC hdc, int mode) {
    Dc* d = AsDc(hdc);
    // Valid modes start at 1, so the 0 returned on failure can't be mistaken for a previous mode.
    if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(d->state.stretchMode, mode);
}

int GetStretchBltMode(HDC hdc) {
    Dc* d = AsDc(hdc);
    return d ? d->state.stretchMode : 0;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // Operations that read a source are refused, because Blit is given a null source DC below.
    if (UsesSource(RopCode(rop))) return FALSE;
    return Blit(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend) {
    Dc* d = AsDc(dest);
    Dc* s = AsDc(src);
    if (!d || !s || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0 || blend.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cairo_surface_t* target = TargetOf(d);
    if (!target || width == 0 || height == 0) return TRUE;
    Source source;
    // The snapshot also makes blending within one surface work, since the source pixels are read
    // before any are changed.
    if (!source.Load(s, srcX, srcY, srcWidth, srcHeight)) return TRUE;
    // The source rectangle must lie inside the source.
    if (source.x < 0 || source.y < 0 || source.x + srcWidth > source.sw || source.y + srcHeight > source.sh) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint32_t constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    RECT dev = ToDevice(d, RECT{x, y, x + width, y + height});
    Rects rects = Area(d, x, y, width, height);
    PixelView v(target);
    for (int k = 0; k < rects.count; ++k) {
        cairo_rectangle_int_t r = rects[k];
        for (int py = r.y; py < r.y + r.height; ++py) {
            uint32_t* row = v.Row(py);
            int sj = MapIndex(py - dev.top, height, srcHeight);
            for (int px = r.x; px < r.x + r.width; ++px) {
                uint32_t sp = source.At(MapIndex(px - dev.left, width, srcWidth), sj);
                // Without AC_SRC_ALPHA the source's alpha byte is ignored and each pixel counts as
                // opaque, leaving the constant alpha alone to set the strength.
                if (!perPixel) sp |= 0xFF000000u;
                uint32_t dp = row[px];
                // Source channels (premultiplied) scaled by the constant alpha,
                // then over the destination.
                uint32_t out = 0;
                // Adding 127 before dividing by 255 rounds to the nearest value. An opaque white
                // pixel at constant 128 gives sa 128 and channels of 128; over a target channel of
                // 200 that adds (200 * 127 + 127) / 255 = 100, making 228.
                uint32_t sa = ((sp >> 24) * constant + 127) / 255;
                for (int shift = 0; shift <= 24; shift += 8) {
                    uint32_t sc = shift == 24 ? sa : (((sp >> shift) & 0xFF) * constant + 127) / 255;
                    uint32_t dc = (dp >> shift) & 0xFF;
                    uint32_t c = sc + (dc * (255 - sa) + 127) / 255;
                    // The clamp keeps a channel from carrying into the next one, which could
                    // happen when a source channel is larger than its pixel's alpha.
                    out |= std::min<uint32_t>(c, 255) << shift;
                }
                row[px] = out;
            }
        }
    }
    v.Done();
    return TRUE;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* meshes, ULONG meshCount, ULONG mode) {
    Dc* d = AsDc(hdc);
    if (!d || !vertices || !meshes || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cairo_surface_t* target = TargetOf(d);
    auto* rectsIn = static_cast<GRADIENT_RECT*>(meshes);
    // All indices are checked before anything is drawn, so a bad entry late in the mesh can't
    // leave the earlier rectangles painted.
    for (ULONG m = 0; m < meshCount; ++m) {
        if (rectsIn[m].UpperLeft >= vertexCount || rectsIn[m].LowerRight >= vertexCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (!target) return TRUE;
    bool mono = TargetIsMono(d);
    for (ULONG m = 0; m < meshCount; ++m) {
        TRIVERTEX a = vertices[rectsIn[m].UpperLeft], b = vertices[rectsIn[m].LowerRight];
        // The rectangle may be given from either corner: colours follow the
        // vertex at each end.
        if (b.x < a.x && mode == GRADIENT_FILL_RECT_H) std::swap(a, b);
        // Only the axis of the gradient decides the swap. The other axis has no effect on the
        // colours, and the min and max below put its edges in order.
        if (b.y < a.y && mode == GRADIENT_FILL_RECT_V) std::swap(a, b);
        RECT logical{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        RECT dev = ToDevice(d, logical);
        int span = mode == GRADIENT_FILL_RECT_H ? dev.right - dev.left : dev.bottom - dev.top;
        if (span <= 0) continue;
        Rects rects(DrawableRegion(d, dev));
        // One colour per column (or row): 16-bit components interpolated,
        // then their high bytes.
        std::vector<uint32_t> colors(span);
        for (int i = 0; i < span; ++i) {
            auto mix = [&](COLOR16 c0, COLOR16 c1) {
                // For red from 0 to 0xFF00 over 4 pixels the bytes are 0, 63, 127 and 191: the end
                // colour is approached but not reached. The 64-bit product is needed because a
                // component difference times a wide span can exceed 32 bits.
                return static_cast<uint32_t>((c0 + (static_cast<int64_t>(c1) - c0) * i / span) >> 8) & 0xFF;
            };
            uint32_t p = 0xFF000000u | mix(a.Red, b.Red) << 16 | mix(a.Green, b.Green) << 8 | mix(a.Blue, b.Blue);
            colors[i] = mono ? ToMono(p) : p;
        }
        PixelView v(target);
        for (int k = 0; k < rects.count; ++k) {
            cairo_rectangle_int_t r = rects[k];
            if (mode == GRADIENT_FILL_RECT_V) {
                // Rows of one colour come in runs (a page's background
                // changes colour every few rows): each run is filled whole.
                for (int py = r.y; py < r.y + r.height;) {
                    // Colours are indexed from dev.top, not from r.y, so a clipped part shows the
                    // same shades it would have in the whole rectangle.
                    const uint32_t color = colors[py - dev.top];
                    int end = py + 1;
                    while (end < r.y + r.height && colors[end - dev.top] == color) ++end;
                    FillPixels(v, r.x, py, r.width, end - py, color);
                    py = end;
                }
                continue;
            }
            // In a horizontal gradient every row is the same, so each one copies the slice of
            // `colors` that lies under this part of the region.
            for (int py = r.y; py < r.y + r.height; ++py)
                std::copy_n(colors.data() + (r.x - dev.left), r.width, v.Row(py) + r.x);
        }
        v.Done();
    }
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
    Dc* d = AsDc(dest);
    Dc* s = AsDc(src);
    // Mirrored or empty rectangles are errors here, unlike in StretchBlt, which accepts both.
    if (!d || !s || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cairo_surface_t* target = TargetOf(d);
    if (!target) return TRUE;
    Source source;
    if (!source.Load(s, srcX, srcY, srcWidth, srcHeight)) return TRUE;
    RECT dev = ToDevice(d, RECT{x, y, x + width, y + height});
    Rects rects = Area(d, x, y, width, height);
    PixelView v(target);
    for (int k = 0; k < rects.count; ++k) {
        cairo_rectangle_int_t r = rects[k];
        for (int py = r.y; py < r.y + r.height; ++py) {
            int sj = MapIndex(py - dev.top, height, srcHeight);
            for (int px = r.x; px < r.x + r.width; ++px) {
                int si = MapIndex(px - dev.left, width, srcWidth);
                if (!source.Inside(si, sj)) continue;
                uint32_t sp = source.At(si, sj);
                // Only the three colour bytes are compared, so alpha plays no part in the match.
                // Sampling takes whole source pixels, so a stretch creates no blended shades that
                // would miss the key colour.
                if ((ColorOf(sp) & 0xFFFFFF) == (transparent & 0xFFFFFF)) continue;
                // Copied pixels are made opaque whatever alpha the source held.
                v.Row(py)[px] = sp | 0xFF000000u;
            }
        }
    }
    v.Done();
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* d = AsDc(hdc);
    COLORREF color = 0;
    Brush* b = BrushOf(brush, color);
    if (!d || !rect || !b) return 0;
    // A null brush paints nothing but still counts as success, so the result is 1; 0 is kept for a
    // bad DC, rectangle or brush.
    if (!b->null) FillDeviceRegion(d, *rect, PixelOf(color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* d = AsDc(hdc);
    COLORREF color = 0;
    Brush* b = BrushOf(brush, color);
    if (!d || !rect || !b) return 0;
    if (b->null || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    const RECT& r = *rect;
    uint32_t p = PixelOf(color);
    // The four sides are one pixel thick and lie inside the rectangle. They overlap at the
    // corners, which does no harm because all use the same colour.
    FillDeviceRegion(d, RECT{r.left, r.top, r.right, r.top + 1}, p);
    FillDeviceRegion(d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p);
    FillDeviceRegion(d, RECT{r.left, r.top, r.left + 1, r.bottom}, p);
    FillDeviceRegion(d, RECT{r.right - 1, r.top, r.right, r.bottom}, p);
    return 1;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* d = AsDc(hdc);
    if (!d) return FALSE;
    if (previous) *previous = d->state.position;
    d->state.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* d = AsDc(hdc);
    if (!d) return FALSE;
    POINT from = d->state.position;
    // The position moves to the end point even when a null pen draws nothing, so a chain of LineTo
    // calls keeps its shape.
    d->state.position = POINT{x, y};
    if (d->state.pen->style == PS_NULL) return TRUE;
    Plotter plot(d);
    // Positions are stored in logical units and the origin is added only now, so changing the
    // origin between MoveToEx and LineTo shifts the starting point as well.
    POINT o = d->state.origin;
    PlotLine(plot, from.x + o.x, from.y + o.y, x + o.x, y + o.y, *d->state.pen);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* d = AsDc(hdc);
    if (!d) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    Pen* pen = d->state.pen;
    bool outline = pen->style != PS_NULL;
    // Without a pen the filled area ends one pixel short at the right and bottom.
    RECT inner = outline ? RECT{left + 1, top + 1, right - 1, bottom - 1} : RECT{left, top, right - 1, bottom - 1};
    // With a pen, (0, 0, 10, 10) fills pixels 1 to 8 and leaves 0 and 9 to the outline. Small
    // rectangles may have no inside left, and then only the outline is drawn.
    if (!d->state.brush->null && inner.right > inner.left && inner.bottom > inner.top)
        FillDeviceRegion(d, inner, PixelOf(d->state.brush->color));
    if (outline) {
        Plotter plot(d);
        POINT o = d->state.origin;
        int l = left + o.x, t = top + o.y, r = right - 1 + o.x, b = bottom - 1 + o.y;
        // The sides are drawn as a closed loop. PlotLine leaves out its end point, and the next
        // side starts on exactly that point, so no corner is missed.
        PlotLine(plot, l, t, r, t, *pen);
        PlotLine(plot, r, t, r, b, *pen);
        PlotLine(plot, r, b, l, b, *pen);
        PlotLine(plot, l, b, l, t, *pen);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    Dc* d = AsDc(hdc);
    if (!d || !rect) return FALSE;
    RECT r = *rect;
    const COLORREF light = EdgeColor(COLOR_3DLIGHT), hilight = EdgeColor(COLOR_3DHIGHLIGHT),
                   shadow = EdgeColor(COLOR_3DSHADOW), dark = EdgeColor(COLOR_3DDKSHADOW);
    bool outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    bool inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (outer) {
        // If both outer bits are given, sunken wins. The two styles differ only in the colours
        // handed to EdgeRing.
        if (edge & BDR_SUNKENOUTER) EdgeRing(d, r, flags, shadow, hilight);
        else EdgeRing(d, r, flags, light, dark);
    }
    RECT in = r;
    if (outer) {
        // The rectangle shrinks only on the sides that are drawn, so the inner ring still reaches
        // the border where a side was left out.
        if (flags & BF_LEFT) ++in.left;
        if (flags & BF_TOP) ++in.top;
        if (flags & BF_RIGHT) --in.right;
        if (flags & BF_BOTTOM) --in.bottom;
    }
    if (inner) {
        if (edge & BDR_SUNKENINNER) EdgeRing(d, in, flags, dark, light);
        else EdgeRing(d, in, flags, hilight, shadow);
        if (flags & BF_LEFT) ++in.left;
        if (flags & BF_TOP) ++in.top;
        if (flags & BF_RIGHT) --in.right;
        if (flags & BF_BOTTOM) --in.bottom;
    }
    // The caller gets back what remains inside the edge: with both rings on all four sides, (0, 0,
    // 20, 20) becomes (2, 2, 18, 18).
    if (flags & BF_ADJUST) *rect = in;
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    Dc* d = AsDc(hdc);
    if (!d || !rect) return FALSE;
    // Every other pixel of the border is inverted, so drawing twice restores.
    Plotter plot(d);
    POINT o = d->state.origin;
    int l = rect->left + o.x, t = rect->top + o.y, r = rect->right - 1 + o.x, b = rect->bottom - 1 + o.y;
    if (r < l || b < t) return TRUE;
    for (int x = l; x <= r; ++x) {
        // The sum of the device coordinates picks the pixels, so the dots form a checkerboard that
        // continues unbroken around the corners.
        if (((x + t) & 1) == 0) plot.Invert(x, t);
        // When the rectangle is one row high, top and bottom are the same row; inverting it twice
        // would erase it, hence the b != t test.
        if (b != t && ((x + b) & 1) == 0) plot.Invert(x, b);
    }
    // The sides leave out the first and last rows, whose corner pixels were already handled above
    // and would be flipped back.
    for (int y = t + 1; y < b; ++y) {
        if (((l + y) & 1) == 0) plot.Invert(l, y);
        if (r != l && ((r + y) & 1) == 0) plot.Invert(r, y);
    }
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
    Dc* d = AsDc(hdc);
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!d || !i) return FALSE;
    // A size of 0 means the icon's own size. DrawIcon relies on this by passing 0 for both.
    if (width == 0) width = i->width;
    if (height == 0) height = i->height;
    cairo_t* cr = CairoFor(d);
    if (!cr) return TRUE;
    RECT dev = ToDevice(d, RECT{x, y, x + width, y + height});
    cairo_rectangle(cr, dev.left, dev.top, width, height);
    cairo_clip(cr);
    cairo_translate(cr, dev.left, dev.top);
    cairo_scale(cr, static_cast<double>(width) / i->width, static_cast<double>(height) / i->height);
    cairo_set_source_surface(cr, i->surface, 0, 0);
    // The smoother filter is asked for only when the size really changes.
    if (width != i->width || height != i->height) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // The mask alone draws the icon's shape in black.
    if ((flags & DI_NORMAL) == DI_MASK) {
        // Setting a plain colour replaces the context's source and drops its hold on the icon
        // pattern. The extra reference keeps the pattern alive for cairo_mask and is released
        // right after.
        cairo_pattern_t* shape = cairo_pattern_reference(cairo_get_source(cr));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_mask(cr, shape);
        cairo_pattern_destroy(shape);
    } else {
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* d = AsDc(hdc);
    if (!d) return CLR_INVALID;
    cairo_surface_t* target = TargetOf(d);
    if (!target) return CLR_INVALID;
    POINT p{x + d->state.origin.x, y + d->state.origin.y};
    // A one-pixel region answers whether the point can be drawn on. The test has to come before
    // Row is indexed, because the coordinates may lie outside the surface.
    cairo_region_t* region = DrawableRegion(d, RECT{p.x, p.y, p.x + 1, p.y + 1});
    bool inside = !cairo_region_is_empty(region);
    cairo_region_destroy(region);
    if (!inside) return CLR_INVALID;
    PixelView v(target);
    return ColorOf(v.Row(p.y)[p.x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* d = AsDc(hdc);
    if (!d) return CLR_INVALID;
    Plotter plot(d);
    POINT p{x + d->state.origin.x, y + d->state.origin.y};
    // The point is tested here as well as in Set, because Set drops it silently while the caller
    // must be told with CLR_INVALID.
    if (!plot.target || !cairo_region_contains_point(plot.region, p.x, p.y)) return CLR_INVALID;
    // Converting before the write lets the function return the colour really stored: on a
    // monochrome target, pure red comes back as black.
    uint32_t pixel = TargetIsMono(d) ? ToMono(PixelOf(color)) : PixelOf(color);
    plot.Set(p.x, p.y, pixel);
    return ColorOf(pixel);
}
