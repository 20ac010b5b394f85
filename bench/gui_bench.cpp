// Speed goals of the control library's painting:
// - 200 labels painted through CODText::Draw (measured once, before the
//   loop) against DrawTextW of the same texts into the same rectangles with
//   the font already selected (goal: at most 1.2 times);
// - DrawHorizFill of a 600-pixel strip from an 8-pixel skin tile against
//   BitBlt of the same tiles in a loop (goal: at most 1.2 times);
// - 30 skinned text buttons repainted against 30 plain push buttons of the
//   same sizes in the same window (goal: at most 2 times);
// - one fade frame of a skinned button against AlphaBlend of the same two
//   pictures into a memory DC and one BitBlt to the target (goal: at most
//   1.3 times).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CBaseBitmap.h"
#include "CGraphicButton.h"
#include "CODButton.h"
#include "CODText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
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

// ---- Skinned buttons ----

constexpr int kButtons = 30;
constexpr int kButtonWidth = 120, kButtonHeight = 24;

// A window of 30 buttons in 3 columns; skinned ones are joined to their
// objects as the dialogs join theirs.
class ButtonWindow {
public:
    explicit ButtonWindow(bool skinned) {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        zuvo::ui::RegisterStandardControls();
        // A window of the framework, so that owner drawing reaches the buttons' objects.
        m_frame.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 3 * 130,
                         10 * 30, nullptr, nullptr);
        m_host = m_frame.GetSafeHwnd();
        for (int i = 0; i < kButtons; ++i) {
            const int x = (i % 3) * 130, y = (i / 3) * 30;
            HWND b = CreateWindowExW(0, u"Button", u"Connect", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y,
                                     kButtonWidth, kButtonHeight, m_host,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100 + i)), nullptr, nullptr);
            if (skinned) {
                auto button = std::make_unique<CountingButton>();
                button->SubclassWindow(b);
                m_buttons.push_back(std::move(button));
            }
        }
        Repaint();
    }
    ~ButtonWindow() {
        m_buttons.clear();
        m_frame.DestroyWindow();
    }
    void Repaint() { RedrawWindow(m_host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    bool Made() const { return m_host != nullptr; }

private:
    // Counts its paints, so a run that never reached the skinned drawing is told.
    class CountingButton : public CGraphicButton {
    public:
        int draws = 0;
        void DrawItem(LPDRAWITEMSTRUCT item) override {
            ++draws;
            CGraphicButton::DrawItem(item);
        }
    };

    CWnd m_frame;
    HWND m_host = nullptr;
    std::vector<std::unique_ptr<CountingButton>> m_buttons;

public:
    bool SkinnedDrawn() const {
        for (const auto& b : m_buttons)
            if (b->draws == 0) return false;
        return true;
    }
};

void BM_Repaint30GraphicButtons(benchmark::State& state) {
    Root();
    ButtonWindow window(true);
    if (!window.SkinnedDrawn()) {
        state.SkipWithError("the skinned buttons were not drawn");
        return;
    }
    for (auto _ : state) window.Repaint();
    state.SetItemsProcessed(state.iterations() * kButtons);
}

void BM_Baseline_Repaint30PushButtons(benchmark::State& state) {
    Root();
    ButtonWindow window(false);
    for (auto _ : state) window.Repaint();
    state.SetItemsProcessed(state.iterations() * kButtons);
}

// A button without a window: its fade frame drawn into a canvas.
class FadeProbe : public CODButton {
public:
    FadeProbe() {
        CClientDC screen(nullptr);
        m_NormalBmp.SetBitmap(CreateCompatibleBitmap(screen.GetSafeHdc(), kButtonWidth, kButtonHeight), false);
        m_HoverBmp.SetBitmap(CreateCompatibleBitmap(screen.GetSafeHdc(), kButtonWidth, kButtonHeight), false);
        m_pFadeSource = &m_NormalBmp;
        m_FadeLevel = 70;
    }
    void Frame(CDC* dc, CRect& rc) { DrawFadeBitmap(dc, m_HoverBmp, rc); }
    CBaseBitmap& Normal() { return m_NormalBmp; }
    CBaseBitmap& Hover() { return m_HoverBmp; }
};

void BM_FadeFrame(benchmark::State& state) {
    Root();
    Canvas canvas;
    FadeProbe button;
    CRect rc(10, 10, 10 + kButtonWidth, 10 + kButtonHeight);
    for (auto _ : state) button.Frame(&canvas.dc, rc);
}

void BM_Baseline_AlphaBlendAndBitBlt(benchmark::State& state) {
    Root();
    Canvas canvas;
    FadeProbe button;
    CDC surface, from, to;
    surface.CreateCompatibleDC(&canvas.dc);
    from.CreateCompatibleDC(&canvas.dc);
    to.CreateCompatibleDC(&canvas.dc);
    CBitmap frame;
    frame.CreateCompatibleBitmap(&canvas.dc, kButtonWidth, kButtonHeight);
    CBitmap* previousSurface = surface.SelectObject(&frame);
    CBitmap* previousFrom = from.SelectObject(&button.Normal());
    CBitmap* previousTo = to.SelectObject(&button.Hover());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(255 - 70 * 255 / 150), 0};
    for (auto _ : state) {
        surface.BitBlt(0, 0, kButtonWidth, kButtonHeight, &to, 0, 0, SRCCOPY);
        surface.AlphaBlend(0, 0, kButtonWidth, kButtonHeight, &from, 0, 0, kButtonWidth, kButtonHeight, blend);
        canvas.dc.BitBlt(10, 10, kButtonWidth, kButtonHeight, &surface, 0, 0, SRCCOPY);
    }
    surface.SelectObject(previousSurface);
    from.SelectObject(previousFrom);
    to.SelectObject(previousTo);
}

BENCHMARK(BM_ODTextDraw200Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_DrawText200Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HorizFill600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BitBltTiles600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint30GraphicButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Repaint30PushButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_AlphaBlendAndBitBlt)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
