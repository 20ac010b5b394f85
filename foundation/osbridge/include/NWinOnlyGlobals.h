// Report folder and driver dump lists.
#pragma once

#include <vector>

#include "CZuvoString.h"
#include "OsBridgeApi.h"

namespace NWinOnlyGlobals {
// Moves the file into the data folder's "Reports" folder (made when
// missing) as "<base name> <short date> <time><extension>", with '/' of the
// date and ':' of the time written as '.', in the user's forms; returns the
// new path. A failed move is not reported.
OSBRIDGE_API CZuvoString PostToReportFolder(const WCHAR* path);
// Appends the full path of every entry of the Windows folder's "MiniDump".
OSBRIDGE_API void CollectDriverDump(std::vector<CZuvoString>& list);
// Appends the folder, then every file below it and every sub-folder
// (each before its content).
OSBRIDGE_API void CollectDrvStore(const WCHAR* folder, std::vector<CZuvoString>& list);
}  // namespace NWinOnlyGlobals
