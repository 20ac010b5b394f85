// The control library's hooks and picture control: a message sent through two
// window hooks against the same message sent to the window's own procedure,
// and one animation step of the skin's GIF 344 (a frame drawn and disposed in
// the off-screen bitmap and copied to the window when it paints) against
// painting the same frames drawn beforehand into bitmaps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "CPictureEx.h"
#include "CSubclassWnd.h"
#include "platform/Clipboard.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CWnd.h"

namespace {

constexpr UINT kBenchMessage = WM_USER + 7;

LRESULT BenchOwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kBenchMessage) return static_cast<LRESULT>(wParam + 1);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND BenchWindow() {
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &BenchOwnProc;
        wc.lpszClassName = u"ZuvoHookBench";
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    return CreateWindowExW(0, u"ZuvoHookBench", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

// A hook that passes every message on, as most hooks do with most messages.
class PassOnHook : public CSubclassWnd {};

void BM_MessageThroughTwoHooks(benchmark::State& state) {
    HWND hwnd = BenchWindow();
    CWnd wnd;
    wnd.Attach(hwnd);
    PassOnHook first, second;
    first.HookWindow(&wnd);
    second.HookWindow(&wnd);
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(hwnd, kBenchMessage, ++i, 0));
    second.HookWindow(nullptr);
    first.HookWindow(nullptr);
    wnd.Detach();
    DestroyWindow(hwnd);
}

void BM_Baseline_MessageToOwnProcedure(benchmark::State& state) {
    HWND hwnd = BenchWindow();
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(hwnd, kBenchMessage, ++i, 0));
    DestroyWindow(hwnd);
}

// ---- The skin's animation ----

std::string SkinGif344() {
    std::string bytes;
    HMODULE skin = LoadLibraryW(u"Graphics.dll");
    const void* data = nullptr;
    DWORD size = 0;
    if (skin && zuvo::res::ResourceBytes(skin, MAKEINTRESOURCEW(344), u"GIF", &data, &size))
        bytes.assign(static_cast<const char*>(data), size);
    if (skin) FreeLibrary(skin);
    return bytes;
}

// A host window of the framework for the picture control.
class PictureHost {
public:
    PictureHost() {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        m_frame.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr);
    }
    ~PictureHost() { m_frame.DestroyWindow(); }
    CWnd& Frame() { return m_frame; }

private:
    CWnd m_frame;
};

// The control stepped by the benchmark instead of by its thread.
class SteppedAnimation : public CPictureEx {
public:
    void Step() {
        RenderFrame();
        NextFrame();
    }
};

void BM_AnimationStepGif344(benchmark::State& state) {
    PictureHost host;
    const std::string gif = SkinGif344();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gif.size());
    std::memcpy(GlobalLock(block), gif.data(), gif.size());
    GlobalUnlock(block);
    SteppedAnimation picture;
    picture.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 58, 58), &host.Frame(), 100);
    if (gif.empty() || !picture.Load(block, static_cast<DWORD>(gif.size())) || picture.GetFrameCount() != 8) {
        state.SkipWithError("the skin's GIF 344 did not load");
        GlobalFree(block);
        return;
    }
    HWND hwnd = picture.GetSafeHwnd();
    for (auto _ : state) {
        picture.Step();
        UpdateWindow(hwnd);
    }
    picture.DestroyWindow();
    GlobalFree(block);
}

// The same frames drawn beforehand, each painted by BitBlt.
HBITMAP g_prerendered[8] = {};
int g_shown = 0;

LRESULT PrerenderedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, g_prerendered[g_shown]);
        BitBlt(dc, 0, 0, 48, 48, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void BM_Baseline_BitBltPrerenderedGif344(benchmark::State& state) {
    PictureHost host;
    const std::string gif = SkinGif344();
    zuvo::ui::GifFile file;
    if (!zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file) || file.frames.size() != 8) {
        state.SkipWithError("the skin's GIF 344 did not load");
        return;
    }
    for (size_t i = 0; i < 8; ++i)
        g_prerendered[i] = zuvo::ui::DecodePicture(file.frames[i].gif.data(), file.frames[i].gif.size());
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &PrerenderedProc;
        wc.lpszClassName = u"ZuvoPrerenderedBench";
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    HWND hwnd = CreateWindowExW(0, u"ZuvoPrerenderedBench", u"", WS_CHILD | WS_VISIBLE, 10, 10, 48, 48,
                                host.Frame().GetSafeHwnd(), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        g_shown = (g_shown + 1) % 8;
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
    }
    DestroyWindow(hwnd);
    for (HBITMAP& b : g_prerendered) {
        DeleteObject(b);
        b = nullptr;
    }
}

}  // namespace

BENCHMARK(BM_MessageThroughTwoHooks);
BENCHMARK(BM_Baseline_MessageToOwnProcedure);
BENCHMARK(BM_AnimationStepGif344)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BitBltPrerenderedGif344)->Unit(benchmark::kMicrosecond);

ZUVO_BENCH_MAIN();
