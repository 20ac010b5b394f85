// Warden's entry at the service manager as the tests read it: with no more
// rights than a look needs, so that the same read serves every caller.
#pragma once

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

}  // namespace zuvo::test
