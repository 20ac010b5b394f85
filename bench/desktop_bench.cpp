// Speed goal of the desktop's main window: from its creation to its first
// complete paint (the collapsed header, the banner placeholder, the views'
// forms, its skinned buttons), against making the same template's controls
// with CreateDialogIndirectParamW and drawing the same skin bitmaps with
// BitBlt into that plain window (goal: at most 2 times). Both windows are
// made, painted and destroyed on the benchmark's thread; the main window is
// made modeless (its modal loop would only add the loop around the paint).
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "NResMan.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

// The skin pictures the main window paints at its start: the caption bar,
// the page frame, the banner placeholder and the five visible buttons'
// normal images.
const UINT kPictures[] = {IDB_347, IDB_348, IDB_349, IDB_319, IDB_320, IDB_321, IDB_322,
                          IDB_425, IDB_172, IDB_51,  IDB_55,  IDB_7,   IDB_10};

void BM_MainWindowToFirstPaint(benchmark::State& state) {
    Root();
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    for (auto _ : state) {
        CMainDlg dlg;
        g_pMainDlg = &dlg;
        if (!dlg.Create(IDD_548)) {
            state.SkipWithError("no main window");
            return;
        }
        dlg.ShowWindow(SW_SHOW);
        // Everything pending painted: the window, its buttons and its views.
        zuvo::ui::headless::DispatchPending();
        dlg.DestroyWindow();
        g_pMainDlg = nullptr;
    }
    zuvo::ui::headless::DispatchPending();
}

INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void BM_Baseline_PlainTemplateAndBitBlt(benchmark::State& state) {
    Root();
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    const HINSTANCE bundle = NResMan::GetResourceHandle();
    const HRSRC found = FindResourceW(bundle, MAKEINTRESOURCEW(IDD_548), RT_DIALOG);
    const auto* dialogTemplate = found ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(bundle, found)))
                                       : nullptr;
    if (!dialogTemplate) {
        state.SkipWithError("no template");
        return;
    }
    // The pictures loaded once, as the skin's cache holds them.
    std::vector<HBITMAP> pictures;
    for (UINT id : kPictures) pictures.push_back(NResMan::LoadResBitmap(id));
    for (auto _ : state) {
        HWND window = CreateDialogIndirectParamW(nullptr, dialogTemplate, nullptr, PlainProc, 0);
        ShowWindow(window, SW_SHOW);
        zuvo::ui::headless::DispatchPending();
        HDC dc = GetDC(window);
        HDC memory = CreateCompatibleDC(dc);
        int x = 0;
        for (HBITMAP picture : pictures) {
            if (!picture) continue;
            BITMAP info{};
            GetObjectW(picture, sizeof info, &info);
            HGDIOBJ previous = SelectObject(memory, picture);
            BitBlt(dc, x % 500, (x / 500) * 60, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, previous);
            x += info.bmWidth;
        }
        DeleteDC(memory);
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    for (HBITMAP picture : pictures)
        if (picture) DeleteObject(picture);
    zuvo::ui::headless::DispatchPending();
}

BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_PlainTemplateAndBitBlt)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
