// IExtInterface over the process-wide registry of clients: every object
// reaches the same registrations under the same lock.
#pragma once

#include <map>

#include "CLock.h"
#include "IExtInterface.h"

class CExtInterfaceEvents;

class OSBRIDGE_API CExtInterface : public IExtInterface {
public:
    CExtInterface();
    ~CExtInterface() override;
    void SetEvent(EXT_INTERFACE_EVENT kind) override;
    bool RegisterExtInterface(const CZuvoString& name, bool firstFlag, bool internal) override;
    bool RegisterExtInterfaceFor(const CZuvoString& name, bool firstFlag, bool internal, uint32_t user) override;
    CZuvoString RefusedEventName() const override;
    bool UnRegisterExtInterface(const CZuvoString& name) override;
    void Terminate() override;
    bool IsInternalClientConnected() override;

    // The registered clients by name, the lock that guards them, and whether
    // Terminate has run.
    static std::map<CZuvoString, CExtInterfaceEvents*> m_ExtInterfaceEvents;
    static CLock m_lock;
    static bool m_terminate;

private:
    // user: whose existing events are used (0xFFFFFFFF: anyone's).
    bool Register(const CZuvoString& name, bool firstFlag, bool internal, uint32_t user);
};
