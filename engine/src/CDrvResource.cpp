#include "CDrvResource.h"

#include <new>

#include "CAutoLock.h"
#include "CC2ADrvResReportMsg.h"
#include "CClassDriverEnvFactory.h"
#include "CClassFactory.h"
#include "CEventsManager.h"
#include "CRuntimeDatabase.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "IWiFi.h"
#include "NTimeMan.h"
#include "SendHitUtil.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_DRV_RESOURCE;
constexpr unsigned MSG_CLOSING = 320;
constexpr unsigned MSG_NO_DRIVER = 321;
constexpr unsigned MSG_CONFIG = 316;
constexpr unsigned MSG_CONFIG_OK = 317;
constexpr unsigned MSG_CONFIG_FAILED = 318;
constexpr unsigned MSG_PREPARE_TO_CLOSE = 336;
constexpr unsigned MSG_PREPARE_TO_CLOSE_DONE = 337;
constexpr unsigned MSG_DRIVER_DELETED = 338;
constexpr unsigned MSG_DRIVER_KEPT = 339;
constexpr unsigned MSG_CLOSE_DRIVER = 341;
constexpr unsigned MSG_CLOSE_DRIVER_NONE = 342;
constexpr unsigned MSG_CLOSE_DRIVER_RETRY = 344;
constexpr unsigned MSG_CLOSE_DRIVER_FAILED = 345;
constexpr unsigned MSG_CLOSE_DRIVER_DONE = 347;
constexpr unsigned MSG_INIT_DRIVER = 348;
constexpr unsigned MSG_INIT_NO_OBJECT = 349;
constexpr unsigned MSG_INIT_OTHER_MANAGER = 350;
constexpr unsigned MSG_INIT_CONFIG = 352;
constexpr unsigned MSG_INIT_CONFIG_FAILED = 353;
constexpr unsigned MSG_PROFILES_TO_MANUAL = 354;
constexpr unsigned MSG_INIT_DONE = 355;
constexpr unsigned MSG_PROFILES_TO_MANUAL_RETRY = 356;
constexpr unsigned MSG_PROFILES_TO_MANUAL_FAILED = 357;
constexpr unsigned MSG_DELETE_PROFILE = 402;
constexpr unsigned MSG_DELETE_PROFILE_DONE = 403;
constexpr unsigned MSG_ADD_DELETE_PROFILE = 409;
constexpr unsigned MSG_DELETE_PROFILES = 410;
constexpr unsigned MSG_DELETE_PROFILES_DONE = 411;
constexpr unsigned MSG_RX_TX = 412;
constexpr unsigned MSG_CELLULAR_RX_TX = 413;

// Driver statuses used here.
constexpr WORD STATUS_FAILED = 1;
constexpr WORD STATUS_PARTLY_DONE = 56;  // the adapter layer did part of the request: try again once

// The pause before the one retry of a partly done profile-mode change.
constexpr DWORD PARTLY_DONE_RETRY_MS = 1000;

// Technician-window report states and operation kinds.
constexpr BYTE REPORT_START = 0;
constexpr BYTE REPORT_END = 4;
constexpr DWORD AO_DELETE_PROFILE = 4;

}  // namespace

// One guarded operation: refuses while closing or without a driver, and
// counts itself as inside the driver object until it ends, so that the
// object is never deleted under it.
class CDriverUse {
public:
    explicit CDriverUse(CDrvResource& owner) : m_owner(owner) {
        m_owner.m_inUse.fetch_add(1);
        if (m_owner.m_bClosing.load()) {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CLOSING, "");
            return;
        }
        m_driver = m_owner.m_pDriver.load();
        if (!m_driver) ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_DRIVER, "");
    }
    ~CDriverUse() { m_owner.m_inUse.fetch_sub(1); }
    CDriverUse(const CDriverUse&) = delete;
    CDriverUse& operator=(const CDriverUse&) = delete;
    // Null when the operation refuses.
    IWiFi* Driver() const { return m_driver; }

private:
    CDrvResource& m_owner;
    IWiFi* m_driver = nullptr;
};

CDrvResource& CDrvResource::GetInstance() {
    static CDrvResource* instance = new CDrvResource;
    return *instance;
}

CDrvResource::CDrvResource() : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CDrvResource::~CDrvResource() {
    Terminate(true);
    delete m_pLock;
}

bool CDrvResource::Config() {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONFIG, "");
    WORD status = InitDriver();
    CRuntimeDatabase::GetInstance().SetDriverStatus(status);
    if (status != 0) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONFIG_FAILED, "%u|",
                     static_cast<unsigned>(status));
        return false;
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONFIG_OK, "");
    return true;
}

WORD CDrvResource::InitDriver() {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_INIT_DRIVER, "");
    if (m_pDriver.load()) return 0;
    IBaseInt* made = CClassDriverEnvFactory::GetInterface();
    auto* driver = dynamic_cast<IWiFi*>(made);
    if (!driver) {
        delete made;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_INIT_NO_OBJECT, "");
        return STATUS_FAILED;
    }
    m_pDriver = driver;
    const bool otherManager = driver->IsOtherWifiManagerExist();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_INIT_OTHER_MANAGER, "%d|",
                 otherManager ? 1 : 0);
    SendHitUtil::SendURL(otherManager ? eHitOtherWiFiManager : eHitNoOtherWiFiManager);
    TerminateOtherWifiManagers();
    WORD status = driver->Config(true);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_INIT_CONFIG, "%u|",
                 static_cast<unsigned>(status));
    if (status != 0) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_INIT_CONFIG_FAILED, "%u|",
                     static_cast<unsigned>(status));
        return status;
    }
    SetAllProfilesToManual();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_INIT_DONE, "");
    return 0;
}

void CDrvResource::SetAllProfilesToManual() {
    CDriverUse use(*this);
    IWiFi* driver = use.Driver();
    if (!driver) return;
    WORD status = driver->SetAllProfilesToManual();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_TO_MANUAL, "%u|",
                 static_cast<unsigned>(status));
    if (status != STATUS_PARTLY_DONE) return;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_PROFILES_TO_MANUAL_RETRY, "");
    NTimeMan::ZuvoSleep(PARTLY_DONE_RETRY_MS);
    // The second answer is not examined.
    status = driver->SetAllProfilesToManual();
    if (status != 0)
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_PROFILES_TO_MANUAL_FAILED, "%u|",
                     static_cast<unsigned>(status));
}

bool CDrvResource::PrepareToClose() {
    if (m_bClosing.load()) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CLOSING, "");
        return false;
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PREPARE_TO_CLOSE, "");
    DeleteProfiles();
    StopDriver();
    bool closed = CloseDriver();
    m_bClosing = true;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PREPARE_TO_CLOSE_DONE, "%d|", closed ? 1 : 0);
    return closed;
}

bool CDrvResource::CloseDriver() {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CLOSE_DRIVER, "");
    CDriverUse use(*this);
    IWiFi* driver = use.Driver();
    if (!driver) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CLOSE_DRIVER_NONE, "");
        return true;
    }
    WORD status = driver->SetAllProfilesToOriginalMode();
    if (status == STATUS_PARTLY_DONE) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CLOSE_DRIVER_RETRY, "");
        NTimeMan::ZuvoSleep(PARTLY_DONE_RETRY_MS);
        status = driver->SetAllProfilesToOriginalMode();
    }
    if (status != 0)
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_CLOSE_DRIVER_FAILED, "%u|",
                     static_cast<unsigned>(status));
    driver->PrepareToClose();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CLOSE_DRIVER_DONE, "%u|",
                 static_cast<unsigned>(status));
    return status == 0;
}

bool CDrvResource::Terminate(bool callersLeft) {
    IWiFi* driver = m_pDriver.load();
    if (!driver) return true;
    // Nothing new gets in once closing; a caller still running, or a call
    // already inside, keeps the object alive.
    if (!callersLeft || !m_bClosing.load() || m_inUse.load() != 0) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_DRIVER_KEPT, "%d|%d|",
                     callersLeft ? 1 : 0, m_inUse.load());
        return false;
    }
    m_pDriver = nullptr;
    delete driver;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DRIVER_DELETED, "");
    return true;
}

void CDrvResource::StopDriver() {
    // Not refused while closing: closing itself stops the driver.
    m_inUse.fetch_add(1);
    if (IWiFi* driver = m_pDriver.load()) {
        driver->CancelF1();
        driver->CancelF3();
        driver->CancelDisconnect();
    }
    m_inUse.fetch_sub(1);
    m_bStopRequested = true;
}

WORD CDrvResource::DeleteProfile(const CSsid& ssid) {
    CDriverUse use(*this);
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILE, "%s|",
                 ssid.GetAsStdString().c_str());
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_DELETE_PROFILE, ssid, nullptr);
    WORD status = driver->DeleteProfile(ssid);
    SendTechWinReport(REPORT_END, status, NTimeMan::GetMilliSecSinceBoot() - start, 0, ssid, nullptr);
    if (status == STATUS_FAILED) AddDeleteProfile(ssid);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILE_DONE, "%u|",
                 static_cast<unsigned>(status));
    return status;
}

void CDrvResource::AddDeleteProfile(const CSsid& ssid) {
    CAutoLock hold(m_pLock);
    m_pendingDeletions.insert(ssid);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_ADD_DELETE_PROFILE, "%u|",
                 static_cast<unsigned>(m_pendingDeletions.size()));
}

void CDrvResource::DeleteProfiles() {
    // Held for the whole walk; DeleteProfile takes it again (the lock is
    // recursive) when a deletion fails once more.
    CAutoLock hold(m_pLock);
    std::set<CSsid> pending;
    pending.swap(m_pendingDeletions);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILES, "%u|",
                 static_cast<unsigned>(pending.size()));
    for (const CSsid& ssid : pending) DeleteProfile(ssid);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILES_DONE, "");
}

bool CDrvResource::GetRxTxUsage(INT64& rx, INT64& tx) {
    CDriverUse use(*this);
    IWiFi* driver = use.Driver();
    if (!driver) return false;
    int64_t r = 0, t = 0;
    bool ok = driver->GetRxTxUsage(r, t);
    rx = r;
    tx = t;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_RX_TX, "%d|%I64d|%I64d|", ok ? 1 : 0, rx, tx);
    return ok;
}

bool CDrvResource::GetCellularRxTxUsage(INT64& rx, INT64& tx) {
    CDriverUse use(*this);
    IWiFi* driver = use.Driver();
    if (!driver) return false;
    int64_t r = 0, t = 0;
    bool ok = driver->GetCellularRxTxUsage(r, t);
    rx = r;
    tx = t;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CELLULAR_RX_TX, "%d|%I64d|%I64d|", ok ? 1 : 0,
                 rx, tx);
    return ok;
}

void CDrvResource::TerminateOtherWifiManagers() {
    CDriverUse use(*this);
    if (IWiFi* driver = use.Driver()) driver->TerminateOtherWifiManagers();
}

void CDrvResource::SendTechWinReport(BYTE state, WORD status, DWORD aoTime, DWORD aoId, const CSsid& ssid,
                                     const WCHAR* details) {
    auto* msg = new (std::nothrow) CC2ADrvResReportMsg(static_cast<EDrvResReportState>(state));
    if (!msg) return;
    msg->m_report.SetStatus(status);
    msg->m_report.SetAOID(aoId);
    msg->m_report.SetSSID(ssid);
    msg->m_report.SetDetails(details ? details : u"");
    msg->m_report.SetAOTime(aoTime);
    RaiseC2AMsg(msg);
}
