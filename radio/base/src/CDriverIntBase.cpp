#include "CDriverIntBase.h"

#include <cstring>

#include "CClassFactory.h"
#include "CIPAddr.h"
#include "CIPHelperIF.h"
#include "CNetworkInterface.h"
#include "CWiFiInterface.h"
#include "IServiceManager.h"
#include "NRegEntries.h"
#include "RepairCommands.h"
#include "platform/Text.h"

namespace {
constexpr unsigned FILE_ID = 382;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_NO_WIFI_OBJECT = 3830;
constexpr unsigned MSG_NO_CELLULAR_OBJECT = 3831;
constexpr unsigned MSG_NO_SERVICE_MANAGER = 3832;
constexpr unsigned MSG_CONFIG = 3833;
constexpr unsigned MSG_CONFIG_FAILED = 3834;
constexpr unsigned MSG_START_SERVICES = 3835;
constexpr unsigned MSG_DHCP_NOT_STARTED = 3836;
constexpr unsigned MSG_REPAIR = 3837;
constexpr unsigned MSG_F3_RESULT = 3838;

constexpr const WCHAR* DHCP_SERVICE = u"Dhcp";

// Writes the address that CIPAddr reads from the dotted text into bytes 0-3
// of an 8-byte buffer whose other bytes are zero.
void PutAddress(BYTE* out, const char* dotted) {
    CIPAddr address;
    address = zuvo::text::Widen(dotted).c_str();
    memset(out, 0, 8);
    for (unsigned i = 0; i < 4; ++i) out[i] = address.GetAt(i);
}

}  // namespace

const WCHAR* const CDriverIntBase::OTHER_WIFI_MANAGERS_IGNORE_SEC = u"WifiManagersIgnoreList";

CDriverIntBase::CDriverIntBase() { Init(); }

CDriverIntBase::CDriverIntBase(const std::u16string& managersFolder) : m_wifiFile(managersFolder) { Init(); }

void CDriverIntBase::Init() {
    m_serviceManager = dynamic_cast<IServiceManager*>(CClassFactory::GetInterface(EInterfaceType::ServiceManager));
    m_ignoreListKey.Format(u"%s\\%s", NRegEntries::APP_PROP_PATH, OTHER_WIFI_MANAGERS_IGNORE_SEC);
}

CDriverIntBase::~CDriverIntBase() {
    StartOtherWifiManagers();
    delete m_serviceManager;
    m_serviceManager = nullptr;
}

WORD CDriverIntBase::Config(bool initial) {
    RB_TRACE(LOG_LEVEL_TRACE, MSG_CONFIG, "%d|", initial ? 1 : 0);
    if (initial) StartWifiServices(true);
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    WORD status = m_wifiInterface->Config(initial);
    SearchCellularAdapter();
    if (status != NStatusDefs::CS_SUCCESS) RB_TRACE(LOG_LEVEL_ERROR, MSG_CONFIG_FAILED, "%u|", status);
    return status;
}

WORD CDriverIntBase::SearchCellularAdapter() {
    if (!m_cellularInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_CELLULAR_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_cellularInterface->Config(false);
}

NStatusDefs::ECStatus CDriverIntBase::StartWifiServices(bool initial) {
    RB_TRACE(LOG_LEVEL_TRACE, MSG_START_SERVICES, "%d|", initial ? 1 : 0);
    if (!m_serviceManager) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    if (!m_serviceManager->IsServiceRunning(DHCP_SERVICE)) {
        m_serviceManager->VerifyServiceDependencies(DHCP_SERVICE);
        if (!m_serviceManager->SetServiceStatus(DHCP_SERVICE, true, true)) {
            RB_TRACE(LOG_LEVEL_ERROR, MSG_DHCP_NOT_STARTED, "");
            return NStatusDefs::CS_DHCP_SERVICE_DOWN;
        }
    }
    return NStatusDefs::CS_SUCCESS;
}

bool CDriverIntBase::IsDHCPServiceOk() {
    if (!m_serviceManager) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, "");
        return false;
    }
    return m_serviceManager->IsServiceRunning(DHCP_SERVICE);
}

bool CDriverIntBase::RepairAdaptor() {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return false;
    }
    m_wifiInterface->EnableAdapter(false);
    bool enabled = m_wifiInterface->EnableAdapter(true);
    RB_TRACE(LOG_LEVEL_TRACE, MSG_REPAIR, "%d|", enabled ? 1 : 0);
    if (!enabled) return false;
    NRepairCommands::RunAll();
    return true;
}

void CDriverIntBase::CancelF1() {
    if (m_wifiInterface) m_wifiInterface->CancelWaitForConnection();
    else RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
}

void CDriverIntBase::CancelF3() {
    if (m_wifiInterface) m_wifiInterface->CancelWaitForIp();
    else RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
}

void CDriverIntBase::CancelDisconnect() {
    if (m_wifiInterface) m_wifiInterface->CancelWaitForDisconnect();
    else RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
}

WORD CDriverIntBase::F3Dhcp(BYTE* /*apBssid*/, BYTE* gateway, BYTE* mask, BYTE* ip, unsigned timeoutMs) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    // 1 (no address in time) and 76 (cancelled) pass unchanged, so the engine
    // tells a cancellation from a time-out.
    WORD status = m_wifiInterface->CheckIP(timeoutMs);
    if (status != NStatusDefs::CS_SUCCESS) {
        RB_TRACE(LOG_LEVEL_TRACE, MSG_F3_RESULT, "%u|", status);
        return status;
    }
    char ipText[256] = {}, maskText[256] = {}, gatewayText[256] = {};
    if (!gateway || !mask || !ip || !m_wifiInterface->GetIP(ipText, maskText, gatewayText)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_F3_RESULT, "%u|", NStatusDefs::CS_GENERAL_FAILURE);
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    PutAddress(gateway, gatewayText);
    PutAddress(mask, maskText);
    PutAddress(ip, ipText);
    RB_TRACE(LOG_LEVEL_TRACE, MSG_F3_RESULT, "%u|", NStatusDefs::CS_SUCCESS);
    return NStatusDefs::CS_SUCCESS;
}

WORD CDriverIntBase::ApDisconnect(unsigned timeoutMs) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    m_wifiInterface->ReleaseIP();
    return m_wifiInterface->Disconnect(timeoutMs);
}

WORD CDriverIntBase::GetSSID(BYTE* ssid) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->GetSsid(reinterpret_cast<char*>(ssid));
}

WORD CDriverIntBase::GetAPBSsid(BYTE* bssid) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->GetBssid(bssid) ? NStatusDefs::CS_SUCCESS : NStatusDefs::CS_GENERAL_FAILURE;
}

unsigned CDriverIntBase::GetProfilesNames(std::vector<SProfileName>& profiles) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return 0;
    }
    if (m_wifiInterface->GetProfilesNames(profiles) != NStatusDefs::CS_SUCCESS) return 0;
    return static_cast<unsigned>(profiles.size());
}

WORD CDriverIntBase::SetProfilesConnectionMode(const std::vector<SProfileName>& profiles) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->SetProfilesConnectionMode(profiles);
}

WORD CDriverIntBase::DeleteProfile(CSsid ssid) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->DeleteProfile(ssid.GetAsStdString().c_str());
}

WORD CDriverIntBase::GetAdapterMac(BYTE* mac) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->GetAdapterMac(mac) ? NStatusDefs::CS_SUCCESS : NStatusDefs::CS_GENERAL_FAILURE;
}

WORD CDriverIntBase::GetValidAdapterMac(BYTE* mac) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    return m_wifiInterface->GetValidAdapterMac(mac) ? NStatusDefs::CS_SUCCESS : NStatusDefs::CS_GENERAL_FAILURE;
}

bool CDriverIntBase::GetImmediateIPExists() {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return false;
    }
    return m_wifiInterface->GetImmediateLANConnectionState();
}

bool CDriverIntBase::IsLanConnected() {
    if (!m_wifiInterface || !m_cellularInterface) return false;
    std::vector<SAdaptorInfo> withIp;
    CIPHelperIF::AdaptersWithIp(withIp);
    for (const SAdaptorInfo& adapter : withIp)
        if (!m_cellularInterface->IsGUIDEqual(adapter.m_name) && !m_wifiInterface->IsGUIDEqual(adapter.m_name))
            return true;
    return false;
}

bool CDriverIntBase::GetIPMac(const BYTE (&ip)[8], BYTE* mac) { return CIPHelperIF::GetIPMac(ip, mac); }

bool CDriverIntBase::GetRxTxUsage(int64_t& rx, int64_t& tx) {
    if (!m_wifiInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
        return false;
    }
    return m_wifiInterface->GetCurrentRxTxUsage(rx, tx);
}

bool CDriverIntBase::GetCellularRxTxUsage(int64_t& rx, int64_t& tx) {
    if (!m_cellularInterface) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_CELLULAR_OBJECT, "");
        return false;
    }
    return m_cellularInterface->GetCurrentRxTxUsage(rx, tx);
}
