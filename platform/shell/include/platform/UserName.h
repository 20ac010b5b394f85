// The name of the user the process runs as.
#pragma once

#include "platform/WinTypes.h"

enum EXTENDED_NAME_FORMAT : int32_t {
    NameUnknown = 0,
    NameSamCompatible = 2,  // "MACHINE\user": the host's short name in upper case, the host user's login name
};

// Writes the name in the form asked for (only NameSamCompatible is known
// here) and stores its length without the terminator in *size. When the
// buffer of *size characters is too small, stores the size needed with the
// terminator and fails with ERROR_MORE_DATA.
BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size);
