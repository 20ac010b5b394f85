// The path variables behind the data folder and the executable's folder.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NPlatformGlobals {
// The running program's full path.
OSBRIDGE_API extern WCHAR APP_PATH[MAX_PATH];
// The running program's folder.
OSBRIDGE_API extern WCHAR EXE_PATH[MAX_PATH];
// The data folder.
OSBRIDGE_API extern WCHAR INST_PATH[MAX_PATH];
// The name single-instance objects and windows are named after.
OSBRIDGE_API extern const WCHAR APP_NAME[];
}  // namespace NPlatformGlobals
