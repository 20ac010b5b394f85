// Device contexts of windows and of the screen, painting, and window dumps.
// Each window's client area has pixels of its own; a dump lays the
// children's pixels over their parent's.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "GdiObjects.h"
#include "platform/Paths.h"
#include "platform/WinError.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PaintRegion.h"
#include "platform/ui/ScrollBarPaint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/WindowMessages.h"

using namespace zuvo::gdi;

namespace {

struct WindowPixels {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
};

// Kept for the whole process (never destroyed at exit, so no window's
// pixels are freed under a painter that still runs).
std::mutex& g_lock = *new std::mutex;
std::unordered_map<HWND, WindowPixels>& g_windows = *new std::unordered_map<HWND, WindowPixels>;
// The whole window's pixels (frame, caption and edges), for windows that have
// a non-client area; the client area's own pixels lie over them.
std::unordered_map<HWND, WindowPixels>& g_frames = *new std::unordered_map<HWND, WindowPixels>;
size_t g_purgeAt = 64;

// The largest image the drawing library makes: a window beyond it keeps
// pixels for this much of itself only.
constexpr LONG kMaxPixels = 32767;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

int PixelSize(LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, kMaxPixels)); }

// Pixels of windows that are gone are dropped now and then.
void PurgeLocked() {
    if (g_windows.size() < g_purgeAt) return;
    for (auto it = g_windows.begin(); it != g_windows.end();) {
        if (!IsWindow(it->first)) {
            cairo_surface_destroy(it->second.surface);
            it = g_windows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = g_frames.begin(); it != g_frames.end();) {
        if (!IsWindow(it->first)) {
            cairo_surface_destroy(it->second.surface);
            it = g_frames.erase(it);
        } else {
            ++it;
        }
    }
    g_purgeAt = std::max<size_t>(64, g_windows.size() * 2);
}

LRESULT EraseWithClassBrush(HWND hwnd, HDC dc) {
    HBRUSH brush = zuvo::ui::ClassBackground(hwnd);
    if (!brush) return 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    return 1;
}

void DefaultPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

// Where the client area lies in the window (its top-left corner) and the window's size.
bool WindowLayout(HWND hwnd, POINT& clientAt, SIZE& window, SIZE& client) {
    RECT wr{}, cr{};
    if (!GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return false;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    clientAt = POINT{origin.x - wr.left, origin.y - wr.top};
    window = SIZE{wr.right - wr.left, wr.bottom - wr.top};
    client = SIZE{cr.right, cr.bottom};
    return true;
}

bool HasNonClient(HWND hwnd) {
    POINT at;
    SIZE window, client;
    return WindowLayout(hwnd, at, window, client) &&
           (at.x != 0 || at.y != 0 || window.cx != client.cx || window.cy != client.cy);
}

cairo_surface_t* FrameSurface(HWND hwnd, RECT& area) {
    POINT at;
    SIZE window, client;
    if (!hwnd || !IsWindow(hwnd) || !WindowLayout(hwnd, at, window, client)) return nullptr;
    int w = PixelSize(window.cx), h = PixelSize(window.cy);
    std::lock_guard lock(g_lock);
    WindowPixels& pixels = g_frames[hwnd];
    if (!pixels.surface || pixels.width != w || pixels.height != h) {
        if (pixels.surface) cairo_surface_destroy(pixels.surface);
        pixels = WindowPixels{NewFilledSurface(w, h, kWhite), w, h};
    }
    area = RECT{0, 0, w, h};
    return cairo_surface_reference(pixels.surface);
}

// DefWindowProc's WM_NCPAINT in the plain classic look: the frame's edges,
// the caption with its text and close box, the menu bar's band, the client edge.
void NonClientPaint(HWND hwnd) {
    POINT at;
    SIZE window, client;
    if (!WindowLayout(hwnd, at, window, client) || !HasNonClient(hwnd)) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    RECT all{0, 0, window.cx, window.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const int clientEdge = (ex & WS_EX_CLIENTEDGE) ? 2 : 0;
    const int frame = std::max<int>(0, at.x - clientEdge);
    if (ex & WS_EX_STATICEDGE) {
        // A one-pixel sunken edge, inside a border when there is one.
        RECT edge = all;
        if (frame >= 2) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    } else if (frame >= 2) {
        DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
    } else if (frame == 1) {
        HBRUSH b = GetSysColorBrush(COLOR_WINDOWFRAME);
        FrameRect(dc, &all, b);
    }
    int top = frame;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const int height = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        RECT caption{frame, frame, window.cx - frame, frame + height - 1};
        const bool active = GetActiveWindow() == hwnd;
        FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        WCHAR text[256];
        int n = GetWindowTextW(hwnd, text, 256);
        RECT textRect{caption.left + 4, caption.top, caption.right - height - 2, caption.bottom};
        DrawTextW(dc, text, n, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (style & WS_SYSMENU) {
            // The close box: a raised square with an x.
            RECT box{caption.right - height + 2, caption.top + 2, caption.right - 2, caption.bottom - 2};
            FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, u"x", 1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        SelectObject(dc, old);
        DeleteObject(font);
        top = caption.bottom + 1;
    }
    // What lies between the caption and the client area is the menu bar's band.
    if (at.y - clientEdge > top) {
        RECT band{frame, top, window.cx - frame, at.y - clientEdge};
        FillRect(dc, &band, GetSysColorBrush(COLOR_MENU));
        if (auto paint = zuvo::ui::GetMenuBarHooks().paint)
            if (HMENU menu = GetMenu(hwnd)) paint(hwnd, menu, dc, band);
    }
    // The scroll bars beside the client area, and the square where they meet.
    zuvo::ui::ScrollBarParts vertical, horizontal;
    const bool hasVertical = zuvo::ui::GetNonClientScrollBar(hwnd, SB_VERT, &vertical);
    const bool hasHorizontal = zuvo::ui::GetNonClientScrollBar(hwnd, SB_HORZ, &horizontal);
    if (hasVertical) zuvo::gdi::DrawScrollBar(dc, vertical);
    if (hasHorizontal) zuvo::gdi::DrawScrollBar(dc, horizontal);
    if (hasVertical && hasHorizontal) {
        RECT corner{vertical.bar.left, horizontal.bar.top, vertical.bar.right, horizontal.bar.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (clientEdge) {
        RECT edge{at.x - 2, at.y - 2, at.x + client.cx + 2, at.y + client.cy + 2};
        if (hasVertical) edge.right += vertical.bar.right - vertical.bar.left;
        if (hasHorizontal) edge.bottom += horizontal.bar.bottom - horizontal.bar.top;
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    ReleaseDC(hwnd, dc);
}

// Background erasing and the default WM_PAINT are ours to give the window system.
const bool g_hooksInstalled = [] {
    zuvo::ui::PaintHooks hooks;
    hooks.eraseBackground = EraseWithClassBrush;
    hooks.defaultPaint = DefaultPaint;
    hooks.nonClientPaint = NonClientPaint;
    zuvo::ui::SetPaintHooks(hooks);
    return true;
}();

// Copies the part of `source` (its top-left at `at` in the output) that lies
// in `region` (output coordinates) to the output, pixel for pixel: a window's
// pixels are opaque, so what lies under them does not show.
void CopyPixels(const PixelView& out, cairo_surface_t* source, POINT at, const cairo_region_t* region) {
    PixelView in(source);
    cairo_rectangle_int_t bounds{at.x, at.y, in.width, in.height};
    cairo_region_t* part = cairo_region_create_rectangle(&bounds);
    cairo_region_intersect(part, region);
    cairo_rectangle_int_t whole{0, 0, out.width, out.height};
    cairo_region_intersect_rectangle(part, &whole);
    const int n = cairo_region_num_rectangles(part);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(part, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(out.Row(y) + r.x, in.Row(y - at.y) + (r.x - at.x), static_cast<size_t>(r.width) * 4);
    }
    cairo_region_destroy(part);
}

// Draws a window whose client area's top-left lies at `clientAt` in the
// output into what is left of `open` (output coordinates), and takes the
// window's area out of `open`. What lies in front goes first, so that every
// pixel is written once: the children (the first child is the top of the
// z-order; a WS_EX_TRANSPARENT child lets its siblings show through, so it
// goes after them), each inside its parent's client area, then the client
// area, then the frame.
void Compose(const PixelView& out, HWND hwnd, POINT clientAt, cairo_region_t* open) {
    POINT at;
    SIZE window, clientSize;
    if (!WindowLayout(hwnd, at, window, clientSize)) return;
    RECT area{};
    cairo_surface_t* client = WindowSurface(hwnd, area);
    if (!client) return;
    cairo_rectangle_int_t clientBox{clientAt.x, clientAt.y, area.right, area.bottom};
    cairo_region_t* inClient = cairo_region_copy(open);
    cairo_region_intersect_rectangle(inClient, &clientBox);
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    std::stable_partition(children.begin(), children.end(), [](HWND c) {
        return (static_cast<DWORD>(GetWindowLongW(c, GWL_EXSTYLE)) & WS_EX_TRANSPARENT) == 0;
    });
    for (HWND child : children) {
        if (cairo_region_is_empty(inClient)) break;
        if (!(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & WS_VISIBLE)) continue;
        POINT origin{0, 0};
        MapWindowPoints(child, hwnd, &origin, 1);
        Compose(out, child, POINT{clientAt.x + origin.x, clientAt.y + origin.y}, inClient);
    }
    CopyPixels(out, client, clientAt, inClient);
    cairo_region_destroy(inClient);
    cairo_surface_destroy(client);
    cairo_region_subtract_rectangle(open, &clientBox);
    const POINT windowAt{clientAt.x - at.x, clientAt.y - at.y};
    if (HasNonClient(hwnd)) {
        RECT frameArea{};
        if (cairo_surface_t* frame = FrameSurface(hwnd, frameArea)) {
            CopyPixels(out, frame, windowAt, open);
            cairo_surface_destroy(frame);
        }
    }
    cairo_rectangle_int_t windowBox{windowAt.x, windowAt.y, window.cx, window.cy};
    cairo_region_subtract_rectangle(open, &windowBox);
}

// Whether the window's client area has pixels already.
bool HasPixels(HWND hwnd) {
    std::lock_guard lock(g_lock);
    auto found = g_windows.find(hwnd);
    return found != g_windows.end() && found->second.surface;
}

}  // namespace

namespace zuvo::gdi {

cairo_surface_t* WindowSurface(HWND hwnd, RECT& area) {
    RECT client{};
    if (!hwnd || !IsWindow(hwnd) || !GetClientRect(hwnd, &client)) return nullptr;
    int w = PixelSize(client.right - client.left), h = PixelSize(client.bottom - client.top);
    std::lock_guard lock(g_lock);
    PurgeLocked();
    WindowPixels& pixels = g_windows[hwnd];
    if (!pixels.surface || pixels.width != w || pixels.height != h) {
        // A new or resized client area starts white; what was drawn stays
        // where it still fits.
        cairo_surface_t* s = NewFilledSurface(w, h, kWhite);
        if (pixels.surface) {
            cairo_t* cr = cairo_create(s);
            cairo_set_source_surface(cr, pixels.surface, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(pixels.surface);
        }
        pixels = WindowPixels{s, w, h};
    }
    area = RECT{0, 0, w, h};
    return cairo_surface_reference(pixels.surface);
}

}  // namespace zuvo::gdi

HDC GetDC(HWND hwnd) {
    if (!hwnd) return NewWindowDc(nullptr, nullptr, RECT{0, 0, 0, 0});
    // A window that shows nothing and has never shown gets no pixels yet:
    // all drawn on it is clipped away, and a dialog's hidden pages would
    // each be given a whole white client area for nothing. Its pixels are
    // made when it first shows (showing paints it).
    if (!zuvo::ui::IsDrawable(hwnd) && IsWindow(hwnd) && !HasPixels(hwnd)) {
        HDC hdc = NewWindowDc(hwnd, nullptr, RECT{0, 0, 0, 0});
        AsDc(hdc)->state.clip = cairo_region_create();
        return hdc;
    }
    RECT area{};
    cairo_surface_t* surface = WindowSurface(hwnd, area);
    if (!surface) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HDC hdc = NewWindowDc(hwnd, surface, area);
    // A hidden window, or one whose redrawing is off, shows nothing drawn.
    if (!zuvo::ui::IsDrawable(hwnd)) AsDc(hdc)->state.clip = cairo_region_create();
    return hdc;
}

HDC GetWindowDC(HWND hwnd) {
    // A window without a non-client area: its window and client areas are one.
    if (!hwnd || !HasNonClient(hwnd)) return GetDC(hwnd);
    RECT area{};
    cairo_surface_t* surface = FrameSurface(hwnd, area);
    if (!surface) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HDC hdc = NewWindowDc(hwnd, surface, area);
    AsDc(hdc)->frame = true;
    if (!zuvo::ui::IsDrawable(hwnd)) AsDc(hdc)->state.clip = cairo_region_create();
    return hdc;
}

int ReleaseDC(HWND, HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc || dc->memory) return 0;
    HWND drawn = dc->window;
    cairo_rectangle_int_t box{0, 0, 0, 0};
    if (dc->drawn) cairo_region_get_extents(dc->drawn, &box);
    const bool frame = dc->frame;
    if (!Unregister(dc)) return 0;
    // What was drawn may go out to a display: the part of the top-level
    // window it lies in (nothing when nothing was drawn; the display still
    // hears of it, as the window's children may have moved since).
    HWND root = drawn ? GetAncestor(drawn, GA_ROOT) : nullptr;
    if (!root) return 1;
    RECT rootRect{};
    POINT origin{0, 0};
    RECT drawnRect{};
    bool placed = GetWindowRect(root, &rootRect);
    if (frame) {
        placed = placed && GetWindowRect(drawn, &drawnRect);
        origin = POINT{drawnRect.left, drawnRect.top};
    } else {
        placed = placed && ClientToScreen(drawn, &origin);
    }
    if (!placed) {
        zuvo::ui::CurrentBackend().WindowDrawn(root);
        return 1;
    }
    RECT area{0, 0, 0, 0};
    if (box.width > 0 && box.height > 0) {
        area.left = box.x + origin.x - rootRect.left;
        area.top = box.y + origin.y - rootRect.top;
        area.right = area.left + box.width;
        area.bottom = area.top + box.height;
    }
    zuvo::ui::CurrentBackend().WindowAreaDrawn(root, area);
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    zuvo::ui::UpdateState update = zuvo::ui::TakeUpdateState(hwnd);
    HDC hdc = GetDC(hwnd);
    if (!hdc) return nullptr;
    // Drawing reaches only the part that needed it.
    Dc* dc = AsDc(hdc);
    cairo_region_t* region = cairo_region_create();
    for (const RECT& r : update.rects) {
        cairo_rectangle_int_t rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        cairo_region_union_rectangle(region, &rect);
    }
    if (dc->state.clip) cairo_region_intersect(region, dc->state.clip), cairo_region_destroy(dc->state.clip);
    dc->state.clip = region;
    cairo_rectangle_int_t box;
    cairo_region_get_extents(region, &box);
    ps->hdc = hdc;
    ps->rcPaint = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
    // When WM_ERASEBKGND leaves the background alone, the painter must erase it.
    if (update.erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

BOOL DumpWindowToPng(HWND hwnd, LPCWSTR path) {
    std::string host;
    POINT at;
    SIZE window, client;
    if (!IsWindow(hwnd) || !WindowLayout(hwnd, at, window, client) || !zuvo::fs::ToHostPath(path, host)) return FALSE;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    cairo_surface_t* out = NewSurface(PixelSize(window.cx), PixelSize(window.cy));
    zuvo::gdi::ComposeTopLevel(hwnd, out);
    bool written = cairo_surface_write_to_png(out, host.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    if (!written) SetLastError(ERROR_ACCESS_DENIED);
    return written ? TRUE : FALSE;
}

BOOL zuvo::gdi::ComposeTopLevel(HWND hwnd, cairo_surface_t* surface, const cairo_region_t* area) {
    POINT at;
    SIZE window, client;
    if (!surface || !IsWindow(hwnd) || !WindowLayout(hwnd, at, window, client)) return FALSE;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return FALSE;
    PixelView out(surface);
    cairo_rectangle_int_t whole{0, 0, window.cx, window.cy};
    cairo_region_t* open = cairo_region_create_rectangle(&whole);
    if (area) cairo_region_intersect(open, area);
    Compose(out, hwnd, at, open);
    cairo_region_destroy(open);
    out.Done();
    return TRUE;
}
