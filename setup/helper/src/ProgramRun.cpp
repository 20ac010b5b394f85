#include "ProgramRun.h"

#include <memory>

#include "SetupLog.h"
#include "platform/ChildProcess.h"
#include "platform/FileApi.h"
#include "platform/KernelObject.h"
#include "platform/ProgramStart.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/WinError.h"

namespace helper {

ProgramRunResult RunProgramAndWait(const std::u16string& program, const std::vector<std::u16string>& args,
                                   DWORD& error) {
    error = 0;
    std::shared_ptr<zuvo::process::ChildProcess> child;
    if (DWORD e = zuvo::fs::StartProgram(program, args, nullptr, child, SW_SHOWNORMAL)) {
        error = e;
        return ProgramRunResult::kNotStarted;
    }
    HANDLE process = zuvo::kernel::Insert(child);
    const DWORD waited = WaitForSingleObject(process, kProgramRunLimitMs);
    CloseHandle(process);
    if (waited == WAIT_OBJECT_0) return ProgramRunResult::kEnded;
    child->Terminate(static_cast<DWORD>(ERROR_TIMEOUT));
    error = ERROR_TIMEOUT;
    return ProgramRunResult::kTimedOut;
}

std::u16string HostProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string folder(path, n < MAX_PATH ? n : 0);
    const size_t slash = folder.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

}  // namespace helper
