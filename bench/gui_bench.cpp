// Speed goals of the control library's painting:
// - 200 labels painted through CODText::Draw (measured once, before the
//   loop) against DrawTextW of the same texts into the same rectangles with
//   the font already selected (goal: at most 1.2 times);
// - DrawHorizFill of a 600-pixel strip from an 8-pixel skin tile against
//   BitBlt of the same tiles in a loop (goal: at most 1.2 times).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CBaseBitmap.h"
#include "CODText.h"
#include "platform/ui/CDC.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr int kLabels = 200;
constexpr int kColumns = 4;
constexpr int kLabelWidth = 200, kLabelHeight = 30;
constexpr int kStripWidth = 600;

BenchFolder& Root() {
    static BenchFolder root;  // the registry the fonts' quality is read from
    return root;
}

// An 800 x 1500 canvas of the screen's kind.
struct Canvas {
    Canvas() {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kColumns * kLabelWidth, (kLabels / kColumns) * kLabelHeight);
        previous = dc.SelectObject(&bitmap);
    }
    ~Canvas() { dc.SelectObject(previous); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

std::u16string LabelText(int i) {
    return u"Spot " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u" at the central station, " +
           std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" users";
}

CPoint LabelOrigin(int i) { return CPoint((i % kColumns) * kLabelWidth, (i / kColumns) * kLabelHeight); }

void BM_ODTextDraw200Labels(benchmark::State& state) {
    Root();
    Canvas canvas;
    std::vector<std::unique_ptr<CODText>> labels;
    for (int i = 0; i < kLabels; ++i) {
        auto t = std::make_unique<CODText>();
        t->SetBounds(CSize(kLabelWidth, kLabelHeight));
        t->SetProps(NTextProps::StaticProps, true);
        t->SetText(LabelText(i).c_str());
        labels.push_back(std::move(t));
    }
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i) labels[i]->Draw(&canvas.dc, LabelOrigin(i));
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_Baseline_DrawText200Labels(benchmark::State& state) {
    Root();
    Canvas canvas;
    const CTextProps& p = NTextProps::StaticProps;
    CFont font;
    font.CreateFontW(p.m_FontHeight, 0, 0, 0, static_cast<int>(p.m_FontWeight), 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                     ANTIALIASED_QUALITY, 0, p.m_FontName);
    // The same rectangles the renderer measured.
    std::vector<std::u16string> texts;
    std::vector<CRect> rects;
    for (int i = 0; i < kLabels; ++i) {
        CODText t;
        t.SetBounds(CSize(kLabelWidth, kLabelHeight));
        t.SetProps(p, true);
        t.SetText(LabelText(i).c_str());
        CRect r = t.GetTextRect();
        r.OffsetRect(LabelOrigin(i));
        texts.push_back(LabelText(i));
        rects.push_back(r);
    }
    CFont* previous = canvas.dc.SelectObject(&font);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.SetTextColor(p.m_TextColor);
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i) {
            CRect r = rects[i];
            canvas.dc.DrawText(texts[i].c_str(), static_cast<int>(texts[i].size()), &r, DT_NOCLIP | DT_WORDBREAK);
        }
    canvas.dc.SelectObject(previous);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_HorizFill600(benchmark::State& state) {
    Root();
    Canvas canvas;
    CBaseBitmap tile;
    tile.LoadBitmapW(IDB_2);  // 8 x 75
    if (tile.Width() != 8) {
        state.SkipWithError("no 8-pixel skin tile");
        return;
    }
    const CRect strip(0, 0, kStripWidth, tile.Height());
    for (auto _ : state) tile.DrawHorizFill(&canvas.dc, strip);
}

void BM_Baseline_BitBltTiles600(benchmark::State& state) {
    Root();
    Canvas canvas;
    CBaseBitmap tile;
    tile.LoadBitmapW(IDB_2);
    if (tile.Width() != 8) {
        state.SkipWithError("no 8-pixel skin tile");
        return;
    }
    CDC source;
    source.CreateCompatibleDC(&canvas.dc);
    CBitmap* previous = source.SelectObject(&tile);
    const int w = tile.Width(), h = tile.Height();
    for (auto _ : state)
        for (int x = 0; x < kStripWidth; x += w) canvas.dc.BitBlt(x, 0, w, h, &source, 0, 0, SRCCOPY);
    source.SelectObject(previous);
}

BENCHMARK(BM_ODTextDraw200Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_DrawText200Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HorizFill600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BitBltTiles600)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
