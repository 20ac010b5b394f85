// The message pump of the control library's tests on a real X server.
#pragma once

#include <chrono>
#include <thread>

#include "platform/ui/MessageLoop.h"

namespace zuvo::test {

// Dispatches this thread's messages until the condition holds (true) or the
// limit passes (false, after one last look).
template <class Condition>
bool PumpUntilOnX11(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    MSG m;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace zuvo::test
