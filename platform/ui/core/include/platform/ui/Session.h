// The end of the user's session and the machine's power events, as the
// windows of a program see them.
#pragma once

#include "platform/ui/WindowMessages.h"

namespace zuvo::ui {

// Makes SIGTERM, SIGHUP and SIGINT end the session of this process: each of
// its top-level windows, in z-order, gets WM_QUERYENDSESSION and then
// WM_ENDSESSION with TRUE, each sent on the window's own thread; then the
// process ends with exit code 0, or 1 when a window's thread did not answer
// within 5 s (time-scaled). The signal itself only wakes a thread of ours,
// which sends the messages. Calling it again changes nothing.
void InstallSessionEnd();

// Sends WM_POWERBROADCAST with `event` (PBT_...) to every top-level window
// of this process and returns once each has answered (or 5 s passed for a
// thread that does not). The machine's own events (`zuvo-machine suspend`,
// `resume`, `battery-low`) arrive the same way in every process of the user
// that owns windows.
void BroadcastPowerEvent(UINT event);

}  // namespace zuvo::ui
