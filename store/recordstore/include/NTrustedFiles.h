// Plain files that change what the service touches or whom it talks to (the
// custom lists beside the executable, the debug ini) are read only when they
// are owned by the service's user or root and not writable by others.
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

namespace NTrustedFiles {
// False (traced) for a file that exists and fails the rule; true for a
// trusted file. A missing file is false without a trace.
RECORDSTORE_API bool IsTrustedPlainFile(const WCHAR* path);
}  // namespace NTrustedFiles
