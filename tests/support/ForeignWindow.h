// A top-level window that belongs to a second process of the test's user,
// for code that must refuse a window not of its own process: the handle is
// seen across processes (IsWindow holds), but it is no window of this one.
// The second process is this test binary again, in a child role; it keeps
// the window until Close.
#pragma once

#include <memory>
#include <string>

#include "platform/Messages.h"

namespace zuvo::test {

class ChildProcess;

class ForeignWindow {
public:
    // Starts the second process, which hands its window's handle over
    // through a file in `folder`; waits until it did or ended.
    explicit ForeignWindow(const std::string& folder);
    // Closes the window when Close was not called.
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // The window's handle, nullptr when the second process did not make one.
    HWND Handle() const { return m_window; }
    // Tells the second process to go and returns its exit code: 0 when it
    // made its window and was told to go before its own limit passed.
    int Close();

private:
    std::string m_doneName;
    HANDLE m_done = nullptr;
    std::unique_ptr<ChildProcess> m_child;
    HWND m_window = nullptr;
    bool m_closed = false;
};

}  // namespace zuvo::test
