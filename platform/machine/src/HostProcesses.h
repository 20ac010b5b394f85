// Host processes behind the process calls (private to the area): the calls
// of Processes.cpp hand a host process's handle to these.
#pragma once

#include <string_view>

#include "platform/ToolHelp.h"

namespace zuvo::hostproc {

// Whether a handle is a host process's (opened by OpenProcess).
bool IsHostHandle(HANDLE process);
// OpenProcess of a host process id: a handle, or null with the last error.
HANDLE Open(DWORD access, DWORD pid);
DWORD ModuleName(HANDLE process, HMODULE module, LPWSTR name, DWORD size, bool fullPath);
BOOL Terminate(HANDLE process, UINT exitCode);
BOOL ExitCode(HANDLE process, LPDWORD exitCode);
BOOL Modules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed);

// The parent's id and the thread count of a process from the text of its
// /proc/<pid>/stat (which need not end with a NUL); false when the text has
// fewer fields than the thread count's.
bool ParseStat(std::string_view stat, DWORD& parent, DWORD& threads);

// The module handle that stands for a simulated program's file.
HMODULE SimulatedProgramModule();

}  // namespace zuvo::hostproc
