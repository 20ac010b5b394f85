#pragma once

#include <chrono>
#include <thread>

namespace zuvo::test {

// Polls `condition` until it holds or `limit` has passed; the result of the
// last look. For state another thread changes without an event to wait on.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace zuvo::test
