// IServiceManager over the machine's service control manager.
#pragma once

#include <set>
#include <string>

#include "IServiceManager.h"

struct ZuvoScHandle;

class OSBRIDGE_API CServiceManager : public IServiceManager {
public:
    CServiceManager();
    ~CServiceManager() override;
    CServiceManager(const CServiceManager&) = delete;
    CServiceManager& operator=(const CServiceManager&) = delete;

    bool IsServiceRunning(const WCHAR* name) override;
    // Starts (start) or stops the service. True only when the request was
    // done, `wait` was asked and the target state was reached within 30
    // queries 250 ms apart; without waiting the result is false.
    bool SetServiceStatus(const WCHAR* name, bool start, bool wait) override;
    // Switches a disabled service (not a kernel driver) to automatic start,
    // then does the same for each service it depends on.
    void VerifyServiceDependencies(const WCHAR* name) override;
    bool EnableServiceSecurity(const WCHAR* name) override;

private:
    void VerifyDependencies(const WCHAR* name, std::set<std::u16string>& visited);
    bool SetServiceAutomaticStartup(const WCHAR* name);

    ZuvoScHandle* m_scm;  // connection to the local manager; null when it could not be opened
};
