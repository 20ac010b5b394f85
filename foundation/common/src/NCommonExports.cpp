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
const WCHAR* const NCommonExports::IPCONF_FILE = u"IPConfig.TXT";
const WCHAR* const NCommonExports::ROUTE_FILE = u"Route.TXT";
const WCHAR* const NCommonExports::PING_FILE = u"Ping.TXT";
const WCHAR* const NCommonExports::APR_FILE = u"Arp.TXT";
const WCHAR* const NCommonExports::BACKUP_FOLDER_NAME = u"BackupFiles";
const WCHAR* const NCommonExports::BACKUP_BIN_FILE_NAME = u"BinFile.dat";
const WCHAR* const NCommonExports::ZUVO_WEB_SITE = u"http://site.zuvo.example/";
const WCHAR* const NCommonExports::ZUVO_SEARCH_SITE = u"http://site.zuvo.example/search";
const char* const NCommonExports::BUILT_IN_CLIENT_KEY = "{AAE29CE6-84CF-43A8-B829-48602B4D983D}";
