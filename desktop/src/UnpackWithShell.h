// Unpacks every item of a ZIP archive into a folder through the shell's
// folder objects, as the browser toolbar's installer needs. The archive's
// directory is checked first against the desktop's own bound (the toolbar's
// package is small): an archive over it copies nothing.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// The most the archive's entries may hold in all.
inline constexpr uint64_t UNPACK_MAX_TOTAL_BYTES = uint64_t{256} << 20;

// `source`: the archive file; `target`: an existing folder (Windows paths).
// True when the copy succeeded and the target's items can be read.
bool UnpackWithShell(const WCHAR* source, const WCHAR* target);
