// Speed goals of the desktop's options dialog and main menu.
//
// BM_OptionsDialogToFirstPaint opens the options dialog (its four pages
// made, first-drawn and loaded from the registry, the general page shown)
// and paints it whole, against BM_Baseline_PlainOptionTemplates, which makes
// the same dialog template and its four page templates as plain child
// dialogs with CreateDialogIndirectParamW and paints them (goal: at most 2
// times).
//
// BM_MainMenuInitPopup sends WM_INITMENUPOPUP for each of the main menu's
// six popups to the main window, against BM_Baseline_DirectMenuCalls, which
// makes the same EnableMenuItem, ModifyMenuW, CheckMenuItem and
// CheckMenuRadioItem calls on the same popups directly (goal: at most 1.5
// times).
//
// The heap: every case allocates through the same malloc, which is told at
// start to keep what is freed (no trimming, no fresh mappings for large
// blocks). Left to its defaults it gives the top of the heap back to the
// system whenever the windows' pixels freed together (dead windows' pixels
// are dropped many at once) leave enough free there, and has every page of
// it faulted in again, zeroed, by the next case's windows: which case pays
// depends on where its last blocks happen to lie, so one case or the other
// ran two to four times slower, its repetitions bimodal, for nothing either
// one does.
//
//   bench_desktop_options --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CMainDlg.h"
#include "COptDlg.h"
#include "CZuvoApp.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CWnd.h"
#include "zuvo/resources/LangIds.h"

namespace {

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

LPCDLGTEMPLATEW Template(UINT id) {
    const HINSTANCE bundle = NResMan::GetResourceHandle();
    const HRSRC found = FindResourceW(bundle, MAKEINTRESOURCEW(id), RT_DIALOG);
    return found ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(bundle, found))) : nullptr;
}

// What the application's message loop does when it next idles, as it does
// between two openings of a dialog: the framework's temporary wrappers of
// the windows, menus, DCs and drawing objects met meanwhile are freed.
// Without it every iteration's wrappers pile up (thousands after a second)
// and each look-up among them grows slower: the product never holds more
// than what one opening makes.
void IdleCleanUp() {
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
}

void BM_OptionsDialogToFirstPaint(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        std::optional<COptDlg> dlg;
        dlg.emplace(nullptr);
        if (!dlg->Create(nullptr)) {
            state.SkipWithError("no options dialog");
            return;
        }
        dlg->ShowWindow(SW_SHOW);
        zuvo::ui::headless::DispatchPending();
        dlg->DestroyWindow();
        IdleCleanUp();
    }
    zuvo::ui::headless::DispatchPending();
}

INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void BM_Baseline_PlainOptionTemplates(benchmark::State& state) {
    Root();
    LPCDLGTEMPLATEW dialog = Template(550);
    LPCDLGTEMPLATEW pages[4] = {Template(551), Template(553), Template(556), Template(557)};
    if (!dialog || !pages[0] || !pages[1] || !pages[2] || !pages[3]) {
        state.SkipWithError("no templates");
        return;
    }
    for (auto _ : state) {
        HWND window = CreateDialogIndirectParamW(nullptr, dialog, nullptr, PlainProc, 0);
        for (int i = 0; i < 4; ++i) {
            HWND page = CreateDialogIndirectParamW(nullptr, pages[i], window, PlainProc, 0);
            SetWindowPos(page, nullptr, 180, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(page, i == 0 ? SW_SHOW : SW_HIDE);
            // Every page painted once, as the dialog's forced first draw does.
            UpdateWindow(page);
        }
        ShowWindow(window, SW_SHOW);
        zuvo::ui::headless::DispatchPending();
        DestroyWindow(window);
        IdleCleanUp();
    }
    zuvo::ui::headless::DispatchPending();
}

// The main window, made once for the menu cases.
CMainDlg& MainWindow() {
    static CMainDlg* dlg = [] {
        Root();
        auto* made = new CMainDlg();
        g_pMainDlg = made;
        made->Create(IDD_548);
        zuvo::ui::headless::DispatchPending();
        return made;
    }();
    return *dlg;
}

std::vector<HMENU> Popups(HWND window) {
    std::vector<HMENU> popups;
    HMENU bar = GetMenu(window);
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
        if (HMENU popup = GetSubMenu(bar, i)) popups.push_back(popup);
    return popups;
}

void BM_MainMenuInitPopup(benchmark::State& state) {
    CMainDlg& dlg = MainWindow();
    const std::vector<HMENU> popups = Popups(dlg.m_hWnd);
    if (popups.empty()) {
        state.SkipWithError("no menu");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < popups.size(); ++i)
            dlg.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popups[i]), static_cast<LPARAM>(i));
    }
}

void BM_Baseline_DirectMenuCalls(benchmark::State& state) {
    CMainDlg& dlg = MainWindow();
    const std::vector<HMENU> popups = Popups(dlg.m_hWnd);
    if (popups.empty()) {
        state.SkipWithError("no menu");
        return;
    }
    const UINT enabled[] = {33052, 32972, 32974, 33022, 33023, 32999, 32998, 33068,
                            33069, 33049, 33002, 33078, 33093, 33084, 33085, 33091};
    for (auto _ : state) {
        for (HMENU popup : popups) {
            ModifyMenuW(popup, 32974, MF_BYCOMMAND | MF_STRING, 32974, u"Log in");
            for (UINT id : enabled) EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
            ModifyMenuW(popup, 33083, MF_BYCOMMAND | MF_STRING, 33083, u"Activate Account");
            const UINT first = GetMenuItemID(popup, 0);
            if (first == 32998 || first == 33078) CheckMenuItem(popup, 33053, MF_BYCOMMAND | MF_UNCHECKED);
            else if (first == 33022) CheckMenuRadioItem(popup, 33022, 33023, 33022, MF_BYCOMMAND);
            else if (first == 33068) CheckMenuRadioItem(popup, 33068, 33069, 33068, MF_BYCOMMAND);
        }
    }
}

BENCHMARK(BM_OptionsDialogToFirstPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_PlainOptionTemplates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainMenuInitPopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_DirectMenuCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

// Freed memory stays with malloc: see the heap note at the top.
ZUVO_BENCH_MAIN_KEEPING_FREED_MEMORY();
