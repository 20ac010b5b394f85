// Drawing handles: the handle table, object creation and selection, DC state,
// regions and clipping.
#include "GdiObjects.h"

#include <pixman.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/WinError.h"
#include "platform/ui/PaintRegion.h"

namespace zuvo::gdi {

namespace {

// Keeps drawing objects on the heap and hands their addresses out as handles, with a process-wide
// table telling which addresses are live. A handle coming in from a caller is looked up there
// before it is used; creation functions build an object and register it, and deletion unregisters
// and frees it. A DC gathers the selected objects, origin and clip region, and drawing resolves it
// to one surface, either a window's or the selected bitmap's, limited by DrawableRegion. A
// bitmap's first black fill is put off until its surface is asked for, so code that needs pixels
// has to go through Bitmap::Surface. One non-recursive mutex guards both the table and the DC set,
// so nothing that registers or looks up may run while it is held.
std::mutex& TableLock() {
    static std::mutex m;
    return m;
}
std::unordered_set<const void*>& Table() {
    // Allocated once and not destroyed at exit, so objects used by other static destructors can
    // still be looked up and unregistered.
    static auto* t = new std::unordered_set<const void*>;
    return *t;
}
// The DCs among them: a deleted pen, brush or font is looked for in these
// alone, not in every object of the process.
std::unordered_set<Dc*>& Dcs() {
    static auto* d = new std::unordered_set<Dc*>;
    return *d;
}

}  // namespace

// Takes the table mutex, so a caller must not hold it already. From here on the address counts as
// a valid handle for every thread.
void Register(Object* object) {
    std::lock_guard lock(TableLock());
    Table().insert(object);
    if (object->kind == Kind::Dc) Dcs().insert(static_cast<Dc*>(object));
}

// Erasing and checking in one locked step decides who frees the object: of two deletes of the same
// handle, the second finds nothing and gets false. The kind is read only after the erase
// succeeded, so an unknown address is not dereferenced. The destructor runs after the mutex is
// released.
bool Unregister(Object* object) {
    {
        std::lock_guard lock(TableLock());
        if (Table().erase(object) == 0) return false;
        if (object->kind == Kind::Dc) Dcs().erase(static_cast<Dc*>(object));
    }
    delete object;
    return true;
}

// Compares the address with the table without reading through it, so any value a caller passes can
// be tested; unknown ones give null. The lock covers only the search: the returned pointer stays
// usable only until the object is deleted.
Object* Lookup(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard lock(TableLock());
    return Table().count(handle) ? static_cast<Object*>(const_cast<void*>(handle)) : nullptr;
}

// The surface goes first because a DIB section's surface draws straight on dibBits; the array must
// outlive it. Other bitmaps have null dibBits, which delete[] ignores.
Bitmap::~Bitmap() {
    if (surface_) cairo_surface_destroy(surface_);
    delete[] dibBits;
}

// Frees what the DC owns: the current clip, one separate clip per saved state, the window surface
// and the record of drawn areas. The selected brush, pen, font and bitmap are borrowed and stay
// alive.
Dc::~Dc() {
    if (state.clip) cairo_region_destroy(state.clip);
    for (auto& s : saved)
        if (s.clip) cairo_region_destroy(s.clip);
    if (windowSurface) cairo_surface_destroy(windowSurface);
    if (drawn) cairo_region_destroy(drawn);
}

// The flush completes pending library drawing before the memory is touched directly. Code that
// writes through the view calls Done() afterwards. The data pointer can be null for a surface in
// an error state, which FillWhole checks for.
PixelView::PixelView(cairo_surface_t* s) : surface(s) {
    cairo_surface_flush(s);
    data = cairo_image_surface_get_data(s);
    stride = cairo_image_surface_get_stride(s);
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
}

// Sizes below 1 are raised to 1, so an empty bitmap still has a real surface. The library clears
// the pixels to zero, which in this format is transparent, not opaque black.
cairo_surface_t* NewSurface(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
}

namespace {

// Only the address of this key matters; it ties the malloc'ed pixels to the surface so that they
// are freed together with it.
const cairo_user_data_key_t kOwnPixels{};

// A surface over pixels of ours, left for the caller to write whole (the
// drawing library clears a new image before anyone writes it: a window's or
// a bitmap's first colour, or a copy, written over that cost every new
// surface twice); null when the memory is not there.
cairo_surface_t* UnwrittenSurface(int width, int height, uint32_t*& pixels) {
    // ARGB32 takes four bytes a pixel, so a row has no padding. The library returns a negative
    // stride for a width it cannot handle, which ends here as null. Width and height must already
    // be at least 1.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return nullptr;
    pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(stride) * static_cast<size_t>(height)));
    if (!pixels) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kOwnPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        // The user data was not attached on this path, so destroying the surface does not free the
        // pixels and they are freed by hand. After success the surface owns them and nobody else
        // may free them.
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    return s;
}

// Writes every pixel of a surface of ours (rows end to end) with `pixel`.
void FillWhole(cairo_surface_t* s, uint32_t pixel) {
    PixelView v(s);
    if (!v.data) return;
    if (v.stride != v.width * 4) {
        FillPixels(v, 0, 0, v.width, v.height, pixel);
        v.Done();
        return;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(v.data);
    // The count is computed in size_t because pixman takes an int. Memset is used only when all
    // four bytes are equal: 0xFFFFFFFF passes, while opaque black 0xFF000000 has 0x0000 below and
    // 0xFF00 above and goes to pixman. If pixman declines or the count does not fit an int, a
    // plain fill does the job.
    const size_t count = static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
    // The rows lie end to end, so the buffer is filled as one run: a plain
    // loop of 32-bit stores is several times slower than the pixel library's
    // wide stores (every bitmap made without bits is black), and a fill row
    // by row pays its start-up once per row of a small bitmap.
    if ((pixel & 0xFF) == (pixel >> 8 & 0xFF) && (pixel & 0xFFFF) == pixel >> 16)
        std::memset(pixels, static_cast<int>(pixel & 0xFF), count * sizeof(uint32_t));
    else if (count > static_cast<size_t>(INT_MAX) ||
             !pixman_fill(pixels, static_cast<int>(count), 32, 0, 0, static_cast<int>(count), 1, pixel))
        std::fill_n(pixels, count, pixel);
    v.Done();
}

}  // namespace

// Does not return null. When the malloc route fails it falls back to the library's own allocation,
// which comes cleared, and if that fails too the result is a surface in an error state. Callers
// therefore test the status, and must not count on the contents until they have written every
// pixel.
cairo_surface_t* NewUnwrittenSurface(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    uint32_t* pixels = nullptr;
    cairo_surface_t* s = UnwrittenSurface(width, height, pixels);
    return s ? s : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

// A failed surface is handed back unfilled, so the caller still has to check its status and
// destroy it.
cairo_surface_t* NewFilledSurface(int width, int height, uint32_t pixel) {
    cairo_surface_t* s = NewUnwrittenSurface(width, height);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) FillWhole(s, pixel);
    return s;
}

// Paints the postponed opaque black the first time somebody needs the pixels. The first test is
// lock-free; its acquire pairs with the release store below, so a thread that sees false also sees
// the finished fill. The second test, under a mutex shared by all bitmaps, keeps two threads from
// filling twice and wiping out what one of them has drawn since.
cairo_surface_t* Bitmap::Surface() {
    if (unwritten_.load(std::memory_order_acquire)) {
        static std::mutex lock;
        std::lock_guard guard(lock);
        if (unwritten_.load(std::memory_order_relaxed)) {
            FillWhole(surface_, 0xFF000000u);
            unwritten_.store(false, std::memory_order_release);
        }
    }
    return surface_;
}

// Takes over the caller's reference and drops the old surface. Passing black as true means the
// pixels are still undefined and Surface() must fill them before anyone reads or draws.
void Bitmap::SetSurface(cairo_surface_t* s, bool black) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = s;
    unwritten_.store(black, std::memory_order_release);
}

// Call this before an opaque drawing that overwrites every pixel of the given device rectangle; it
// cancels the postponed black fill, which would be wasted. A clip region, a window DC or a
// rectangle missing even one edge leaves the fill pending. For an unwritten 10x10 bitmap,
// {0,0,10,10} or the mirrored {10,10,0,0} cancels it, while {0,0,10,9} does not. If the drawing
// then left pixels out, they would show undefined memory.
void WillCover(Dc* dc, const RECT& device) {
    Bitmap* b = dc->windowSurface ? nullptr : dc->state.bitmap;
    if (!b || b->stock || !b->unwritten_.load(std::memory_order_acquire) || dc->state.clip) return;
    const int left = std::min(device.left, device.right), right = std::max(device.left, device.right);
    const int top = std::min(device.top, device.bottom), bottom = std::max(device.top, device.bottom);
    if (left <= 0 && top <= 0 && right >= cairo_image_surface_get_width(b->surface_) &&
        bottom >= cairo_image_surface_get_height(b->surface_))
        b->unwritten_.store(false, std::memory_order_release);
}

// The caller owns the copy. ARGB32 images with at least one pixel are copied row by row into
// memory that was not cleared first; anything else, or a failed allocation, goes through the
// library.
cairo_surface_t* CopySurface(cairo_surface_t* source) {
    const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
    uint32_t* pixels = nullptr;
    cairo_surface_t* copy = cairo_image_surface_get_format(source) == CAIRO_FORMAT_ARGB32 && width > 0 && height > 0
                                ? UnwrittenSurface(width, height, pixels)
                                : nullptr;
    if (!copy) {
        copy = NewSurface(width, height);
        cairo_t* cr = cairo_create(copy);
        // SOURCE replaces the destination, alpha included; the default operator would blend
        // instead.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return copy;
    }
    cairo_surface_flush(source);
    const unsigned char* from = cairo_image_surface_get_data(source);
    // This stride can be negative for a bottom-up source, so the row offset is computed as signed.
    // With a stride of -8, row 2 lies 16 bytes before the data pointer.
    const int fromStride = cairo_image_surface_get_stride(source);
    const int toStride = cairo_image_surface_get_stride(copy);
    auto* to = reinterpret_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(to + static_cast<size_t>(y) * toStride, from + static_cast<ptrdiff_t>(y) * fromStride,
                    static_cast<size_t>(width) * 4);
    // The rows were written behind the library's back, so it has to be told that the pixels
    // changed.
    cairo_surface_mark_dirty(copy);
    return copy;
}

// The result is borrowed and must not be destroyed by the caller. A window surface wins over a
// bitmap, and a DC holding just the stock bitmap has no target, so drawing on it comes to nothing.
// Asking for a bitmap's surface also triggers its pending black fill, so WillCover has to come
// before this.
cairo_surface_t* TargetOf(Dc* dc) {
    if (dc->windowSurface) return dc->windowSurface;
    if (dc->state.bitmap && !dc->state.bitmap->stock) return dc->state.bitmap->Surface();
    return nullptr;
}

// The origin already includes the window's position on its surface. With a window area starting at
// (100,50) and no viewport offset, {0,0,10,10} becomes {100,50,110,60}.
RECT ToDevice(Dc* dc, const RECT& r) {
    return RECT{r.left + dc->state.origin.x, r.top + dc->state.origin.y, r.right + dc->state.origin.x,
                r.bottom + dc->state.origin.y};
}

// Takes an area in device units, in any corner order, and returns the part that may be drawn as a
// new region owned by the caller. It cuts first to the window area or bitmap size, then to the
// clip. For a window DC it also adds the result to dc->drawn, so asking counts as drawing.
cairo_region_t* DrawableRegion(Dc* dc, const RECT& area) {
    cairo_surface_t* s = TargetOf(dc);
    if (!s) return cairo_region_create();
    RECT a = area;
    if (a.right < a.left) std::swap(a.left, a.right);
    if (a.bottom < a.top) std::swap(a.top, a.bottom);
    cairo_rectangle_int_t r{a.left, a.top, a.right - a.left, a.bottom - a.top};
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    cairo_rectangle_int_t bounds{0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    if (dc->windowSurface)
        bounds = {dc->windowArea.left, dc->windowArea.top, dc->windowArea.right - dc->windowArea.left,
                  dc->windowArea.bottom - dc->windowArea.top};
    cairo_region_intersect_rectangle(region, &bounds);
    if (dc->state.clip) cairo_region_intersect(region, dc->state.clip);
    if (dc->windowSurface) {
        if (!dc->drawn) dc->drawn = cairo_region_create();
        cairo_region_union(dc->drawn, region);
        // Many scattered pieces (pixels set one by one) count as the box
        // around them: the display wants one area, and unions stay cheap.
        constexpr int kMaxPieces = 32;
        if (cairo_region_num_rectangles(dc->drawn) > kMaxPieces) {
            cairo_rectangle_int_t box;
            cairo_region_get_extents(dc->drawn, &box);
            cairo_region_destroy(dc->drawn);
            dc->drawn = cairo_region_create_rectangle(&box);
        }
    }
    return region;
}

cairo_t* CairoFor(Dc* dc) {
    cairo_surface_t* s = TargetOf(dc);
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    // The limits stand for "everywhere" yet keep the subtraction inside an int: 0x3FFFFFFF minus
    // -0x3FFFFFFF is 0x7FFFFFFE. INT_MIN and INT_MAX would overflow when the width is formed.
    cairo_region_t* region = DrawableRegion(dc, RECT{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF});
    int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_region_destroy(region);
    // The rectangles become the clip and the path is emptied. If the region had none, the empty
    // path clips everything away. No translation is set, so callers draw in device units; they
    // also destroy the context. For a window DC the whole drawable area now counts as drawn,
    // however little is painted.
    cairo_clip(cr);
    return cr;
}

// Does no clipping: the rectangle must lie inside the surface, or memory outside it is written.
// Pixman counts the stride in 32-bit units, hence the division, and may refuse, in which case the
// rows are filled one at a time. Done() is left to the caller, so several fills can share one
// view.
void FillPixels(const PixelView& v, int x, int y, int width, int height, uint32_t pixel) {
    if (width <= 0 || height <= 0) return;
    if (v.stride % 4 == 0 &&
        pixman_fill(reinterpret_cast<uint32_t*>(v.data), v.stride / 4, 32, x, y, width, height, pixel))
        return;
    for (int row = y; row < y + height; ++row) std::fill_n(v.Row(row) + x, width, pixel);
}

// The region must already be cut to the surface, as DrawableRegion does, because its rectangles
// are filled unchecked.
void FillRegionPixels(cairo_surface_t* s, cairo_region_t* region, uint32_t pixel) {
    PixelView v(s);
    int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        FillPixels(v, r.x, r.y, r.width, r.height, pixel);
    }
    v.Done();
}

namespace {

template <class T>
T* MakeStock() {
    auto* o = new T;
    o->stock = true;
    Register(o);
    return o;
}

}  // namespace

// The six brushes are made together on the first call, whichever index was asked for. Indexes 0 to
// 4 run from white to black and 5 is the brush that paints nothing; others give null, which lets
// GetStockObject try the next kind.
Brush* StockBrush(int index) {
    static Brush* brushes[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        static const COLORREF colors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                           RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i] = MakeStock<Brush>();
            if (i < 5) brushes[i]->color = colors[i];
            else brushes[i]->null = true;
        }
    });
    return index >= 0 && index < 6 ? brushes[index] : nullptr;
}

Pen* StockPen(int index) {
    static Pen* pens[3] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 3; ++i) pens[i] = MakeStock<Pen>();
        pens[0]->color = RGB(255, 255, 255);
        pens[1]->color = RGB(0, 0, 0);
        pens[2]->style = PS_NULL;
    });
    return index >= WHITE_PEN && index <= NULL_PEN ? pens[index - WHITE_PEN] : nullptr;
}

Font* StockFont(int index) {
    static Font* system = nullptr;
    static Font* gui = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        system = MakeStock<Font>();
        system->logFont.lfHeight = 16;
        system->logFont.lfWeight = FW_BOLD;
        gui = MakeStock<Font>();
        gui->logFont.lfHeight = -11;
        gui->logFont.lfWeight = FW_NORMAL;
        const char16_t face[] = u"MS Shell Dlg";
        // The end of the array includes the terminating zero, so the copied name is complete.
        std::copy(std::begin(face), std::end(face), system->logFont.lfFaceName);
        std::copy(std::begin(face), std::end(face), gui->logFont.lfFaceName);
    });
    return index == SYSTEM_FONT ? system : index == DEFAULT_GUI_FONT ? gui : nullptr;
}

// The placeholder a new memory DC starts with. TargetOf refuses stock bitmaps, so its single pixel
// is not drawn on, and many DCs can hold it at once.
Bitmap* StockBitmap() {
    static Bitmap* bitmap = [] {
        auto* b = MakeStock<Bitmap>();
        b->width = b->height = 1;
        b->bitsPixel = 1;
        b->monochrome = true;
        b->SetSurface(NewSurface(1, 1));
        return b;
    }();
    return bitmap;
}

// Turns a system colour handle into a real brush object, or null if the handle is not one. Each
// index gets one object that is reused, and its colour is read again on every call, so a changed
// system colour reaches DCs that already hold the brush.
Brush* SysBrush(const void* handle) {
    int index = 0;
    if (!zuvo::ui::IsSysColorBrush(static_cast<HBRUSH>(const_cast<void*>(handle)), &index)) return nullptr;
    static std::mutex lock;
    static std::unordered_map<int, Brush*> brushes;
    std::lock_guard guard(lock);
    Brush*& b = brushes[index];
    if (!b) b = MakeStock<Brush>();
    b->color = GetSysColor(index);
    return b;
}

// Must run before the object is freed, while its address cannot yet belong to a new object. The
// three defaults are fetched first because creating them registers them, which would deadlock
// under the table mutex. Saved states are searched too, since RestoreDC would otherwise bring the
// dead pointer back.
void ForgetInDcs(Object* object) {
    Brush* brush = StockBrush(WHITE_BRUSH);  // made before the table is locked
    Pen* pen = StockPen(BLACK_PEN);
    Font* font = StockFont(SYSTEM_FONT);
    auto forget = [&](DcState& st) {
        if (st.brush == object) st.brush = brush;
        if (st.pen == object) st.pen = pen;
        if (st.font == object) st.font = font;
    };
    std::lock_guard lock(TableLock());
    for (Dc* dc : Dcs()) {
        forget(dc->state);
        for (auto& saved : dc->saved) forget(saved);
    }
}

}  // namespace zuvo::gdi

using namespace zuvo::gdi;

namespace {

// The defaults are filled in before registration, so another thread walking the DC set finds no
// half-built state.
Dc* NewDc() {
    auto* dc = new Dc;
    dc->state.bitmap = StockBitmap();
    dc->state.brush = StockBrush(WHITE_BRUSH);
    dc->state.pen = StockPen(BLACK_PEN);
    dc->state.font = StockFont(SYSTEM_FONT);
    Register(dc);
    return dc;
}

// Null means "no clipping" and stays null; an empty region means "nothing may be drawn". The two
// must not be mixed up.
cairo_region_t* CopyRegion(const cairo_region_t* r) { return r ? cairo_region_copy(r) : nullptr; }

int RegionKind(const cairo_region_t* r) {
    int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The clip region of a DC as it stands, made explicit: without clipping,
// the whole target.
cairo_region_t* ExplicitClip(Dc* dc) {
    if (dc->state.clip) return cairo_region_copy(dc->state.clip);
    cairo_surface_t* s = TargetOf(dc);
    cairo_rectangle_int_t r{0, 0, 0, 0};
    if (s) r = {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    if (dc->windowSurface)
        r = {dc->windowArea.left, dc->windowArea.top, dc->windowArea.right - dc->windowArea.left,
             dc->windowArea.bottom - dc->windowArea.top};
    return cairo_region_create_rectangle(&r);
}

// Accepts corners in any order: (10, 0, 4, 8) gives x 4, y 0, width 6, height 8. Right and bottom
// edges are not part of the area.
cairo_rectangle_int_t Normalized(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return cairo_rectangle_int_t{l, t, r - l, b - t};
}

}  // namespace

// The DC takes over the surface reference and releases it when deleted. The area is the window's
// place on that surface, in surface pixels, and the origin starts at its corner so that the
// program's (0,0) is the window's top left. The default bitmap is removed because a window DC
// draws on the surface only.
HDC zuvo::gdi::NewWindowDc(HWND hwnd, cairo_surface_t* surface, const RECT& area) {
    Dc* dc = NewDc();
    dc->state.bitmap = nullptr;
    dc->window = hwnd;
    dc->windowSurface = surface;
    dc->windowArea = area;
    dc->state.origin = POINT{area.left, area.top};
    return reinterpret_cast<HDC>(dc);
}

// The reference DC is ignored. The memory flag is what later allows SelectObject to put a bitmap
// in.
HDC CreateCompatibleDC(HDC) {
    Dc* dc = NewDc();
    dc->memory = true;
    return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Releases the bitmap before the DC goes away; a stale owner pointer would keep it from being
    // deleted or selected anywhere else.
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == dc) dc->state.bitmap->selectedInto = nullptr;
    return Unregister(dc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc) return 0;
    DcState copy = dc->state;
    // Every state destroys its own clip, so the saved one needs a separate copy; sharing the
    // pointer would free it twice. The returned depth starts at 1, leaving 0 for failure.
    copy.clip = CopyRegion(dc->state.clip);
    dc->saved.push_back(copy);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // With three saves, -1 gives index 2, the latest, and 1 gives index 0, the first. A value of 0
    // gives -1 and is refused, as is anything beyond the stack.
    int index = saved < 0 ? count + saved : saved - 1;  // negative: relative to the latest save
    if (index < 0 || index >= count) return FALSE;
    // The clip's ownership moves with this plain copy. That is why the loop frees only the clips
    // above this entry, and the resize drops the entry itself without freeing its clip.
    DcState restored = dc->saved[index];
    for (int i = index + 1; i < count; ++i)
        if (dc->saved[i].clip) cairo_region_destroy(dc->saved[i].clip);
    dc->saved.resize(index);
    if (dc->state.clip) cairo_region_destroy(dc->state.clip);
    // A bitmap selected now stops being selected; the restored one is again.
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == dc) dc->state.bitmap->selectedInto = nullptr;
    dc->state = restored;
    if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = dc;
    return TRUE;
}

// Callers see an origin relative to the window, while the stored one is relative to the surface.
// With a window area at (100,50), setting (5,5) stores (105,55), and reading it back subtracts the
// corner again.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = POINT{dc->state.origin.x - dc->windowArea.left, dc->state.origin.y - dc->windowArea.top};
    dc->state.origin = POINT{x + dc->windowArea.left, y + dc->windowArea.top};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    Dc* dc = AsDc(hdc);
    if (!dc || !origin) return FALSE;
    *origin = POINT{dc->state.origin.x - dc->windowArea.left, dc->state.origin.y - dc->windowArea.top};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    Dc* dc = AsDc(hdc);
    if (!dc) return FALSE;
    // Read before the origin moves, so the caller gets the old value.
    if (previous) GetViewportOrgEx(hdc, previous);
    dc->state.origin.x += dx;
    dc->state.origin.y += dy;
    return TRUE;
}

// Reports a fixed 96 dots per inch and one 32-bit plane, whatever kind of DC it is. A colour count
// of -1 is the usual answer for more than 256 colours, and an index not listed gives 0.
int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = AsDc(hdc);
    if (!dc) return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case PLANES: return 1;
    case BITSPIXEL: return 32;
    case NUMCOLORS: return -1;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    default: return 0;
    }
}

HWND WindowFromDC(HDC hdc) {
    Dc* dc = AsDc(hdc);
    return dc ? dc->window : nullptr;
}

// Returns the object replaced, so the caller can put it back later. System colour handles are not
// in the table and are tried second. A bitmap refused by the rules below leaves the DC unchanged.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = AsDc(hdc);
    Object* o = Lookup(object);
    if (!o) o = SysBrush(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = dc->state;
    switch (o->kind) {
    case Kind::Brush: return std::exchange(s.brush, static_cast<Brush*>(o));
    case Kind::Pen: return std::exchange(s.pen, static_cast<Pen*>(o));
    case Kind::Font: return std::exchange(s.font, static_cast<Font*>(o));
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
        if (!dc->memory || (b->selectedInto && b->selectedInto != dc)) return nullptr;
        Bitmap* old = s.bitmap;
        // The old bitmap is released before the new one is marked, so selecting the same bitmap
        // again ends with it still marked. Stock bitmaps are not marked and so can sit in many
        // DCs.
        if (old && old->selectedInto == dc) old->selectedInto = nullptr;
        s.bitmap = b;
        if (!b->stock) b->selectedInto = dc;
        return old;
    }
    case Kind::Region:
        // Selecting a region sets the clipping; the result is the region's kind.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(o))));
    default: return nullptr;
    }
}

// DCs are refused here and go through DeleteDC, which also releases their bitmap. A region needs
// no search through the DCs, because selecting one copies it.
BOOL DeleteObject(HGDIOBJ object) {
    if (SysBrush(object)) return TRUE;  // the system's, never deleted
    Object* o = Lookup(object);
    if (!o || o->kind == Kind::Dc || o->kind == Kind::Icon) return FALSE;
    if (o->stock) return TRUE;  // stock objects outlive every delete
    // A selected bitmap cannot be deleted (the DC still draws on it).
    if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedInto) return FALSE;
    // A DC that still holds a deleted pen, brush or font (now or in a saved
    // state) falls back to the default one instead of using freed memory.
    if (o->kind == Kind::Brush || o->kind == Kind::Pen || o->kind == Kind::Font) ForgetInDcs(o);
    return Unregister(o) ? TRUE : FALSE;
}

// Brushes, pens and fonts use separate index ranges, so at most one of the three lookups answers.
HGDIOBJ GetStockObject(int index) {
    if (Brush* b = StockBrush(index)) return b;
    if (Pen* p = StockPen(index)) return p;
    if (Font* f = StockFont(index)) return f;
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = AsDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    Object* o = Lookup(object);
    if (!o) o = SysBrush(object);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Dc: return static_cast<Dc*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

namespace zuvo::gdi {

// Handles are gathered under the lock but their types are asked for afterwards, because
// GetObjectType takes the same mutex. Stock objects, system colour brushes included, are left out.
// Memory DCs and window DCs have different types and are counted apart.
size_t LiveObjectCount(DWORD type) {
    std::vector<HGDIOBJ> handles;
    {
        std::lock_guard lock(TableLock());
        for (const void* h : Table())
            if (!static_cast<const Object*>(h)->stock) handles.push_back(const_cast<void*>(h));
    }
    // A handle deleted meanwhile gives type 0 and is not counted.
    return static_cast<size_t>(
        std::count_if(handles.begin(), handles.end(), [type](HGDIOBJ h) { return ::GetObjectType(h) == type; }));
}

}  // namespace zuvo::gdi

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    Object* o = Lookup(object);
    if (!o) o = SysBrush(object);
    if (!o) return 0;
    // With no buffer the answer is the size needed; a buffer that is too small gets nothing and 0.
    // Otherwise exactly one record is copied and its size returned.
    auto give = [&](const void* record, int bytes) {
        if (!out) return bytes;
        if (size < bytes) return 0;
        std::memcpy(out, record, bytes);
        return bytes;
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        // Rows are padded to 16 bits: 10 pixels of 1 bit give (10 + 15) / 16 = 1 word, so 2 bytes,
        // and 5 pixels of 24 bits give 8 words, so 16 bytes.
        ds.dsBm.bmWidthBytes = ((b->width * b->bitsPixel + 15) / 16) * 2;
        if (b->dibBits) {
            ds.dsBm.bmWidthBytes = b->width * 4;
            ds.dsBm.bmBits = b->dibBits;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width;
            ds.dsBmih.biHeight = b->bottomUp ? b->height : -b->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->width * 4 * b->height);
            // The long record is given only when the caller's size has room for it; a smaller size
            // falls through to the plain BITMAP, which still carries the pointer to the bits. The
            // sign of biHeight tells the row order, positive for bottom-up.
            if (size >= static_cast<int>(sizeof(DIBSECTION))) return give(&ds, sizeof(DIBSECTION));
        }
        return give(&ds.dsBm, sizeof(BITMAP));
    }
    case Kind::Font: return give(&static_cast<Font*>(o)->logFont, sizeof(LOGFONTW));
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{b->null ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID), b->color, 0};
        return give(&lb, sizeof(lb));
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return give(&lp, sizeof(lp));
    }
    default: return 0;
    }
}

// The DC is only checked for being valid; the bitmap is 32-bit even if a monochrome one is
// selected in it.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (!AsDc(hdc) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

// Whatever the depth asked for, pixels are held as opaque 32-bit; bitsPixel only remembers the
// request. The product is formed in 64 bits and capped at 1 << 26 pixels, so 8192 x 8192 is just
// allowed. A zero width or height is accepted and gets a 1x1 surface, while the recorded size
// stays zero.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 8 && bitsPerPixel != 16) ||
        static_cast<int64_t>(width) * height > (1 << 26)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->width = width;
    b->height = height;
    b->bitsPixel = static_cast<int>(bitsPerPixel);
    b->monochrome = bitsPerPixel == 1;
    // Given bits write every pixel; without them the bitmap is black, opaque,
    // written so when first needed.
    const bool written = bits && width > 0 && height > 0;
    cairo_surface_t* surface = NewUnwrittenSurface(width, height);
    // Handed over before the status check, so that deleting the bitmap also destroys a failed
    // surface. The bitmap is not registered yet, so a plain delete is right there.
    b->SetSurface(surface, !written);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (written) {
        PixelView v(b->Surface());
        // Rows of the given depth, each padded to 16 bits, top-down.
        const auto* src = static_cast<const uint8_t*>(bits);
        // 3 pixels of 24 bits take 9 bytes, and (72 + 15) / 16 * 2 makes that 10; the tenth byte
        // is skipped.
        int rowBytes = ((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = src + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                uint32_t p = 0xFF000000u;
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted
                // right by 5. A set bit is white and a clear one black. For 32-bit input the
                // fourth byte is ignored and the alpha set to opaque.
                if (bitsPerPixel == 1) p = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
                else if (bitsPerPixel == 32)
                    p = 0xFF000000u | (row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16);
                else if (bitsPerPixel == 24)
                    p = 0xFF000000u | (row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16);
                v.Row(y)[x] = p;
            }
        }
        v.Done();
    }
    Register(b);
    return reinterpret_cast<HBITMAP>(b);
}

// Accepts only uncompressed 32-bit layouts. The caller's pointer is cleared first, so every
// failure leaves it null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int width = h.biWidth;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0 || h.biBitCount != 32 || h.biCompression != BI_RGB ||
        static_cast<int64_t>(width) * height > (1 << 26)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->width = width;
    b->height = height;
    b->bitsPixel = 32;
    b->bottomUp = h.biHeight > 0;
    int stride = width * 4;
    // The trailing parentheses zero the memory, so the program does not start with undefined
    // pixels.
    b->dibBits = new uint8_t[static_cast<size_t>(stride) * height]();
    // The section's bits are the surface's own memory; bottom-up rows are a
    // negative stride from the last row.
    unsigned char* first = b->bottomUp ? b->dibBits + static_cast<size_t>(stride) * (height - 1) : b->dibBits;
    // For 2x3 pixels bottom-up the stride is 8: the surface starts at byte 16 and steps by -8, so
    // its last row is at byte 0. Both sides share this memory without copying.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(first, CAIRO_FORMAT_ARGB32, width, height,
                                                                   b->bottomUp ? -stride : stride);
    b->SetSurface(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        delete b;
        return nullptr;
    }
    Register(b);
    // This is the start of the memory for either row order. It belongs to the bitmap and is gone
    // once the bitmap is deleted.
    if (bits) *bits = b->dibBits;
    return reinterpret_cast<HBITMAP>(b);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new Brush;
    // Keeps the three colour bytes and drops the top one.
    b->color = color & 0xFFFFFF;
    Register(b);
    return reinterpret_cast<HBRUSH>(b);
}

// Only solid and null styles are supported, and others give null. The hatch field is ignored. A
// null brush keeps its colour, but the flag marks it as painting nothing.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) return nullptr;
    HBRUSH h = CreateSolidBrush(brush->lbColor);
    reinterpret_cast<Brush*>(h)->null = brush->lbStyle == BS_NULL;
    return h;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new Pen;
    p->style = style;
    // Width 0 and negative widths become 1, the thinnest line.
    p->width = std::max(width, 1);
    p->color = color & 0xFFFFFF;
    Register(p);
    return reinterpret_cast<HPEN>(p);
}

// ---- Regions -----------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new Region;
    cairo_rectangle_int_t rect = Normalized(left, top, right, bottom);
    cairo_region_union_rectangle(r->region, &rect);
    Register(r);
    return reinterpret_cast<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    auto* d = As<Region>(dest, Kind::Region);
    auto* ra = As<Region>(a, Kind::Region);
    auto* rb = As<Region>(b, Kind::Region);
    if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
    // The result is built in a separate region and swapped in at the end, so dest may be the same
    // handle as a or b, as in adding b to a. An unknown mode leaves dest as it was. For RGN_COPY b
    // is not used and may be null.
    cairo_region_t* out = cairo_region_copy(ra->region);
    switch (mode) {
    case RGN_AND: cairo_region_intersect(out, rb->region); break;
    case RGN_OR: cairo_region_union(out, rb->region); break;
    case RGN_XOR: cairo_region_xor(out, rb->region); break;
    case RGN_DIFF: cairo_region_subtract(out, rb->region); break;
    case RGN_COPY: break;
    default: cairo_region_destroy(out); return ERROR;
    }
    cairo_region_destroy(d->region);
    d->region = out;
    return RegionKind(out);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto* r = As<Region>(region, Kind::Region);
    if (!r) return FALSE;
    cairo_region_destroy(r->region);
    cairo_rectangle_int_t rect = Normalized(left, top, right, bottom);
    r->region = cairo_region_create_rectangle(&rect);
    return TRUE;
}

// Left and top edges count as inside, right and bottom ones do not: a region from (0,0) to (10,10)
// contains (9,9) but not (10,10).
BOOL PtInRegion(HRGN region, int x, int y) {
    auto* r = As<Region>(region, Kind::Region);
    return r && cairo_region_contains_point(r->region, x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, LPRECT box) {
    auto* r = As<Region>(region, Kind::Region);
    if (!r || !box) return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r->region, &e);
    *box = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return RegionKind(r->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto* r = As<Region>(region, Kind::Region);
    if (!r) return ERROR;
    cairo_region_translate(r->region, dx, dy);
    return RegionKind(r->region);
}

// A null region removes the clipping. Otherwise the DC keeps its own copy, so the caller may
// change or delete the region afterwards. The viewport origin is not applied here, unlike in the
// rectangle functions below.
int SelectClipRgn(HDC hdc, HRGN region) {
    Dc* dc = AsDc(hdc);
    if (!dc) return ERROR;
    if (dc->state.clip) cairo_region_destroy(dc->state.clip);
    dc->state.clip = nullptr;
    if (!region) return SIMPLEREGION;
    auto* r = As<Region>(region, Kind::Region);
    if (!r) return ERROR;
    // Clip regions are in device units: a window DC's are relative to its window.
    dc->state.clip = cairo_region_copy(r->region);
    cairo_region_translate(dc->state.clip, dc->windowArea.left, dc->windowArea.top);
    return RegionKind(dc->state.clip);
}

// Takes logical coordinates. On an unclipped 100x100 bitmap with origin (0,0), excluding
// (0,0,10,100) leaves one rectangle from x = 10; excluding a square in the middle leaves a frame
// of several, reported as COMPLEXREGION.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = AsDc(hdc);
    if (!dc) return ERROR;
    cairo_region_t* clip = ExplicitClip(dc);
    RECT d = ToDevice(dc, RECT{left, top, right, bottom});
    cairo_rectangle_int_t r = Normalized(d.left, d.top, d.right, d.bottom);
    cairo_region_subtract_rectangle(clip, &r);
    if (dc->state.clip) cairo_region_destroy(dc->state.clip);
    dc->state.clip = clip;
    return RegionKind(clip);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = AsDc(hdc);
    if (!dc) return ERROR;
    // This is a copy, so the DC's current clip can be destroyed below without losing the result.
    // Intersecting can only shrink the clip; growing it again takes SelectClipRgn or RestoreDC.
    cairo_region_t* clip = ExplicitClip(dc);
    RECT d = ToDevice(dc, RECT{left, top, right, bottom});
    cairo_rectangle_int_t r = Normalized(d.left, d.top, d.right, d.bottom);
    cairo_region_intersect_rectangle(clip, &r);
    if (dc->state.clip) cairo_region_destroy(dc->state.clip);
    dc->state.clip = clip;
    return RegionKind(clip);
}

// Returns the bounding box in logical units by subtracting the origin. With the origin at
// (100,50), a clip starting at device (110,60) is reported as starting at (10,10). The box can
// cover more than a complex clip really allows.
int GetClipBox(HDC hdc, LPRECT box) {
    Dc* dc = AsDc(hdc);
    if (!dc || !box) return ERROR;
    cairo_region_t* clip = ExplicitClip(dc);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(clip, &e);
    int kind = RegionKind(clip);
    cairo_region_destroy(clip);
    *box = RECT{e.x - dc->state.origin.x, e.y - dc->state.origin.y, e.x + e.width - dc->state.origin.x,
                e.y + e.height - dc->state.origin.y};
    return kind;
}

// The 64-bit product cannot overflow for int inputs. Signs are set aside and half the divisor
// added before dividing: 5 * 3 / 2 gives (15 + 1) / 2 = 8, and -5 * 3 / 2 gives -8. The divisor is
// negated in 64 bits because INT_MIN has no positive int. A zero divisor or a result outside int
// gives -1, which can also be a genuine result.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Rounds half away from zero, as the product's platform does.
    int64_t half = (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t magnitude = (product < 0 ? -product : product) + half;
    int64_t result = magnitude / (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator);
    result = negative ? -result : result;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int>(result);
}
