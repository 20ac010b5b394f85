// The desktop program's crash handler: when the program crashes it writes a
// readable report "ERRORLOG.TXT" and a dump "CRASH.DMP" into the user's own
// folder, starts the crash reporter "CrashReport.exe" from the program's
// folder (unless a debugger is attached) and lets the process end with the
// crash's status.
//
// The filter runs on the platform's crash thread while the faulting thread
// waits; that thread may hold any lock, the heap's included. So everything
// the report needs that does not change during the run (the file names, the
// program's path, the user, the system's lines, the modules' version lines,
// the reporter's arguments, "Crash.ini") is made by Install, and the filter
// writes the report from static storage with plain system calls. The dump
// goes through the platform's dump writer and the reporter through the
// platform's program start, both after the report is on disk.
#pragma once

#include <cstddef>

#include "platform/Crash.h"
#include "platform/WinTypes.h"

namespace NCrashHandler {

// Installs the filter and the run time's invalid-parameter handler (which
// raises a non-continuable exception, so such errors are crashes too) and
// prepares what the filter writes. Called once at program start, before the
// application's InitInstance; later calls only refresh the prepared values.
void Install();

// The unhandled-exception filter. EXCEPTION_CONTINUE_SEARCH when it has
// already handled a crash or when "ShowDefDlg" asks for the system's own
// handling; otherwise the files are written, the reporter started and
// EXCEPTION_EXECUTE_HANDLER ends the process with the crash's status.
LONG Filter(EXCEPTION_POINTERS* pointers);

// Writes the report of the exception to an open file (a descriptor):
// UTF-16LE with its byte-order mark, lines ended by CR LF.
void WriteErrorLog(EXCEPTION_POINTERS* pointers, int file);

// Appends the loaded modules (the program first) with their version lines
// to the report being written.
void WriteModules();

// Sends the dump a crash of an earlier run left in the user's folder (with
// its report) to the diagnostics server, once per run and once per dump:
// the desktop calls it when its user has logged in. The upload runs on a
// thread of its own; the process's exit waits for it.
void SendCrashDump(unsigned clientId, unsigned userId, const WCHAR* userName);
// Whether that upload is still running.
bool IsCrashDumpUploading();

// The text that names an exception code in the report's first line.
const char* ExceptionText(DWORD code);

}  // namespace NCrashHandler
