// Speed goal of the chat view's arrivals: ReceiveMessage of 1,000 messages
// into one conversation shown on screen (the history kept, shown and
// scrolled to its end after each, the view painted), against the same lines
// appended to the end of a plain multi-line edit (EM_SETSEL to its end and
// EM_REPLACESEL), scrolled to its end and painted after each message: the
// fastest honest way to show a growing text (goal at most 1.5x). The
// argument is the history before the first message: 0 empty, 1 at the
// view's bound of 256 K characters (the baseline's edit holds as many), so
// that a line's cost is seen not to grow with the history.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CChatView.h"
#include "CUserPrefs.h"
#include "IIM_Controller.h"
#include "SGuiUserInfo.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr int kMessages = 1000;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                             ES_AUTOVSCROLL;

BenchFolder& Root() {
    static BenchFolder root;
    static bool once = [] {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        CUserPrefs::GetInstance().SetNickName(u"Dora");
        return true;
    }();
    (void)once;
    return root;
}

// The text of the n-th message: a chat line of ordinary length.
std::u16string MessageText(int n) {
    return u"message " + std::u16string(60, u'm') + u" " + std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
}

// The history the argument asks for before the first timed message: at the
// bound, lines of the same kind up to 256 K characters.
constexpr int kHistoryBound = 256 * 1024;
std::u16string Prefill(int64_t atBound) {
    std::u16string history;
    for (int i = 0; atBound && static_cast<int>(history.size()) < kHistoryBound - 100; ++i)
        history += u"  12:00:00 PM   Bob:\r\n  " + MessageText(i) + u"\r\n\r\n";
    return history;
}

void BM_ChatReceive1000(benchmark::State& state) {
    Root();
    CRefCountPtr<SGuiUserInfo> partner(new SGuiUserInfo);
    partner->m_nickName = CZuvoString(u"Bob");
    partner->m_userId = 41;
    const std::u16string before = Prefill(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CChatView view(partner);
        view.Create();
        view.ShowWindow(SW_SHOWNORMAL);
        zuvo::ui::headless::DispatchPending();
        InstantMessaging::MsgInfo_t msg;
        msg.from = "bob^41@chat.zuvo.example/Zuvo";
        std::u16string text;
        if (!before.empty()) {
            // One long line that brings the history to its bound.
            text = before;
            msg.text = text.data();
            view.ReceiveMessage(&msg);
            view.UpdateWindow();
            zuvo::ui::headless::DispatchPending();
        }
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            text = MessageText(i);
            msg.text = text.data();
            view.ReceiveMessage(&msg);
            view.UpdateWindow();
            zuvo::ui::headless::DispatchPending();
        }
        state.PauseTiming();
        view.DestroyWindow();
        zuvo::ui::headless::DispatchPending();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Baseline_EditAppend1000(benchmark::State& state) {
    Root();
    const std::u16string before = Prefill(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HWND host = ::CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 20, 20, 460, 360, nullptr, nullptr,
                                      nullptr, nullptr);
        HWND edit = ::CreateWindowExW(0, u"Edit", u"", kEditStyle, 6, 80, 440, 180, host, nullptr, nullptr, nullptr);
        zuvo::ui::headless::DispatchPending();
        ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
        ::SetWindowTextW(edit, before.c_str());
        ::SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
        ::UpdateWindow(host);
        zuvo::ui::headless::DispatchPending();
        std::u16string line;
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            // The same line as the view's: time, name and text.
            line = u"  12:00:00 PM   Bob:\r\n  " + MessageText(i) + u"\r\n\r\n";
            const LRESULT end = ::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
            ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
            ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
            ::SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
            ::UpdateWindow(host);
            zuvo::ui::headless::DispatchPending();
        }
        state.PauseTiming();
        ::DestroyWindow(host);
        zuvo::ui::headless::DispatchPending();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_ChatReceive1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_EditAppend1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZUVO_BENCH_MAIN();
