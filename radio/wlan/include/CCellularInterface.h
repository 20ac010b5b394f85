// The cellular modem of Windows Vista and 7: found among the IP Helper
// adapters by its extended interface row (connected, and not Wi-Fi,
// Bluetooth, Ethernet or infrared). Once found it stays chosen; the counters
// and addresses of CNetworkInterface then read it by name.
#pragma once

#include <mutex>
#include <string>

#include "CNetworkInterface.h"
#include "RadioWlanApi.h"

class RADIOWLAN_API CCellularInterface : public CNetworkInterface {
public:
    static constexpr int NAME_SIZE = 260;

    CCellularInterface();
    // Each object owns its name buffer: a copy gets a buffer of its own.
    CCellularInterface(const CCellularInterface& other);
    CCellularInterface& operator=(const CCellularInterface& other);
    ~CCellularInterface() override;

    // 0 when a cellular adapter is known (searching the adapters while none
    // is), 1 otherwise. initial is only traced.
    WORD Config(bool initial) override;

protected:
    bool CopyAdapterName(std::string& out) const override;

private:
    // The name is written when the modem is first found (by the driver's
    // configuration or a scan) while the measurements may read it.
    mutable std::mutex m_nameLock;
};
