// Names shared by the deliverables that write or read the trace logs.
#pragma once

#include "CommonApi.h"
#include "platform/WinTypes.h"

namespace NCommonExports {
// The folder of the data folder that holds every log file.
COMMON_API extern const WCHAR* const LOGS_FOLDER_NAME;          // "LogFiles"
COMMON_API extern const WCHAR* const DEF_CLIENT_LOG_FILE_NAME;  // "ClientZuvoLog.dat": the current log
COMMON_API extern const WCHAR* const BAK_CLIENT_LOG_FILE_NAME;  // "ClientZuvoLog.bak": the log before the last rotation
COMMON_API extern const WCHAR* const LOG_CLIENT_FILE_CRASH_NAME;      // "ClientCrashLog.dat": the log of a crashed run
COMMON_API extern const WCHAR* const BAK_LOG_CLIENT_FILE_CRASH_NAME;  // "ClientCrashLog.bak": its backup
// Names kept for the desktop application's own use; the logger does not use them.
COMMON_API extern const WCHAR* const DEF_UI_CLIENT_LOG_FILE_NAME;  // "UIClientZuvoLog.dat"
COMMON_API extern const WCHAR* const BAK_UI_CLIENT_LOG_FILE_NAME;  // "UIClientZuvoLog.bak"
COMMON_API extern const WCHAR* const SYS_LOG_INI_SECTION;          // "SysLog"
// The message number under which a record waits in the logger's queue.
COMMON_API extern const unsigned SYSLOG_CLIENT_MESSAGE;  // 1000
}  // namespace NCommonExports
