// Starting and stopping the engine's service "Warden" for the script.
#include "HelperExports.h"
#include "ServiceStop.h"
#include "SetupLog.h"
#include "platform/Services.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/WinError.h"

namespace helper {
namespace {

constexpr const WCHAR* kServiceName = u"Warden";
constexpr DWORD kServiceAccess = SERVICE_ENUMERATE_DEPENDENTS | SERVICE_QUERY_STATUS;
// The whole stop, counted from the call.
constexpr ULONGLONG kStopLimitMs = 60000;
// The pause between status queries is the service's wait hint; a service
// that gives none is asked again after this much, not in a busy loop.
constexpr DWORD kPauseWithoutHintMs = 100;

class ServiceHandles {
public:
    ~ServiceHandles() {
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
    }
    // The manager and the service, each failure logged.
    bool Open(DWORD access) {
        manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager) {
            Log(u"OpenSCManager failed (%d)", static_cast<int>(GetLastError()));
            return false;
        }
        service = OpenServiceW(manager, kServiceName, access);
        if (!service) {
            Log(u"OpenService failed (%d)", static_cast<int>(GetLastError()));
            return false;
        }
        return true;
    }

    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
};

bool Query(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                                &needed) != FALSE;
}

void PauseForHint(DWORD waitHint) { Sleep(waitHint ? waitHint : kPauseWithoutHintMs); }

}  // namespace

int StopWardenService() {
    const ULONGLONG start = GetTickCount64();
    ServiceHandles handles;
    if (!handles.Open(SERVICE_STOP | kServiceAccess)) return 0;
    SERVICE_STATUS_PROCESS status{};
    if (!Query(handles.service, status)) {
        Log(u"QueryServiceStatusEx failed (%d)", static_cast<int>(GetLastError()));
        return 0;
    }
    if (status.dwCurrentState == SERVICE_STOPPED) {
        Log(u"Service is already stopped");
        return 1;
    }
    // A stop already under way is waited for, not asked again.
    while (status.dwCurrentState == SERVICE_STOP_PENDING) {
        Log(u"Service stop pending ...");
        PauseForHint(status.dwWaitHint);
        if (!Query(handles.service, status)) {
            Log(u"QueryServiceStatusEx failed (%d)\n", static_cast<int>(GetLastError()));
            return 0;
        }
        if (status.dwCurrentState == SERVICE_STOPPED) {
            Log(u"Service stopped successfully");
            return 1;
        }
        if (GetTickCount64() - start > kStopLimitMs) {
            Log(u"Service stop timed out");
            return 0;
        }
    }
    SERVICE_STATUS answer{};
    if (!ControlService(handles.service, SERVICE_CONTROL_STOP, &answer)) {
        Log(u"ControlService failed (%d)", static_cast<int>(GetLastError()));
        return 0;
    }
    status.dwCurrentState = answer.dwCurrentState;
    status.dwWaitHint = answer.dwWaitHint;
    while (status.dwCurrentState != SERVICE_STOPPED) {
        PauseForHint(status.dwWaitHint);
        if (!Query(handles.service, status)) {
            Log(u"QueryServiceStatusEx failed (%d)\n", static_cast<int>(GetLastError()));
            return 0;
        }
        if (status.dwCurrentState == SERVICE_STOPPED) break;
        if (GetTickCount64() - start > kStopLimitMs) {
            Log(u"Wait timed out");
            return 0;
        }
    }
    Log(u"Service [%s] stopped successfully", kServiceName);
    return 1;
}

}  // namespace helper

extern "C" {

int StartZuvoService() {
    helper::ServiceHandles handles;
    if (!handles.Open(SERVICE_START | helper::kServiceAccess)) return 0;
    // Started, not waited for: the service reports running by itself.
    if (!StartServiceW(handles.service, 0, nullptr)) {
        helper::Log(u"Failed to start service [%s]. Error code: [%d]", helper::kServiceName,
                    static_cast<int>(GetLastError()));
        return 0;
    }
    return 1;
}

int StopZuvoService() { return helper::StopWardenService(); }

}  // extern "C"
