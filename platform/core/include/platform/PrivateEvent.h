// Named events of one user and the service alone: a session's callback
// events, which the service signals and only that session's program waits
// on. (CreateEventForUserW of Sync.h is the service's side: in a process of
// root the event's files become that user's, 0600; in one of that user
// itself, 0600.)
#pragma once

#include "platform/Sync.h"

// Ours: CreateEventW for a named event of this program's own that the
// service signals: made 0600 when the service can still open it (a machine
// root that root or this user owns), so no other member sets it or waits on
// it; an existing one is opened only when it is this user's, root's or the
// machine root's owner's, and one another member made first is refused
// (null, ERROR_ACCESS_DENIED, a line on stderr). Under a root that a system
// user owns, a member's event keeps the group's rights, which that service
// needs to reach it.
HANDLE CreatePrivateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
