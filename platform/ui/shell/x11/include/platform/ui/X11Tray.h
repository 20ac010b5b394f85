// The notification-area icons on an X display: a system-tray client of our
// own. Each icon is a small window of ours (24 x 24 until the tray sizes
// it) docked with the tray that owns the _NET_SYSTEM_TRAY_S<screen>
// selection (SYSTEM_TRAY_REQUEST_DOCK), docked again whenever a new tray
// announces itself (MANAGER). Clicks on it reach the icon's owner as its
// callback message. The tip is the window's name, and shows beside the
// pointer while the pointer rests on the icon, as over any window (the
// window system's tooltip and its delays), until it leaves, a button is
// pressed or the tip becomes empty; a shown tip follows the icon's. A balloon is a popup
// window of ours beside the icon (or at the work area's corner) that closes
// after 10 seconds (NIN_BALLOONTIMEOUT) or when clicked
// (NIN_BALLOONUSERCLICK). One X connection of its
// own, served by a thread of its own.
#pragma once

#include <cstdint>

#include "platform/ui/UiTypes.h"

namespace zuvo::ui::x11 {

// Makes the X11 tray host the process's tray host (on the display of
// DISPLAY); false when no display can be opened (the headless host stays).
// Programs that show icons call it when the X11 display is in use.
bool UseTrayHost();

// The balloon's window (hidden while no balloon shows), for tests.
HWND TrayBalloonWindow();

// The tooltip window that shows an icon's tip (hidden while none shows), for tests.
HWND TrayTipWindow();

// The X window of an icon (0 while it has none), for tests.
uint64_t TrayIconWindow(HWND owner, UINT id);

}  // namespace zuvo::ui::x11
