// Warden's entry at the service manager as the tests read it: with no more
// rights than a look needs, so that the same read serves every caller.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/MachineRoot.h"
#include "platform/Services.h"

namespace zuvo::test {

// Warden's service state and process; zeros when there is no such service
// or the query fails.
inline SERVICE_STATUS_PROCESS WardenStatus() {
    SERVICE_STATUS_PROCESS status{};
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return status;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_STATUS);
    DWORD needed = 0;
    if (service && !QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                         sizeof status, &needed))
        status = {};
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return status;
}

// Warden's service state; 0 when there is none.
inline DWORD WardenState() { return WardenStatus().dwCurrentState; }

// What a test that could not start Warden says: the service's state and exit
// codes, and the machine's event log, where a service (which has no console:
// its standard error goes nowhere) writes why it stopped.
inline std::string WardenStartReport() {
    const SERVICE_STATUS_PROCESS s = WardenStatus();
    char codes[160];
    std::snprintf(codes, sizeof codes, "Warden's state %lu, exit code %lu, its own code 0x%08lX, process %lu",
                  static_cast<unsigned long>(s.dwCurrentState), static_cast<unsigned long>(s.dwWin32ExitCode),
                  static_cast<unsigned long>(s.dwServiceSpecificExitCode), static_cast<unsigned long>(s.dwProcessId));
    std::string report = codes;
    const std::string root = zuvo::machine::RootPath();
    std::ifstream log(root + "/machine/events.log");
    std::string line, events;
    while (std::getline(log, line)) events += "\n  " + line;
    report += events.empty() ? "; the machine's event log (" + root + "/machine/events.log) holds nothing"
                             : "; the machine's event log:" + events;
    return report;
}

}  // namespace zuvo::test
