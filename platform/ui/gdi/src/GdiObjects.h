// The objects behind drawing handles, and the pixel helpers every drawing
// call shares.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/Gdi.h"

namespace zuvo::gdi {

enum class Kind { Bitmap, Brush, Pen, Font, Region, Icon, Dc };

// The values last used, by key, up to a number of them; the least recently
// used goes first. Not locked: each user keeps it under a lock of its own.
template <typename Value>
class Recent {
public:
    explicit Recent(size_t limit) : m_limit(limit) {}
    Value* Find(const std::string& key) {
        auto found = m_map.find(key);
        if (found == m_map.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, found->second.place);
        return &found->second.value;
    }
    void Keep(const std::string& key, Value value) {
        if (m_map.count(key)) return;
        if (m_map.size() >= m_limit) {
            m_map.erase(m_order.back());
            m_order.pop_back();
        }
        m_order.push_front(key);
        m_map.emplace(key, Entry{std::move(value), m_order.begin()});
    }

private:
    struct Entry {
        Value value;
        std::list<std::string>::iterator place;
    };
    size_t m_limit;
    std::list<std::string> m_order;  // the most recently used first
    std::unordered_map<std::string, Entry> m_map;
};

// What the caches keep and hand out: one reference of the drawing
// libraries' objects, released when its holder goes.
struct ReleaseObject {
    void operator()(void* object) const { g_object_unref(object); }
};
struct ReleaseSurface {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ReleaseDescription {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using HeldLayout = std::unique_ptr<PangoLayout, ReleaseObject>;
using HeldSurface = std::unique_ptr<cairo_surface_t, ReleaseSurface>;
using HeldDescription = std::unique_ptr<PangoFontDescription, ReleaseDescription>;

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct Dc;

// A bitmap's pixels are one ARGB32 image surface (premultiplied alpha).
// A bitmap made without bits is black, but its pixels are written black only
// when something first needs them: its first drawing most often covers it
// whole (a double buffer's background, a face's strip), and then nothing has
// to be written twice (see WillCover).
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    // The pixels, written black first if nothing has written them yet: every
    // reader and every drawing reaches them through here.
    cairo_surface_t* Surface();
    // Takes a new surface: its pixels written, or, when `black`, none of them
    // yet, read as black.
    void SetSurface(cairo_surface_t* s, bool black = false);
    int width = 0;
    int height = 0;
    int bitsPixel = 32;          // what GetObject reports
    bool monochrome = false;     // 1 bit per pixel: black or white pixels only
    uint8_t* dibBits = nullptr;  // the caller-visible bits of a DIB section (owned)
    bool bottomUp = false;
    Dc* selectedInto = nullptr;

private:
    friend void WillCover(Dc* dc, const RECT& device);
    cairo_surface_t* surface_ = nullptr;
    // The pixels are still to be written black. Readers of one bitmap on
    // several threads stay safe: the first writes it black under a lock.
    std::atomic<bool> unwritten_{false};
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    COLORREF color = 0;
    bool null = false;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    ~Font() override;
    LOGFONTW logFont{};
    PangoFontDescription* description = nullptr;  // resolved on first use
    int ascent = 0;
    int descent = 0;
    int emHeight = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int dotsWidth = -1;  // the width of "...", measured on first use
    // What decides the font's pixels (its LOGFONT up to the face name's
    // end), set as it is resolved: fonts alike share shaped text by it.
    std::string textKey;
};

struct Region : Object {
    Region() : Object(Kind::Region), region(cairo_region_create()) {}
    ~Region() override { cairo_region_destroy(region); }
    cairo_region_t* region;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    ~Icon() override {
        if (surface) cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr;  // premultiplied colours, transparent outside the mask
    int width = 0;
    int height = 0;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
    Bitmap* bitmap = nullptr;
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    POINT origin{0, 0};
    POINT position{0, 0};
    cairo_region_t* clip = nullptr;  // device coordinates; null: no clipping
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    ~Dc() override;
    DcState state;
    std::vector<DcState> saved;
    HWND window = nullptr;                     // window DCs
    cairo_surface_t* windowSurface = nullptr;  // the window's pixels (referenced)
    RECT windowArea{0, 0, 0, 0};               // device rectangle of the window's surface that the DC may reach
    bool frame = false;                        // draws on the whole window (frame included), not its client area
    // Window DCs: the device rectangles drawing may have reached so far (null:
    // none), so that a display sends out only what changed.
    cairo_region_t* drawn = nullptr;
    bool memory = false;
};

// ---- Handle table ----------------------------------------------------------

void Register(Object* object);
// Removes and deletes; false when the object was not live.
bool Unregister(Object* object);
Object* Lookup(const void* handle);
// Replaces a pen, brush or font about to be deleted in every DC that holds it.
void ForgetInDcs(Object* object);

template <class T>
T* As(const void* handle, Kind kind) {
    Object* o = Lookup(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* AsDc(HDC h) { return As<Dc>(h, Kind::Dc); }

// ---- Pixels ------------------------------------------------------------------

inline uint32_t PixelOf(COLORREF c) {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF ColorOf(uint32_t p) {
    uint32_t a = p >> 24;
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (a != 0 && a != 0xFF) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
    }
    return RGB(r, g, b);
}

// A surface's pixels for direct access; flushed on construction, marked dirty
// by Done().
struct PixelView {
    explicit PixelView(cairo_surface_t* s);
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride); }
    void Done() const { cairo_surface_mark_dirty(surface); }
    cairo_surface_t* surface;
    unsigned char* data;
    int stride;
    int width;
    int height;
};

// The surface a DC draws on (its bitmap or its window), or null.
cairo_surface_t* TargetOf(Dc* dc);
// The device rectangles a DC may draw in, inside `area` (device
// coordinates): the target's bounds, the window's area, and the clip region.
// Every drawing call asks for them first: on a window DC they count as drawn.
cairo_region_t* DrawableRegion(Dc* dc, const RECT& area);
// Said by a drawing call just before it reaches the DC's target, when it
// writes every pixel of `device` that the DC may draw in, with pixels that do
// not depend on what was there (nothing may stop it between this call and
// the writing): a bitmap whose pixels were never written, wholly inside
// `device` and not clipped, need not be made black first. A drawing that
// reads its own target reaches it (so has it written) before saying this.
void WillCover(Dc* dc, const RECT& device);
// Logical rectangle to device rectangle (viewport origin applied).
RECT ToDevice(Dc* dc, const RECT& r);
// A cairo context on the DC's target, clipped to its drawable region, in
// device coordinates; null when there is nothing to draw on.
cairo_t* CairoFor(Dc* dc);

// Fills a rectangle of the view's pixels, a whole rectangle per call.
void FillPixels(const PixelView& v, int x, int y, int width, int height, uint32_t pixel);
// Fills device rectangles of a region with an opaque colour.
void FillRegionPixels(cairo_surface_t* s, cairo_region_t* region, uint32_t pixel);

// The default objects of a new DC.
Brush* StockBrush(int index);
Pen* StockPen(int index);
Font* StockFont(int index);
Bitmap* StockBitmap();
// The window system's system-colour brushes (GetSysColorBrush, COLOR_x + 1)
// as brushes of ours; null for any other handle.
Brush* SysBrush(const void* handle);

cairo_surface_t* NewSurface(int width, int height);
// A new ARGB32 surface (at least 1 by 1) whose pixels are left for the caller
// to write, every one of them, before anything reads them.
cairo_surface_t* NewUnwrittenSurface(int width, int height);
// A new surface whose every pixel is `pixel` (premultiplied ARGB32).
cairo_surface_t* NewFilledSurface(int width, int height, uint32_t pixel);
// A new ARGB32 surface with the pixels of an image surface.
cairo_surface_t* CopySurface(cairo_surface_t* source);

// Fonts (GdiText.cpp).
PangoContext* TextContext();
void ResolveFont(Font* font);

// A DC drawing on a window's pixels (or, with no surface, the screen's DC).
HDC NewWindowDc(HWND hwnd, cairo_surface_t* surface, const RECT& area);

// Window surfaces (GdiWindow.cpp).
cairo_surface_t* WindowSurface(HWND hwnd, RECT& area);

}  // namespace zuvo::gdi
