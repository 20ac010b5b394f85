// The X11 display: real windows on an X server, one per visible top-level
// window (children are drawn on our side, frames are our own), the user's
// input fed back through the window system's input calls. One connection per
// process, owned by a display thread; no other thread calls Xlib.
#pragma once

#include <cstdint>

#include "platform/ui/UiTypes.h"

namespace zuvo::ui::x11 {

// Chooses the process's display: ZUVO_UI_BACKEND ("headless" or "x11") when
// set, else X11 when DISPLAY is set, else headless. Runs once when the
// library loads; later calls return what was chosen. True when X11 is in use.
bool SelectBackend();

// Whether the X11 display is in use (false after a lost connection).
bool Active();

// The X window that shows a top-level window (0 when it has none yet).
uint64_t XWindowOf(HWND hwnd);

// Waits until the display thread has carried out every request queued so far,
// taken in the server's events and sent what was drawn (without waiting for
// the next push), and the X server has seen it all; false when that did not
// happen within `timeoutMs`.
bool Sync(unsigned timeoutMs = 5000);

// Sends the window's pixels as they were last drawn to the server now
// (without waiting for the next push) and waits until the server has them.
// For measurements; false when the window is not on the screen.
bool PushNow(HWND hwnd);

// How often the display thread has come out of its wait since the display
// was opened: an idle display wakes only for what the server, the program or
// a due push brings. For counting idle work.
uint64_t WakeUps();

}  // namespace zuvo::ui::x11
