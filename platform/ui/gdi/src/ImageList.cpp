// Image lists over premultiplied images: a masked-out pixel is transparent,
// so drawing is one composite whatever the list's depth.
#include "platform/ui/ImageList.h"

#include <mutex>
#include <unordered_set>

#include "GdiObjects.h"

using namespace zuvo::gdi;

// Keeps lists of equal-sized cairo surfaces and draws them onto device contexts. A list becomes a
// usable handle when ImageList_Create puts it in g_lists, and the calls that take a handle look it
// up there before touching the list. Bitmaps are cut into tiles with their transparency settled at
// that moment, so drawing needs only the stored pixels and the optional background colour. The
// list owns its surfaces and releases them on replace, remove and destroy.
struct IMAGELIST {
    int width = 0;
    int height = 0;
    UINT flags = 0;
    // CLR_NONE means nothing is painted behind the images.
    COLORREF background = CLR_NONE;
    std::vector<cairo_surface_t*> images;
};

namespace {

std::mutex g_imageListLock;
std::unordered_set<IMAGELIST*> g_lists;

// Compares the pointer with the registered ones without following it, so a null or already
// destroyed handle yields nullptr.
IMAGELIST* Live(HIMAGELIST list) {
    std::lock_guard lock(g_imageListLock);
    return g_lists.count(list) ? list : nullptr;
}

// Cuts image `index` out of a bitmap; a mask pixel that is white (or, for a
// colour key, a pixel of that colour) becomes transparent. A list without
// ILC_MASK keeps every pixel. 24-bit lists drop any alpha of the source.
cairo_surface_t* CutImage(IMAGELIST* l, Bitmap* image, Bitmap* mask, bool keyed, COLORREF key, int index) {
    cairo_surface_t* out = NewSurface(l->width, l->height);
    PixelView src(image->Surface());
    std::unique_ptr<PixelView> m = mask ? std::make_unique<PixelView>(mask->Surface()) : nullptr;
    PixelView dst(out);
    bool masked = (l->flags & ILC_MASK) != 0;
    // The 0xFE mask takes the ILC_MASK bit out of the comparison; every depth other than
    // ILC_COLOR32 counts as opaque, not just 24-bit.
    bool opaque = (l->flags & 0xFE) != ILC_COLOR32;
    for (int y = 0; y < l->height; ++y) {
        for (int x = 0; x < l->width; ++x) {
            // Images lie side by side in the bitmap: with width 16, column 3 of image 2 is source
            // column 35.
            int sx = index * l->width + x;
            uint32_t p = sx < src.width && y < src.height ? src.Row(y)[sx] : 0;
            if (opaque) p = (ColorOf(p) == 0 && (p >> 24) == 0) ? 0xFF000000u : PixelOf(ColorOf(p));
            bool clear = false;
            if (masked && m && sx < m->width && y < m->height) clear = (m->Row(y)[sx] & 0xFFFFFF) == 0xFFFFFF;
            // The key is compared with the source pixel, not with p, and the key's top byte is
            // ignored.
            if (masked && keyed) clear = (ColorOf(src.Row(y)[sx]) & 0xFFFFFF) == (key & 0xFFFFFF);
            // Premultiplied transparency needs the colour channels at zero too, hence 0 for the
            // whole pixel.
            dst.Row(y)[x] = clear ? 0 : p;
        }
    }
    dst.Done();
    return out;
}

// Returns the index of the first image added, or -1. Only whole tiles count: a 50-pixel-wide
// bitmap in a 16-pixel list adds three images and its last two columns are ignored, as are rows
// below the list's height.
int AddFrom(HIMAGELIST list, HBITMAP image, HBITMAP mask, bool keyed, COLORREF key) {
    IMAGELIST* l = Live(list);
    auto* b = As<Bitmap>(image, Kind::Bitmap);
    auto* m = As<Bitmap>(mask, Kind::Bitmap);
    if (!l || !b || b->width < l->width || b->height < l->height) return -1;
    int first = static_cast<int>(l->images.size());
    for (int i = 0; i < b->width / l->width; ++i) l->images.push_back(CutImage(l, b, m, keyed, key, i));
    return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    // Widened before multiplying so the product cannot overflow int; 4096 by 4096 is the largest
    // square accepted.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 24)) return nullptr;
    auto* l = new IMAGELIST;
    l->width = width;
    l->height = height;
    l->flags = flags;
    std::lock_guard lock(g_imageListLock);
    g_lists.insert(l);
    return l;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    {
        std::lock_guard lock(g_imageListLock);
        // The erase decides who frees the list: a second destroy of the same handle finds nothing
        // and returns FALSE.
        if (!g_lists.erase(list)) return FALSE;
    }
    for (auto* s : list->images) cairo_surface_destroy(s);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    IMAGELIST* l = Live(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    IMAGELIST* l = Live(list);
    if (!l || !width || !height) return FALSE;
    *width = l->width;
    *height = l->height;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return AddFrom(list, image, mask, false, 0); }

// The colour key takes effect only in a list created with ILC_MASK.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    return AddFrom(list, image, nullptr, true, mask);
}

// Index -1 appends; any other valid index replaces that image and keeps its position.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    IMAGELIST* l = Live(list);
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!l || !i || index < -1 || index >= static_cast<int>(l->images.size())) return -1;
    cairo_surface_t* out = NewSurface(l->width, l->height);
    cairo_t* cr = cairo_create(out);
    // Set before the source, because cairo fixes a source's placement by the matrix in force when
    // it is set. A 32-pixel icon in a 16-pixel list is scaled by 0.5.
    cairo_scale(cr, static_cast<double>(l->width) / i->width, static_cast<double>(l->height) / i->height);
    cairo_set_source_surface(cr, i->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (index == -1) {
        l->images.push_back(out);
        return static_cast<int>(l->images.size()) - 1;
    }
    cairo_surface_destroy(l->images[index]);
    l->images[index] = out;
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    IMAGELIST* l = Live(list);
    if (!l || index < -1 || index >= static_cast<int>(l->images.size())) return FALSE;
    if (index == -1) {
        for (auto* s : l->images) cairo_surface_destroy(s);
        l->images.clear();
        return TRUE;
    }
    cairo_surface_destroy(l->images[index]);
    // Later images move down by one, so indexes a caller holds past this one change: after
    // removing 1, old image 2 is image 1.
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

// Returns the previous colour; CLR_NONE can mean either no earlier background or an unknown list.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    IMAGELIST* l = Live(list);
    return l ? std::exchange(l->background, color) : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
    IMAGELIST* l = Live(list);
    Dc* dc = AsDc(hdc);
    if (!l || !dc || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    cairo_t* cr = CairoFor(dc);
    if (!cr) return TRUE;
    RECT dev = ToDevice(dc, RECT{x, y, x + l->width, y + l->height});
    // Only the device origin is used; the size stays in list pixels, so images are not scaled by
    // the mapping. The clip confines the paints below, which would otherwise cover everything the
    // context can reach.
    cairo_rectangle(cr, dev.left, dev.top, l->width, l->height);
    cairo_clip(cr);
    // A list background colour shows through transparent pixels unless the
    // caller asks for transparency.
    if (l->background != CLR_NONE && !(style & ILD_TRANSPARENT)) {
        COLORREF c = l->background;
        cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
        cairo_paint(cr);
    }
    cairo_set_source_surface(cr, l->images[index], dev.left, dev.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
    IMAGELIST* l = Live(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return nullptr;
    auto* icon = new Icon;
    icon->width = l->width;
    icon->height = l->height;
    // The icon gets its own copy of the pixels, so it outlives changes to the list; DestroyIcon
    // unregisters it.
    icon->surface = NewSurface(l->width, l->height);
    cairo_t* cr = cairo_create(icon->surface);
    cairo_set_source_surface(cr, l->images[index], 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    Register(icon);
    return reinterpret_cast<HICON>(icon);
}
