// Checks the desktop application calls directly: the e-mail address form and
// the two login-state predicates.
#pragma once

#include "CMessageQueue.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CSysEventsMan;

namespace NConductorGlobals {

// An address whose local part is dot-separated plain words or quoted
// strings and whose domain has at least one dot, with only printable
// characters (33 to 126) outside quoted strings; null is invalid.
CONDUCTOR_API bool IsValidEmailAddress(const WCHAR* address);
// The community session is up and the current profile is not the guest's.
CONDUCTOR_API bool IsUserLogin();
// A new user's login was asked for and no login is in progress.
CONDUCTOR_API bool IsLoginNewUserReqAndNotLogginInState();

// The desktop's system-events manager, installed by the desktop at start
// (null until then); the community logic adds the service's events to it.
CONDUCTOR_API extern CSysEventsMan* SysEventsMan;
// The user messages waiting for the server's acknowledgement.
CONDUCTOR_API extern CMessageQueue TxMessagesMan;

}  // namespace NConductorGlobals
