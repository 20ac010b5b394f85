// Names of the dumps that leave the machine by FTP and of their settings.
// Registry values are machine-hive values under the application key.
#pragma once

#include "platform/WinTypes.h"

// Captive-portal page dumps: written by the captive-portal client, sent by
// CSendCaptiveInfo.
inline constexpr const WCHAR* CAPTIVE_DUMP_FOLDER = u"CaptiveDump\\";
inline constexpr const WCHAR* CAPTIVE_DUMP_FILE = u"CaptiveDump.ini";
// Spot dumps: written by the engine, sent by CSendSpotInfo.
inline constexpr const WCHAR* SPOT_DUMP_FOLDER = u"SpotDump\\";
inline constexpr const WCHAR* SPOT_DUMP_FILE = u"SpotDump.ini";
// The desktop application's crash dump and error log, in the data folder.
inline constexpr const WCHAR* CLIENT_MINI_DUMP_FILE = u"CRASH.DMP";
inline constexpr const WCHAR* CLIENT_ERROR_LOG_FILE = u"ERRORLOG.TXT";

// DWORD: 1 keeps a sent dump under a time-stamped name instead of erasing it.
inline constexpr const WCHAR* PROP_CLIENT_SAVE_CAPTIVE_DUMP = u"SaveCaptiveDump";
inline constexpr const WCHAR* PROP_CLIENT_SAVE_SPOT_DUMP = u"SaveSpotDump";
// String: the date stamp of the last crash dump sent.
inline constexpr const WCHAR* PROP_CLIENT_CRASH_FILE_DATE = u"Client CrashFile Date";
// Strings: the account on the diagnostics upload server (defaults: the
// service's diagnostics account). Never logged.
inline constexpr const WCHAR* PROP_FTP_USER = u"FTP User";
inline constexpr const WCHAR* PROP_FTP_PASSWORD = u"FTP Password";
