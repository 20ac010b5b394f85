// Speed goals of drawing:
// - a full repaint of an 800 by 600 scene of 30 controls, each drawing a
//   bitmap, a gradient and a line of text, through our drawing calls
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

#include "platform/Text.h"
#include "platform/ui/Gdi.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kColumns = 6, kRows = 5;  // 30 controls
constexpr int kCellW = kWidth / kColumns, kCellH = kHeight / kRows;
constexpr int kIcon = 32;
const std::u16string kLine = u"Spot 17: Free Wi-Fi at the station cafe";  // 40 characters

std::u16string Label(int i) { return kLine.substr(0, 36) + u" #" + static_cast<char16_t>(u'0' + i % 10); }

// The scene through our drawing calls: each control draws in its own
// rectangle with the origin moved there and clipped to it, as a child
// window's DC would.
struct GdiScene {
    GdiScene() {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        target = CreateCompatibleBitmap(screen, kWidth, kHeight);
        old = SelectObject(dc, target);
        iconDc = CreateCompatibleDC(screen);
        icon = CreateCompatibleBitmap(screen, kIcon, kIcon);
        oldIcon = SelectObject(iconDc, icon);
        RECT r{0, 0, kIcon, kIcon};
        HBRUSH b = CreateSolidBrush(RGB(30, 140, 60));
        FillRect(iconDc, &r, b);
        DeleteObject(b);
        font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < kColumns * kRows; ++i) labels.push_back(Label(i));
    }
    ~GdiScene() {
        SelectObject(iconDc, oldIcon);
        DeleteObject(icon);
        DeleteDC(iconDc);
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        DeleteObject(font);
        ReleaseDC(nullptr, screen);
    }
    void Paint() {
        for (int i = 0; i < kColumns * kRows; ++i) {
            int x = (i % kColumns) * kCellW, y = (i / kColumns) * kCellH;
            int saved = SaveDC(dc);
            SetViewportOrgEx(dc, x, y, nullptr);
            IntersectClipRect(dc, 0, 0, kCellW, kCellH);
            TRIVERTEX v[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {kCellW, kCellH, 0x8000, 0xA000, 0xFF00, 0}};
            GRADIENT_RECT mesh{0, 1};
            GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
            BitBlt(dc, 4, 4, kIcon, kIcon, iconDc, 0, 0, SRCCOPY);
            RECT text{4, kIcon + 8, kCellW - 4, kCellH};
            DrawTextW(dc, labels[i].c_str(), static_cast<int>(labels[i].size()), &text,
                      DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            RestoreDC(dc, saved);
        }
    }
    HDC screen, dc, iconDc;
    HBITMAP target, icon;
    HGDIOBJ old, oldIcon;
    HFONT font;
    std::vector<std::u16string> labels;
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
        for (int i = 0; i < kColumns * kRows; ++i) labels.push_back(zuvo::text::ToUtf8(Label(i)));
    }
    ~CairoScene() {
        pango_font_description_free(font);
        cairo_surface_destroy(icon);
        cairo_surface_destroy(target);
    }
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
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rectangle(cr, 0, 0, kCellW, kCellH);
            cairo_clip(cr);
            cairo_set_source(cr, gradient);
            cairo_paint(cr);
            cairo_set_source_surface(cr, icon, 4, 4);
            cairo_rectangle(cr, 4, 4, kIcon, kIcon);
            cairo_fill(cr);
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
    GdiScene scene;
    RECT r{0, 0, 400, 20};
    for (auto _ : state) {
        RECT text = r;
        DrawTextW(scene.dc, kLine.c_str(), static_cast<int>(kLine.size()), &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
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
        pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
}
BENCHMARK(BM_PangoLine40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
