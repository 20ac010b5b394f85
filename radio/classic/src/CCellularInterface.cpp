#include "CCellularInterface.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CWZCClient.h"
#include "ECStatus.h"
#include "RadioClassicTrace.h"
#include "platform/IpHelper.h"
#include "platform/WinError.h"

namespace {

constexpr unsigned FILE_ID = 389;
constexpr unsigned MSG_CONFIG = 38900;
constexpr unsigned MSG_LIST_FAILED = 38901;
constexpr unsigned MSG_FOUND = 38902;
constexpr unsigned MSG_NO_ROW = 38903;
constexpr unsigned MSG_TOO_FAST = 38904;

// A connected or operational interface.
constexpr DWORD OPER_CONNECTED = 4;
constexpr DWORD OPER_OPERATIONAL = 5;

}  // namespace

CCellularInterface::CCellularInterface() {
    m_client = new CWZCClient();
    m_adapterName = new char[NAME_BUFFER_BYTES]();
}

CCellularInterface::~CCellularInterface() {
    delete[] m_adapterName;
    m_adapterName = nullptr;
    m_wifiAdapters.clear();
    delete m_client;
}

bool CCellularInterface::CopyAdapterName(std::string& out) const {
    std::lock_guard<std::mutex> hold(m_nameLock);
    out = m_adapterName;
    return true;
}

WORD CCellularInterface::Config(bool initial) {
    RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_CONFIG, "%d|", initial ? 1 : 0);
    std::lock_guard<std::mutex> search(m_searchLock);
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        if (m_adapterName[0]) return NStatusDefs::CS_SUCCESS;
    }
    m_wifiAdapters.clear();
    CWZCClient::EnumInterfaces(m_client, m_wifiAdapters);
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return NStatusDefs::CS_GENERAL_FAILURE;
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    if (DWORD err = GetAdaptersInfo(list, &size)) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_LIST_FAILED, "%u|", err);
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    for (IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next) {
        MIB_IFROW row{};
        row.dwIndex = adapter->Index;
        bool read = GetIfEntry(&row) == ERROR_SUCCESS;
        if (!read || (row.dwOperStatus != OPER_CONNECTED && row.dwOperStatus != OPER_OPERATIONAL)) continue;
        if (!IsCellularAdapter(&row, adapter->AdapterName)) continue;
        size_t n = std::min<size_t>(strnlen(adapter->AdapterName, sizeof adapter->AdapterName), NAME_CHARS);
        {
            // Another search may have found it meanwhile: the first stays.
            std::lock_guard<std::mutex> hold(m_nameLock);
            if (!m_adapterName[0]) {
                std::memcpy(m_adapterName, adapter->AdapterName, n);
                m_adapterName[n] = 0;
            }
        }
        RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_FOUND, "%hs|", std::string(adapter->AdapterName, n).c_str());
        return NStatusDefs::CS_SUCCESS;
    }
    return NStatusDefs::CS_GENERAL_FAILURE;
}

bool CCellularInterface::IsCellularAdapter(const MIB_IFROW* row, const char* name) {
    if (!row) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_ROW, "");
        return false;
    }
    if (row->dwSpeed >= MODEM_SPEED_LIMIT) {
        RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_TOO_FAST, "%u|", row->dwSpeed);
        return false;
    }
    for (const SAdaptorInfo& wifi : m_wifiAdapters)
        if (name && std::strcmp(name, wifi.m_name) == 0) return false;
    return true;
}
