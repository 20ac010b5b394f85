// A look into the calling thread's message queue for the window system,
// without taking anything out of it.
#pragma once

#include "platform/WinTypes.h"

namespace zuvo::msg {

// Whether the calling thread's queue holds a message within the range that
// nobody has taken out yet (without running the window system's hooks).
bool QueueHolds(UINT filterMin, UINT filterMax);

}  // namespace zuvo::msg
