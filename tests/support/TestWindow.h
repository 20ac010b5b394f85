// A window handle of the test process on a thread of its own, for code that
// posts its results to a main window: the thread runs a message loop and
// records every message posted to the window, in order, with its
// parameters. A message that carries an object is handed to the handler the
// test set for its number, on the window's thread; the handler takes over
// the object, frees it with its right type, and returns a note that is
// recorded with the message (what the test wants to compare). Waits have a
// deadline. When the window goes, the messages still queued are handled
// first; posts that come later fail, and their posters keep what they carry.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"

namespace zuvo::test {

class TestWindow {
public:
    struct Posted {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::string note;  // the handler's note; empty without a handler
    };
    // Runs on the window's thread; owns what the message carries.
    using Handler = std::function<std::string(UINT message, WPARAM wParam, LPARAM lParam)>;

    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_window; }
    DWORD ThreadId() const { return m_threadId; }
    // Sets the handler of a message number (before anything is posted).
    void OnMessage(UINT message, Handler handler);

    std::vector<Posted> Messages() const;
    // The messages of one number, in order.
    std::vector<Posted> Messages(UINT message) const;
    // Waits until the recorded messages satisfy the condition (called under
    // the window's lock, which the condition may take again through
    // Messages()); false when the limit passed first.
    bool WaitFor(const std::function<bool(const std::vector<Posted>&)>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Waits until count messages of the number have arrived.
    bool WaitForCount(UINT message, size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

private:
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Run();
    void Record(UINT message, WPARAM wParam, LPARAM lParam);

    // Recursive: a condition that reads Messages() must not deadlock WaitFor.
    mutable std::recursive_mutex m_lock;
    mutable std::condition_variable_any m_changed;
    std::map<UINT, Handler> m_handlers;
    std::vector<Posted> m_posted;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
    bool m_ready = false;
    std::thread m_thread;
};

}  // namespace zuvo::test
