// The runner's pre-installer window, in a library of its own that the
// runner loads only for a script that calls the plug-in: a run that never
// does so does not start the window system.
#pragma once

// The library's file, found as the runner's other libraries are.
#define ZUVO_PREINSTALLER_WINDOW_LIBRARY "libSetupWindow.so"

extern "C" {
// Makes the hidden window titled "ZuvoPreinstaller" on a thread of its own,
// which logs the messages 1027 and 1028 posted to it, and returns once it
// is made (or could not be: then it says so on the standard error).
void* ZuvoOpenPreinstallerWindow();
using ZuvoOpenPreinstallerWindowFn = void* (*)();
// Destroys the window and ends its thread.
void ZuvoClosePreinstallerWindow(void* window);
using ZuvoClosePreinstallerWindowFn = void (*)(void*);
}
