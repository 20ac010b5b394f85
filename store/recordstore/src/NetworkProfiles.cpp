// Server addresses, the network profile, the measurement parameters and the
// start-up block.
#include <algorithm>
#include <cstring>
#include <new>

#include "CAppNetProf.h"
#include "CClassFactory.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "CLogger.h"
#include "CZuvoIni.h"
#include "ILock.h"
#include "TraceIds.h"
#include "platform/OutsideHosts.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_NETWORK_PROFILES;
constexpr unsigned MSG_PARAM_DIFFERS = 4161;
constexpr WORD CORE_PORT = 80;

template <class T>
T Clamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}
}  // namespace

void CNetProf::SetCoreValues() {
    m_ccmpRetries = CORE_CCMP_RETRIES;
    m_ccmpTimeout = static_cast<SHORT>(
        CZuvoIni::GetInstance().Read(u"NetworkProfile", u"CcmpTimeout", CORE_CCMP_TIMEOUT));
    m_topologyFrequency = CORE_TOPOLOGY_FREQUENCY;
    m_scanFrequency = CORE_SCAN_FREQUENCY;
    m_maxTopologyResults = CORE_MAX_TOPOLOGY_RESULTS;
}

void CNetProf::ValidateData() {
    // The 16-bit fields compare as signed numbers, the 32-bit ones as unsigned.
    m_ccmpRetries = Clamp<SHORT>(m_ccmpRetries, 2, 20);
    m_scanFrequency = Clamp<DWORD>(m_scanFrequency, 10000, 30000);
    m_topologyFrequency = Clamp<DWORD>(m_topologyFrequency, 90000, 540000);
    m_ccmpTimeout = Clamp<SHORT>(m_ccmpTimeout, 5000, 20000);
    m_maxTopologyResults = std::min<SHORT>(m_maxTopologyResults, CORE_MAX_TOPOLOGY_RESULTS);
}

void CMeasurementParams::SetCoreValues() {
    m_alphaRssi = DEFAULT_ALPHA_RSSI;
    m_maxAging = DEFAULT_MAX_AGING;
    m_constRssi = DEFAULT_CONST_RSSI_FROM_SERVER;
}

void CMeasurementParams::Check() const {
    CheckParams("m_AlphaRssi", m_alphaRssi, DEFAULT_ALPHA_RSSI);
    CheckParams("m_NMaxAging", m_maxAging, DEFAULT_MAX_AGING);
    CheckParams("m_NConstRSSI", m_constRssi, DEFAULT_CONST_RSSI_FROM_SERVER);
}

void CMeasurementParams::CheckParams(const char* name, SHORT value, DWORD defaultValue) const {
    if (value == static_cast<LONG>(defaultValue)) return;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_PARAM_DIFFERS, "%s|%d|%d|", name,
                        static_cast<int>(value), static_cast<int>(defaultValue));
}

void CCoreInit::SetCoreValues() {
    m_measurementParams.SetCoreValues();
    m_netProf.SetCoreValues();

    zuvo::net::HostPort server;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server);
    std::u16string fallback(server.host.begin(), server.host.end());
    WCHAR host[CZuvoIni::READ_BUFFER_CHARS];
    int length = CZuvoIni::GetInstance().Read(u"ServerParams", u"DefaultServerIP", host, fallback.c_str());
    bool fits = length >= 0 && static_cast<unsigned>(length) < CSrvInit::HOST_NAME_BYTES;
    for (int i = 0; fits && i < length; ++i) fits = host[i] < 256;
    if (fits) {
        for (int i = 0; i < length; ++i) m_srvInit.m_defaultHostName[i] = static_cast<char>(host[i]);
        m_srvInit.m_defaultHostName[length] = 0;
    } else {
        std::string kept = server.host.substr(0, CSrvInit::HOST_NAME_BYTES - 1);
        std::memcpy(m_srvInit.m_defaultHostName, kept.c_str(), kept.size() + 1);
    }
    m_srvInit.m_commEngSrvPort = CORE_PORT;
    m_srvInit.m_appSrvPort = CORE_PORT;
}

CAppNetProf& CAppNetProf::GetInstance() {
    static CAppNetProf instance;
    return instance;
}

CCommonDBman& CCommonDBman::GetInstance() {
    static CCommonDBman instance;
    return instance;
}

CCommonDBman::CCommonDBman() : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {
    m_defaultHostName[0] = 0;
}

CCommonDBman::~CCommonDBman() { Terminate(); }

void CCommonDBman::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    delete m_lock;
    m_lock = nullptr;
}

bool CCommonDBman::Lock() {
    if (m_lock) m_lock->Lock();
    return true;
}

void CCommonDBman::Unlock() {
    if (m_lock) m_lock->Unlock();
}

void CCommonDBman::Config(const CCoreInit& init) {
    Lock();
    for (CIPAddr& slot : m_servers) slot = init.m_srvInit.m_serverAddress;
    m_commEngSrvPort = init.m_srvInit.m_commEngSrvPort;
    m_appSrvPort = init.m_srvInit.m_appSrvPort;
    size_t n = strnlen(init.m_srvInit.m_defaultHostName, sizeof m_defaultHostName - 1);
    std::memcpy(m_defaultHostName, init.m_srvInit.m_defaultHostName, n);
    m_defaultHostName[n] = 0;
    Unlock();
}

CIPAddr CCommonDBman::GetSrvIPAddr(EServerType type) {
    Lock();
    CIPAddr address = m_servers[type < SERVER_TYPES ? type : SERVER_DEFAULT];
    Unlock();
    return address;
}

void CCommonDBman::SetSrvIPAddr(EServerType type, const CIPAddr& address) {
    if (type >= SERVER_TYPES) return;
    Lock();
    m_servers[type] = address;
    Unlock();
}

void CCommonDBman::GetDefSrvIPAddrStr(std::string& out) {
    Lock();
    out = m_defaultHostName;
    Unlock();
}

WORD CCommonDBman::GetCommEngSrvPort() {
    Lock();
    WORD port = m_commEngSrvPort;
    Unlock();
    return port;
}

void CCommonDBman::SetCommEngSrvPort(const WORD& port) {
    Lock();
    m_commEngSrvPort = port;
    Unlock();
}

WORD CCommonDBman::GetAppSrvPort() {
    Lock();
    WORD port = m_appSrvPort;
    Unlock();
    return port;
}

void CCommonDBman::SetAppSrvPort(const WORD& port) {
    Lock();
    m_appSrvPort = port;
    Unlock();
}

CTLVData::CTLVData(unsigned size) : m_size(size), m_data(new BYTE[size]()) {}

CTLVData::~CTLVData() { delete[] m_data; }
