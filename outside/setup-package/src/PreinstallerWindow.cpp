/*
 * Keeps an unshown window alive on its own thread, so that messages can reach it while the caller
 * works. The constructor starts the thread and waits until it has tried to make the window; the
 * thread's loop then dispatches messages to the window procedure until the destructor posts
 * WM_QUIT and joins.
 */
#include "PreinstallerWindow.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Threads.h"
#include "platform/ui/Window.h"

namespace {

void Log(const std::string& line) { std::fprintf(stderr, "Setup: %s\n", line.c_str()); }

// The window and the thread that owns it.
class Window {
public:
    Window() {
        // Started in the body, not the initialiser list: m_thread is declared first, so the lock
        // and flag that Run uses would not be constructed yet.
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> hold(m_lock);
        m_made.wait(hold, [this] { return m_ready; });
    }
    ~Window() {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == 1027 || msg == 1028) {
            Log("the pre-installer window got message " + std::to_string(msg) +
                (msg == 1027 ? " (hide)" : " (finish)"));
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Run() {
        // Stored before m_ready is set, so the destructor has an id to post to.
        m_threadId = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"ZuvoPreinstallerClass";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, u"ZuvoPreinstallerClass", u"ZuvoPreinstaller", WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, nullptr, nullptr);
        if (!hwnd) Log("the pre-installer window could not be made");
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Set even when no window was made, or the constructor would wait forever.
            m_ready = true;
        }
        m_made.notify_all();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        // Done here because only the thread that made a window can destroy it.
        if (hwnd) DestroyWindow(hwnd);
    }
    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    std::mutex m_lock;
    std::condition_variable m_made;
    bool m_ready = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ZuvoOpenPreinstallerWindow() { return new Window; }

extern "C" __attribute__((visibility("default"))) void ZuvoClosePreinstallerWindow(void* window) {
    delete static_cast<Window*>(window);
}
