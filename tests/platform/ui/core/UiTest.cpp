/*
 * Records every message reaching the windows of one shared test class and lets the running test
 * answer some of them before the default procedure. The static window procedure finds the fixture
 * through s_current, which is set in SetUp and cleared in TearDown, so messages outside that span
 * go straight to the default. The log is shared between threads and is read and written under
 * m_lock.
 */
#include "UiTest.h"

#include <algorithm>

#include "platform/Threads.h"

namespace zuvo::test {

UiTest* UiTest::s_current = nullptr;

LRESULT UiTest::RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiTest* t = s_current;
    if (t) {
        {
            // The lock ends before the handler runs, since a handler may read the log or send a
            // message that re-enters this procedure, and the mutex is not recursive.
            std::lock_guard<std::mutex> g(t->m_lock);
            t->m_log.push_back(Seen{hwnd, msg, wParam, lParam});
        }
        if (t->handler)
            if (auto r = t->handler(hwnd, msg, wParam, lParam)) return *r;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void UiTest::SetUp() {
    s_current = this;
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &UiTest::RecordingProc;
    wc.lpszClassName = kClass;
    WNDCLASSEXW existing;
    // The class outlives a single test, so it is registered only when absent.
    if (!GetClassInfoExW(nullptr, kClass, &existing)) {
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
}

void UiTest::TearDown() {
    // Dropped first because destroying windows sends messages, and the handler may refer to locals
    // of a test body that has already returned.
    handler = nullptr;
    std::vector<HWND> mine;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mine));
    // Handles are gathered before destroying any; the check skips windows that went with their
    // owner or parent.
    for (HWND h : mine)
        if (IsWindow(h)) DestroyWindow(h);
    zuvo::ui::headless::DispatchPending();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Releases keys still held down so that the next test starts with none pressed.
    for (int vk = 0; vk < 256; ++vk)
        if (GetAsyncKeyState(vk)) zuvo::ui::InputKey(static_cast<UINT>(vk), false);
    s_current = nullptr;
}

HWND UiTest::Make(DWORD style, int x, int y, int cx, int cy, HWND parent, DWORD exStyle, int id) {
    return CreateWindowExW(exStyle, kClass, u"test", style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

std::vector<UINT> UiTest::Messages(HWND hwnd, std::vector<UINT> only) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<UINT> out;
    for (const Seen& s : m_log) {
        if (hwnd && s.hwnd != hwnd) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), s.msg) == only.end()) continue;
        out.push_back(s.msg);
    }
    return out;
}

std::vector<Seen> UiTest::Log() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_log;
}

void UiTest::ClearLog() {
    std::lock_guard<std::mutex> g(m_lock);
    m_log.clear();
}

int UiTest::Count(HWND hwnd, UINT msg) {
    auto v = Messages(hwnd, {msg});
    return static_cast<int>(v.size());
}

}  // namespace zuvo::test
