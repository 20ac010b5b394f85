// Speed goals of drawing:
// - a full repaint of an 800 by 600 window of 30 child controls, each
//   drawing a bitmap, a gradient and a line of text on WM_PAINT
//   (goal: at most 1.5 times the same scene drawn with Cairo and Pango
//   directly, in the same run);
// - DrawTextW of a 40-character line against Pango directly.
// Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/Text.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kColumns = 6, kRows = 5;  // 30 controls
// Integer division gives 133 by 120 cells, so the six columns span 798 pixels and the last two on
// the right stay outside every control.
constexpr int kCellW = kWidth / kColumns, kCellH = kHeight / kRows;
constexpr int kIcon = 32;
const std::u16string kLine = u"Spot 17: Free Wi-Fi at the station cafe";  // 40 characters

// Keeps the first 36 characters of the line and appends a space, '#' and the last digit of i, so
// 3, 13 and 23 give the same text. The cast matters: u'0' plus an int is an int.
std::u16string Label(int i) { return kLine.substr(0, 36) + u" #" + static_cast<char16_t>(u'0' + i % 10); }

// Shared by the controls of the scene drawn through our calls.
struct ControlStuff {
    // Both handles are borrowed from the GdiScene that fills them in, and it also frees them.
    HDC iconDc = nullptr;
    HFONT font = nullptr;
    std::vector<std::u16string> labels;
};
// A window procedure takes no argument of ours, so the scene reaches it through this pointer. It
// must be set before the first control can paint, and only one GdiScene may exist at a time.
ControlStuff* g_stuff = nullptr;

// A control paints its background gradient, its bitmap and its line of text.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Claims the erase as done, since the gradient covers the whole cell anyway.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Channels are 16 bits wide with the intensity in the high byte: white at the top to 0x80,
    // 0xA0, 0xFF at the bottom, matching the 0.5, 0.625, 1 stop of the Cairo scene.
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {kCellW, kCellH, 0x8000, 0xA000, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
    BitBlt(dc, 4, 4, kIcon, kIcon, g_stuff->iconDc, 0, 0, SRCCOPY);
    HGDIOBJ old = SelectObject(dc, g_stuff->font);
    SetBkMode(dc, TRANSPARENT);
    // The text box runs from x 4 to 129 and starts at y 40, the same 125 pixel width and origin
    // the Pango layout gets.
    RECT text{4, kIcon + 8, kCellW - 4, kCellH};
    // The control id is the index given at creation, so it stays within the 30 labels.
    const std::u16string& label = g_stuff->labels[GetDlgCtrlID(hwnd)];
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text,
              DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
}

// The scene through our drawing calls: an 800 by 600 window with 30 child
// controls, each painting on WM_PAINT; a full repaint invalidates the window
// and its children and paints them at once.
struct GdiScene {
    GdiScene() {
        screen = GetDC(nullptr);
        iconDc = CreateCompatibleDC(screen);
        icon = CreateCompatibleBitmap(screen, kIcon, kIcon);
        // The previous bitmap is kept because the icon has to leave the DC again before it can be
        // deleted.
        oldIcon = SelectObject(iconDc, icon);
        RECT r{0, 0, kIcon, kIcon};
        HBRUSH b = CreateSolidBrush(RGB(30, 140, 60));
        FillRect(iconDc, &r, b);
        DeleteObject(b);
        // A negative height asks for a 12 pixel character height rather than a cell height, like
        // the absolute size set for Pango.
        font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        stuff.iconDc = iconDc;
        stuff.font = font;
        for (int i = 0; i < kColumns * kRows; ++i) stuff.labels.push_back(Label(i));
        g_stuff = &stuff;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        WNDCLASSEXW existing;
        // Window classes outlive the scene, and the benchmark function may run several times in
        // one process, so both are registered only by the first scene.
        if (!GetClassInfoExW(nullptr, u"BenchControl", &existing)) {
            wc.lpfnWndProc = ControlProc;
            wc.lpszClassName = u"BenchControl";
            RegisterClassExW(&wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
            wc.lpszClassName = u"BenchFrame";
            RegisterClassExW(&wc);
        }
        frame = CreateWindowExW(0, u"BenchFrame", u"Scene", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
        // Control 8, for example, lands in column 2, row 1, at (266, 120). The menu argument of a
        // child window carries its id, which ControlProc turns back into a label index.
        for (int i = 0; i < kColumns * kRows; ++i)
            CreateWindowExW(0, u"BenchControl", u"", WS_CHILD | WS_VISIBLE, (i % kColumns) * kCellW,
                            (i / kColumns) * kCellH, kCellW, kCellH, frame,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(i)), nullptr, nullptr);
        zuvo::ui::headless::DispatchPending();
        dc = GetDC(frame);
    }
    // The window goes first, taking its children with it, while the font, icon and g_stuff that
    // ControlProc uses still exist.
    ~GdiScene() {
        ReleaseDC(frame, dc);
        DestroyWindow(frame);
        SelectObject(iconDc, oldIcon);
        DeleteObject(icon);
        DeleteDC(iconDc);
        DeleteObject(font);
        ReleaseDC(nullptr, screen);
        g_stuff = nullptr;
    }
    // RDW_UPDATENOW has the paint messages handled before the call returns, so the timed loop
    // includes the drawing and not just the invalidation.
    void Paint() { RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    HDC screen, dc, iconDc;
    HBITMAP icon;
    HGDIOBJ oldIcon;
    HFONT font;
    HWND frame;
    ControlStuff stuff;
};

// The same scene with Cairo and Pango directly: one context, a linear
// gradient, the icon as a source surface, one layout re-used for every text.
struct CairoScene {
    CairoScene() {
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIcon, kIcon);
        cairo_t* c = cairo_create(icon);
        cairo_set_source_rgb(c, 30 / 255.0, 140 / 255.0, 60 / 255.0);
        cairo_paint(c);
        cairo_destroy(c);
        font = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
        // Converted up front, so the UTF-8 conversion stays out of the timed painting.
        for (int i = 0; i < kColumns * kRows; ++i) labels.push_back(zuvo::text::ToUtf8(Label(i)));
    }
    ~CairoScene() {
        pango_font_description_free(font);
        cairo_surface_destroy(icon);
        cairo_surface_destroy(target);
    }
    // Context, layout and gradient are made and freed on each call, so their cost counts as part
    // of a repaint.
    void Paint() {
        cairo_t* cr = cairo_create(target);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, (kCellW - 8) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, kCellH);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.5, 0.625, 1);
        for (int i = 0; i < kColumns * kRows; ++i) {
            int x = (i % kColumns) * kCellW, y = (i / kColumns) * kCellH;
            // Without the save and restore pair, the translations would add up and each clip would
            // intersect the previous cell's, leaving nothing to draw.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rectangle(cr, 0, 0, kCellW, kCellH);
            cairo_clip(cr);
            // Set after the translation, because Cairo fixes a pattern to the coordinates in force
            // at this moment; that lets one gradient serve every cell.
            cairo_set_source(cr, gradient);
            cairo_paint(cr);
            cairo_set_source_surface(cr, icon, 4, 4);
            cairo_rectangle(cr, 4, 4, kIcon, kIcon);
            cairo_fill(cr);
            // The length is in bytes of UTF-8, not characters.
            pango_layout_set_text(layout, labels[i].data(), static_cast<int>(labels[i].size()));
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 4, kIcon + 8);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
        cairo_pattern_destroy(gradient);
        g_object_unref(layout);
        cairo_destroy(cr);
    }
    cairo_surface_t* target;
    cairo_surface_t* icon;
    PangoFontDescription* font;
    std::vector<std::string> labels;
};

void BM_SceneThroughGdi(benchmark::State& state) {
    GdiScene scene;
    for (auto _ : state) scene.Paint();
}
BENCHMARK(BM_SceneThroughGdi)->Unit(benchmark::kMicrosecond);

void BM_SceneWithCairoAndPango(benchmark::State& state) {
    CairoScene scene;
    for (auto _ : state) scene.Paint();
}
BENCHMARK(BM_SceneWithCairoAndPango)->Unit(benchmark::kMicrosecond);

void BM_DrawTextW40(benchmark::State& state) {
    // Only the window DC and the font of the scene are used here; building it happens before
    // timing starts.
    GdiScene scene;
    RECT r{0, 0, 400, 20};
    SelectObject(scene.dc, scene.font);
    for (auto _ : state) {
        // DrawTextW takes the rectangle by non-const pointer, so each pass starts from a fresh
        // copy.
        RECT text = r;
        DrawTextW(scene.dc, kLine.c_str(), static_cast<int>(kLine.size()), &text,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
}
BENCHMARK(BM_DrawTextW40)->Unit(benchmark::kMicrosecond);

void BM_PangoLine40(benchmark::State& state) {
    CairoScene scene;
    std::string line = zuvo::text::ToUtf8(kLine);
    cairo_t* cr = cairo_create(scene.target);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, scene.font);
    for (auto _ : state) {
        // Setting the text drops the cached layout, so each pass measures shaping as well as
        // drawing.
        pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
}
BENCHMARK(BM_PangoLine40)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
