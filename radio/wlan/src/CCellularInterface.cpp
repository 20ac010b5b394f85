#include "CCellularInterface.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "CLogger.h"
#include "RadioWlanTrace.h"
#include "platform/IpHelper.h"
#include "platform/WinError.h"

namespace {

constexpr unsigned FILE_ID = NRadioWlanTrace::FILE_CELLULAR_INTERFACE;
constexpr unsigned MSG_SEARCH = 23201;
constexpr unsigned MSG_LIST_FAILED = 23202;
constexpr unsigned MSG_FOUND = 23203;
constexpr unsigned MSG_NONE = 23204;

void Trace(unsigned line, LogTraceDebugLevel level, unsigned messageId, unsigned value) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, FILE_ID, line, level, messageId, "%u|", value);
}

// Media that are never the cellular modem.
bool IsOtherMedium(NDIS_PHYSICAL_MEDIUM medium) {
    return medium == NdisPhysicalMediumNative802_11 || medium == NdisPhysicalMediumBluetooth ||
           medium == NdisPhysicalMedium802_3 || medium == NdisPhysicalMediumIrda;
}

}  // namespace

CCellularInterface::CCellularInterface() { m_adapterName = new char[NAME_SIZE](); }

CCellularInterface::CCellularInterface(const CCellularInterface& other) : CNetworkInterface(other) {
    m_adapterName = new char[NAME_SIZE];
    std::lock_guard<std::mutex> hold(other.m_nameLock);
    std::memcpy(m_adapterName, other.m_adapterName, NAME_SIZE);
}

CCellularInterface& CCellularInterface::operator=(const CCellularInterface& other) {
    if (this != &other) {
        std::scoped_lock hold(m_nameLock, other.m_nameLock);
        char* own = m_adapterName;
        CNetworkInterface::operator=(other);
        m_adapterName = own;
        std::memcpy(m_adapterName, other.m_adapterName, NAME_SIZE);
    }
    return *this;
}

bool CCellularInterface::CopyAdapterName(std::string& out) const {
    std::lock_guard<std::mutex> hold(m_nameLock);
    out = m_adapterName;
    return true;
}

CCellularInterface::~CCellularInterface() { delete[] m_adapterName; }

WORD CCellularInterface::Config(bool initial) {
    Trace(__LINE__, LOG_LEVEL_TRACE, MSG_SEARCH, initial ? 1u : 0u);
    // The adapter found earlier stays chosen.
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        if (m_adapterName[0] != 0) return 0;
    }

    ULONG size = 0;
    DWORD error = GetAdaptersInfo(nullptr, &size);
    if (error != ERROR_BUFFER_OVERFLOW || size == 0) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_LIST_FAILED, error);
        return 1;
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    error = GetAdaptersInfo(list, &size);
    if (error != ERROR_SUCCESS) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_LIST_FAILED, error);
        return 1;
    }
    for (IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next) {
        MIB_IF_ROW2 row;
        std::memset(&row, 0, sizeof row);
        row.InterfaceIndex = adapter->Index;
        if (GetIfEntry2(&row) != ERROR_SUCCESS || row.MediaConnectState != MediaConnectStateConnected ||
            IsOtherMedium(row.PhysicalMediumType))
            continue;
        const GUID& g = row.InterfaceGuid;
        char found[NAME_SIZE];
        std::snprintf(found, sizeof found, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                      g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                      g.Data4[7]);
        {
            // Another search may have found it meanwhile: the first stays.
            std::lock_guard<std::mutex> hold(m_nameLock);
            if (m_adapterName[0] == 0) std::memcpy(m_adapterName, found, sizeof found);
        }
        Trace(__LINE__, LOG_LEVEL_TRACE, MSG_FOUND, adapter->Index);
        return 0;
    }
    Trace(__LINE__, LOG_LEVEL_WARNING, MSG_NONE, 0);
    return 1;
}
