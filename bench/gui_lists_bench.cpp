// Speed goal of the caption list:
// - a CODListBox with 10 captions of 100 items each rebuilt by Redraw(false)
//   and painted once, against a plain owner-drawn list box (variable rows,
//   no texts) emptied and filled with the same 1,010 rows of item data in
//   their final order and painted once by the same row drawing (goal: at
//   most 2 times). The items come to each caption in a shuffled order; both
//   switch drawing off around the rebuild, as the desktop's lists do.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CODListBox.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CListBox.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr int kCaptions = 10;
constexpr int kItemsPerCaption = 100;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT;

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

struct Place {
    int key;
    CString name;
};

// Both lists draw a row alike: a caption grey with no text, an item's name
// on white or on the selection colour.
void DrawPlaceRow(LPDRAWITEMSTRUCT item, bool caption) {
    if (!item || static_cast<int>(item->itemID) < 0) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect row(item->rcItem);
    if (caption) {
        dc->FillSolidRect(&row, 0xC8A070);
        return;
    }
    dc->FillSolidRect(&row, (item->itemState & ODS_SELECTED) ? 0xD3D3D3 : 0xFFFFFF);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(row.left + 12, row.top + 1, reinterpret_cast<const Place*>(item->itemData)->name);
}

// Every place, each caption's in a shuffled order.
struct Places {
    Places() {
        std::mt19937 random(7);
        all.resize(static_cast<size_t>(kCaptions * kItemsPerCaption));
        for (int i = 0; i < kCaptions * kItemsPerCaption; ++i) {
            all[static_cast<size_t>(i)].key = i;
            all[static_cast<size_t>(i)].name.Format(u"Place number %d", i);
        }
        for (int c = 0; c < kCaptions; ++c) {
            std::vector<void*> list;
            for (int i = 0; i < kItemsPerCaption; ++i)
                list.push_back(&all[static_cast<size_t>(c * kItemsPerCaption + i)]);
            std::shuffle(list.begin(), list.end(), random);
            lists.push_back(list);
        }
    }
    std::vector<Place> all;
    std::vector<std::vector<void*>> lists;
};

class PlaceList : public CODListBox {
public:
    void Fill(const Places& places) {
        for (int c = 0; c < kCaptions; ++c) AddCaption(15)->m_InfoList = places.lists[static_cast<size_t>(c)];
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override { DrawPlaceRow(item, item && IsCaption(item->itemData)); }

protected:
    int CompareCond(void* a, void* b) override { return static_cast<Place*>(a)->key > static_cast<Place*>(b)->key; }
};

class PlainList : public CListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        DrawPlaceRow(item, item && item->itemData == CODListBox::CAP_INDICATOR);
    }
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        item->itemHeight = item->itemData == CODListBox::CAP_INDICATOR ? CODListBox::CAPTIONS_HEIGHT
                                                                       : CODListBox::DEF_ITEM_HEIGHT;
    }
};

// A framework window holding the list, which hands it its owner-draw notices.
struct Host {
    Host() { window.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 640, nullptr, nullptr); }
    ~Host() { window.DestroyWindow(); }
    bool Attach(CWnd& list) {
        HWND hwnd = CreateWindowExW(0, u"ListBox", u"", kListStyle, 10, 10, 300, 600, window.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100)), nullptr, nullptr);
        return hwnd && list.SubclassWindow(hwnd);
    }
    CWnd window;
};

void PaintOnce(CWnd& list) {
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    zuvo::ui::headless::DispatchPending();
}

void BM_CaptionListRedrawAndPaint(benchmark::State& state) {
    Root();
    Places places;
    Host host;
    PlaceList list;
    if (!host.Attach(list)) {
        state.SkipWithError("no list");
        return;
    }
    list.Fill(places);
    list.Redraw(false);
    for (auto _ : state) {
        list.SendMessage(WM_SETREDRAW, FALSE);
        list.Redraw(false);
        list.SendMessage(WM_SETREDRAW, TRUE);
        PaintOnce(list);
    }
    if (list.GetCount() != kCaptions * (kItemsPerCaption + 1)) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kCaptions * (kItemsPerCaption + 1));
}

void BM_Baseline_OwnerDrawListFillAndPaint(benchmark::State& state) {
    Root();
    Places places;
    Host host;
    PlainList list;
    if (!host.Attach(list)) {
        state.SkipWithError("no list");
        return;
    }
    // The rows in their final order, worked out once.
    std::vector<DWORD_PTR> rows;
    for (int c = 0; c < kCaptions; ++c) {
        rows.push_back(CODListBox::CAP_INDICATOR);
        for (int i = 0; i < kItemsPerCaption; ++i)
            rows.push_back(reinterpret_cast<DWORD_PTR>(&places.all[static_cast<size_t>(c * kItemsPerCaption + i)]));
    }
    for (auto _ : state) {
        list.SendMessage(WM_SETREDRAW, FALSE);
        list.ResetContent();
        for (DWORD_PTR row : rows) list.AddString(reinterpret_cast<LPCWSTR>(row));
        list.SendMessage(WM_SETREDRAW, TRUE);
        PaintOnce(list);
    }
    if (list.GetCount() != kCaptions * (kItemsPerCaption + 1)) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kCaptions * (kItemsPerCaption + 1));
}

BENCHMARK(BM_CaptionListRedrawAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_OwnerDrawListFillAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
