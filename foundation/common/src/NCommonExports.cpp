#include "NCommonExports.h"

const WCHAR* const NCommonExports::LOGS_FOLDER_NAME = u"LogFiles";
const WCHAR* const NCommonExports::DEF_CLIENT_LOG_FILE_NAME = u"ClientZuvoLog.dat";
const WCHAR* const NCommonExports::BAK_CLIENT_LOG_FILE_NAME = u"ClientZuvoLog.bak";
const WCHAR* const NCommonExports::LOG_CLIENT_FILE_CRASH_NAME = u"ClientCrashLog.dat";
const WCHAR* const NCommonExports::BAK_LOG_CLIENT_FILE_CRASH_NAME = u"ClientCrashLog.bak";
const WCHAR* const NCommonExports::DEF_UI_CLIENT_LOG_FILE_NAME = u"UIClientZuvoLog.dat";
const WCHAR* const NCommonExports::BAK_UI_CLIENT_LOG_FILE_NAME = u"UIClientZuvoLog.bak";
const WCHAR* const NCommonExports::SYS_LOG_INI_SECTION = u"SysLog";
const unsigned NCommonExports::SYSLOG_CLIENT_MESSAGE = 1000;
