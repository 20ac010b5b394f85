// Pictures of skinned windows are taken once the buttons' cross-fades have
// ended: a fade runs on a 10 ms timer, so on a busy machine a dump taken right
// after a state change can catch a button half-way between two pictures.
// Header-only: the including test links the control library.
#pragma once

#include <chrono>
#include <thread>

#include "CODButton.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CWnd.h"

namespace zuvo::test {

inline bool AnyButtonFading(HWND top) {
    bool fading = false;
    auto visit = [](HWND child, LPARAM param) -> BOOL {
        auto* button = dynamic_cast<CODButton*>(CWnd::FromHandlePermanent(child));
        if (button && button->IsFading()) {
            *reinterpret_cast<bool*>(param) = true;
            return FALSE;
        }
        return TRUE;
    };
    ::EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&fading));
    return fading;
}

// Dispatches the calling thread's messages until no skinned button under
// `top` is fading (at most 30 s, far past any fade: a fade that never ends
// shows in the picture).
inline void EndButtonFades(HWND top) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    zuvo::ui::headless::DispatchPending();
    while (AnyButtonFading(top) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        zuvo::ui::headless::DispatchPending();
    }
}

}  // namespace zuvo::test
