// The service control manager, without a daemon.
//
// - The service table lives in the machine hive under
//   "SYSTEM\CurrentControlSet\Services\<name>" as on Windows ("DisplayName",
//   "ImagePath", "Type", "Start", "ErrorControl", "DependOnService").
// - A running service's status is a small record in the machine root's
//   services folder, rewritten atomically by SetServiceStatus under the
//   record's lock; a report that finds the lock held past its wait is written
//   by the dispatcher (or a newer one in its place) once the lock is free. A
//   service whose process has died reads as stopped.
// - Controls reach the service through a Unix socket in the services folder,
//   served by StartServiceCtrlDispatcherW on the service's main thread, where
//   the control handler runs.
// - StartServiceW spawns the service's program with a marker in its
//   environment; without the marker the dispatcher fails with
//   ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, as a program started by hand
//   does on Windows. A process that reported the service stopped and is
//   still ending (it may hold the service's single-instance lock) is waited
//   for first, 30 s of product time at most; then the start fails with
//   ERROR_SERVICE_ALREADY_RUNNING.
// - Services of the simulated machine (value "Simulated" non-zero) have no
//   process: their state is kept in the same status record, and a start takes
//   the entry's "StartDelay" (product milliseconds) before it reads running.
#pragma once

#include <utility>
#include <string>
#include <vector>

#include "platform/PowerEvents.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"

struct ZuvoScHandle;
using SC_HANDLE = ZuvoScHandle*;
struct ZuvoServiceStatusHandle;
using SERVICE_STATUS_HANDLE = ZuvoServiceStatusHandle*;

// Access rights of the manager and of a service.
#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004u
#define SC_MANAGER_ALL_ACCESS 0x000F003Fu
#define SERVICE_QUERY_CONFIG 0x0001u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
// Accepted; the manager grants by its rules of who may do what, not by
// these bits.
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_PAUSE_CONTINUE 0x0040u
#define SERVICE_INTERROGATE 0x0080u
#define SERVICE_USER_DEFINED_CONTROL 0x0100u
#define SERVICE_ALL_ACCESS 0x000F01FFu
#define DELETE 0x00010000u
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000u
#endif
// The same values as the file rights of platform/FileApi.h (identical
// definitions, so either header may come first).
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

// Service types and start types.
#define SERVICE_KERNEL_DRIVER 0x01u
#define SERVICE_FILE_SYSTEM_DRIVER 0x02u
#define SERVICE_WIN32_OWN_PROCESS 0x10u
#define SERVICE_WIN32_SHARE_PROCESS 0x20u
#define SERVICE_BOOT_START 0u
#define SERVICE_SYSTEM_START 1u
#define SERVICE_AUTO_START 2u
#define SERVICE_DEMAND_START 3u
#define SERVICE_DISABLED 4u
#define SERVICE_ERROR_IGNORE 0u
#define SERVICE_ERROR_NORMAL 1u
#define SERVICE_NO_CHANGE 0xFFFFFFFFu

// Current states.
#define SERVICE_STOPPED 1u
#define SERVICE_START_PENDING 2u
#define SERVICE_STOP_PENDING 3u
#define SERVICE_RUNNING 4u
#define SERVICE_CONTINUE_PENDING 5u
#define SERVICE_PAUSE_PENDING 6u
#define SERVICE_PAUSED 7u

// Controls and the controls a service accepts.
#define SERVICE_CONTROL_STOP 1u
#define SERVICE_CONTROL_PAUSE 2u
#define SERVICE_CONTROL_CONTINUE 3u
#define SERVICE_CONTROL_INTERROGATE 4u
#define SERVICE_CONTROL_SHUTDOWN 5u
#define SERVICE_CONTROL_PARAMCHANGE 6u
#define SERVICE_CONTROL_NETBINDDISABLE 10u
// Sent by the system only (zuvo::services::SendPowerEvent here), with the
// event (PBT_...) as the handler's event type.
#define SERVICE_CONTROL_POWEREVENT 13u
#define SERVICE_ACCEPT_STOP 0x01u
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x02u
#define SERVICE_ACCEPT_SHUTDOWN 0x04u
#define SERVICE_ACCEPT_POWEREVENT 0x40u

// Errors of the service control manager.
#define ERROR_INVALID_SERVICE_CONTROL 1052u
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053u
#define ERROR_SERVICE_NO_THREAD 1054u
#define ERROR_SERVICE_DATABASE_LOCKED 1055u
#define ERROR_SERVICE_ALREADY_RUNNING 1056u
#define ERROR_SERVICE_DISABLED 1058u
#define ERROR_SERVICE_DOES_NOT_EXIST 1060u
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061u
#define ERROR_SERVICE_NOT_ACTIVE 1062u
#define ERROR_FAILED_SERVICE_CONTROLLER_CONNECT 1063u
#define ERROR_PROCESS_ABORTED 1067u
#define ERROR_SERVICE_EXISTS 1073u
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124u
#endif

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;
static_assert(sizeof(SERVICE_STATUS) == 28);

// The configuration block: the record followed by its strings in the same
// buffer. Dependencies are a double-NUL-terminated list.
struct QUERY_SERVICE_CONFIGW {
    DWORD dwServiceType;
    DWORD dwStartType;
    DWORD dwErrorControl;
    LPWSTR lpBinaryPathName;
    LPWSTR lpLoadOrderGroup;
    DWORD dwTagId;
    LPWSTR lpDependencies;
    LPWSTR lpServiceStartName;
    LPWSTR lpDisplayName;
};
using LPQUERY_SERVICE_CONFIGW = QUERY_SERVICE_CONFIGW*;

// QueryServiceStatusEx's one level: the status with the service's process.
#define SC_STATUS_PROCESS_INFO 0
struct SERVICE_STATUS_PROCESS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    DWORD dwProcessId;  // 0 while no process of the service lives
    DWORD dwServiceFlags;
};
using LPSERVICE_STATUS_PROCESS = SERVICE_STATUS_PROCESS*;
static_assert(sizeof(SERVICE_STATUS_PROCESS) == 36);

// ChangeServiceConfig2W / QueryServiceConfig2W's one level: the description
// (value "Description" of the table entry). QueryServiceConfig2W gives the
// record followed by its text in the same buffer.
#define SERVICE_CONFIG_DESCRIPTION 1u
struct SERVICE_DESCRIPTIONW {
    LPWSTR lpDescription;
};
using LPSERVICE_DESCRIPTIONW = SERVICE_DESCRIPTIONW*;

using LPSERVICE_MAIN_FUNCTIONW = void (*)(DWORD argc, LPWSTR* argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);
using LPHANDLER_FUNCTION_EX = DWORD (*)(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

struct SERVICE_TABLE_ENTRYW {
    LPWSTR lpServiceName;
    LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
};

// Manager and service handles. The machine name must be null or empty (only
// the local machine exists); the database name null or "ServicesActive".
SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access);
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access);
BOOL CloseServiceHandle(SC_HANDLE handle);

// The account password is not kept: services run as the machine's service
// user, never under a stored password.
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCWSTR binaryPath, LPCWSTR loadOrderGroup, LPDWORD tagId,
                         LPCWSTR dependencies, LPCWSTR startName, LPCWSTR password);
BOOL DeleteService(SC_HANDLE service);
BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv);
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// Needs SERVICE_QUERY_STATUS; `buffer` receives a SERVICE_STATUS_PROCESS.
BOOL QueryServiceStatusEx(SC_HANDLE service, int infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded);
// Needs SERVICE_CHANGE_CONFIG; a null or empty description removes it.
BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info);
// Needs SERVICE_QUERY_CONFIG; the description is empty ("") when none is set.
BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded);
BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD bufSize, LPDWORD bytesNeeded);
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPath,
                          LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR startName,
                          LPCWSTR password, LPCWSTR displayName);

// In the service's own process.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR name, LPHANDLER_FUNCTION_EX handler, LPVOID context);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR name, LPHANDLER_FUNCTION handler);
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status);

namespace zuvo::services {

// The environment variable that marks a process started by StartServiceW;
// it holds the service's name.
inline constexpr const char* kServiceMarker = "ZUVO_SERVICE_NAME";
// The service table's key under HKLM.
inline constexpr const char16_t* kServicesKey = u"SYSTEM\\CurrentControlSet\\Services";

// The folder of the program services' status records, locks and control
// sockets, "<root>/services" (02750: only root and the root's owner make
// names in it), made when missing if `make` is set. Other servers of the
// machine that only those users may run (the COM class sockets) live there
// too. Empty when the root is refused or the folder cannot be made.
std::string ProgramServicesFolder(bool make);

// A single-instance lock of the services folder: "<folder>/<name>.mutex",
// held (flock) while the descriptor stays open and released when the
// process dies. The holder writes `who` and its process id into the file,
// so that a refused caller can name it. The descriptor, or -1: when another
// process holds it (`holder` then says who, as that process wrote it), or
// the folder or file cannot be made (`holder` empty).
int HoldProgramInstance(const std::string& name, const std::string& who, std::string& holder);

// The environment a started service's program gets, without the service
// marker: the machine root in use, a fixed program search path, and the
// time scale and locale of the starter; nothing else of the starter's.
std::vector<std::string> ServiceEnvironment();

// Sends the power event `eventType` (PBT_...) to one running service that
// runs a program, as the system does when the machine suspends or resumes:
// the service's handler gets SERVICE_CONTROL_POWEREVENT with it. With the
// rights of a stop: only root and the machine root's owner (else
// ERROR_ACCESS_DENIED). A service that does not accept power events gets
// ERROR_INVALID_SERVICE_CONTROL; one that does not run ERROR_SERVICE_NOT_ACTIVE.
// The machine's own power events ("zuvo-machine suspend|resume") reach every
// running service that accepts them without this call: the dispatcher
// watches the machine's power file as windowed programs do.
BOOL SendPowerEvent(SC_HANDLE service, DWORD eventType);

// What one start of the machine's automatic services did.
struct AutomaticStartReport {
    // With once-per-boot: this host start's run was made already, so nothing
    // was started (a service its owner stopped stays stopped until the host
    // starts again).
    bool alreadyDone = false;
    // Each program service of automatic start that read stopped, in table
    // order, with its start's error (ERROR_SUCCESS: started).
    std::vector<std::pair<std::u16string, DWORD>> services;
};

// Starts the machine root's program services whose start type is
// SERVICE_AUTO_START and that read stopped, in table order, as the system
// does when the machine starts; the simulated machine's services are the
// machine's and untouched. Only root and the machine root's owner may (a
// program runs as its starter): anyone else gets ERROR_ACCESS_DENIED and
// nothing is started. With `oncePerBoot` it acts once per host start: the
// host's boot id (ZUVO_BOOT_ID when set, else the kernel's) is compared with
// the one kept in "<root>/services/boot-id", and a match does nothing.
// FALSE with the last error set when the run was refused or the boot id
// could not be read or kept; a service that failed to start is in the
// report, not a failure of the call.
BOOL StartAutomaticServices(bool oncePerBoot, AutomaticStartReport* report = nullptr);

// Records a grant of `access` to the account `trustee` in the service's
// access list (value "Access" of its table entry: "trustee=mask" lines). The
// handle needs READ_CONTROL and WRITE_DAC. An existing grant to the trustee
// gains the new rights. FALSE with the last error set on failure.
//
// The list is a record, not a rule: who may do what to a service is fixed
// (see the README, "Who may use a machine"), and no grant widens it. The one
// grant the product makes, to the system account, names root, which may do
// everything already.
BOOL AddServiceAccess(SC_HANDLE service, LPCWSTR trustee, DWORD access);

// Adds or replaces a service of the simulated machine in the table: no
// program, a start that takes `startDelayMs` product milliseconds. The state
// of an existing entry is kept.
BOOL InstallSimulatedService(LPCWSTR name, LPCWSTR displayName, DWORD startType, DWORD startDelayMs,
                             LPCWSTR dependencies);

// Sets the state of a simulated service directly (the machine's own changes:
// a stopped "Wlansvc"). FALSE for an unknown or non-simulated service.
BOOL SetSimulatedServiceState(LPCWSTR service, DWORD state);

// The seam through which the simulated machine fails the service calls it
// was told to fail (the machine is built over the services, not under them,
// so it hands its check in when it is loaded). The hook answers the error the
// call named ("StartServiceW", ...) must fail with now, or 0; null removes it.
using ServiceFaultHook = DWORD (*)(const char* call);
void SetServiceFaultHook(ServiceFaultHook hook);

}  // namespace zuvo::services
