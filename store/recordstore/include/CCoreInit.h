// The engine's start-up parameter block: network profile, measurement
// parameters and the servers' start-up values.
#pragma once

#include "CIPAddr.h"
#include "CMeasurementParams.h"
#include "CNetProf.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CSrvInit {
public:
    // The host name's buffer: at most 99 bytes and a terminator.
    static constexpr unsigned HOST_NAME_BYTES = 100;

    CSrvInit() { m_defaultHostName[0] = 0; }

    CIPAddr m_serverAddress;
    char m_defaultHostName[HOST_NAME_BYTES];
    WORD m_commEngSrvPort = 0;
    WORD m_appSrvPort = 0;
};

class RECORDSTORE_API CCoreInit {
public:
    CCoreInit() = default;
    // Core measurement parameters and network profile; the default server's
    // host name from the debug ini ("ServerParams" / "DefaultServerIP",
    // default: the service's server); both ports 80. A host name longer than
    // 99 bytes, or with a character outside 8 bits, is refused and the
    // service's server is kept.
    void SetCoreValues();

    CNetProf m_netProf;
    CMeasurementParams m_measurementParams;
    CSrvInit m_srvInit;
};
