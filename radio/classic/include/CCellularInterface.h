// The cellular modem of Windows XP: a slow, working network adapter that is
// not one of the wireless interfaces of the Wireless Zero Configuration
// service. Once found it stays chosen; the counters and addresses of
// CNetworkInterface then read it by name.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CNetworkInterface.h"
#include "RadioClassicApi.h"
#include "SAdaptorInfo.h"

class CWZCClient;
struct MIB_IFROW;

class RADIOCLASSIC_API CCellularInterface : public CNetworkInterface {
public:
    // The name buffer's bytes, of which the name uses at most 260.
    static constexpr int NAME_BUFFER_BYTES = 1040;
    static constexpr int NAME_CHARS = 260;
    // Adapters this fast or faster are not the modem (bits per second).
    static constexpr DWORD MODEM_SPEED_LIMIT = 10000000;

    CCellularInterface();
    // The name buffer and the client belong to one object.
    CCellularInterface(const CCellularInterface&) = delete;
    CCellularInterface& operator=(const CCellularInterface&) = delete;
    // Releases the name and the list, then the client resets the service's
    // timers and unloads its library.
    ~CCellularInterface() override;

    // 0 when a cellular adapter is known (searching the adapters while none
    // is), 1 otherwise. initial is only traced.
    WORD Config(bool initial) override;

protected:
    bool CopyAdapterName(std::string& out) const override;

private:
    bool IsCellularAdapter(const MIB_IFROW* row, const char* name);

    // The name is written when the modem is first found (by the driver's
    // configuration or a scan) while the measurements may read it.
    mutable std::mutex m_nameLock;
    // One search at a time: a search fills the list of Wi-Fi adapters.
    std::mutex m_searchLock;

    CWZCClient* m_client = nullptr;
    std::vector<SAdaptorInfo> m_wifiAdapters;
};
