#include "CDriverInt.h"

#include <cstring>
#include <new>

#include "CCellularInterface.h"
#include "CWiFiXpInterface.h"
#include "IServiceManager.h"
#include "RadioClassicTrace.h"
#include "SendHitUtil.h"

namespace {

constexpr unsigned FILE_ID = 390;
constexpr unsigned MSG_NO_WIFI_OBJECT = 39000;
constexpr unsigned MSG_SSID_TOO_LONG = 39001;
constexpr unsigned MSG_START_WZC = 39002;
constexpr unsigned MSG_PROFILES_MANUAL = 39003;
constexpr unsigned MSG_PROFILES_RESTORED = 39004;
constexpr unsigned MSG_NO_SERVICE_MANAGER = 39005;

constexpr const WCHAR* WZC_SERVICE = u"WZCSVC";
constexpr size_t MAX_SSID_BYTES = 32;

using namespace NStatusDefs;

SWiFiApInfo Request(const CSsid& ssid, EEncType enc, EAuthMode auth, ERouterType router) {
    SWiFiApInfo request{};
    std::memcpy(request.m_ssid, static_cast<const unsigned char(&)[32]>(ssid), sizeof request.m_ssid);
    request.m_encType = enc;
    request.m_routerType = router;
    request.m_authMode = auth;
    return request;
}

// Profiles are matched by their SSID bytes.
bool SameSsid(const SProfileName& a, const SProfileName& b) {
    return a.m_ssidLength == b.m_ssidLength && a.m_ssidLength <= 32 &&
           std::memcmp(a.m_ssid, b.m_ssid, a.m_ssidLength) == 0;
}

}  // namespace

CDriverInt::CDriverInt() { MakeInterfaces(); }

CDriverInt::CDriverInt(const std::u16string& managersFolder) : CDriverIntBase(managersFolder) { MakeInterfaces(); }

void CDriverInt::MakeInterfaces() {
    m_wifiInterface = new (std::nothrow) CWiFiXpInterface();
    m_cellularInterface = new (std::nothrow) CCellularInterface();
}

CDriverInt::~CDriverInt() {
    delete m_wifiInterface;
    m_wifiInterface = nullptr;
    delete m_cellularInterface;
    m_cellularInterface = nullptr;
}

CWiFiXpInterface* CDriverInt::Xp() const {
    if (!m_wifiInterface) RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_WIFI_OBJECT, "");
    return static_cast<CWiFiXpInterface*>(m_wifiInterface);
}

bool CDriverInt::RepairWifiManager() {
    CWiFiXpInterface* xp = Xp();
    return xp && xp->MakeManaged() == CS_SUCCESS;
}

bool CDriverInt::IsWifiManagerOk() {
    CWiFiXpInterface* xp = Xp();
    return xp && xp->IsManaged();
}

void CDriverInt::PrepareToClose() {}

bool CDriverInt::IsWifiServiceOk() {
    if (!m_serviceManager) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, "");
        return false;
    }
    return m_serviceManager->IsServiceRunning(WZC_SERVICE);
}

bool CDriverInt::IsWifiAdaptorOk() {
    CWiFiXpInterface* xp = Xp();
    return xp && xp->IsAdaptorPresent();
}

NStatusDefs::ECStatus CDriverInt::StartWifiServices(bool initial) {
    if (!m_serviceManager) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, "");
        return CS_GENERAL_FAILURE;
    }
    const ECStatus base = CDriverIntBase::StartWifiServices(initial);
    if (m_serviceManager->IsServiceRunning(WZC_SERVICE)) return base != CS_SUCCESS ? CS_WIFI_SERVICE_DOWN : CS_SUCCESS;
    RC_TRACE(FILE_ID, LOG_LEVEL_WARNING, MSG_START_WZC, "%d|", initial ? 1 : 0);
    if (initial) SendHitUtil::SendURL(eHitWiFiServiceStarted);
    m_serviceManager->VerifyServiceDependencies(WZC_SERVICE);
    const bool started = m_serviceManager->SetServiceStatus(WZC_SERVICE, true, true);
    return !started || base != CS_SUCCESS ? CS_WIFI_SERVICE_DOWN : CS_SUCCESS;
}

WORD CDriverInt::Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) {
    CWiFiXpInterface* xp = Xp();
    if (!xp) {
        count = 0;
        return CS_GENERAL_FAILURE;
    }
    WORD status = xp->Scan(type, results);
    count = status == CS_SUCCESS ? static_cast<unsigned>(results.size()) : 0;
    return status;
}

WORD CDriverInt::F1Association(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth, ERouterType router,
                               unsigned timeoutMs, bool* profileWritten) {
    if (ssid.GetAsStdString().size() > MAX_SSID_BYTES) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_SSID_TOO_LONG, "%d|", 0);
        return CS_SSID_OR_KEY_INVALID;
    }
    CWiFiXpInterface* xp = Xp();
    if (!xp) return CS_GENERAL_FAILURE;
    const SWiFiApInfo request = Request(ssid, enc, auth, router);
    xp->ReleaseIP();
    return xp->Associate(request, key.GetAsStdString(), timeoutMs, profileWritten);
}

WORD CDriverInt::CreateProfile(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth,
                               ERouterType router) {
    if (ssid.GetAsStdString().size() > MAX_SSID_BYTES) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_SSID_TOO_LONG, "%d|", 1);
        return CS_SSID_OR_KEY_INVALID;
    }
    CWiFiXpInterface* xp = Xp();
    if (!xp) return CS_GENERAL_FAILURE;
    return xp->WriteProfile(Request(ssid, enc, auth, router), key.GetAsStdString());
}

WORD CDriverInt::SetAllProfilesToManual() {
    CWiFiXpInterface* xp = Xp();
    if (!xp) return CS_GENERAL_FAILURE;
    std::vector<SProfileName> present;
    WORD status = xp->GetProfilesNames(present);
    if (status != CS_SUCCESS) return status;
    for (SProfileName& profile : present) {
        if (profile.m_manual) continue;
        profile.m_manual = true;
        m_manualProfiles.push_back(profile);
    }
    RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_MANUAL, "%u|", static_cast<unsigned>(m_manualProfiles.size()));
    if (m_manualProfiles.empty()) return CS_SUCCESS;
    return xp->SetProfilesConnectionMode(m_manualProfiles);
}

WORD CDriverInt::SetAllProfilesToOriginalMode() {
    CWiFiXpInterface* xp = Xp();
    if (!xp) return CS_GENERAL_FAILURE;
    std::vector<SProfileName> present;
    WORD status = xp->GetProfilesNames(present);
    if (status != CS_SUCCESS) return status;
    std::vector<SProfileName> restore;
    for (SProfileName& profile : present) {
        for (const SProfileName& remembered : m_manualProfiles) {
            if (!SameSsid(profile, remembered)) continue;
            profile.m_manual = false;
            restore.push_back(profile);
        }
    }
    RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_RESTORED, "%u|", static_cast<unsigned>(restore.size()));
    if (restore.empty()) return CS_SUCCESS;
    return xp->SetProfilesConnectionMode(restore);
}
