// The other vendors' Wi-Fi managers: found among the running processes by
// the list of known managers, ended (programs) or stopped and disabled
// (services), reported when they come back, and restored when the driver
// object goes away.
#include <list>
#include <memory>

#include "CDriverIntBase.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "RepairCommands.h"
#include "platform/Processes.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {
constexpr unsigned FILE_ID = 383;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_DETECT = 3840;
constexpr unsigned MSG_ENUM_FAILED = 3841;
constexpr unsigned MSG_SEEN = 3842;
constexpr unsigned MSG_REPORTED = 3843;
constexpr unsigned MSG_OPEN_PROCESS_FAILED = 3844;
constexpr unsigned MSG_NOT_SAME_PROGRAM = 3845;
constexpr unsigned MSG_TERMINATE_FAILED = 3846;
constexpr unsigned MSG_SCM_FAILED = 3847;
constexpr unsigned MSG_OPEN_SERVICE_FAILED = 3848;
constexpr unsigned MSG_CONFIG_READ_FAILED = 3849;
constexpr unsigned MSG_STOP_FAILED = 3850;
constexpr unsigned MSG_DISABLE_FAILED = 3851;
constexpr unsigned MSG_RESTART_FAILED = 3852;
constexpr unsigned MSG_SERVICE_RESTORE_FAILED = 3853;

// Room for this many process ids in one enumeration.
constexpr DWORD MAX_PROCESSES = 1024;
constexpr DWORD MODULE_NAME_CHARS = 260;
// The start type of a service whose configuration could not be read.
constexpr LONG START_TYPE_UNKNOWN = -1;
// All 32 bits set: the exit code of an ended manager.
constexpr UINT ENDED_EXIT_CODE = 0xFFFFFFFFu;

struct ScHandleCloser {
    void operator()(ZuvoScHandle* h) const {
        if (h) CloseServiceHandle(h);
    }
};
using ScHandle = std::unique_ptr<ZuvoScHandle, ScHandleCloser>;

std::u16string ModuleText(HANDLE process, DWORD (*read)(HANDLE, void*, LPWSTR, DWORD)) {
    WCHAR buffer[MODULE_NAME_CHARS] = {};
    DWORD n = read(process, nullptr, buffer, MODULE_NAME_CHARS);
    return std::u16string(buffer, n);
}

// Narrows each wide character to its low 8 bits.
std::string LowBytes(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (WCHAR c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

}  // namespace

bool CDriverIntBase::IsOtherWifiManagerExist() {
    m_detectionRan = true;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    // The user's choice to leave a manager alone arrives as a flag; it names
    // the manager reported last.
    if (runtime.GetIgnoreOtherWifiManager()) {
        if (!m_lastReportedManager.empty()) IgnoreWifiManager(m_lastReportedManager);
        runtime.SetIgnoreOtherWifiManager(false);
    }

    std::list<SOtherWifiManager> managers;
    m_wifiFile.GetOtherWifiManagers(&managers);
    if (managers.empty()) return false;

    std::vector<DWORD> ids(MAX_PROCESSES);
    DWORD bytes = 0;
    if (!EnumProcesses(ids.data(), MAX_PROCESSES * sizeof(DWORD), &bytes)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_ENUM_FAILED, "%lu|", GetLastError());
        return false;
    }
    // Base name -> full path and base name -> id; a later process of the same
    // base name replaces an earlier one.
    std::map<std::u16string, std::u16string> pathOf;
    std::map<std::u16string, DWORD> pidOf;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (ids[i] == 0) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        if (!process) continue;
        std::u16string base = ModuleText(process, GetModuleBaseNameW);
        std::u16string path = ModuleText(process, GetModuleFileNameExW);
        CloseHandle(process);
        if (base.empty() || path.empty()) continue;
        pathOf[base] = path;
        pidOf[base] = ids[i];
    }

    bool reported = false;
    for (const SOtherWifiManager& manager : managers) {
        auto found = pathOf.begin();
        while (found != pathOf.end() && !zuvo::text::EqualsNoCase(found->first, manager.m_exeName)) ++found;
        if (found == pathOf.end()) continue;
        const std::u16string& base = found->first;
        const DWORD pid = pidOf[base];
        if (!manager.m_serviceName.empty()) m_servicesToStop[pid] = manager.m_serviceName;
        else m_processesToEnd[pid] = found->second;

        if (m_managersSeen.find(manager.m_exeName) == m_managersSeen.end()) {
            // The first sighting is ended silently.
            RB_TRACE(LOG_LEVEL_TRACE, MSG_SEEN, "%lu|%ls|", pid, base.c_str());
            TerminateOtherWifiManagers();
        } else if (!IsManagerIgnored(base)) {
            std::u16string text = manager.m_displayName + u" (" + base + u")";
            runtime.SetOtherWifiManager(LowBytes(text));
            m_lastReportedManager = base;
            reported = true;
            RB_TRACE(LOG_LEVEL_TRACE, MSG_REPORTED, "%lu|%ls|", pid, base.c_str());
        }
        m_managersSeen[manager.m_exeName] = true;
    }
    RB_TRACE(LOG_LEVEL_TRACE, MSG_DETECT, "%d|", reported ? 1 : 0);
    return reported;
}

bool CDriverIntBase::TerminateOtherWifiManagers() {
    if (!m_detectionRan) IsOtherWifiManagerExist();

    for (const auto& [pid, path] : m_processesToEnd) {
        // Ids are never forgotten, and the system may since have given this
        // one to another program: end it only while it still runs the
        // recorded executable.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        if (!process) {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_OPEN_PROCESS_FAILED, "%lu|%lu|", pid, GetLastError());
            continue;
        }
        if (!zuvo::text::EqualsNoCase(ModuleText(process, GetModuleFileNameExW), path)) {
            RB_TRACE(LOG_LEVEL_WARNING, MSG_NOT_SAME_PROGRAM, "%lu|", pid);
        } else if (TerminateProcess(process, ENDED_EXIT_CODE)) {
            m_endedProcesses[path] = true;
        } else {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_TERMINATE_FAILED, "%lu|%lu|", pid, GetLastError());
        }
        CloseHandle(process);
    }

    ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_SCM_FAILED, "%lu|", GetLastError());
        return true;
    }
    for (const auto& [pid, name] : m_servicesToStop) {
        ScHandle service(OpenServiceW(manager.get(), name.c_str(),
                                      SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS |
                                          SERVICE_STOP));
        if (!service) {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_OPEN_SERVICE_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
            continue;
        }
        LONG startType = START_TYPE_UNKNOWN;
        DWORD needed = 0;
        QueryServiceConfigW(service.get(), nullptr, 0, &needed);
        if (needed >= sizeof(QUERY_SERVICE_CONFIGW)) {
            // Whole records, so the block's pointers are aligned.
            std::vector<QUERY_SERVICE_CONFIGW> block((needed + sizeof(QUERY_SERVICE_CONFIGW) - 1) /
                                                     sizeof(QUERY_SERVICE_CONFIGW));
            if (QueryServiceConfigW(service.get(), block.data(),
                                    static_cast<DWORD>(block.size() * sizeof(QUERY_SERVICE_CONFIGW)), &needed))
                startType = static_cast<LONG>(block[0].dwStartType);
        }
        if (startType == START_TYPE_UNKNOWN)
            RB_TRACE(LOG_LEVEL_ERROR, MSG_CONFIG_READ_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
        SERVICE_STATUS status = {};
        if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
            // The first start type found is the one to give back: a later
            // stop would read the disabled type this code set itself.
            m_stoppedServices.emplace(name, startType);
        } else {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_STOP_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
        }
        if (!ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            RB_TRACE(LOG_LEVEL_ERROR, MSG_DISABLE_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
    }
    return true;
}

void CDriverIntBase::StartOtherWifiManagers() {
    for (const auto& [path, ended] : m_endedProcesses) {
        // The recorded executable is the program itself, never a command line
        // to be parsed.
        if (!NRepairCommands::Run(path, {}, false)) RB_TRACE(LOG_LEVEL_ERROR, MSG_RESTART_FAILED, "%ls|", path.c_str());
    }

    ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_SCM_FAILED, "%lu|", GetLastError());
        return;
    }
    for (const auto& [name, startType] : m_stoppedServices) {
        ScHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_START));
        if (!service) {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_OPEN_SERVICE_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
            continue;
        }
        if (startType == START_TYPE_UNKNOWN) continue;
        if (!ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, static_cast<DWORD>(startType), SERVICE_NO_CHANGE,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ||
            !StartServiceW(service.get(), 0, nullptr))
            RB_TRACE(LOG_LEVEL_ERROR, MSG_SERVICE_RESTORE_FAILED, "%ls|%lu|", name.c_str(), GetLastError());
    }
}

void CDriverIntBase::IgnoreWifiManager(const std::u16string& exeName) {
    CMachineProperty ignored(exeName.c_str(), 1, true, m_ignoreListKey.c_str());
}

bool CDriverIntBase::IsManagerIgnored(const std::u16string& exeName) {
    CMachineProperty ignored(exeName.c_str(), m_ignoreListKey.c_str());
    return static_cast<DWORD>(ignored) != 0;
}
