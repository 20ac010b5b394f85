// Windows services for the Wi-Fi adapters: whether one runs, starting or
// stopping it with an optional wait, making it and what it depends on
// startable, and granting the system account read access to it.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IServiceManager : public IBaseInt {
public:
    ~IServiceManager() override;
    virtual bool IsServiceRunning(const WCHAR* name) = 0;
    virtual bool SetServiceStatus(const WCHAR* name, bool start, bool wait) = 0;
    virtual void VerifyServiceDependencies(const WCHAR* name) = 0;
    virtual bool EnableServiceSecurity(const WCHAR* name) = 0;
};
