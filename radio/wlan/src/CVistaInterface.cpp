#include "CVistaInterface.h"

#include <initializer_list>
#include <memory>

#include "CClassFactory.h"
#include "CLogger.h"
#include "CSsid.h"
#include "CThreadsMan.h"
#include "ECStatus.h"
#include "IServiceManager.h"
#include "ITrigger.h"
#include "NTriggers.h"
#include "RadioWlanTrace.h"
#include "SendHitUtil.h"
#include "platform/Text.h"

namespace {

constexpr unsigned FILE_ID = NRadioWlanTrace::FILE_VISTA_INTERFACE;
constexpr unsigned MSG_NO_SERVICE_MANAGER = 23101;
constexpr unsigned MSG_WLAN_SERVICE_STOPPED = 23102;
constexpr unsigned MSG_ADAPTERS = 23103;
constexpr unsigned MSG_NO_EVENTS = 23104;
constexpr unsigned MSG_ASSOCIATION = 23105;
constexpr unsigned MSG_NO_KEY = 23106;
constexpr unsigned MSG_WAIT_ENDED = 23107;

constexpr const WCHAR* kWlanService = u"Wlansvc";
// At most this long a disconnection is not waited for.
constexpr unsigned kNoWaitDisconnectMs = 200;

void Trace(unsigned line, LogTraceDebugLevel level, unsigned messageId, unsigned value) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, FILE_ID, line, level, messageId, "%u|", value);
}

// Waits for the first of the triggers, in this order of precedence; a
// missing one (the program's exit trigger, when there is none) is left out.
ITrigger* WaitFirst(std::initializer_list<ITrigger*> candidates, unsigned timeoutMs) {
    ITrigger* triggers[4];
    int count = 0;
    for (ITrigger* t : candidates)
        if (t && count < 4) triggers[count++] = t;
    return NTriggers::WaitForSomeTriggers(triggers, count, timeoutMs);
}

using namespace NStatusDefs;

}  // namespace

CVistaInterface::CVistaInterface() = default;

CVistaInterface::~CVistaInterface() {
    // The event table outlives this object; its entries must not point at
    // events that are about to be deleted. The client closes (and stops
    // telling notifications) before the events go.
    CWlanClient::ClearEvent(CWlanClient::EVENT_CONNECTED, m_connectedEvent);
    CWlanClient::ClearEvent(CWlanClient::EVENT_DISCONNECTED, m_disconnectedEvent);
}

std::u16string CVistaInterface::ProfileName(const unsigned char (&ssid)[32]) {
    return zuvo::text::Widen(std::string(reinterpret_cast<const char*>(ssid), CSsid::Size(ssid)));
}

WORD CVistaInterface::Config(bool initial) {
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::ServiceManager));
    auto* services = dynamic_cast<IServiceManager*>(made.get());
    if (!services) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, 0);
        return CS_GENERAL_FAILURE;
    }
    if (!services->IsServiceRunning(kWlanService)) {
        Trace(__LINE__, LOG_LEVEL_WARNING, MSG_WLAN_SERVICE_STOPPED, CS_WIFI_SERVICE_DOWN);
        return CS_WIFI_SERVICE_DOWN;
    }
    // The names point into the list: empty it and nothing is selected.
    m_adapterName = nullptr;
    m_wideGuid = nullptr;
    m_wifiAdapters.clear();
    m_client.EnumInterfaces(m_wifiAdapters);
    const size_t count = m_wifiAdapters.size();
    Trace(__LINE__, LOG_LEVEL_TRACE, MSG_ADAPTERS, static_cast<unsigned>(count));
    if (initial) SendHitUtil::SendURL(count == 0 ? eHitNoAdapter : count == 1 ? eHitOneAdapter : eHitManyAdapters);
    return count == 0 ? static_cast<WORD>(CS_NO_WIFI_ADAPTER) : Select();
}

WORD CVistaInterface::Select() {
    if (m_wifiAdapters.empty()) return CS_GENERAL_FAILURE;
    SAdaptorInfo& selected = m_wifiAdapters.front();
    m_adapterName = selected.m_name;
    m_wideGuid = selected.m_wideName;
    m_iface = selected.m_guid;
    char ip[256], mask[256], gateway[256];
    GetIP(ip, mask, gateway);
    CWlanClient::SetEvent(CWlanClient::EVENT_CONNECTED, m_connectedEvent);
    CWlanClient::SetEvent(CWlanClient::EVENT_DISCONNECTED, m_disconnectedEvent);
    if (!m_connectedEvent || !m_disconnectedEvent) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_EVENTS, 0);
        return CS_GENERAL_FAILURE;
    }
    return CS_SUCCESS;
}

bool CVistaInterface::GetBssid(BYTE* bssid) { return m_client.QueryCurrentBssid(m_iface, bssid); }

WORD CVistaInterface::GetSsid(char* ssid) {
    return m_client.QueryCurrentSsid(m_iface, reinterpret_cast<unsigned char*>(ssid));
}

WORD CVistaInterface::Disconnect(unsigned timeoutMs) {
    if (!m_disconnectedEvent || !m_cancelDisconnectEvent) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_EVENTS, 2);
        return CS_GENERAL_FAILURE;
    }
    m_disconnectedEvent->Reset();
    m_cancelDisconnectEvent->Reset();
    WORD status = m_client.Disconnect(m_iface);
    if (timeoutMs <= kNoWaitDisconnectMs) return status;
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    ITrigger* fired = WaitFirst({exitTrigger, m_cancelDisconnectEvent, m_disconnectedEvent}, timeoutMs);
    if (fired == m_disconnectedEvent) return CS_SUCCESS;
    if (fired && (fired == exitTrigger || fired == m_cancelDisconnectEvent)) {
        Trace(__LINE__, LOG_LEVEL_WARNING, MSG_WAIT_ENDED, CS_CANCELLED);
        return CS_CANCELLED;
    }
    Trace(__LINE__, LOG_LEVEL_WARNING, MSG_WAIT_ENDED, CS_DISCONNECT_TIMEOUT);
    return CS_DISCONNECT_TIMEOUT;
}

WORD CVistaInterface::DeleteProfile(const char* ssid) {
    if (!ssid) return CS_GENERAL_FAILURE;
    return m_client.DeleteProfile(m_iface, zuvo::text::Widen(ssid));
}

WORD CVistaInterface::GetProfilesNames(std::vector<SProfileName>& out) { return m_client.GetProfiles(m_iface, out); }

WORD CVistaInterface::SetProfilesConnectionMode(const std::vector<SProfileName>& in) {
    return m_client.SetConnectionModes(m_iface, in);
}

WORD CVistaInterface::Scan(EScanType type, std::vector<SWiFiApInfo>& results) {
    switch (type) {
    case SCAN_TYPE_COLLECT: return m_client.GetNetworks(m_iface, results) == 0 ? CS_SUCCESS : CS_GENERAL_FAILURE;
    case SCAN_TYPE_START: return m_client.StartScan(m_iface);
    default: return CS_GENERAL_FAILURE;
    }
}

WORD CVistaInterface::Associate(const SWiFiApInfo& request, const std::string& key, unsigned timeoutMs,
                                bool* profileWritten) {
    ReleaseIP();
    const std::u16string name = ProfileName(request.m_ssid);
    const bool secured = request.m_encType != ENC_TYPE_NONE;
    const bool haveKey = !key.empty();
    WORD check = m_client.CheckProfile(m_iface, name, request.m_encType);
    const bool reuse = check == CS_SUCCESS;
    if (check == CS_PROFILE_CIPHER_MISMATCH) m_client.DeleteProfile(m_iface, name);
    Trace(__LINE__, LOG_LEVEL_TRACE, MSG_ASSOCIATION, check);
    if (!reuse && secured && !haveKey) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_KEY, CS_SSID_OR_KEY_INVALID);
        return CS_SSID_OR_KEY_INVALID;
    }
    if ((secured && haveKey) || !reuse) {
        if (m_client.WriteProfile(m_iface, name, request, key, false) != CS_SUCCESS) return CS_PROFILE_REFUSED;
        if (profileWritten) *profileWritten = true;
    }
    if (!m_connectedEvent || !m_cancelConnectionEvent) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_EVENTS, 1);
        return CS_GENERAL_FAILURE;
    }
    m_connectedEvent->Reset();
    m_cancelConnectionEvent->Reset();
    if (m_client.Connect(m_iface, name, request) != CS_SUCCESS) return CS_GENERAL_FAILURE;
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    ITrigger* fired = WaitFirst({m_cancelConnectionEvent, exitTrigger, m_connectedEvent}, timeoutMs);
    if (fired == m_connectedEvent) return CS_SUCCESS;
    if (fired && (fired == exitTrigger || fired == m_cancelConnectionEvent)) {
        Trace(__LINE__, LOG_LEVEL_WARNING, MSG_WAIT_ENDED, CS_CANCELLED);
        return CS_CANCELLED;
    }
    Trace(__LINE__, LOG_LEVEL_WARNING, MSG_WAIT_ENDED, CS_ASSOCIATION_TIMEOUT);
    return CS_ASSOCIATION_TIMEOUT;
}

WORD CVistaInterface::CreateProfile(const SWiFiApInfo& request, const std::string& key) {
    return m_client.WriteProfile(m_iface, ProfileName(request.m_ssid), request, key, true);
}

bool CVistaInterface::IsAdaptorPresent() {
    std::vector<SAdaptorInfo> adapters;
    m_client.EnumInterfaces(adapters);
    return !adapters.empty();
}
