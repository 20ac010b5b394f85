// Names shared by the deliverables that write or read the trace logs, the
// names of files, folders and web addresses several deliverables use, the
// Wi-Fi key derivation and the diagnostics upload server's address.
#pragma once

#include "CommonApi.h"
#include "platform/WinTypes.h"

class CMacAddr;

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
// Files and folders named alike by several deliverables.
COMMON_API extern const WCHAR* const IPCONF_FILE;           // "IPConfig.TXT"
COMMON_API extern const WCHAR* const ROUTE_FILE;            // "Route.TXT"
COMMON_API extern const WCHAR* const PING_FILE;             // "Ping.TXT"
COMMON_API extern const WCHAR* const APR_FILE;              // "Arp.TXT"
COMMON_API extern const WCHAR* const BACKUP_FOLDER_NAME;    // "BackupFiles"
COMMON_API extern const WCHAR* const BACKUP_BIN_FILE_NAME;  // "BinFile.dat"
// The product's web site, opened by the desktop application, and a web
// search page, opened by the connection engine (the web site's host of the
// outside-hosts table).
COMMON_API extern const WCHAR* const ZUVO_WEB_SITE;
COMMON_API extern const WCHAR* const ZUVO_SEARCH_SITE;

// The client key of the product's own programs: the desktop application
// passes it to the public SDK and the internal SDK presents it when it opens
// its engine session. Sessions opened with it are the product's own: the
// engine lets only them open internal sessions and see stored network keys.
// A braced GUID text of 38 characters.
COMMON_API extern const char* const BUILT_IN_CLIENT_KEY;  // "{AAE29CE6-84CF-43A8-B829-48602B4D983D}"

// Writes the 8-character Wi-Fi key derived from the MAC address and a row of
// the key table (0 to 9) into output (64 bytes: the key, then zeros). The
// key holds letters and digits but never '0', 'I', 'O' or 'l'. False, with
// output all zeros, for a row outside the table.
COMMON_API bool GenerateWPAKey(const CMacAddr& mac, unsigned char row, void* output);
// The diagnostics upload server's IPv4 address as the socket layer takes it
// (the first octet in the lowest byte); 0 when its name does not resolve and
// no address is known for it.
COMMON_API ULONG GetFTPServerIP();
}  // namespace NCommonExports
