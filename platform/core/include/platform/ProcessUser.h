// The user the process runs as, by name.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// The longest user name the product makes room for (without the terminator).
#define UNLEN 256

// Writes the login name of the process's user (its effective user: a
// program started by root under another user answers that user) into
// `buffer` and stores in *size the characters written with the terminator.
// *size holds the buffer's size in characters on entry; when the name and
// its terminator do not fit (a null buffer included), nothing is written,
// *size receives the size needed with the terminator and the call fails
// with ERROR_INSUFFICIENT_BUFFER. A null size fails with
// ERROR_INVALID_PARAMETER. A user the system's user database does not know
// answers with its number.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

namespace zuvo::process {
// The login name of the process's (effective) user, as GetUserNameW gives it.
std::string UserLoginName();
}  // namespace zuvo::process
