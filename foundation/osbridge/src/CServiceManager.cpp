/*
 * Queries, starts, stops and reconfigures services through one service manager handle, opened at
 * construction and held until destruction. Each operation opens the service with just the rights
 * it asks for and closes it before returning. VerifyServiceDependencies walks a service and all it
 * depends on, turning disabled ones back to automatic start. If the manager could not be opened,
 * m_scm is null and the public calls do nothing or return false.
 */
#include "CServiceManager.h"

#include <vector>

#include "platform/Services.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

IServiceManager::~IServiceManager() = default;

namespace {

// The wait for a started or stopped service: 30 queries, 250 ms apart.
constexpr int kWaitQueries = 30;
// Together the waits come to about 7.5 seconds, during which the calling thread is blocked.
constexpr DWORD kWaitPauseMs = 250;

}  // namespace

// The right to connect is enough to open services by name; rights to a service are asked for when
// it is opened.
CServiceManager::CServiceManager() : m_scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {}

CServiceManager::~CServiceManager() {
    if (m_scm) CloseServiceHandle(m_scm);
}

// False also means that the service could not be opened or queried. One still starting or stopping
// counts as not running.
bool CServiceManager::IsServiceRunning(const WCHAR* name) {
    if (!m_scm || !name) return false;
    SC_HANDLE svc = OpenServiceW(m_scm, name, SERVICE_QUERY_STATUS);
    if (!svc) return false;
    SERVICE_STATUS st{};
    bool running = QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_RUNNING;
    CloseServiceHandle(svc);
    return running;
}

bool CServiceManager::SetServiceStatus(const WCHAR* name, bool start, bool wait) {
    if (!m_scm || !name) return false;
    // All three rights are asked for at once, so a caller allowed to start but not to stop the
    // service fails here even for a start.
    SC_HANDLE svc = OpenServiceW(m_scm, name, SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (!svc) return false;
    bool done;
    if (start) {
        // A service already in the wanted state counts as done. The error must be read right after
        // the failed call, before another call can replace it.
        done = StartServiceW(svc, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
    } else {
        SERVICE_STATUS st{};
        done = ControlService(svc, SERVICE_CONTROL_STOP, &st) || GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
    }
    bool reached = false;
    if (done && wait) {
        DWORD target = start ? SERVICE_RUNNING : SERVICE_STOPPED;
        for (int i = 0; i < kWaitQueries; ++i) {
            SERVICE_STATUS st{};
            if (QueryServiceStatus(svc, &st) && st.dwCurrentState == target) {
                reached = true;
                break;
            }
            Sleep(kWaitPauseMs);
        }
    }
    CloseServiceHandle(svc);
    // Without a wait the request may have been done, but the result is false.
    return done && wait && reached;
}

void CServiceManager::VerifyServiceDependencies(const WCHAR* name) {
    // The set lives for one call, so the next call checks every service afresh.
    std::set<std::u16string> visited;
    VerifyDependencies(name, visited);
}

// A dependency loop (which the table should never hold) would otherwise
// recurse without end: each service is visited once.
void CServiceManager::VerifyDependencies(const WCHAR* name, std::set<std::u16string>& visited) {
    if (!m_scm || !name) return;
    // Service names ignore case, so the letters A to Z are lowered: "RpcSs" and "rpcss" count as
    // one service.
    std::u16string key(name);
    for (auto& c : key)
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
    if (!visited.insert(key).second) return;
    SC_HANDLE svc = OpenServiceW(m_scm, name, SERVICE_QUERY_CONFIG);
    if (!svc) return;  // also a load-order group's name
    DWORD needed = 0;
    // This first call is meant to fail for want of room and yields the size needed. If it stays 0,
    // the second call is skipped.
    QueryServiceConfigW(svc, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    bool read = needed && QueryServiceConfigW(svc, config, needed, &needed);
    // Closed before the recursion, so a deep chain does not pile up open handles.
    CloseServiceHandle(svc);
    if (!read) return;
    // Kernel drivers keep their setting. The change opens its own handle, and its failure does not
    // stop the walk.
    if (config->dwServiceType != SERVICE_KERNEL_DRIVER && config->dwStartType == SERVICE_DISABLED)
        SetServiceAutomaticStartup(name);
    std::vector<std::u16string> dependencies;
    // The names lie one after another, each terminated, with an empty one as the end: "A", "B", ""
    // gives two. They point into buffer, which must outlive this loop.
    for (const WCHAR* p = config->lpDependencies; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
        dependencies.emplace_back(p);
    for (auto& d : dependencies) VerifyDependencies(d.c_str(), visited);
}

// Changes the start type alone: the null arguments and SERVICE_NO_CHANGE leave the rest as it is.
// It does not start the service. Callers must have checked m_scm and name.
bool CServiceManager::SetServiceAutomaticStartup(const WCHAR* name) {
    SC_HANDLE svc = OpenServiceW(m_scm, name, SERVICE_CHANGE_CONFIG);
    if (!svc) return false;
    bool ok = ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    CloseServiceHandle(svc);
    return ok;
}

bool CServiceManager::EnableServiceSecurity(const WCHAR* name) {
    if (!m_scm || !name) return false;
    // Extending the access list takes both the right to read it and the right to replace it.
    SC_HANDLE svc = OpenServiceW(m_scm, name, READ_CONTROL | WRITE_DAC);
    if (!svc) return false;
    bool ok = zuvo::services::AddServiceAccess(svc, u"SYSTEM", GENERIC_READ | GENERIC_EXECUTE);
    CloseServiceHandle(svc);
    return ok;
}
