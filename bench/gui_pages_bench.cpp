// Speed goals of the pages:
// - a five-page wizard switched page by page, four times Next and four times
//   Back with the repaint after each, against ShowWindow hiding and showing
//   the same five child windows with UpdateWindow after each (goal: at most
//   1.5 times);
// - CBaseForm::EnableAllControls over a form of 40 controls against
//   EnableWindow over the same children and one RedrawWindow (goal: at most
//   1.2 times).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CBaseForm.h"
#include "CBaseWizard.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr UINT kWizardTemplate = 9301;
constexpr UINT kPageTemplate = 9302;
constexpr UINT kFortyControls = 9303;
constexpr int kPages = 5;
constexpr UINT kRedraw = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN;

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

class FivePageWizard : public CBaseWizard {
public:
    FivePageWizard() : CBaseWizard(kWizardTemplate, 0, nullptr) {}
    void CreateViews(const CRect& area) override {
        for (CBaseForm& page : m_Pages5)
            if (page.Create(this, area)) AddForm(&page);
        CBaseWizard::CreateViews(area);
    }
    bool IsStartVisible() override { return false; }

private:
    CBaseForm m_Pages5[kPages] = {CBaseForm(kPageTemplate), CBaseForm(kPageTemplate), CBaseForm(kPageTemplate),
                                  CBaseForm(kPageTemplate), CBaseForm(kPageTemplate)};
};

void BM_WizardPageSwitching(benchmark::State& state) {
    Root();
    FivePageWizard wizard;
    if (!wizard.Create(nullptr) || wizard.GetPageCount() != kPages) {
        state.SkipWithError("no wizard");
        return;
    }
    wizard.ShowWindow(SW_SHOW);
    zuvo::ui::headless::DispatchPending();
    for (auto _ : state) {
        for (int i = 1; i < kPages; ++i) {
            wizard.MoveNext();
            wizard.UpdateWindow();
        }
        for (int i = 1; i < kPages; ++i) {
            wizard.MoveBack();
            wizard.UpdateWindow();
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * (kPages - 1));
    wizard.DestroyWindow();
}

void BM_Baseline_ShowWindowFiveChildren(benchmark::State& state) {
    Root();
    FivePageWizard wizard;
    if (!wizard.Create(nullptr) || wizard.GetPageCount() != kPages) {
        state.SkipWithError("no wizard");
        return;
    }
    wizard.ShowWindow(SW_SHOW);
    zuvo::ui::headless::DispatchPending();
    std::vector<HWND> pages;
    for (int i = 0; i < kPages; ++i) pages.push_back(wizard.GetPage(i)->m_hWnd);
    for (auto _ : state) {
        for (int i = 1; i < kPages; ++i) {
            ::ShowWindow(pages[static_cast<size_t>(i - 1)], SW_HIDE);
            ::ShowWindow(pages[static_cast<size_t>(i)], SW_SHOW);
            ::UpdateWindow(wizard.m_hWnd);
        }
        for (int i = kPages - 1; i > 0; --i) {
            ::ShowWindow(pages[static_cast<size_t>(i)], SW_HIDE);
            ::ShowWindow(pages[static_cast<size_t>(i - 1)], SW_SHOW);
            ::UpdateWindow(wizard.m_hWnd);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * (kPages - 1));
    wizard.DestroyWindow();
}

// A shown form of forty controls in a window of its own.
struct FortyControls {
    FortyControls() {
        host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr);
        ok = form.Create(&host, CRect(0, 0, 680, 380));
        if (ok) form.ShowWindow(SW_SHOW);
        zuvo::ui::headless::DispatchPending();
    }
    ~FortyControls() { host.DestroyWindow(); }
    CWnd host;
    CBaseForm form{kFortyControls};
    bool ok = false;
};

void BM_EnableAllControls40(benchmark::State& state) {
    Root();
    FortyControls f;
    if (!f.ok) {
        state.SkipWithError("no form");
        return;
    }
    BOOL enable = FALSE;
    for (auto _ : state) {
        f.form.EnableAllControls(enable, nullptr);
        enable = !enable;
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

void BM_Baseline_EnableWindow40AndRedraw(benchmark::State& state) {
    Root();
    FortyControls f;
    if (!f.ok) {
        state.SkipWithError("no form");
        return;
    }
    std::vector<HWND> children;
    for (HWND c = ::GetWindow(f.form.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    BOOL enable = FALSE;
    for (auto _ : state) {
        for (HWND c : children) ::EnableWindow(c, enable);
        ::RedrawWindow(f.form.m_hWnd, nullptr, nullptr, kRedraw);
        enable = !enable;
    }
    state.SetItemsProcessed(state.iterations() * 40);
}

BENCHMARK(BM_WizardPageSwitching)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_ShowWindowFiveChildren)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnableAllControls40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_EnableWindow40AndRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
