// Speed goals of the standard controls:
// - filling an owner-drawn list box with 1,000 rows of item data and painting
//   it once (goal: at most 2 times painting the same rows from a vector with
//   the same draw callback);
// - typing 2,000 characters into a multi-line edit, painted once (goal: at
//   most 3 times ExtTextOutW of the same lines).
// - a list view of 1,000 rows by 11 columns filled and auto-sized (goal: at
//   most 3 times GetTextExtentPoint32W of the same texts).
// Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"

namespace {

constexpr int kRows = 1000;
constexpr int kBoxW = 300, kBoxH = 600;
constexpr int kChars = 2000, kLineChars = 60;

// The draw callback both list benchmarks use: a filled row with its number.
void DrawRowBench(const DRAWITEMSTRUCT& d) {
    HBRUSH b = CreateSolidBrush((d.itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(230, 240, 250));
    FillRect(d.hDC, &d.rcItem, b);
    DeleteObject(b);
    WCHAR text[16];
    int n = 0;
    for (ULONG_PTR v = d.itemData; n == 0 || v; v /= 10) text[n++] = static_cast<WCHAR>(u'0' + v % 10);
    ExtTextOutW(d.hDC, d.rcItem.left + 2, d.rcItem.top, 0, nullptr, text, static_cast<UINT>(n), nullptr);
}

UINT RowHeightBench(ULONG_PTR data) { return data % 10 == 0 ? 20u : 16u; }

LRESULT HostProcBench(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->itemHeight = RowHeightBench(m->itemData);
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        DrawRowBench(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct HostBench {
    HWND host = nullptr;
    HostBench() {
        zuvo::ui::RegisterStandardControls();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &HostProcBench;
        wc.lpszClassName = u"ZuvoBenchControlsHost";
        RegisterClassExW(&wc);
        host = CreateWindowExW(0, u"ZuvoBenchControlsHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                               nullptr, nullptr, nullptr);
    }
    ~HostBench() { DestroyWindow(host); }
};

void BM_OwnerDrawListFillAndPaint(benchmark::State& state) {
    HostBench h;
    HWND box = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT,
                               0, 0, kBoxW, kBoxH, h.host, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    for (auto _ : state) {
        // Emptying the box (a WM_DELETEITEM per row) is no part of filling it.
        state.PauseTiming();
        SendMessageW(box, WM_SETREDRAW, FALSE, 0);
        SendMessageW(box, LB_RESETCONTENT, 0, 0);
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) SendMessageW(box, LB_ADDSTRING, 0, i);
        SendMessageW(box, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box, nullptr, TRUE);
        UpdateWindow(box);
    }
    DestroyWindow(box);
}

// The same rows from a vector, drawn with the same callback into a window of the same size.
void BM_OwnerDrawListBaseline(benchmark::State& state) {
    HostBench h;
    HWND plain = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, kBoxW, kBoxH, h.host, nullptr, nullptr,
                                 nullptr);
    std::vector<ULONG_PTR> rows;
    for (auto _ : state) {
        rows.clear();
        for (int i = 0; i < kRows; ++i) rows.push_back(static_cast<ULONG_PTR>(i));
        HDC dc = GetDC(plain);
        int y = 0;
        for (size_t i = 0; i < rows.size() && y < kBoxH; ++i) {
            const int height = static_cast<int>(RowHeightBench(rows[i]));
            DRAWITEMSTRUCT d{ODT_LISTBOX, 1,  static_cast<UINT>(i),          ODA_DRAWENTIRE, 0,
                             plain,       dc, RECT{0, y, kBoxW, y + height}, rows[i]};
            DrawRowBench(d);
            y += height;
        }
        ReleaseDC(plain, dc);
    }
    DestroyWindow(plain);
}

std::u16string TypedText() {
    std::u16string s;
    for (int i = 0; i < kChars; ++i)
        s.push_back((i % kLineChars == kLineChars - 1) ? u'\r' : static_cast<char16_t>(u'a' + i % 26));
    return s;
}

void BM_EditTyping(benchmark::State& state) {
    HostBench h;
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                0, 0, 800, 600, h.host, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    const std::u16string typed = TypedText();
    for (auto _ : state) {
        SetWindowTextW(edit, u"");
        for (char16_t c : typed) SendMessageW(edit, WM_CHAR, c, 0);
        UpdateWindow(edit);
    }
    DestroyWindow(edit);
}

// The same lines drawn with ExtTextOutW into a window of the same size.
void BM_EditTypingBaseline(benchmark::State& state) {
    HostBench h;
    HWND plain = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, h.host, nullptr, nullptr,
                                 nullptr);
    const std::u16string typed = TypedText();
    HDC probe = GetDC(plain);
    SelectObject(probe, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(probe, &tm);
    ReleaseDC(plain, probe);
    for (auto _ : state) {
        std::vector<std::u16string> lines(1);
        for (char16_t c : typed) {
            if (c == u'\r') lines.emplace_back();
            else lines.back().push_back(c);
        }
        HDC dc = GetDC(plain);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        int y = 0;
        for (const std::u16string& line : lines) {
            ExtTextOutW(dc, 1, y, 0, nullptr, line.data(), static_cast<UINT>(line.size()), nullptr);
            y += tm.tmHeight;
        }
        ReleaseDC(plain, dc);
    }
    DestroyWindow(plain);
}

constexpr int kViewRows = 1000, kViewColumns = 11;

std::u16string ViewCellBench(int row, int column) {
    std::u16string s(static_cast<size_t>(3 + column % 5), static_cast<char16_t>(u'a' + column));
    for (int n = row; n; n /= 10) s.push_back(static_cast<char16_t>(u'0' + n % 10));
    return s;
}

std::vector<std::vector<std::u16string>> ViewCellsBench() {
    std::vector<std::vector<std::u16string>> cells(kViewRows, std::vector<std::u16string>(kViewColumns));
    for (int r = 0; r < kViewRows; ++r)
        for (int c = 0; c < kViewColumns; ++c)
            cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = ViewCellBench(r, c);
    return cells;
}

void BM_ListViewFillAndAutosize(benchmark::State& state) {
    HostBench h;
    HWND view = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 800, 600, h.host,
                                reinterpret_cast<HMENU>(3), nullptr, nullptr);
    for (int c = 0; c < kViewColumns; ++c) {
        std::u16string title = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + c));
        LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, LVCFMT_LEFT, 50, title.data(), 0, c};
        SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    auto cells = ViewCellsBench();
    for (auto _ : state) {
        SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
        for (int r = 0; r < kViewRows; ++r) {
            auto& row = cells[static_cast<size_t>(r)];
            LVITEMW item{LVIF_TEXT, r, 0, 0, 0, row[0].data(), 0, 0, 0};
            SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < kViewColumns; ++c) {
                LVITEMW sub{0, r, c, 0, 0, row[static_cast<size_t>(c)].data(), 0, 0, 0};
                SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
            }
        }
        for (int c = 0; c < kViewColumns; ++c)
            SendMessageW(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c),
                         MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER), 0));
    }
    DestroyWindow(view);
}

// The widest text of each column measured directly.
void BM_ListViewAutosizeBaseline(benchmark::State& state) {
    auto cells = ViewCellsBench();
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (auto _ : state) {
        int total = 0;
        for (int c = 0; c < kViewColumns; ++c) {
            int widest = 0;
            for (int r = 0; r < kViewRows; ++r) {
                const std::u16string& s = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
                SIZE size{};
                GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
                widest = std::max<int>(widest, size.cx);
            }
            total += widest;
        }
        benchmark::DoNotOptimize(total);
    }
    DeleteDC(dc);
}

}  // namespace

BENCHMARK(BM_ListViewFillAndAutosize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewAutosizeBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnerDrawListFillAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnerDrawListBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditTypingBaseline)->Unit(benchmark::kMicrosecond);
ZUVO_BENCH_MAIN();
