#include "platform/Processes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HostProcesses.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/IpHelper.h"
#include "platform/KernelObject.h"
#include "platform/MachineModel.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

using namespace zuvo::sim;

// Exit codes of simulated processes ended through this process's handles,
// by pid and path (a reused id is another process).
std::mutex g_exitLock;
std::map<std::pair<DWORD, std::string>, DWORD> g_exitCodes;

void RecordExit(DWORD pid, const std::string& path, DWORD code) {
    std::lock_guard<std::mutex> guard(g_exitLock);
    g_exitCodes[{pid, path}] = code;
}

DWORD ExitCodeOf(DWORD pid, const std::string& path) {
    std::lock_guard<std::mutex> guard(g_exitLock);
    auto it = g_exitCodes.find({pid, path});
    return it == g_exitCodes.end() ? 0 : it->second;
}

// A handle to a process of the simulated table: signalled once the process
// is no longer in the table. Waits on it are polled.
class SimulatedProcess : public zuvo::kernel::Object {
public:
    SimulatedProcess(DWORD pid, DWORD access, std::string path)
        : m_pid(pid), m_access(access), m_path(std::move(path)) {}
    DWORD TryAcquire() override { return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    bool IsSignalled() override { return !Running(); }
    // Running still as the same program: a reused id does not count. A
    // command that ran to its end at once never is.
    bool Running() const {
        if (m_ended) return false;
        auto m = Snapshot();
        for (auto& p : m->processes)
            if (p.pid == m_pid && p.path == m_path) return ProcessRunning(*m, p);
        return false;
    }
    DWORD pid() const { return m_pid; }
    DWORD access() const { return m_access; }
    const std::string& path() const { return m_path; }
    // Marks a process that has already ended with `code`.
    void SetEnded(DWORD code) {
        m_ended = true;
        RecordExit(m_pid, m_path, code);
    }

private:
    bool m_ended = false;
    DWORD m_pid;
    DWORD m_access;
    std::string m_path;
};

std::shared_ptr<SimulatedProcess> Lookup(HANDLE h) {
    auto obj = std::dynamic_pointer_cast<SimulatedProcess>(zuvo::kernel::Lookup(h));
    if (!obj) SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

DWORD CopyOutText(const std::u16string& text, LPWSTR out, DWORD size) {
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

// An injected failure of a process call: its error set, true.
bool Failed(const char* call) {
    if (uint32_t err = InjectedFault(call)) {
        SetLastError(err);
        return true;
    }
    return false;
}

}  // namespace

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned) {
    if (!ids || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failed("EnumProcesses")) return FALSE;
    auto m = Snapshot();
    DWORD room = bytes / sizeof(DWORD), n = 0;
    for (auto& p : m->processes) {
        if (!ProcessRunning(*m, p)) continue;
        if (n == room) break;
        ids[n++] = p.pid;
    }
    *bytesReturned = n * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD pid) {
    if (Failed("OpenProcess")) return nullptr;
    auto m = Snapshot();
    for (auto& p : m->processes) {
        if (p.pid != pid || !ProcessRunning(*m, p)) continue;
        HANDLE h = zuvo::kernel::Insert(std::make_shared<SimulatedProcess>(pid, access, p.path));
        if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return h;
    }
    // Not a program of the simulated machine: a process of the host.
    return zuvo::hostproc::Open(access, pid);
}

DWORD GetModuleBaseNameW(HANDLE process, void* module, LPWSTR name, DWORD size) {
    if (Failed("GetModuleBaseNameW")) return 0;
    if (zuvo::hostproc::IsHostHandle(process))
        return zuvo::hostproc::ModuleName(process, static_cast<HMODULE>(module), name, size, false);
    auto p = Lookup(process);
    if (!p) return 0;
    if (module == zuvo::hostproc::SimulatedProgramModule()) module = nullptr;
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
    return CopyOutText(cut == std::u16string::npos ? path : path.substr(cut + 1), name, size);
}

DWORD GetModuleFileNameExW(HANDLE process, void* module, LPWSTR name, DWORD size) {
    if (Failed("GetModuleFileNameExW")) return 0;
    if (zuvo::hostproc::IsHostHandle(process))
        return zuvo::hostproc::ModuleName(process, static_cast<HMODULE>(module), name, size, true);
    auto p = Lookup(process);
    if (!p) return 0;
    if (module == zuvo::hostproc::SimulatedProgramModule()) module = nullptr;
    if (module || !(p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ))) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!p->Running()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return CopyOutText(zuvo::text::FromUtf8(p->path()), name, size);
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (Failed("TerminateProcess")) return FALSE;
    if (auto child = std::dynamic_pointer_cast<zuvo::process::ChildProcess>(zuvo::kernel::Lookup(process))) {
        if (child->Terminate(exitCode)) return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);  // it has already ended
        return FALSE;
    }
    if (process == GetCurrentProcess() || zuvo::hostproc::IsHostHandle(process))
        return zuvo::hostproc::Terminate(process, exitCode);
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
    else RecordExit(p->pid(), p->path(), exitCode);
    return ended;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed) {
    if (!needed || (bytes && !modules)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failed("EnumProcessModules")) return FALSE;
    if (zuvo::hostproc::IsHostHandle(process)) return zuvo::hostproc::Modules(process, modules, bytes, needed);
    auto p = Lookup(process);
    if (!p) return FALSE;
    if ((p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) !=
        (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!p->Running()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A simulated program has one module: its program file.
    *needed = sizeof(HMODULE);
    if (bytes >= sizeof(HMODULE)) modules[0] = zuvo::hostproc::SimulatedProgramModule();
    return TRUE;
}

namespace {

// The main thread handle of a simulated program ends the program, as
// TerminateProcess does; any other thread handle is left to the runtime.
bool TerminateSimulatedThread(HANDLE thread, DWORD exitCode, BOOL& result) {
    if (!std::dynamic_pointer_cast<SimulatedProcess>(zuvo::kernel::Lookup(thread))) return false;
    result = TerminateProcess(thread, exitCode);
    return true;
}

const bool kThreadHookSet = (zuvo::threads::SetTerminateHook(TerminateSimulatedThread), true);

std::string Lower(std::string s) {
    for (auto& c : s) c = zuvo::text::FoldLower(c);
    return s;
}

// Splits arguments after the program name by the run time's rules (one
// splitter for every program start, platform/CommandLine.h).
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> out;
    for (const std::u16string& a : zuvo::cmdline::SplitArguments(zuvo::text::FromUtf8(text)))
        out.push_back(zuvo::text::ToUtf8(a));
    return out;
}

// The network commands the simulated system ships: found by their base name
// alone or in the system folder.
enum class Command { None, Arp, Nbtstat, Ipconfig };

Command CommandOf(const std::string& program) {
    std::string p = Lower(program);
    for (auto& c : p)
        if (c == '/') c = '\\';
    size_t cut = p.find_last_of('\\');
    std::string folder = cut == std::string::npos ? "" : p.substr(0, cut);
    std::string base = cut == std::string::npos ? p : p.substr(cut + 1);
    if (!folder.empty() && folder != "c:\\windows\\system32") return Command::None;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
    if (base == "arp") return Command::Arp;
    if (base == "nbtstat") return Command::Nbtstat;
    if (base == "ipconfig") return Command::Ipconfig;
    return Command::None;
}

// The installed program a path names (an ".exe" may be left out), or empty.
std::string InstalledProgram(const Model& m, const std::string& program) {
    std::u16string wanted = zuvo::text::FromUtf8(program);
    for (auto& p : m.programs) {
        std::u16string have = zuvo::text::FromUtf8(p);
        if (zuvo::text::EqualsNoCase(have, wanted) || zuvo::text::EqualsNoCase(have, wanted + u".exe")) return p;
    }
    return {};
}

// Changes every interface's lease; 0 when every one succeeded.
DWORD EachInterface(DWORD (*change)(IP_ADAPTER_INDEX_MAP*)) {
    ULONG size = 0;
    if (GetInterfaceInfo(nullptr, &size) != ERROR_INSUFFICIENT_BUFFER) return 1;
    std::vector<uint8_t> buffer(size);
    auto* table = reinterpret_cast<IP_INTERFACE_INFO*>(buffer.data());
    if (GetInterfaceInfo(table, &size) != NO_ERROR) return 1;
    DWORD code = 0;
    for (LONG i = 0; i < table->NumAdapters; ++i)
        if (change(&table->Adapter[i]) != NO_ERROR) code = 1;
    return code;
}

// Runs a command against the machine; returns its exit code.
DWORD RunCommand(Command command, const std::vector<std::string>& args) {
    switch (command) {
    case Command::Arp: {
        if (args.empty()) return 1;
        std::string verb = Lower(args[0]);
        if (verb == "-a" || verb == "-g") return 0;
        if (verb != "-d") return 1;
        std::string which = args.size() > 1 ? args[1] : "*";
        DWORD code = 0;
        Update([&](Model& m) {
            if (which == "*") {
                bool had = !m.arp.empty();
                m.arp.clear();
                return had;
            }
            if (m.arp.erase(which) == 0) code = 1;  // no such entry
            return code == 0;
        });
        return code;
    }
    case Command::Nbtstat:
        // The NetBIOS name cache is not part of the machine: purging and
        // re-registering succeed.
        return !args.empty() && args[0].size() > 1 && args[0][0] == '-' ? 0 : 1;
    case Command::Ipconfig: {
        std::string verb = args.empty() ? "" : Lower(args[0]);
        if (verb.empty() || verb == "/all" || verb == "/flushdns" || verb == "/registerdns") return 0;
        if (verb == "/release") return EachInterface(IpReleaseAddress);
        if (verb == "/renew") return EachInterface(IpRenewAddress);
        return 1;
    }
    case Command::None: break;
    }
    return 1;
}

// A program of the host, not of the simulated machine: found by the whole
// first word (or the application name), its arguments split from the rest.
BOOL StartHostProgram(LPCWSTR application, LPCWSTR commandLine, LPCWSTR directory, int show, bool suspended,
                      LPPROCESS_INFORMATION info) {
    const std::u16string line = commandLine ? std::u16string(commandLine) : std::u16string();
    zuvo::cmdline::Split split = zuvo::cmdline::SplitCommandLine(line);
    std::u16string program = application ? std::u16string(application) : split.program;
    // A line whose quote is open only because its final quote is escaped
    // ("... /P="C:\Folder\"") ends its last argument with that quote, as
    // Windows reads it; any other open quote is refused.
    const bool escapedLastQuote = line.size() >= 2 && line.compare(line.size() - 2, 2, u"\\\"") == 0;
    if ((!split.balanced && !escapedLastQuote) || program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t start = line.find_first_not_of(u" \t");
    if (!application && line[start] != u'"') {
        // A path with spaces may be written without quotes: each prefix that
        // ends at a blank is tried, shortest first, and last the whole line,
        // as the loader does.
        for (size_t blank = line.find_first_of(u" \t", start);; blank = line.find_first_of(u" \t", blank + 1)) {
            const size_t end = blank == std::u16string::npos ? line.size() : blank;
            std::string host;
            const std::u16string candidate = line.substr(start, end - start);
            const DWORD e = zuvo::fs::FindProgram(candidate, host);
            if ((e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) && blank != std::u16string::npos) continue;
            if (e == 0 || candidate == program) {
                bool balanced = true;
                split.args = zuvo::cmdline::SplitArguments(std::u16string_view(line).substr(end), &balanced);
                if (!balanced && !escapedLastQuote) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return FALSE;
                }
                program = candidate;
            }
            break;
        }
    }
    std::shared_ptr<zuvo::process::ChildProcess> child;
    if (DWORD e = zuvo::fs::StartProgram(program, split.args, directory, child, show, suspended)) {
        SetLastError(e);
        return FALSE;
    }
    HANDLE hp = zuvo::kernel::Insert(child);
    HANDLE ht = hp ? zuvo::kernel::Insert(child) : nullptr;
    if (!hp || !ht) {
        if (hp) CloseHandle(hp);
        child->Terminate(1);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    info->hProcess = hp;
    info->hThread = ht;
    info->dwProcessId = child->Pid();
    info->dwThreadId = child->Pid();
    return TRUE;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION info) {
    if ((!application && !commandLine) || !info || environment ||
        (creationFlags & ~(CREATE_NO_WINDOW | CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failed("CreateProcessW")) return FALSE;
    std::string line = commandLine ? zuvo::text::ToUtf8(commandLine) : std::string();
    auto snap = Snapshot();
    std::string program, rest;
    // The candidates for the program: the application name as given, or
    // the command line's first word (quoted: up to the closing quote; not
    // quoted: each prefix that ends at a space, shortest first, as a path
    // with spaces may be written without quotes).
    std::vector<std::pair<std::string, std::string>> candidates;
    if (application) {
        // The command line then starts with the program's own name.
        size_t skip = 0;
        if (!line.empty() && line[0] == '"') {
            size_t close = line.find('"', 1);
            skip = close == std::string::npos ? line.size() : close + 1;
        } else {
            skip = std::min(line.find_first_of(" \t"), line.size());
        }
        candidates.push_back({zuvo::text::ToUtf8(application), line.substr(skip)});
    } else if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        size_t end = close == std::string::npos ? line.size() : close;
        candidates.push_back({line.substr(1, end - 1), line.substr(std::min(end + 1, line.size()))});
    } else {
        for (size_t at = 0;;) {
            size_t space = line.find_first_of(" \t", at);
            size_t end = space == std::string::npos ? line.size() : space;
            candidates.push_back({line.substr(0, end), line.substr(end)});
            if (space == std::string::npos) break;
            at = space + 1;
        }
    }
    Command command = Command::None;
    for (auto& [name, args] : candidates) {
        if (name.empty()) continue;
        if ((command = CommandOf(name)) != Command::None || !InstalledProgram(*snap, name).empty()) {
            program = name;
            rest = args;
            break;
        }
    }
    if (program.empty()) {
        const int show = startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : -1;
        return StartHostProgram(application, commandLine, currentDirectory, show,
                                (creationFlags & CREATE_SUSPENDED) != 0, info);
    }
    // A program of the simulated machine cannot wait to be resumed.
    if (creationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    DWORD pid = 0;
    std::string path;
    DWORD exitCode = 0;
    if (command != Command::None) {
        // A command runs to its end before the call returns; it still gets
        // an id of its own for its (already signalled) handles.
        exitCode = RunCommand(command, SplitArguments(rest));
        path = "C:\\Windows\\System32\\" + Lower(program.substr(program.find_last_of("\\/") + 1));
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".exe") != 0) path += ".exe";
    }
    bool added = Update([&](Model& m) {
        DWORD highest = 996;
        for (auto& p : m.processes) highest = std::max(highest, p.pid);
        pid = highest + 4;  // ids are multiples of four
        if (command != Command::None) return false;
        path = InstalledProgram(m, program);
        if (path.empty()) return false;
        m.processes.push_back({pid, path});
        return true;
    });
    if (command == Command::None && !added) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto process = std::make_shared<SimulatedProcess>(pid, PROCESS_ALL_ACCESS, path);
    auto thread = std::make_shared<SimulatedProcess>(pid, PROCESS_ALL_ACCESS, path);
    if (command != Command::None) {
        process->SetEnded(exitCode);
        thread->SetEnded(exitCode);
    }
    HANDLE hp = zuvo::kernel::Insert(process);
    HANDLE ht = hp ? zuvo::kernel::Insert(thread) : nullptr;
    if (!hp || !ht) {
        if (hp) CloseHandle(hp);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    info->hProcess = hp;
    info->hThread = ht;
    info->dwProcessId = pid;
    info->dwThreadId = pid + 1;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failed("GetExitCodeProcess")) return FALSE;
    if (auto child = std::dynamic_pointer_cast<zuvo::process::ChildProcess>(zuvo::kernel::Lookup(process))) {
        *exitCode = child->ExitCode();
        return TRUE;
    }
    if (zuvo::hostproc::IsHostHandle(process)) return zuvo::hostproc::ExitCode(process, exitCode);
    auto p = Lookup(process);
    if (!p) return FALSE;
    *exitCode = p->Running() ? STILL_ACTIVE : ExitCodeOf(p->pid(), p->path());
    return TRUE;
}
