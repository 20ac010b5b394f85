// Addresses and load of one access point as the server reports them.
#pragma once

#include "CIPAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CApConectivityParams {
public:
    CApConectivityParams() = default;

    const CIPAddr& GetClientIPAddress() const { return m_clientIp; }
    void SetClientIPAddress(const CIPAddr& value) { m_clientIp = value; }
    WORD GetSystemQuality() const { return m_systemQuality; }
    void SetSystemQuality(const WORD& value) { m_systemQuality = value; }
    WORD GetNumOfConnectedUsers() const { return m_connectedUsers; }
    void SetNumOfConnectedUsers(const WORD& value) { m_connectedUsers = value; }
    const CIPAddr& GetExternalIPAddr() const { return m_externalIp; }
    void SetExternalIPAddr(const CIPAddr& value) { m_externalIp = value; }

    void Print() const;

private:
    CIPAddr m_clientIp;
    WORD m_systemQuality = 0;
    WORD m_connectedUsers = 0;
    CIPAddr m_externalIp;
};
