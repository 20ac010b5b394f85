#include "CDriverInt.h"

#include <cstring>
#include <new>

#include "CCellularInterface.h"
#include "CLogger.h"
#include "CVistaInterface.h"
#include "CWlanClient.h"
#include "IServiceManager.h"
#include "RadioWlanTrace.h"
#include "SendHitUtil.h"

namespace {

constexpr unsigned FILE_ID = NRadioWlanTrace::FILE_DRIVER_INT;
constexpr unsigned MSG_NO_WIFI_OBJECT = 23301;
constexpr unsigned MSG_SSID_TOO_LONG = 23302;
constexpr unsigned MSG_START_WLAN_SERVICE = 23303;
constexpr unsigned MSG_PROFILES_MANUAL = 23304;
constexpr unsigned MSG_PROFILES_RESTORED = 23305;
constexpr unsigned MSG_NO_SERVICE_MANAGER = 23306;

constexpr const WCHAR* kWlanService = u"Wlansvc";
constexpr size_t kMaxSsidBytes = 32;

void Trace(unsigned line, LogTraceDebugLevel level, unsigned messageId, unsigned value) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, FILE_ID, line, level, messageId, "%u|", value);
}

// The request of an association or a new profile.
SWiFiApInfo Request(const CSsid& ssid, EEncType enc, EAuthMode auth, ERouterType router) {
    SWiFiApInfo request{};
    std::memcpy(request.m_ssid, static_cast<const unsigned char(&)[32]>(ssid), sizeof request.m_ssid);
    request.m_encType = enc;
    request.m_routerType = router;
    request.m_authMode = auth;
    return request;
}

using namespace NStatusDefs;

}  // namespace

CDriverInt::CDriverInt() { MakeInterfaces(); }

CDriverInt::CDriverInt(const std::u16string& managersFolder) : CDriverIntBase(managersFolder) { MakeInterfaces(); }

void CDriverInt::MakeInterfaces() {
    m_wifiInterface = new (std::nothrow) CVistaInterface();
    m_cellularInterface = new (std::nothrow) CCellularInterface();
}

CDriverInt::~CDriverInt() {
    // However the engine ended, the profiles switched to manual get their
    // mode back (a restored profile is not switched twice).
    if (!m_manualProfiles.empty()) SetAllProfilesToOriginalMode();
    delete m_wifiInterface;
    m_wifiInterface = nullptr;
    delete m_cellularInterface;
    m_cellularInterface = nullptr;
}

CVistaInterface* CDriverInt::Vista() const {
    if (!m_wifiInterface) Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, 0);
    return static_cast<CVistaInterface*>(m_wifiInterface);
}

bool CDriverInt::RepairWifiManager() { return true; }

bool CDriverInt::IsWifiManagerOk() { return true; }

void CDriverInt::PrepareToClose() {}

bool CDriverInt::IsWifiServiceOk() { return m_serviceManager && m_serviceManager->IsServiceRunning(kWlanService); }

bool CDriverInt::IsWifiAdaptorOk() {
    CVistaInterface* vista = Vista();
    return vista && vista->IsAdaptorPresent();
}

NStatusDefs::ECStatus CDriverInt::StartWifiServices(bool initial) {
    if (!m_serviceManager) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, 0);
        return CS_GENERAL_FAILURE;
    }
    const ECStatus base = CDriverIntBase::StartWifiServices(initial);
    if (m_serviceManager->IsServiceRunning(kWlanService)) return base != CS_SUCCESS ? CS_WIFI_SERVICE_DOWN : CS_SUCCESS;
    Trace(__LINE__, LOG_LEVEL_WARNING, MSG_START_WLAN_SERVICE, initial ? 1u : 0u);
    if (initial) SendHitUtil::SendURL(eHitWiFiServiceStarted);
    m_serviceManager->VerifyServiceDependencies(kWlanService);
    const bool started = m_serviceManager->SetServiceStatus(kWlanService, true, true);
    return !started || base != CS_SUCCESS ? CS_WIFI_SERVICE_DOWN : CS_SUCCESS;
}

WORD CDriverInt::Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) {
    CVistaInterface* vista = Vista();
    if (!vista) {
        count = 0;
        return CS_GENERAL_FAILURE;
    }
    WORD status = vista->Scan(type, results);
    count = status == CS_SUCCESS ? static_cast<unsigned>(results.size()) : 0;
    return status;
}

WORD CDriverInt::F1Association(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth, ERouterType router,
                               unsigned timeoutMs, bool* profileWritten) {
    if (ssid.GetAsStdString().size() > kMaxSsidBytes) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_SSID_TOO_LONG, 0);
        return CS_SSID_OR_KEY_INVALID;
    }
    CVistaInterface* vista = Vista();
    if (!vista) return CS_GENERAL_FAILURE;
    const SWiFiApInfo request = Request(ssid, enc, auth, router);
    vista->ReleaseIP();
    return vista->Associate(request, key.GetAsStdString(), timeoutMs, profileWritten);
}

WORD CDriverInt::CreateProfile(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth,
                               ERouterType router) {
    if (ssid.GetAsStdString().size() > kMaxSsidBytes) {
        Trace(__LINE__, LOG_LEVEL_ERROR, MSG_SSID_TOO_LONG, 1);
        return CS_SSID_OR_KEY_INVALID;
    }
    CVistaInterface* vista = Vista();
    if (!vista) return CS_GENERAL_FAILURE;
    return vista->CreateProfile(Request(ssid, enc, auth, router), key.GetAsStdString());
}

WORD CDriverInt::SetAllProfilesToManual() {
    CVistaInterface* vista = Vista();
    if (!vista) return CS_GENERAL_FAILURE;
    std::vector<SProfileName> present;
    WORD status = vista->GetProfilesNames(present);
    if (status != CS_SUCCESS) return status;
    for (SProfileName& profile : present) {
        if (profile.m_manual) continue;
        profile.m_manual = true;
        m_manualProfiles.push_back(profile);
    }
    Trace(__LINE__, LOG_LEVEL_TRACE, MSG_PROFILES_MANUAL, static_cast<unsigned>(m_manualProfiles.size()));
    if (m_manualProfiles.empty()) return CS_SUCCESS;
    return vista->SetProfilesConnectionMode(m_manualProfiles);
}

WORD CDriverInt::SetAllProfilesToOriginalMode() {
    CVistaInterface* vista = Vista();
    if (!vista) return CS_GENERAL_FAILURE;
    std::vector<SProfileName> present;
    WORD status = vista->GetProfilesNames(present);
    if (status != CS_SUCCESS) return status;
    std::vector<SProfileName> restore;
    for (SProfileName& profile : present) {
        for (const SProfileName& remembered : m_manualProfiles) {
            if (profile.m_manual && CWlanClient::NameOf(profile) == CWlanClient::NameOf(remembered)) {
                profile.m_manual = false;
                restore.push_back(profile);
            }
        }
    }
    Trace(__LINE__, LOG_LEVEL_TRACE, MSG_PROFILES_RESTORED, static_cast<unsigned>(restore.size()));
    if (restore.empty()) return CS_SUCCESS;
    return vista->SetProfilesConnectionMode(restore);
}
