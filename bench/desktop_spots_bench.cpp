// Speed goal of the spots page's refresh:
// - RefreshSpots over N spot records of the model (the first fill of an
//   empty list, and a steady refresh after every record's signal changed),
//   each painted once, against a plain owner-drawn list box emptied and
//   filled with the same N rows as item data in their final order and
//   painted once by the same row drawing (goals at N = 500: at most 2 times
//   for the fill, 1.5 times for the steady refresh; N = 5,000 shows the
//   growth, without a goal).
// - The engine's list of 10,000 access points to the painted spots list: the
//   model rebuilt from the engine's records (each made a display record, the
//   names kept once per group), the page's refresh and the list painted,
//   starting from an empty model and page, against the plain owner-drawn
//   list box emptied and filled with the same rows in their final order and
//   painted once (goal: under two seconds, the list up within two seconds of
//   the engine's list; the ratio to the plain list is shown beside it).
// - The model rebuilt from the engine's list of 10,000 access points of which
//   every third has aged, so that a third of its records leave as aged,
//   against the same records leaving the same model because the engine no
//   longer lists them, which goes in one pass over the records (goal: at
//   most 1.5 times; the rebuild holds the model's lock, so the window's
//   painting waits for it).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CConductorDatabase.h"
#include "COptimizerView.h"
#include "NRegEntries.h"
#include "SGuiAPInfo.h"
#include "SpotDrawing.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CListBox.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT;

BenchFolder& Root() {
    static BenchFolder root;
    static bool once = [] {
        NRegEntries::SetPropUserId(u"Software\\Telvora\\Zuvo\\Users\\Bench");
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        return true;
    }();
    (void)once;
    return root;
}

// N public spots of mixed availability and signal, as the logic makes them.
std::vector<CRefCountPtr<SGuiAPInfo>> MakeSpots(int n) {
    std::vector<CRefCountPtr<SGuiAPInfo>> out;
    for (int i = 0; i < n; ++i) {
        CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
        const std::string name = "Spot " + std::to_string(i);
        ap->m_ssid.assign(name.c_str(), static_cast<unsigned>(name.size()));
        ap->m_availability = 1 + i % 7;
        ap->m_apType = 1 + i % 3;
        ap->m_normalRssi = static_cast<float>((i * 37) % 100) / 10.0f;
        out.push_back(ap);
    }
    return out;
}

void ChangeSignals(const std::vector<CRefCountPtr<SGuiAPInfo>>& spots, int round) {
    auto hold = CConductorDatabase::GetInstance().Hold();
    for (size_t i = 0; i < spots.size(); ++i) {
        spots[i]->m_normalRssi = static_cast<float>((static_cast<int>(i) * 37 + round * 11) % 100) / 10.0f;
        spots[i]->m_changed = true;
    }
}

// The host window and the spots page in it, its start-up login dropped.
struct Page {
    Page() {
        host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 700, nullptr, nullptr);
        view.Create(&host, CRect(0, 0, 420, 700));
        view.ShowWindow(SW_SHOW);
        view.SendMessage(WM_PAINT);
        MSG msg{};
        while (::PeekMessageW(&msg, view.m_hWnd, COptimizerView::WM_STARTUP_LOGIN, COptimizerView::WM_STARTUP_LOGIN,
                              PM_REMOVE)) {
        }
        zuvo::ui::headless::DispatchPending();
    }
    ~Page() {
        CConductorDatabase::GetInstance().SetGuiApInfoList({});
        view.DestroyWindow();
        host.DestroyWindow();
    }
    void Refresh() {
        view.RefreshSpots(false);
        view.List().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        zuvo::ui::headless::DispatchPending();
    }
    CWnd host;
    COptimizerView view;
};

// The baseline's list: the same row drawing, rows as record keys.
class PlainSpotList : public CListBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 25; }
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        if (!item || static_cast<int>(item->itemID) < 0) return;
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect row(item->rcItem);
        dc->FillSolidRect(&row, 0xFFFFFF);
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        CRefCountPtr<SGuiAPInfo> ap = db.GetAPByPointer(static_cast<LONG>(item->itemData));
        if (!ap) return;
        auto hold = db.Hold();
        DrawSpotIcon(dc, row.left + 2, row.top + 2, ap.Get(), false);
        DrawSignalBars(dc, row.right - SignalBarsWidth() - 10, row.top + 5, ap->m_normalRssi);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(row.left + 31, row.top + 5, SsidText(ap->m_ssid));
    }
};

struct PlainPage {
    PlainPage() {
        host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 700, nullptr, nullptr);
        HWND hwnd = CreateWindowExW(0, u"ListBox", u"", kListStyle, 2, 120, 416, 480, host.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100)), nullptr, nullptr);
        ok = hwnd && list.SubclassWindow(hwnd);
    }
    ~PlainPage() { host.DestroyWindow(); }
    // Empties and fills the box with the rows in their final order, and paints it.
    void Fill(const std::vector<LONG>& keys) {
        list.SendMessage(WM_SETREDRAW, FALSE);
        list.ResetContent();
        for (LONG key : keys) list.AddString(reinterpret_cast<LPCWSTR>(static_cast<DWORD_PTR>(key)));
        list.SendMessage(WM_SETREDRAW, TRUE);
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        zuvo::ui::headless::DispatchPending();
    }
    CWnd host;
    PlainSpotList list;
    bool ok = false;
};

// The keys in the order the spots page lists them.
std::vector<LONG> ListedOrder(const std::vector<CRefCountPtr<SGuiAPInfo>>& spots) {
    Page page;
    CConductorDatabase::GetInstance().SetGuiApInfoList(spots);
    page.Refresh();
    std::vector<LONG> keys;
    for (int row = 0; row < page.view.List().GetCount(); ++row)
        if (LONG key = page.view.List().GetRowKey(row)) keys.push_back(key);
    return keys;
}

void BM_RefreshSpotsFirstFill(benchmark::State& state) {
    Root();
    const auto spots = MakeSpots(static_cast<int>(state.range(0)));
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        CConductorDatabase::GetInstance().SetGuiApInfoList({});
        page.Refresh();
        CConductorDatabase::GetInstance().SetGuiApInfoList(spots);
        state.ResumeTiming();
        page.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Baseline_PlainListFill(benchmark::State& state) {
    Root();
    const auto spots = MakeSpots(static_cast<int>(state.range(0)));
    const std::vector<LONG> keys = ListedOrder(spots);
    CConductorDatabase::GetInstance().SetGuiApInfoList(spots);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    for (auto _ : state) page.Fill(keys);
    CConductorDatabase::GetInstance().SetGuiApInfoList({});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RefreshSpotsSteady(benchmark::State& state) {
    Root();
    const auto spots = MakeSpots(static_cast<int>(state.range(0)));
    Page page;
    CConductorDatabase::GetInstance().SetGuiApInfoList(spots);
    page.Refresh();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeSignals(spots, ++round);
        state.ResumeTiming();
        page.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Baseline_PlainListRefill(benchmark::State& state) {
    Root();
    const auto spots = MakeSpots(static_cast<int>(state.range(0)));
    const std::vector<LONG> keys = ListedOrder(spots);
    CConductorDatabase::GetInstance().SetGuiApInfoList(spots);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeSignals(spots, ++round);
        state.ResumeTiming();
        page.Fill(keys);
    }
    CConductorDatabase::GetInstance().SetGuiApInfoList({});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The engine's list of n access points, one network each, of mixed
// availability, display class and signal.
zuvo::zuvoeng::CApInfoExtVec EngineList(int n) {
    namespace ze = zuvo::zuvoeng;
    std::vector<ze::CApInfoExt> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ze::CApInfoExt& ap = records[static_cast<size_t>(i)];
        char bssid[13];
        std::snprintf(bssid, sizeof bssid, "0201%08x", static_cast<unsigned>(i));
        ap.SetBssid(bssid);
        ap.SetSsid("Net " + std::to_string(i));
        ap.SetApInfo(static_cast<ze::EAP_INFO>(1 + i % 7));
        ap.SetApType(static_cast<ze::EAP_TYPE_EXT>(1 + i % 3));
        ap.SetNormalRssi(static_cast<float>((i * 37) % 100) / 10.0f);
    }
    zuvo::zuvoeng::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    return list;
}

void BM_EngineListToPaintedList(benchmark::State& state) {
    Root();
    const zuvo::zuvoeng::CApInfoExtVec list = EngineList(static_cast<int>(state.range(0)));
    const zuvo::zuvoeng::CApInfoExtVec none;
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        db.PrepareGuiAPInfoList(none);
        page.Refresh();
        state.ResumeTiming();
        db.PrepareGuiAPInfoList(list);
        page.Refresh();
    }
    db.PrepareGuiAPInfoList(none);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Baseline_PlainListFromEngineList(benchmark::State& state) {
    Root();
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    db.PrepareGuiAPInfoList(EngineList(static_cast<int>(state.range(0))));
    std::vector<CRefCountPtr<SGuiAPInfo>> spots;
    db.GetGuiApInfoList(spots);
    const std::vector<LONG> keys = ListedOrder(spots);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    for (auto _ : state) page.Fill(keys);
    db.PrepareGuiAPInfoList(zuvo::zuvoeng::CApInfoExtVec());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The engine's list of n access points where every third one has aged (the
// engine keeps listing a network it no longer hears): the model holding the
// n records of the list before, rebuilt from it, so that a third of its
// records leave as aged.
zuvo::zuvoeng::CApInfoExtVec AgedEngineList(int n, bool listAged) {
    zuvo::zuvoeng::CApInfoExtVec full = EngineList(n);
    std::vector<zuvo::zuvoeng::CApInfoExt> records;
    records.reserve(full.GetApInfoExtVec().size());
    int i = 0;
    for (zuvo::zuvoeng::CApInfoExt ap : full.GetApInfoExtVec()) {
        const bool aged = i++ % 3 == 0;
        if (aged && !listAged) continue;
        if (aged) ap.SetAging(1);
        records.push_back(ap);
    }
    zuvo::zuvoeng::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    return list;
}

void AgedRebuild(benchmark::State& state, bool listAged) {
    Root();
    const int n = static_cast<int>(state.range(0));
    const zuvo::zuvoeng::CApInfoExtVec full = EngineList(n);
    const zuvo::zuvoeng::CApInfoExtVec aged = AgedEngineList(n, listAged);
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        db.PrepareGuiAPInfoList(zuvo::zuvoeng::CApInfoExtVec());
        db.PrepareGuiAPInfoList(full);
        state.ResumeTiming();
        db.PrepareGuiAPInfoList(aged);
    }
    std::vector<CRefCountPtr<SGuiAPInfo>> left;
    db.GetGuiApInfoList(left);
    if (static_cast<int>(left.size()) != n - (n + 2) / 3) state.SkipWithError("not a third left");
    db.PrepareGuiAPInfoList(zuvo::zuvoeng::CApInfoExtVec());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The rebuild in which a third of the records leave as aged.
void BM_EngineListAgedThirdLeaves(benchmark::State& state) { AgedRebuild(state, true); }

// The same records leaving the same model the fastest way it has: not
// listed at all, so that they go in the one pass over the records that
// drops what the engine no longer lists.
void BM_Baseline_EngineListThirdUnlisted(benchmark::State& state) { AgedRebuild(state, false); }

BENCHMARK(BM_RefreshSpotsFirstFill)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainListFill)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshSpotsSteady)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainListRefill)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineListToPaintedList)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainListFromEngineList)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineListAgedThirdLeaves)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_EngineListThirdUnlisted)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
