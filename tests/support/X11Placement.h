// Waiting for the X window manager to place a window the program has just
// mapped. Until it has, a real pointer sent to a control's place (read from
// the window system) can land where the window no longer is: the manager
// frames the window and may move it after the map, and the move reaches the
// window system only when the window's thread next takes its messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "RunProgram.h"
#include "platform/ui/User.h"
#include "platform/ui/X11.h"

namespace zuvo::test {

// Where the X server shows a window, once the window manager has framed it
// (it has set _NET_FRAME_EXTENTS) or at once for a window the manager does
// not manage (override-redirect); nothing before.
inline std::optional<RECT> PlacedXRect(uint64_t xid) {
    std::ostringstream id;
    id << "0x" << std::hex << xid;
    const ProgramResult info = RunProgram({"xwininfo", "-id", id.str()});
    if (info.exitCode != 0) return std::nullopt;
    auto number = [&](const std::string& label) -> std::optional<long> {
        const size_t at = info.output.find(label);
        if (at == std::string::npos) return std::nullopt;
        try {
            return std::stol(info.output.substr(at + label.size()));
        } catch (...) {
            return std::nullopt;
        }
    };
    const auto x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
    const auto w = number("Width:"), h = number("Height:");
    if (!x || !y || !w || !h) return std::nullopt;
    const bool managed = info.output.find("Override Redirect State: yes") == std::string::npos;
    if (managed) {
        const ProgramResult extents = RunProgram({"xprop", "-id", id.str(), "_NET_FRAME_EXTENTS"});
        if (extents.exitCode != 0 || extents.output.find(" = ") == std::string::npos) return std::nullopt;
    }
    return RECT{static_cast<LONG>(*x), static_cast<LONG>(*y), static_cast<LONG>(*x + *w), static_cast<LONG>(*y + *h)};
}

// Waits until the window manager has placed the mapped top-level window:
// framed, and shown by the server where the window system has it, the same
// on two looks in a row. `pump` serves the calling thread's messages (the
// window's thread takes the manager's moves from its queue); pass one that
// does nothing when another thread runs the window's loop. False when that
// did not happen within the limit.
template <class Pump>
bool WaitPlacedOnX11(HWND hwnd, Pump pump, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<RECT> last;
    for (;;) {
        pump();
        std::optional<RECT> now;
        RECT mine{};
        const uint64_t xid = zuvo::ui::x11::XWindowOf(hwnd);
        if (xid && GetWindowRect(hwnd, &mine)) {
            const std::optional<RECT> shown = PlacedXRect(xid);
            if (shown && EqualRect(&*shown, &mine)) now = mine;
        }
        if (now && last && EqualRect(&*now, &*last)) return true;
        last = now;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace zuvo::test
