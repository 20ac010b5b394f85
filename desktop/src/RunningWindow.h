// The main window of the running first instance, as a second start finds it:
// the handle that instance published in the shared memory of the
// application class name, accepted only while it names a live window
// titled "Zuvo" of a process that runs this very program. A window of that
// title may belong to anyone (a box, another program of the user).
#pragma once

#include "platform/ui/UiTypes.h"

namespace NRunningWindow {

// Writes the handle into the shared memory (the first instance's window).
bool Publish(const WCHAR* appClassName, HWND window);
// The published window when it passes the checks above, else null.
HWND Find(const WCHAR* appClassName);
// Whether the window passes the checks (for a handle read elsewhere).
bool IsOurMainWindow(HWND window);

}  // namespace NRunningWindow
