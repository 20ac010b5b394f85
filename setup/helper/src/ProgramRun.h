// Starting an outside program for an export and waiting for it with a
// deadline of product time: the old package's uninstaller and the adapter
// utility are other people's programs, and one that never ends must not
// hold the installation for ever.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace helper {

// How long an outside program may run: 10 minutes of product time.
inline constexpr DWORD kProgramRunLimitMs = 10 * 60 * 1000;

enum class ProgramRunResult {
    kEnded,       // it ran and ended within the limit
    kNotStarted,  // it could not be started (missing, not a program, ...)
    kTimedOut,    // it ran past the limit and was ended
};

// Starts `program` (a Windows path) with `args` as its argument vector (no
// shell, no quoting), its window shown normally, and waits for it. The
// system's error of a failed start in `error`.
ProgramRunResult RunProgramAndWait(const std::u16string& program, const std::vector<std::u16string>& args,
                                   DWORD& error);

// The folder of the program that loaded the plug-in, with its final "\".
std::u16string HostProgramFolder();

}  // namespace helper
