// Waits on triggers made by the factory. Counts run from 1 to 64; a time of
// 0xFFFFFFFF waits without limit and 0 only tests.
#pragma once

#include "ITrigger.h"
#include "platform/WinTypes.h"

namespace NTriggers {
// The trigger that ended the wait (the lowest index when several are set; an
// auto-reset one is reset by it), or null on time-out, failure or a bad count.
OSBRIDGE_API ITrigger* WaitForSomeTriggers(ITrigger** triggers, int count, DWORD ms);
OSBRIDGE_API ITrigger* WaitForTrigger(ITrigger* trigger, DWORD ms);
// True only when all the triggers are set together within the time.
OSBRIDGE_API bool WaitForAllTriggers(ITrigger** triggers, int count, DWORD ms);
}  // namespace NTriggers
