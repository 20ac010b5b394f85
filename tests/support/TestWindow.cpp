#include "TestWindow.h"

#include "platform/Threads.h"

namespace zuvo::test {

namespace {
// Asks the window's thread to end once what was posted before is handled.
constexpr UINT kEndMessage = WM_USER + 0x3FF0;
}  // namespace

TestWindow::TestWindow() {
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_ready; });
}

TestWindow::~TestWindow() {
    if (m_window) PostMessageW(m_window, kEndMessage, 0, 0);
    if (m_thread.joinable()) m_thread.join();
}

void TestWindow::OnMessage(UINT message, Handler handler) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_handlers[message] = std::move(handler);
}

LRESULT TestWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<TestWindow*>(zuvo::msg::WindowData(hwnd));
    if (!self) return 0;
    if (message == kEndMessage) {
        // WM_QUIT comes once nothing else waits, so the queue is handled first.
        PostQuitMessage(0);
        return 0;
    }
    self->Record(message, wParam, lParam);
    return 0;
}

void TestWindow::Record(UINT message, WPARAM wParam, LPARAM lParam) {
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto found = m_handlers.find(message);
        if (found != m_handlers.end()) handler = found->second;
    }
    Posted posted{message, wParam, lParam, handler ? handler(message, wParam, lParam) : std::string()};
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_posted.push_back(std::move(posted));
    m_changed.notify_all();
}

void TestWindow::Run() {
    HWND window = zuvo::msg::CreateWindowHandle(&TestWindow::Procedure, this);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_window = window;
        m_threadId = GetCurrentThreadId();
        m_ready = true;
        m_changed.notify_all();
    }
    if (!window) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // What arrived after the end request is handled too before the window goes.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessageW(&msg);
    zuvo::msg::DestroyWindowHandle(window);
}

std::vector<TestWindow::Posted> TestWindow::Messages() const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_posted;
}

std::vector<TestWindow::Posted> TestWindow::Messages(UINT message) const {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::vector<Posted> out;
    for (const Posted& p : m_posted)
        if (p.message == message) out.push_back(p);
    return out;
}

bool TestWindow::WaitFor(const std::function<bool(const std::vector<Posted>&)>& condition,
                         std::chrono::milliseconds limit) const {
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    return m_changed.wait_for(hold, limit, [&] { return condition(m_posted); });
}

bool TestWindow::WaitForCount(UINT message, size_t count, std::chrono::milliseconds limit) const {
    return WaitFor(
        [&](const std::vector<Posted>& posted) {
            size_t n = 0;
            for (const Posted& p : posted)
                if (p.message == message) ++n;
            return n >= count;
        },
        limit);
}

}  // namespace zuvo::test
