// Starting a program file of the host from a Windows path, shared by
// CreateProcessW and the shell's ShellExecute calls. Programs here carry no
// ".exe": "C:\Program Files\Zuvo\Zuvo.exe" names the file "Zuvo" in that
// folder when no file of the full name exists. A program is refused when it
// is missing (ERROR_FILE_NOT_FOUND), is no regular file or has no execute
// permission (ERROR_ACCESS_DENIED), or when its path passes through a
// symbolic link and the file it reaches lies in a folder of another user
// (neither root nor this process's user own it: ERROR_ACCESS_DENIED), so
// that a link cannot make the product run someone else's program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/WinTypes.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif

namespace zuvo::fs {

// The host file of a program's Windows path; 0 or the error code.
DWORD FindProgram(std::u16string_view program, std::string& host);
// Whether the shell runs `file` as a program rather than handing it to the
// opener: its name ends in ".exe" or ".com", or it has no extension and is
// an executable file.
bool IsProgramPath(std::u16string_view file);
// Starts the program with its arguments (argv[0] is `program` as written) in
// `directory` (a Windows folder; null or empty: this process's). `show` (a
// ShowWindow command; -1: none given) is how the program shows its first
// top-level window. 0 and the process, or the error code with nothing
// started.
// With `suspended` the program waits until the process is resumed
// (zuvo::process::SpawnSuspended).
DWORD StartProgram(std::u16string_view program, const std::vector<std::u16string>& args, const WCHAR* directory,
                   std::shared_ptr<zuvo::process::ChildProcess>& started, int show = -1, bool suspended = false);

// The shell's form: `file` (relative names are looked up in `directory`)
// with its parameter text split by the command-line rules; a quote left
// open gives ERROR_INVALID_PARAMETER. The program runs in `directory`.
DWORD StartProgramWithParameters(std::u16string_view file, const WCHAR* parameters, const WCHAR* directory,
                                 std::shared_ptr<zuvo::process::ChildProcess>& started, int show = -1);
// Makes a file that has passed the trust check a program the product's
// group may start: mode 0750 (the owner writes, the group reads and runs,
// others nothing). Only a regular file, not reached through a symbolic
// link, owned by root or by the machine root's owner is changed: false with
// the last error otherwise (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// for a missing file, ERROR_ACCESS_DENIED for a link, a file of another
// kind or of another owner). Nothing here checks the file's signature: the
// caller does, before.
bool MakeProgramFile(const WCHAR* path);

// The shell's return code (at most 32) for an error of the calls above.
intptr_t ShellErrorCode(DWORD error);

}  // namespace zuvo::fs
