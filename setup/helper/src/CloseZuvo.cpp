// Closing the desktop application and its companion programs before their
// files are replaced or removed: gracefully by name (the first titled
// top-level window gets WM_QUIT), then by ending every program of the
// product's list.
//
// The process snapshot lists the programs of this machine root that run as
// this user (any user's for root), so another root's or another user's
// program is never closed from here.
#include <string>

#include "HelperExports.h"
#include "ProcessNames.h"
#include "ServiceStop.h"
#include "SetupLog.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ToolHelp.h"
#include "platform/WinError.h"
#include "platform/ui/Window.h"

namespace {

constexpr DWORD kProcessEndWaitMs = 30000;
constexpr DWORD kTrayManagerWaitMs = 5000;
constexpr const WCHAR* kRunningMutex = u"Zuvo Running";
constexpr const WCHAR* kTrayManagerMutex = u"ZuvoSysTrayManMutex";
constexpr const WCHAR* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr const WCHAR* kRemovalStatus = u"RemovalStatus";
// Every program of the product and its tools, ended in this order.
constexpr const WCHAR* kProductPrograms[] = {
    u"zuvosdktester.exe", u"zuvosdktesterui.exe", u"SendReport.exe", u"CrashReport.exe",
    u"zuvo.exe",          u"zuvo .exe",           u"warden.exe",
};

// The first top-level window of the process that has no parent and a title.
struct WindowSearch {
    DWORD pid = 0;
    HWND found = nullptr;
};

BOOL FindTitledWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid || GetParent(window)) return TRUE;
    WCHAR title[2] = {};
    if (GetWindowTextW(window, title, 2) <= 0) return TRUE;
    search->found = window;
    return FALSE;
}

void TerminateProcessGracefully(const WCHAR* name) {
    helper::Log(u"TerminateProcessGracefully() started. Process [%s]", name);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE || !snapshot) {
        helper::Log(u"CreateToolhelp32Snapshot() failed with error code [0x%x]", GetLastError());
        return;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot, &entry)) {
        helper::Log(u"Process32First() failed with error code [0x%x]", GetLastError());
        CloseHandle(snapshot);
        return;
    }
    bool found = false;
    do {
        if (helper::ProgramNameMatches(entry.szExeFile, name)) {
            found = true;
            break;
        }
    } while (Process32NextW(snapshot, &entry));
    CloseHandle(snapshot);
    if (!found) return;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
    if (!process) {
        helper::Log(u"OpenProcess() failed with error code [0x%x]", GetLastError());
        return;
    }
    WindowSearch search;
    search.pid = entry.th32ProcessID;
    EnumWindows(&FindTitledWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        PostMessageW(search.found, WM_QUIT, 0, 0);
        WaitForSingleObject(process, kProcessEndWaitMs);
    }
    CloseHandle(process);
}

// Ends the first program of that name other than this process; true when
// there is none or it ended in time.
bool EndProgram(const WCHAR* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE || !snapshot) {
        helper::Log(u"CreateToolhelp32Snapshot() failed with error code [0x%x]", GetLastError());
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot, &entry)) {
        CloseHandle(snapshot);
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    bool found = false;
    do {
        if (entry.th32ProcessID != self && helper::ProgramNameMatches(entry.szExeFile, name)) {
            found = true;
            break;
        }
    } while (Process32NextW(snapshot, &entry));
    CloseHandle(snapshot);
    if (!found) return true;
    const DWORD pid = entry.th32ProcessID;
    helper::Log(u"Found a Zuvo process. Process name [%s]. Process id [%d]", entry.szExeFile, static_cast<int>(pid));
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        helper::Log(u"Could not open process [%d] to terminate", static_cast<int>(pid));
        return false;
    }
    if (!TerminateProcess(process, 0)) {
        helper::Log(u"Terminate process failed with error code [0x%x]", GetLastError());
        CloseHandle(process);
        return false;
    }
    helper::Log(u"Waiting for process [%d] to terminate", static_cast<int>(pid));
    const DWORD waited = WaitForSingleObject(process, kProcessEndWaitMs);
    const DWORD error = GetLastError();
    CloseHandle(process);
    if (waited == WAIT_OBJECT_0) {
        helper::Log(u"Zuvo process has terminated successfully");
        return true;
    }
    if (waited == WAIT_TIMEOUT) {
        helper::Log(u"Warning: Zuvo process hasn't terminated in a timely fashion (30 seconds)");
        return false;
    }
    helper::Log(u"Error: wait failed with error code [0x%x]", error);
    return false;
}

// One pass over the product's programs; true when every one ended or was
// not running.
bool TerminateZuvoProcesses() {
    helper::Log(u"TerminateZuvoProcesses() started");
    bool all = true;
    for (const WCHAR* name : kProductPrograms)
        if (!EndProgram(name)) all = false;
    return all;
}

void WriteRemovalStatus(DWORD status) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, kRemovalStatus, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), sizeof status);
    RegCloseKey(key);
}

// Gives the tray manager its time to go when it runs. A mutex of that name
// that a member of the product's group made is refused to the root's owner:
// then it is not waited for.
void WaitForTrayManager() {
    helper::Log(u"Checking if Zuvo tray manager is running");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kTrayManagerMutex);
    if (!mutex) {
        helper::Log(u"The mutex [%s] was refused with error code [%d]: not waiting for the tray manager",
                    kTrayManagerMutex, static_cast<int>(GetLastError()));
        return;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        helper::Log(u"Zuvo Tray manager is running, waiting 5000 mSec for termination");
        const DWORD waited = WaitForSingleObject(mutex, kTrayManagerWaitMs);
        // Taken once the tray manager let it go: given back at once, so this
        // process never holds it for a tray manager started later.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}

}  // namespace

extern "C" {

int CloseZuvoGracefully() {
    helper::Log(u"Attempting to close Zuvo.exe process gracefully");
    if (HANDLE running = OpenMutexW(SYNCHRONIZE, FALSE, kRunningMutex)) {
        helper::Log(u"Zuvo.exe is running");
        CloseHandle(running);
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
        helper::Log(u"The mutex [%s] was refused with error code [%d]", kRunningMutex,
                    static_cast<int>(ERROR_ACCESS_DENIED));
    }
    TerminateProcessGracefully(u"Zuvo.exe");
    TerminateProcessGracefully(u"Zuvo .exe");
    helper::Log(u"Attempting to stop Zuvo service gracefully");
    return helper::StopWardenService();
}

int CloseZuvoBrutally() {
    helper::Log(u"Attempting to close Zuvo processes brutally");
    bool ended = TerminateZuvoProcesses();
    if (!ended) {
        helper::Log(u"The function TerminateZuvoProcesses() has failed retrying again");
        ended = TerminateZuvoProcesses();
    }
    const DWORD status = ended ? 1 : 2;
    WriteRemovalStatus(status);
    WaitForTrayManager();
    return static_cast<int>(status);
}

}  // extern "C"
