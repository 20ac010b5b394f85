// The plug-in's diagnostic log: lines appended to the installation wizard's
// log file ".\SetupWizard.txt" in the current folder, when that file exists.
// The plug-in never creates the file; without it nothing is logged.
#pragma once

#include "platform/WinTypes.h"

namespace helper {

// Formats one line (printf-style, wide format: %s wide, %S narrow) and
// appends it. Nothing for a null format.
void Log(const WCHAR* format, ...);

// Closes the log so the next line opens the file again (the library's
// unload does the same).
void CloseLog();

}  // namespace helper
