// The base of every adapter object: names one adapter by the IP Helper
// adapter name (the interface GUID in braces) and answers address, MAC and
// counter questions about it.
#pragma once

#include <cstdint>
#include <string>

#include "RadioBaseApi.h"
#include "platform/WinTypes.h"

class RADIOBASE_API CNetworkInterface {
public:
    CNetworkInterface();
    CNetworkInterface(const CNetworkInterface&) = default;
    CNetworkInterface& operator=(const CNetworkInterface&) = default;
    virtual ~CNetworkInterface();

    // Finds the adapter and sets its name.
    virtual WORD Config(bool initial) = 0;

    // The adapter's address, mask and gateway as dotted text (each buffer at
    // least 256 characters); a success also keeps them in the object.
    bool GetIP(char* ip, char* mask, char* gateway);
    bool ReleaseIP();
    bool GetAdapterMac(BYTE* mac);
    // The MAC of the first adapter of the machine that has one.
    bool GetValidAdapterMac(BYTE* mac);
    // The adapter's received and sent byte counters; both -1 and false when
    // they cannot be read.
    bool GetCurrentRxTxUsage(int64_t& rx, int64_t& tx);
    // Both names present and equal ignoring case.
    bool IsGUIDEqual(const char* name) const;
    const char* GetAdapterName() const { return m_adapterName; }

protected:
    bool GetAdapterIndex(ULONG& index) const;
    // Copies the adapter's name as it stands; false while there is none. A
    // subclass whose name is written while other threads read it copies it
    // under its own lock.
    virtual bool CopyAdapterName(std::string& out) const;

    char* m_adapterName = nullptr;  // owned by the subclass; null until Config selects an adapter
    char m_ip[256] = {};
    char m_gateway[256] = {};
    char m_mask[256] = {};
};
