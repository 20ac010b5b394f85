#include <atomic>

#include "platform/KernelObject.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {
std::atomic<zuvo::threads::TerminateHook> g_hook{nullptr};
}  // namespace

namespace zuvo::threads {
void SetTerminateHook(TerminateHook hook) { g_hook = hook; }
}  // namespace zuvo::threads

BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
    BOOL result = FALSE;
    if (auto hook = g_hook.load(); hook && hook(thread, exitCode, result)) return result;
    if (thread != GetCurrentThread() && !zuvo::kernel::Lookup(thread)) return FALSE;  // ERROR_INVALID_HANDLE
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
