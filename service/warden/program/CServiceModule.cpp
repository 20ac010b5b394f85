#include "CServiceModule.h"

#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "CClientSessions.h"
#include "CZuvoEngInt.h"
#include "ECoreMsgType.h"
#include "WardenLib.h"
#include "ZuvoEngUtils.h"
#include "platform/ComServing.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/EventLog.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

// The service's name, string 100 of the program's strings. It is kept here:
// reading the program's own resources links the resource library and with
// it the drawing libraries, which raised the program's resident memory by
// 5.6 MB for this one string.
constexpr const char16_t* kServiceName = u"Warden";
constexpr const char16_t* kDisplayName = u"Zuvo Engine Service";
constexpr const char16_t* kAppIdText = u"{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}";
constexpr const char16_t* kClsidText = u"{F4F730A7-8BAD-4368-A446-C20B58270834}";
constexpr const char16_t* kLibIdText = u"{ADFC9549-DA43-4536-A7C9-B790B0773B0C}";
constexpr const char16_t* kModuleMark = u"%MODULE%";
// The exit code of a service that failed for a reason of its own, given
// as its service-specific exit code.
constexpr DWORD kServiceSpecificError = 1066;

// One row of a registration script under HKEY_CLASSES_ROOT: a key, and a
// value in it (name null: the default value; value null: the key alone).
struct SRegistryRow {
    const char16_t* key;
    const char16_t* name;
    const char16_t* value;
};

// The AppID script. The key "AppID" itself is never removed.
const SRegistryRow kAppIdScript[] = {
    {u"AppID\\{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}", nullptr, u"Warden"},
    {u"AppID\\Warden.EXE", u"AppID", kAppIdText},
};
const char16_t* const kAppIdRemoved[] = {u"AppID\\{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}", u"AppID\\Warden.EXE"};

// The class script. The key "CLSID" itself is never removed; the class's
// key is removed and written whole.
const SRegistryRow kClassScript[] = {
    {u"Warden.ZuvoEng.1", nullptr, u"ZuvoEng Class"},
    {u"Warden.ZuvoEng.1\\CLSID", nullptr, kClsidText},
    {u"Warden.ZuvoEng", nullptr, u"ZuvoEng Class"},
    {u"Warden.ZuvoEng\\CLSID", nullptr, kClsidText},
    {u"Warden.ZuvoEng\\CurVer", nullptr, u"Warden.ZuvoEng.1"},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}", nullptr, u"ZuvoEng Class"},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}", u"AppID", kAppIdText},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}\\ProgID", nullptr, u"Warden.ZuvoEng.1"},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}\\VersionIndependentProgID", nullptr, u"Warden.ZuvoEng"},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}\\Programmable", nullptr, nullptr},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}\\LocalServer32", nullptr, kModuleMark},
    {u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}\\TypeLib", nullptr, kLibIdText},
};
const char16_t* const kClassRemoved[] = {u"Warden.ZuvoEng.1", u"Warden.ZuvoEng",
                                         u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}"};

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text) wide += static_cast<char16_t>(c);
    return wide;
}

std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// The program's host path in double quotes.
std::u16string QuotedModulePath() {
    char path[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    return u"\"" + Widen(n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string()) + u"\"";
}

LONG ApplyScript(const SRegistryRow* rows, size_t count) {
    const std::u16string module = QuotedModulePath();
    for (size_t i = 0; i < count; ++i) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, rows[i].key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        if (rows[i].value) {
            const std::u16string value = std::u16string(rows[i].value) == kModuleMark ? module
                                                                                      : std::u16string(rows[i].value);
            rc = RegSetValueExW(key, rows[i].name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

void RemoveKeys(const char16_t* const* keys, size_t count) {
    for (size_t i = 0; i < count; ++i) zuvo::registry::DeleteKeyTree(HKEY_CLASSES_ROOT, keys[i]);
}

// Registration problems: the program has no windows, so its boxes are the
// console's (the service name as caption, only an OK button).
void ShowMessage(const std::u16string& caption, const char16_t* text) {
    MessageBoxW(nullptr, text, caption.c_str(), MB_OK);
}

void ServiceMainEntry(DWORD argc, LPWSTR* argv) { _Module.ServiceMain(argc, argv); }

DWORD ControlEntry(DWORD control, DWORD eventType, LPVOID, LPVOID) {
    return _Module.ControlHandler(control, eventType);
}

}  // namespace

HRESULT CServiceModule::Init(_ATL_OBJMAP_ENTRY* objectMap) {
    HRESULT hr = CComModule::Init(objectMap);
    m_serviceName = kServiceName;
    m_statusHandle = nullptr;
    m_status = SERVICE_STATUS{};
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    m_status.dwCurrentState = SERVICE_STOPPED;
    m_status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_POWEREVENT;
    return hr;
}

bool CServiceModule::ScanCommandLine(const std::u16string& commandLine, HRESULT& result) {
    auto same = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = b[i];
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
            if (x != y) return false;
        }
        return true;
    };
    for (size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != u'-' && commandLine[i] != u'/') continue;
        const std::u16string_view rest = std::u16string_view(commandLine).substr(i + 1);
        if (same(rest, u"UnregServer")) {
            result = UnregisterServer();
            return true;
        }
        if (same(rest, u"RegServer")) {
            result = RegisterServer(TRUE, FALSE);
            return true;
        }
        if (same(rest, u"Service")) {
            result = RegisterServer(TRUE, TRUE);
            return true;
        }
    }
    return false;
}

HRESULT CServiceModule::RegisterServer(BOOL registerTypeLib, BOOL asService) {
    (void)registerTypeLib;  // no type library exists: its keys are the class's "TypeLib" only
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr != S_OK) return hr;
    UninstallService();
    LONG rc = ApplyScript(kAppIdScript, std::size(kAppIdScript));
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    HKEY appIds = nullptr, appId = nullptr;
    rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_WRITE, &appIds);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegOpenKeyExW(appIds, kAppIdText, 0, KEY_WRITE, &appId);
    if (rc != ERROR_SUCCESS) {
        RegCloseKey(appIds);
        return rc;
    }
    RegDeleteValueW(appId, u"LocalService");
    if (asService) {
        const std::u16string name = m_serviceName, parameters = u"-Service";
        RegSetValueExW(appId, u"LocalService", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
        RegSetValueExW(appId, u"ServiceParameters", 0, REG_SZ, reinterpret_cast<const BYTE*>(parameters.c_str()),
                       static_cast<DWORD>((parameters.size() + 1) * sizeof(char16_t)));
        InstallService();
    }
    RegCloseKey(appId);
    RegCloseKey(appIds);
    RemoveKeys(kClassRemoved + 2, 1);  // the class's key is written whole
    rc = ApplyScript(kClassScript, std::size(kClassScript));
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

HRESULT CServiceModule::UnregisterServer() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr != S_OK) return hr;
    RemoveKeys(kAppIdRemoved, std::size(kAppIdRemoved));
    UninstallService();
    RemoveKeys(kClassRemoved, std::size(kClassRemoved));
    return S_OK;
}

bool CServiceModule::IsServiceInstalled() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, m_serviceName.c_str(), SERVICE_QUERY_CONFIG);
    const bool installed = service != nullptr;
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return installed;
}

bool CServiceModule::InstallService() {
    if (IsServiceInstalled()) return true;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        ShowMessage(m_serviceName, u"Couldn't open service manager");
        return false;
    }
    const std::u16string path = QuotedModulePath();
    // The dependency list ends with an empty name.
    static const char16_t kDependencies[] = u"RPCSS\0";
    SC_HANDLE service = CreateServiceW(manager, m_serviceName.c_str(), kDisplayName, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       path.c_str(), nullptr, nullptr, kDependencies, nullptr, nullptr);
    if (!service) {
        CloseServiceHandle(manager);
        ShowMessage(m_serviceName, u"Couldn't create service");
        return false;
    }
    SERVICE_DESCRIPTIONW description{const_cast<LPWSTR>(kDisplayName)};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return true;
}

bool CServiceModule::UninstallService() {
    if (!IsServiceInstalled()) return true;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        ShowMessage(m_serviceName, u"Couldn't open service manager");
        return false;
    }
    SC_HANDLE service = OpenServiceW(manager, m_serviceName.c_str(), SERVICE_STOP | DELETE);
    if (!service) {
        CloseServiceHandle(manager);
        ShowMessage(m_serviceName, u"Couldn't open service");
        return false;
    }
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    const BOOL deleted = DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!deleted) {
        ShowMessage(m_serviceName, u"Service could not be deleted");
        return false;
    }
    return true;
}

void CServiceModule::StartDispatcher() {
    if (m_isService) {
        std::u16string name = m_serviceName;
        SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMainEntry}, {nullptr, nullptr}};
        if (!StartServiceCtrlDispatcherW(table)) m_isService = false;
    }
    if (m_isService) return;
    Start();
}

void CServiceModule::ServiceMain(DWORD, LPWSTR*) {
    m_status.dwCurrentState = SERVICE_START_PENDING;
    m_statusHandle = RegisterServiceCtrlHandlerExW(m_serviceName.c_str(), ControlEntry, nullptr);
    if (!m_statusHandle) {
        LogEvent(u"Handler not installed");
        return;
    }
    ReportStatus(SERVICE_START_PENDING);
    m_status.dwWin32ExitCode = 0;
    m_status.dwCheckPoint = 0;
    m_status.dwWaitHint = 0;
    Start();
    // Said before the report: once stopped is reported the dispatcher
    // returns and the process ends, which could cut the event off.
    LogEvent(u"Service stopped");
    ReportStatus(SERVICE_STOPPED);
}

DWORD CServiceModule::ControlHandler(DWORD control, DWORD eventType) {
    using zuvo::zuvoeng::utils::NotifyCore;
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        NotifyCore(CORE_MSG_POWER_DOWN, 0, nullptr, false);
        ReportStatus(SERVICE_STOP_PENDING);
        PostThreadMessageW(m_loopThreadId.load(), WM_QUIT, 0, 0);
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE: break;
    case SERVICE_CONTROL_POWEREVENT:
        if (eventType == PBT_APMRESUMESUSPEND) NotifyCore(CORE_MSG_POWER_RESUME, 0, nullptr, false);
        else if (eventType == PBT_APMSUSPEND) NotifyCore(CORE_MSG_POWER_DOWN, 0, nullptr, false);
        break;
    default: LogEvent(u"Bad service request"); break;
    }
    return NO_ERROR;
}

void CServiceModule::Start() {
    // The start delay, in product seconds like every delay of the product.
    HKEY key = nullptr;
    DWORD delay = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof delay;
        if (RegQueryValueExW(key, u"Debug", nullptr, &type, reinterpret_cast<BYTE*>(&delay), &size) != ERROR_SUCCESS ||
            type != REG_DWORD)
            delay = 0;
        RegCloseKey(key);
    }
    if (delay > 0) Sleep(delay * 1000u);
    Run();
    if (zuvo::zuvoeng::CZuvoEngInt::NeedToTerminate) zuvo::zuvoeng::CZuvoEngInt::GetInstance().Terminate();
}

void CServiceModule::Run() {
    m_loopThreadId = GetCurrentThreadId();
    // The loop's queue exists before anyone may post its WM_QUIT.
    MSG msg{};
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Who may call is fixed by the class's socket and its peer check.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    // A client that went away leaves no session behind.
    zuvo::com::SetCallerGoneHandler(
        [](uint64_t connection) { zuvo::zuvoeng::CClientSessions::GetInstance().CloseSessionsOf(connection); });
    const HRESULT registered = RegisterClassObjects(CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, REGCLS_MULTIPLEUSE);
    if (FAILED(registered)) {
        // No client could ever reach the engine: the start has failed, and
        // the service stops as failed with the reason in the event log.
        const std::string why = zuvo::com::ClassServingProblem(CLSID_ZuvoEng);
        LogError(u"Class not registered: 0x%08X%s%s", static_cast<unsigned>(registered), why.empty() ? "" : ": ",
                 why.c_str());
        m_status.dwWin32ExitCode = kServiceSpecificError;
        m_status.dwServiceSpecificExitCode = static_cast<DWORD>(registered);
        RevokeClassObjects();
        zuvo::com::SetCallerGoneHandler(nullptr);
        return;
    }
    zuvo::zuvoeng::CZuvoEngInt::GetInstance();
    ReportStatus(SERVICE_RUNNING);
    // Only a service started: a program started by hand serves as the
    // class's plain local server, and a person who started it reads that.
    if (m_isService) LogEvent(u"Service started");
    else
        LogEvent(
            u"Serving the engine's class as a plain local server (not as the service); it ends with its last client");
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    RevokeClassObjects();
    zuvo::com::SetCallerGoneHandler(nullptr);
}

void CServiceModule::ReportStatus(DWORD state) {
    m_status.dwCurrentState = state;
    if (m_statusHandle) SetServiceStatus(m_statusHandle, &m_status);
}

void CServiceModule::LogEvent(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    Log(EVENTLOG_INFORMATION_TYPE, format, args);
    va_end(args);
}

void CServiceModule::LogError(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    Log(EVENTLOG_ERROR_TYPE, format, args);
    va_end(args);
}

void CServiceModule::Log(WORD type, const char16_t* format, va_list args) {
    // The texts are ASCII with at most printf conversions of numbers, and
    // for errors of the paths they name (which may be long).
    char text[1024] = {};
    std::vsnprintf(text, type == EVENTLOG_ERROR_TYPE ? sizeof text : 256, Narrow(format).c_str(), args);
    if (m_isService) {
        // An event source named after the service; nothing when it cannot be had.
        HANDLE source = RegisterEventSourceW(nullptr, m_serviceName.c_str());
        if (!source) return;
        const std::u16string wide = Widen(text);
        LPCWSTR strings[] = {wide.c_str()};
        ReportEventW(source, type, 0, 0, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(source);
    } else {
        std::FILE* out = type == EVENTLOG_ERROR_TYPE ? stderr : stdout;
        std::fprintf(out, "%s\n", text);
        std::fflush(out);
    }
}

LONG CServiceModule::Unlock() noexcept {
    const LONG left = CComModule::Unlock();
    if (left == 0 && !m_isService) PostThreadMessageW(m_loopThreadId.load(), WM_QUIT, 0, 0);
    return left;
}
