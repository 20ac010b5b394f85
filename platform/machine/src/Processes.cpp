#include "platform/Processes.h"

#include <algorithm>
#include <cstring>

#include "platform/KernelObject.h"
#include "platform/MachineModel.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using namespace zuvo::sim;

// A handle to a process of the simulated table: signalled once the process
// is no longer in the table. Waits on it are polled.
class SimulatedProcess : public zuvo::kernel::Object {
public:
    SimulatedProcess(DWORD pid, DWORD access, std::string path)
        : m_pid(pid), m_access(access), m_path(std::move(path)) {}
    DWORD TryAcquire() override { return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    bool IsSignalled() override { return !Running(); }
    // Running still as the same program: a reused id does not count.
    bool Running() const {
        for (auto& p : Snapshot()->processes)
            if (p.pid == m_pid && p.path == m_path) return true;
        return false;
    }
    DWORD pid() const { return m_pid; }
    DWORD access() const { return m_access; }
    const std::string& path() const { return m_path; }

private:
    DWORD m_pid;
    DWORD m_access;
    std::string m_path;
};

std::shared_ptr<SimulatedProcess> Lookup(HANDLE h) {
    auto obj = std::dynamic_pointer_cast<SimulatedProcess>(zuvo::kernel::Lookup(h));
    if (!obj) SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

DWORD CopyOut(const std::u16string& text, LPWSTR out, DWORD size) {
    if (!out || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cut to the buffer, always terminated, as the module-name calls do.
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return static_cast<DWORD>(n);
}

}  // namespace

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned) {
    if (!ids || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto m = Snapshot();
    DWORD room = bytes / sizeof(DWORD), n = 0;
    for (auto& p : m->processes) {
        if (n == room) break;
        ids[n++] = p.pid;
    }
    *bytesReturned = n * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD pid) {
    for (auto& p : Snapshot()->processes) {
        if (p.pid != pid) continue;
        HANDLE h = zuvo::kernel::Insert(std::make_shared<SimulatedProcess>(pid, access, p.path));
        if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return h;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

DWORD GetModuleBaseNameW(HANDLE process, void* module, LPWSTR name, DWORD size) {
    auto p = Lookup(process);
    if (!p) return 0;
    if (module || !(p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ))) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!p->Running()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::u16string path = zuvo::text::FromUtf8(p->path());
    size_t cut = path.find_last_of(u"\\/");
    return CopyOut(cut == std::u16string::npos ? path : path.substr(cut + 1), name, size);
}

DWORD GetModuleFileNameExW(HANDLE process, void* module, LPWSTR name, DWORD size) {
    auto p = Lookup(process);
    if (!p) return 0;
    if (module || !(p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ))) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!p->Running()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return CopyOut(zuvo::text::FromUtf8(p->path()), name, size);
}

BOOL TerminateProcess(HANDLE process, UINT) {
    auto p = Lookup(process);
    if (!p) return FALSE;
    if (!(p->access() & PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool ended = false;
    Update([&](Model& m) {
        auto it = std::find_if(m.processes.begin(), m.processes.end(),
                               [&](const Process& q) { return q.pid == p->pid() && q.path == p->path(); });
        if (it == m.processes.end()) return false;
        m.processes.erase(it);
        ended = true;
        return true;
    });
    if (!ended) SetLastError(ERROR_INVALID_HANDLE);
    return ended;
}

BOOL CreateProcessW(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL GetExitCodeProcess(HANDLE, LPDWORD) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
