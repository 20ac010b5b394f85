// The seam between the window system and a display. The window system keeps
// every window's state itself; a backend only shows it (a real display maps
// top-level windows) and feeds the user's input back through the Input*
// calls below. The headless backend is the default.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
    // Something was drawn into the window or one of its children (a device
    // context of it was released): its pixels may go out.
    virtual void WindowDrawn(HWND) {}
    // As WindowDrawn, when what was drawn is known to lie inside `area` (the
    // top-level window's coordinates, its frame's top-left at (0, 0)).
    virtual void WindowAreaDrawn(HWND hwnd, const RECT& area) {
        (void)area;
        WindowDrawn(hwnd);
    }
    virtual void CursorChanged(HCURSOR) {}
    // A child window whose page another program shows in a window of the
    // display's own (`foreign`, an X window id; 0: no more) was made, moved,
    // sized, shown or hidden: the display lays that window over the child's
    // client area in the top-level window. Called on the child's thread.
    virtual void ForeignChildPlaced(HWND child, uint64_t foreign) { (void)child, (void)foreign; }
    // Whether the display lays such windows in its own (ForeignChildPlaced).
    virtual bool PlacesForeignChildren() { return false; }
    // Attention asked for (FlashWindowEx) or no longer.
    virtual void WindowFlash(HWND, bool) {}
    // An animation's opacity (0-255) over the window's own; -1 ends it.
    virtual void WindowFade(HWND, int) {}
    // Whether windows are really shown (animations then take their time).
    virtual bool Shows() { return false; }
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

// A top-level window's state as a display shows it, read in one go without
// asking the window (its thread may be busy).
struct TopLevelState {
    bool exists = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // screen
    HWND owner = nullptr;
    std::u16string text;
    std::u16string className;
    BYTE alpha = 255;  // layered alpha (255 when not layered by alpha)
    bool foreground = false;
};
TopLevelState ReadTopLevel(HWND hwnd);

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
// The pointer is at `screen` over a window of the display that is none of
// ours (a tray icon's): the cursor's position follows, nothing is routed.
void InputCursorAt(POINT screen);
void InputKey(UINT virtualKey, bool down);
// A key with the text the display's keyboard layout gives it (WM_CHAR takes
// that text instead of the window system's own table).
void InputKeyText(UINT virtualKey, bool down, const std::u16string& text);

// What a display's window manager did to a top-level window. None of these
// waits for the window's thread: the work is queued to it.
// The window manager gave the window the input focus, or took it away.
void InputActivate(HWND hwnd, bool active);
// The window manager's close button: WM_SYSCOMMAND SC_CLOSE.
void InputCloseRequest(HWND hwnd);
// The window manager moved or sized the window (screen coordinates).
void InputMoved(HWND hwnd, const RECT& rect);
// The window manager minimised the window, or restored it
// (WM_SYSCOMMAND SC_MINIMIZE or SC_RESTORE).
void InputIconic(HWND hwnd, bool iconic);
// The screen or its work area changed (the backend reports the new values):
// every top-level window hears WM_SETTINGCHANGE with SPI_SETWORKAREA, and
// WM_DISPLAYCHANGE when the screen's size changed.
void ScreenChanged(bool screenSizeChanged);

}  // namespace zuvo::ui
