// The machine's event log: one line per reported event, "time<TAB>source
// <TAB>type<TAB>text", appended to "<root>/machine/events.log" (0640; only
// root and the machine root's owner write it, as only they run services)
// and handed to the host's syslog as well when one listens.
#pragma once

#include <string>

#include "platform/WinTypes.h"

#define EVENTLOG_SUCCESS 0x0000u
#define EVENTLOG_ERROR_TYPE 0x0001u
#define EVENTLOG_WARNING_TYPE 0x0002u
#define EVENTLOG_INFORMATION_TYPE 0x0004u
#define EVENTLOG_AUDIT_SUCCESS 0x0008u
#define EVENTLOG_AUDIT_FAILURE 0x0010u

// The server must be null or empty (only the local machine exists); the
// source names the lines. Null with the last error set on failure.
HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR source);
// The strings, joined by blanks, are the line's text (line breaks become
// blanks: one event is one line). Category, event id, user and data are not
// kept. FALSE with ERROR_ACCESS_DENIED for a caller who may not write the
// log; syslog still hears it.
BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PVOID userSid, WORD numStrings,
                  DWORD dataSize, LPCWSTR* strings, LPVOID rawData);
BOOL DeregisterEventSource(HANDLE eventLog);

namespace zuvo::eventlog {

// "<root>/machine/events.log" of the machine root in use.
std::string LogPath();

}  // namespace zuvo::eventlog
