// The seam between the window system and a display. The window system keeps
// every window's state itself; a backend only shows it (a real display maps
// top-level windows) and feeds the user's input back through the Input*
// calls below. The headless backend is the default.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace zuvo::ui {

class Backend {
public:
    virtual ~Backend() = default;
    // The screen in screen coordinates, and the part of it not taken by
    // task bars (the work area).
    virtual RECT Screen() = 0;
    virtual RECT WorkArea() = 0;
    virtual bool ScreenSaverRunning() { return false; }
    // Notifications from the window system, called without its lock held on
    // the thread that made the change. Top-level windows only.
    virtual void WindowCreated(HWND) {}
    virtual void WindowDestroyed(HWND) {}
    // Position, size, visibility, z-order, style or caption changed.
    virtual void WindowChanged(HWND) {}
    // Part of the window now needs drawing.
    virtual void WindowInvalidated(HWND) {}
    virtual void CursorChanged(HCURSOR) {}
    // The clipboard's data, by format (CF_TEXT ...): the bytes of a block
    // placed with SetClipboardData, replacing what the format held. Format 0
    // with no bytes empties the whole clipboard (EmptyClipboard). The
    // headless display keeps the data in the process.
    virtual bool PutClipboard(unsigned format, const std::vector<uint8_t>& bytes) {
        (void)format, (void)bytes;
        return false;
    }
    // The bytes placed for the format, or nothing.
    virtual std::optional<std::vector<uint8_t>> GetClipboard(unsigned format) {
        (void)format;
        return std::nullopt;
    }
};

// Installs the backend for the process (null: the headless one again).
void SetBackend(std::shared_ptr<Backend> backend);
Backend& CurrentBackend();

// What a display reports, in screen coordinates, routed as the window
// system routes user input: to the capture window or the window under the
// point (after WM_NCHITTEST and WM_SETCURSOR) for the mouse, to the focus
// window (or the active window) for keys. Messages join the queue of the
// thread that owns the target window.
enum class MouseButton { Left, Right, Middle };
void InputMouseMove(POINT screen);
void InputMouseButton(MouseButton button, bool down, POINT screen);
void InputMouseWheel(int delta, POINT screen);
void InputKey(UINT virtualKey, bool down);

}  // namespace zuvo::ui
