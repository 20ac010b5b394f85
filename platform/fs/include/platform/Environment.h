// Environment variables as a Windows program reads them. The folders a
// Windows machine names in its environment answer the machine root's
// folders for the calling user, as the shell's known folders do:
//   USERPROFILE   C:\Users\<name>            ALLUSERSPROFILE  C:\ProgramData
//   PUBLIC        C:\Users\Public            APPDATA          ...\AppData\Roaming
//   LOCALAPPDATA  ...\AppData\Local          TEMP, TMP        ...\AppData\Local\Temp
//   SystemDrive   C:                         SystemRoot, windir  C:\Windows
//   ProgramFiles  C:\Program Files
// (names without regard to ASCII case). PUBLIC is missing on a machine
// whose Windows is older than Vista, as it is there. Any other name comes from this
// process's environment. Nothing here makes a folder.
#pragma once

#include <optional>
#include <string>

#include "platform/WinTypes.h"

// The variable's value: the characters copied (without the terminator), or,
// when `size` is too small, the size needed (with it). 0 with
// ERROR_ENVVAR_NOT_FOUND for a missing variable.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

// `source` with each "%NAME%" of a variable that exists replaced by its
// value; an unknown name stays as written. Returns the characters of the
// result with its terminator (when that exceeds `size`, nothing usable is
// written and the size needed is returned).
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

namespace zuvo::fs {
// The value as GetEnvironmentVariableW answers it, or nullopt.
std::optional<std::u16string> EnvironmentValue(std::u16string_view name);
}  // namespace zuvo::fs
