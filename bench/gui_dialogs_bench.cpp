// Speed goals of the control library's dialogs:
// - CResizeMan::OnSize over 40 recorded controls against 40 SetWindowPos
//   calls with the same precomputed rectangles (goal: at most 1.3 times);
//   both alternate between two sizes so that every control moves each time;
// - a CDialogBox of 20 controls made modeless and destroyed against a plain
//   CDialog of the same template (goal: at most 1.5 times).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CDialogBox.h"
#include "CResizeMan.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CDialog.h"

namespace {

constexpr int kControls = 40;
constexpr UINT kTwentyControls = 9201;
constexpr int kGrowth = 40;

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

// A window of 40 child controls in 8 columns of 5.
struct Panel {
    Panel() {
        parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        for (int i = 0; i < kControls; ++i)
            children.push_back(CreateWindowExW(0, u"STATIC", u"x", WS_CHILD | WS_VISIBLE, (i % 8) * 95, (i / 8) * 55,
                                               90, 50, parent, nullptr, nullptr, nullptr));
    }
    ~Panel() { DestroyWindow(parent); }
    HWND parent;
    std::vector<HWND> children;
};

void Record(CResizeMan& man, const Panel& panel) {
    man.InitForm(panel.parent);
    const long shares[4][4] = {{0, 0, 100, 100}, {50, 50, 0, 0}, {100, 0, 0, 0}, {0, 100, 50, 0}};
    for (int i = 0; i < kControls; ++i) {
        const long* s = shares[i % 4];
        man.DefineCtrlPos(panel.children[i], s[0], s[1], s[2], s[3]);
    }
}

void BM_ResizeLayout40Controls(benchmark::State& state) {
    Root();
    Panel panel;
    CResizeMan man;
    Record(man, panel);
    POINT orig{};
    man.GetOrigSize(&orig);
    int turn = 0;
    for (auto _ : state) {
        const int grow = (turn++ & 1) ? kGrowth : 0;
        man.OnSize(orig.x + grow, orig.y + grow);
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}

void BM_Baseline_SetWindowPos40Controls(benchmark::State& state) {
    Root();
    Panel panel;
    // The rectangles the layout gives at both sizes, computed once.
    std::vector<RECT> at[2];
    {
        CResizeMan man;
        Record(man, panel);
        POINT orig{};
        man.GetOrigSize(&orig);
        for (int k = 0; k < 2; ++k) {
            man.OnSize(orig.x + k * kGrowth, orig.y + k * kGrowth);
            for (HWND c : panel.children) {
                RECT r{};
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, panel.parent, reinterpret_cast<POINT*>(&r), 2);
                at[k].push_back(r);
            }
        }
    }
    int turn = 0;
    for (auto _ : state) {
        const std::vector<RECT>& rects = at[(turn++ & 1) ? 1 : 0];
        for (int i = 0; i < kControls; ++i)
            SetWindowPos(panel.children[i], nullptr, rects[i].left, rects[i].top, rects[i].right - rects[i].left,
                         rects[i].bottom - rects[i].top, SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}

// Neither comes to the front nor moves to the centre at start: the plain
// dialog does neither.
class QuietBox : public CDialogBox {
public:
    QuietBox() : CDialogBox(kTwentyControls, nullptr, 0) {}
    bool IsStartVisible() override { return false; }
};

void BM_DialogBoxModelessOpenAndClose(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        QuietBox box;
        if (!box.Create(nullptr)) {
            state.SkipWithError("no template");
            return;
        }
        box.DestroyWindow();
    }
    zuvo::ui::headless::DispatchPending();
}

void BM_Baseline_PlainDialogOpenAndClose(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        CDialog dlg(kTwentyControls);
        if (!dlg.Create(kTwentyControls)) {
            state.SkipWithError("no template");
            return;
        }
        dlg.DestroyWindow();
    }
    zuvo::ui::headless::DispatchPending();
}

BENCHMARK(BM_ResizeLayout40Controls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_SetWindowPos40Controls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogBoxModelessOpenAndClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_PlainDialogOpenAndClose)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
