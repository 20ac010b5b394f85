#include "CDrvResource.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "CAPDatabase.h"
#include "CAutoLock.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AMsg.h"
#include "CClassDriverEnvFactory.h"
#include "CClassFactory.h"
#include "CDatabaseManager.h"
#include "CEventsManager.h"
#include "CIPAddr.h"
#include "CRuntimeDatabase.h"
#include "CZuvoIni.h"
#include "ECStatus.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "IWiFi.h"
#include "NTimeMan.h"
#include "SAPInfo.h"
#include "SendHitUtil.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_DRV_RESOURCE;
// Refusals and errors, the same in every operation.
constexpr unsigned MSG_CLOSING = 320;
constexpr unsigned MSG_NO_DRIVER = 321;
constexpr unsigned MSG_NO_CURRENT_AP = 384;
constexpr unsigned MSG_STOPPED = 370;
constexpr unsigned MSG_CONFIG = 316;
constexpr unsigned MSG_CONFIG_OK = 317;
constexpr unsigned MSG_CONFIG_FAILED = 318;
constexpr unsigned MSG_DRIVER_STATUS = 319;
constexpr unsigned MSG_DRIVER_ANSWERS = 322;  // "%d|%d|%d|%d|%d|" service, DHCP, adapter, other manager, manager
constexpr unsigned MSG_FLAG_NO_ADAPTER = 323;
constexpr unsigned MSG_FLAG_NO_SERVICE = 324;
constexpr unsigned MSG_FLAG_OTHER_MANAGER = 325;
constexpr unsigned MSG_FLAG_NO_MANAGER = 326;
constexpr unsigned MSG_FLAG_NO_DHCP = 327;
constexpr unsigned MSG_REFRESH = 328;  // "%d|%d|" repair, stored flags
constexpr unsigned MSG_REFRESH_END_MANAGERS = 329;
constexpr unsigned MSG_REFRESH_START_SERVICES = 330;  // "%u|" status
constexpr unsigned MSG_REFRESH_REPAIR_MANAGER = 331;  // "%d|"
constexpr unsigned MSG_REFRESH_REPAIR_ADAPTER = 332;  // "%d|"
constexpr unsigned MSG_REFRESH_CONFIG = 333;
constexpr unsigned MSG_REFRESH_DONE = 334;
constexpr unsigned MSG_REFRESH_CONFIG_FAILED = 335;  // error "%u|"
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
constexpr unsigned MSG_LOCAL_MAC = 358;
constexpr unsigned MSG_VALID_MAC = 359;
constexpr unsigned MSG_PROFILES_LIST = 360;           // "%u|" the driver's count
constexpr unsigned MSG_PROFILES_PENDING = 361;        // "%u|" pending deletions taken
constexpr unsigned MSG_PROFILE_HIDDEN_PENDING = 362;  // "%s|"
constexpr unsigned MSG_PROFILE_HIDDEN_REMOVE = 363;   // "%s|" marked for removal on no internet
constexpr unsigned MSG_PROFILE_VISIBLE = 364;         // "%s|"
constexpr unsigned MSG_PROFILES_LIST_DONE = 365;      // "%u|%u|" count, listed
constexpr unsigned MSG_SCAN = 366;                    // "%u|%d|" maximum, type
constexpr unsigned MSG_SCAN_STATUS = 367;             // "%u|%u|" status, records
constexpr unsigned MSG_SCAN_LISTS_EMPTIED = 368;      // error "%d|%d|" failures and 2
constexpr unsigned MSG_SCAN_READ_FAILED = 369;        // warning "%d|" failures
constexpr unsigned MSG_SCAN_STORED = 371;             // "%u|"
constexpr unsigned MSG_SCAN_LAN = 372;                // "%d|"
constexpr unsigned MSG_SCAN_DONE = 373;               // "%u|"
constexpr unsigned MSG_DISCONNECT = 374;              // "%u|" time-out
constexpr unsigned MSG_DISCONNECT_DONE = 375;         // "%u|"
constexpr unsigned MSG_CONNECT = 376;                 // "%s|%d|%d|" SSID, associate, preferred
constexpr unsigned MSG_CONNECT_DONE = 378;            // "%s|" the access point joined
constexpr unsigned MSG_CONNECT_F1_WARNING = 379;      // warning "%u|%u|" status, attempt
constexpr unsigned MSG_CONNECT_RETRY = 380;           // warning "%u|" attempt
constexpr unsigned MSG_CONNECT_ABANDON = 381;
constexpr unsigned MSG_CONNECT_F1_FAILED = 382;  // error "%u|"
constexpr unsigned MSG_CONNECT_F3_FAILED = 383;  // error "%u|"
constexpr unsigned MSG_F1 = 385;
constexpr unsigned MSG_F1_PARAMS = 386;      // "%s|%d|%d|%d|%d|" SSID, encryption, authentication, kind, time-out
constexpr unsigned MSG_F1_DEBUG_SKIP = 387;  // warning "%s|"
constexpr unsigned MSG_F1_STATUS = 388;      // "%u|%d|" status, profile written
constexpr unsigned MSG_F1_JOINED = 389;      // "%s|%s|" SSID and BSSID read back
constexpr unsigned MSG_F1_KEY_CLEARED = 390;
constexpr unsigned MSG_F1_SIBLING = 391;          // "%s|" the sibling BSSID adopted
constexpr unsigned MSG_F1_SIBLING_UNKNOWN = 392;  // error "%s|"
constexpr unsigned MSG_F1_DONE = 393;             // "%u|"
constexpr unsigned MSG_F3 = 394;                  // "%u|" time-out
constexpr unsigned MSG_F3_STATUS = 395;           // "%u|"
constexpr unsigned MSG_F3_ADDRESSES = 396;        // "%s|%s|%s|" address, gateway, mask
constexpr unsigned MSG_F3_DONE = 398;             // "%u|"
constexpr unsigned MSG_IS_CONNECTED_WITH_IP = 399;
constexpr unsigned MSG_GET_SSID = 400;
constexpr unsigned MSG_GET_BSSID = 401;
constexpr unsigned MSG_DELETE_PROFILE = 402;
constexpr unsigned MSG_DELETE_PROFILE_DONE = 403;
constexpr unsigned MSG_F1_STATS = 404;  // "%d|%d|%d|" status, attempts, successes
constexpr unsigned MSG_F3_STATS = 405;
constexpr unsigned MSG_SET_IDLE = 406;
constexpr unsigned MSG_PROFILE_DELETED_AFTER = 407;  // "%s|"
constexpr unsigned MSG_SET_FAILED = 408;
constexpr unsigned MSG_ADD_DELETE_PROFILE = 409;
constexpr unsigned MSG_DELETE_PROFILES = 410;
constexpr unsigned MSG_DELETE_PROFILES_DONE = 411;
constexpr unsigned MSG_RX_TX = 412;
constexpr unsigned MSG_CELLULAR_RX_TX = 413;
constexpr unsigned MSG_IP_MAC = 414;
constexpr unsigned MSG_CREATE_PROFILE = 415;  // "%s|%d|%d|%d|" SSID, encryption, authentication, kind
constexpr unsigned MSG_CREATE_PROFILE_DONE = 416;

// Driver statuses used here.
constexpr WORD STATUS_OK = NStatusDefs::CS_SUCCESS;
constexpr WORD STATUS_FAILED = NStatusDefs::CS_GENERAL_FAILURE;
constexpr WORD STATUS_PARTLY_DONE = NStatusDefs::CS_WZC_PARTIAL_QUERY;  // the adapter layer did part of it: try again
constexpr WORD STATUS_WIFI_DOWN = NStatusDefs::CS_WIFI_SERVICE_DOWN;
constexpr WORD STATUS_NO_ADAPTER = NStatusDefs::CS_NO_WIFI_ADAPTER;
constexpr WORD STATUS_DHCP_DOWN = NStatusDefs::CS_DHCP_SERVICE_DOWN;
constexpr WORD STATUS_CANCELLED = NStatusDefs::CS_CANCELLED;

// The pause before a partly done request is made again.
constexpr DWORD PARTLY_DONE_RETRY_MS = 1000;
// Consecutive failed or empty reads that keep the previous lists; the next
// one empties them, so the knowledge base ages what is no longer seen.
constexpr int32_t SCAN_FAILURES_KEPT = 2;

// The health flags stored for the repair.
constexpr LONG FLAG_NO_ADAPTER = 1 << 0;  // the Wi-Fi service runs, no usable adapter
constexpr LONG FLAG_NO_SERVICE = 1 << 1;
constexpr LONG FLAG_OTHER_MANAGER = 1 << 2;
constexpr LONG FLAG_NO_MANAGER = 1 << 3;  // service and adapter fine, the system's manager is not
constexpr LONG FLAG_NO_DHCP = 1 << 4;

// Technician-window report states and operation kinds.
constexpr BYTE REPORT_START = 0;
constexpr BYTE REPORT_DETAIL = 2;
constexpr BYTE REPORT_END = 4;
constexpr DWORD AO_SCAN = 0;
constexpr DWORD AO_ASSOCIATION = 1;
constexpr DWORD AO_DHCP = 2;
constexpr DWORD AO_DISCONNECT = 3;
constexpr DWORD AO_DELETE_PROFILE = 4;
constexpr DWORD AO_CREATE_PROFILE = 7;

// The access point as a word (see CDatabaseManager): 0 is none.
constexpr uint64_t AP_PRESENT = 1ull << 48;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Number(const char16_t* prefix, unsigned value) { return prefix + Widen(std::to_string(value)); }

// The network name's bytes, never past its 32.
std::string SsidText(const CSsid& ssid) { return ssid.GetAsStdString(); }

std::string Dotted(const BYTE (&address)[8]) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
           std::to_string(address[3]);
}

// The SSID of a profile record: its 8-bit name, cut at 32 bytes.
CSsid ProfileSsid(const SProfileName& profile) {
    CSsid ssid;
    ssid.assign(profile.m_ssid, CSsid::Size(profile.m_ssid));
    return ssid;
}

DWORD Elapsed(DWORD start) { return NTimeMan::GetMilliSecSinceBoot() - start; }

}  // namespace

namespace {
// The guarded operations this thread is inside (0 or 1, more when one calls
// another).
thread_local int t_driverUseDepth = 0;
}  // namespace

// One guarded operation: refuses while closing or without a driver, and
// counts itself as inside the driver object until it ends, so that the
// object is never deleted under it. The outermost one of a thread holds the
// configuration lock, shared or alone.
class CDriverUse {
public:
    enum EMode { SHARED, ALONE };

    explicit CDriverUse(CDrvResource& owner, EMode mode = SHARED) : m_owner(owner) {
        if (t_driverUseDepth++ == 0) {
            if (mode == ALONE) m_owner.m_configLock.lock();
            else m_owner.m_configLock.lock_shared();
            m_held = mode;
            m_holds = true;
        }
        m_owner.m_inUse.fetch_add(1);
        if (m_owner.m_bClosing.load()) {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CLOSING, "");
            m_closing = true;
            return;
        }
        m_driver = m_owner.m_pDriver.load();
    }
    ~CDriverUse() {
        m_owner.m_inUse.fetch_sub(1);
        if (m_holds) {
            if (m_held == ALONE) m_owner.m_configLock.unlock();
            else m_owner.m_configLock.unlock_shared();
        }
        --t_driverUseDepth;
    }
    CDriverUse(const CDriverUse&) = delete;
    CDriverUse& operator=(const CDriverUse&) = delete;
    bool Closing() const { return m_closing; }
    // Null when the operation refuses; the missing driver is traced here,
    // so that an operation may send its start report first.
    IWiFi* Driver() const {
        if (!m_driver && !m_closing) ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_DRIVER, "");
        return m_driver;
    }

private:
    CDrvResource& m_owner;
    IWiFi* m_driver = nullptr;
    bool m_closing = false;
    bool m_holds = false;
    EMode m_held = SHARED;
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
    WORD status = ConfigureAlone(true);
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

WORD CDrvResource::GetDriverStatus() {
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DRIVER_STATUS, "");
    const bool serviceOk = driver->IsWifiServiceOk();
    const bool dhcpOk = driver->IsDHCPServiceOk();
    const bool adapterOk = driver->IsWifiAdaptorOk();
    const bool otherManager = driver->IsOtherWifiManagerExist();
    const bool managerOk = driver->IsWifiManagerOk();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DRIVER_ANSWERS, "%d|%d|%d|%d|%d|",
                 serviceOk ? 1 : 0, dhcpOk ? 1 : 0, adapterOk ? 1 : 0, otherManager ? 1 : 0, managerOk ? 1 : 0);
    LONG flags = 0;
    if (serviceOk && !adapterOk) {
        flags |= FLAG_NO_ADAPTER;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_FLAG_NO_ADAPTER, "");
    }
    if (!serviceOk) {
        flags |= FLAG_NO_SERVICE;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_FLAG_NO_SERVICE, "");
    }
    if (serviceOk && adapterOk && !managerOk) {
        flags |= FLAG_NO_MANAGER;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_FLAG_NO_MANAGER, "");
    }
    if (otherManager) {
        flags |= FLAG_OTHER_MANAGER;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_FLAG_OTHER_MANAGER, "");
    }
    if (!dhcpOk) {
        flags |= FLAG_NO_DHCP;
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_FLAG_NO_DHCP, "");
    }
    CRuntimeDatabase::GetInstance().SetDriverStatusExt(flags);
    // First match wins.
    if (flags & FLAG_NO_ADAPTER) return STATUS_NO_ADAPTER;
    if (!serviceOk || !managerOk) return STATUS_WIFI_DOWN;
    if (!dhcpOk) return STATUS_DHCP_DOWN;
    if (otherManager) return STATUS_OTHER_WIFI_MANAGER;
    return STATUS_OK;
}

WORD CDrvResource::Refresh(bool repair) {
    {
        CDriverUse use(*this);
        if (use.Closing()) return STATUS_FAILED;
        IWiFi* driver = use.Driver();
        if (!driver) return STATUS_FAILED;
        const LONG flags = CRuntimeDatabase::GetInstance().GetDriverStatusExt();
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH, "%d|%d|", repair ? 1 : 0,
                     static_cast<int>(flags));
        if (repair) {
            if (flags & FLAG_OTHER_MANAGER) {
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_END_MANAGERS, "");
                TerminateOtherWifiManagers();
            }
            if (flags & (FLAG_NO_SERVICE | FLAG_NO_DHCP)) {
                const WORD started = driver->StartWifiServices(false);
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_START_SERVICES, "%u|",
                             static_cast<unsigned>(started));
            }
            if (flags & FLAG_NO_MANAGER) {
                const bool repaired = driver->RepairWifiManager();
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_REPAIR_MANAGER, "%d|",
                             repaired ? 1 : 0);
            }
            if (flags & FLAG_NO_ADAPTER) {
                const bool repaired = driver->RepairAdaptor();
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_REPAIR_ADAPTER, "%d|",
                             repaired ? 1 : 0);
            }
        }
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_CONFIG, "");
    const WORD status = ConfigureAlone(false);
    if (status != STATUS_OK) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_REFRESH_CONFIG_FAILED, "%u|",
                     static_cast<unsigned>(status));
        return status;
    }
    SetAllProfilesToManual();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_REFRESH_DONE, "");
    return status;
}

WORD CDrvResource::ConfigureAlone(bool initial) {
    // The adapter list and the names that point into it are made anew:
    // the detectors' and the service's calls wait until they are whole.
    CDriverUse use(*this, CDriverUse::ALONE);
    if (use.Closing()) return STATUS_FAILED;
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    return driver->Config(initial);
}

WORD CDrvResource::ScanRequest(DWORD maxResults, EScanType type) {
    m_bStopRequested = false;
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    std::lock_guard<std::mutex> scanHold(m_scanLock);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SCAN, "%u|%d|",
                 static_cast<unsigned>(maxResults), static_cast<int>(type));
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_SCAN, CSsid(), u"");
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;

    std::vector<SWiFiApInfo> results;
    unsigned count = maxResults;
    const WORD status = driver->Scan(type, results, count);
    // The count is the number of records only after a good read.
    const unsigned records = status == STATUS_OK ? count : 0;
    if (results.size() > records) results.resize(records);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SCAN_STATUS, "%u|%u|",
                 static_cast<unsigned>(status), records);
    if (type == SCAN_TYPE_COLLECT) {
        if (status != STATUS_OK || results.empty()) {
            if (m_scanFailures < SCAN_FAILURES_KEPT) {
                ++m_scanFailures;
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_SCAN_READ_FAILED, "%d|",
                             static_cast<int>(m_scanFailures));
            } else {
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_SCAN_LISTS_EMPTIED, "%d|%d|",
                             static_cast<int>(m_scanFailures), static_cast<int>(SCAN_FAILURES_KEPT));
                m_lastScan.clear();
                m_profiles.clear();
            }
        } else {
            m_scanFailures = 0;
            m_lastScan.swap(results);
            GetWindowsProfilesList(m_profiles);
        }
    }
    if (m_bStopRequested.load()) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_STOPPED, "");
        return STATUS_FAILED;
    }
    SendTechWinReport(REPORT_DETAIL, 0, 0, 0, CSsid(),
                      type == SCAN_TYPE_COLLECT ? Number(u"Read, # of APs: ", records) : std::u16string(u"Refresh"));
    if (type == SCAN_TYPE_COLLECT) {
        CAPDatabase::GetInstance().StoreScanResults(m_lastScan, CDatabaseManager::GetInstance().GetDefaultAP(),
                                                    m_profiles);
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SCAN_STORED, "%u|",
                     static_cast<unsigned>(m_lastScan.size()));
        RaiseC2A(C2A_RefreshList, 0);
        RaiseC2A(C2A_APReport, 0);
    }
    driver->SearchCellularAdapter();
    const bool lan = driver->IsLanConnected();
    CRuntimeDatabase::GetInstance().SetLanConnected(lan);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SCAN_LAN, "%d|", lan ? 1 : 0);
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, CSsid(), u"");
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SCAN_DONE, "%u|",
                 static_cast<unsigned>(status));
    return status;
}

WORD CDrvResource::Connect(SAPInfo* ap, bool associate, bool preferred, SAPInfo** connectedAp) {
    m_bStopRequested = false;
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    SetCurrAP(ap);
    if (!ap) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_CURRENT_AP, "");
        return STATUS_FAILED;
    }
    CSsid ssid;
    {
        // Scan merges rewrite the record's name under the knowledge base's
        // lock; the driver's calls below go without it.
        CAPInfoMapLocker hold;
        ssid = ap->m_topology.GetCNRSSID();
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONNECT, "%s|%d|%d|", SsidText(ssid).c_str(),
                 associate ? 1 : 0, preferred ? 1 : 0);
    ap->m_runtime.SetF1Status(0);
    ap->m_runtime.SetF3Status(0);
    bool profileCreated = false;
    IWiFi* driver = use.Driver();

    WORD status = STATUS_OK;
    if (associate) {
        // A driver that did only part of the work is asked again every
        // second, until it answers otherwise or the engine stops it.
        for (unsigned attempt = 1;; ++attempt) {
            status = F1Connect(driver, ap, &profileCreated);
            if (status == STATUS_OK) break;
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CONNECT_F1_WARNING, "%u|%u|",
                         static_cast<unsigned>(status), attempt);
            if (m_bStopRequested.load()) {
                ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_STOPPED, "");
                SetActiveAPIdle(ap, profileCreated);
                return STATUS_FAILED;
            }
            if (status != STATUS_PARTLY_DONE) break;
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_CONNECT_RETRY, "%u|", attempt);
            NTimeMan::ZuvoSleep(PARTLY_DONE_RETRY_MS);
        }
    }
    bool abandon = m_bStopRequested.load() || status == STATUS_CANCELLED;
    if (!abandon && status != STATUS_OK) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_CONNECT_F1_FAILED, "%u|",
                     static_cast<unsigned>(status));
        SetActiveAPFailed(ap, profileCreated);
        return status;
    }
    if (!abandon) {
        status = F3DHCP(driver, ap);
        abandon = m_bStopRequested.load() || status == STATUS_CANCELLED;
        if (!abandon && status != STATUS_OK) {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_CONNECT_F3_FAILED, "%u|",
                         static_cast<unsigned>(status));
            SetActiveAPFailed(ap, profileCreated);
            return status;
        }
    }
    if (abandon) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONNECT_ABANDON, "");
        if (driver) driver->ApDisconnect(0);
        SetActiveAPIdle(ap, profileCreated);
        return STATUS_FAILED;
    }
    // A profile this attempt wrote may go again if the network proves to
    // have no internet.
    ap->m_runtime.SetRemoveProfileOnNoInternet(profileCreated);
    if (connectedAp) *connectedAp = ap;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CONNECT_DONE, "%s|",
                 ap->MacAddress().GetAsStdString().c_str());
    return STATUS_OK;
}

WORD CDrvResource::F1Connect(IWiFi* driver, SAPInfo*& ap, bool* profileCreated) {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1, "");
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    const bool manual = CDatabaseManager::GetInstance().IsManualMode();
    const DWORD timeoutMs = static_cast<DWORD>(manual ? runtime.GetManualConnectTimeout()
                                                      : runtime.GetAutoConnectTimeout()) *
                            1000;
    SetConState(ap, NStatusDefs::AP_CON_ASSOCIATED);

    // What the driver is given is copied under the knowledge base's lock:
    // scan merges rewrite the name, encryption, authentication and kind.
    CSsid ssid;
    EEncType enc = ENC_TYPE_NONE;
    CEncKey key;
    EAuthMode auth = AUTH_MODE_OPEN;
    ERouterType kind = ROUTER_TYPE_INFRASTRUCTURE;
    {
        CAPInfoMapLocker hold;
        ssid = ap->m_topology.GetCNRSSID();
        enc = ap->m_topology.GetAPEncryptType();
        key = ap->m_runtime.GetPassKey();
        auth = ap->m_runtime.GetAuthMode();
        kind = ap->m_topology.GetNetworkBand();
    }
    // Never the key.
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_PARAMS, "%s|%d|%d|%d|%d|",
                 SsidText(ssid).c_str(), static_cast<int>(enc), static_cast<int>(auth), static_cast<int>(kind),
                 static_cast<int>(timeoutMs));
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_ASSOCIATION, ssid,
                      Number(u"EncType: ", enc) + Number(u" Timeout: ", timeoutMs));
    if (!driver) return STATUS_FAILED;

    WORD status = STATUS_FAILED;
    CSsid joinedSsid;
    CMacAddr joinedBssid;
    const std::string name = SsidText(ssid);
    if (CZuvoIni::GetInstance().IsDebugAPDontConnect(Widen(name).c_str())) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_WARNING, MSG_F1_DEBUG_SKIP, "%s|", name.c_str());
    } else {
        status = driver->F1Association(ssid, enc, key, auth, kind, timeoutMs, profileCreated);
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_STATUS, "%u|%d|",
                     static_cast<unsigned>(status), profileCreated && *profileCreated ? 1 : 0);
        if (status == STATUS_OK || status == STATUS_ASSOCIATED_ANOTHER) {
            // Zeroed buffers: the driver leaves them untouched when not associated.
            unsigned char ssidBytes[32] = {};
            unsigned char bssidBytes[6] = {};
            driver->GetSSID(ssidBytes);
            driver->GetAPBSsid(bssidBytes);
            joinedSsid = CSsid(ssidBytes);
            joinedBssid = CMacAddr(bssidBytes);
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_JOINED, "%s|%s|",
                         SsidText(joinedSsid).c_str(), joinedBssid.GetAsStdString().c_str());
            status = STATUS_OK;
        }
    }
    if (manual) {
        bool cleared = false;
        {
            CAPInfoMapLocker hold;
            if (ap->m_topology.IsEncrypted()) {
                // A key typed for this one attempt is not kept.
                ap->m_runtime.SetPassKey(CEncKey());
                cleared = true;
            }
        }
        if (cleared) ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_KEY_CLEARED, "");
    }
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, ssid, u"");
    SetF1Stats(ap, status);

    if (!joinedBssid.IsEmpty() && joinedBssid != ap->MacAddress() && joinedSsid == ssid) {
        // The driver joined another access point of the same network.
        if (SAPInfo* sibling = CAPDatabase::GetInstance().GetAPByMacAddr(joinedBssid, true)) {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_SIBLING, "%s|",
                         joinedBssid.GetAsStdString().c_str());
            ap = sibling;
            SetCurrAP(sibling);
            status = STATUS_OK;
        } else {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_F1_SIBLING_UNKNOWN, "%s|",
                         joinedBssid.GetAsStdString().c_str());
        }
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_DONE, "%u|", static_cast<unsigned>(status));
    return status;
}

WORD CDrvResource::F3DHCP(IWiFi* driver, SAPInfo* ap) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    const bool manual = CDatabaseManager::GetInstance().IsManualMode();
    const DWORD timeoutMs = static_cast<DWORD>(manual ? runtime.GetManualObtainTimeout()
                                                      : runtime.GetAutoObtainTimeout()) *
                            1000;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F3, "%u|", static_cast<unsigned>(timeoutMs));
    CSsid ssid;
    {
        CAPInfoMapLocker hold;
        ssid = ap->m_topology.GetCNRSSID();
    }
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_DHCP, ssid, Number(u"Timeout: ", timeoutMs));
    SetConState(ap, NStatusDefs::AP_CON_ADDRESS_OBTAINED);
    if (!driver) return STATUS_FAILED;

    unsigned char bssid[6];
    std::memcpy(bssid, static_cast<const unsigned char(&)[6]>(ap->MacAddress()), sizeof bssid);
    BYTE gateway[8] = {}, mask[8] = {}, address[8] = {};
    const WORD status = driver->F3Dhcp(bssid, gateway, mask, address, timeoutMs);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F3_STATUS, "%u|",
                 static_cast<unsigned>(status));
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, ssid, u"");
    SetF3Stats(ap, status);
    if (status == STATUS_OK) {
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F3_ADDRESSES, "%s|%s|%s|",
                     Dotted(address).c_str(), Dotted(gateway).c_str(), Dotted(mask).c_str());
        {
            // The scan merges, the topology results and the server requests'
            // copies read these under the knowledge base's lock; the lease
            // is written under it too (after the driver's call, never across).
            CAPInfoMapLocker hold;
            ap->m_topology.SetDefaultGW(CIPAddr(gateway));
            ap->m_topology.SetSubnetMask(CIPAddr(mask));
            ap->m_connectivity.SetClientIPAddress(CIPAddr(address));
            ap->m_runtime.SetGotF3DHCP(true);
        }
        SetConState(ap, NStatusDefs::AP_CON_INTERNET);
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F3_DONE, "%u|", static_cast<unsigned>(status));
    return status;
}

void CDrvResource::SetConState(SAPInfo* ap, int state) {
    // 1 associating, 2 obtaining an address, 3 has its address, 4 failed, 0 idle
    // (the store's names follow the interface's later meanings).
    CAPDatabase::GetInstance().SetAPConState(ap, static_cast<NStatusDefs::EAPConState>(state));
    RaiseC2A(C2A_DrvResConState, 0);
}

void CDrvResource::SetActiveAPIdle(SAPInfo* ap, bool profileCreated) {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SET_IDLE, "%d|",
                 ap ? static_cast<int>(ap->m_runtime.GetAPConState()) : -1);
    if (!ap) return;
    if (ap->m_runtime.GetAPConState() != NStatusDefs::AP_CON_IDLE) SetConState(ap, NStatusDefs::AP_CON_IDLE);
    DeleteCreatedProfile(ap, profileCreated);
}

void CDrvResource::SetActiveAPFailed(SAPInfo* ap, bool profileCreated) {
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_SET_FAILED, "");
    if (!ap) return;
    SetConState(ap, NStatusDefs::AP_CON_FAILED);
    DeleteCreatedProfile(ap, profileCreated);
}

void CDrvResource::DeleteCreatedProfile(SAPInfo* ap, bool profileCreated) {
    if (!profileCreated) return;
    bool encrypted = false;
    CSsid ssid;
    {
        // Scan merges rewrite the record's encryption and name under the
        // knowledge base's lock; the driver's call goes without it.
        CAPInfoMapLocker hold;
        encrypted = ap->m_topology.IsEncrypted();
        ssid = ap->m_topology.GetCNRSSID();
    }
    // An encrypted network's profile holds its key: it stays.
    if (encrypted) return;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILE_DELETED_AFTER, "%s|",
                 SsidText(ssid).c_str());
    DeleteProfile(ssid);
}

void CDrvResource::SetF1Stats(SAPInfo* ap, WORD status) {
    SAPFiStatistics stats;
    {
        // The technician's report copies the counts under the knowledge
        // base's lock.
        CAPInfoMapLocker hold;
        stats = ap->m_runtime.GetF1Stats();
        ++stats.m_attempts;
        if (status == STATUS_OK) ++stats.m_successes;
        ap->m_runtime.SetF1Stats(stats);
        ap->m_runtime.SetF1Status(status);
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F1_STATS, "%d|%d|%d|", static_cast<int>(status),
                 static_cast<int>(stats.m_attempts), static_cast<int>(stats.m_successes));
}

void CDrvResource::SetF3Stats(SAPInfo* ap, WORD status) {
    SAPFiStatistics stats;
    {
        // The technician's report copies the counts under the knowledge
        // base's lock.
        CAPInfoMapLocker hold;
        stats = ap->m_runtime.GetF3Stats();
        ++stats.m_attempts;
        if (status == STATUS_OK) ++stats.m_successes;
        ap->m_runtime.SetF3Stats(stats);
        ap->m_runtime.SetF3Status(status);
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_F3_STATS, "%d|%d|%d|", static_cast<int>(status),
                 static_cast<int>(stats.m_attempts), static_cast<int>(stats.m_successes));
}

void CDrvResource::SetCurrAP(const SAPInfo* ap) { m_currAP = ap ? AP_PRESENT | ap->MacAddress().GetAsUINT64() : 0; }

SAPInfo* CDrvResource::GetCurrRoamAP() const {
    const uint64_t key = m_currAP.load();
    if (!key) return nullptr;
    return CAPDatabase::GetInstance().GetAPByMacAddr(CMacAddr(key & (AP_PRESENT - 1)), false);
}

WORD CDrvResource::Disconnect() {
    m_bStopRequested = false;
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    const DWORD timeoutMs = static_cast<DWORD>(CRuntimeDatabase::GetInstance().GetDisconnectTimeout()) * 1000;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DISCONNECT, "%u|",
                 static_cast<unsigned>(timeoutMs));
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_DISCONNECT, CSsid(), Number(u"Timeout: ", timeoutMs));
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    const WORD status = driver->ApDisconnect(timeoutMs);
    if (status == STATUS_OK) SetActiveAPIdle(GetCurrRoamAP(), false);
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, CSsid(), u"");
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DISCONNECT_DONE, "%u|",
                 static_cast<unsigned>(status));
    return status;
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
    {
        // A stop that has the object keeps it until its cancels are made;
        // one that comes later finds none.
        std::lock_guard<std::mutex> stopping(m_stopLock);
        driver = m_pDriver.exchange(nullptr);
    }
    if (!driver) return true;
    delete driver;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DRIVER_DELETED, "");
    return true;
}

void CDrvResource::StopDriver() {
    // Not refused while closing: closing itself stops the driver.
    {
        std::lock_guard<std::mutex> stopping(m_stopLock);
        if (IWiFi* driver = m_pDriver.load()) {
            driver->CancelF1();
            driver->CancelF3();
            driver->CancelDisconnect();
        } else {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_DRIVER, "");
        }
    }
    m_bStopRequested = true;
}

WORD CDrvResource::CreateProfile(const CSsid& ssid, const CEncKey& key, EEncType enc, EAuthMode auth,
                                 ERouterType router) {
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CREATE_PROFILE, "%s|%d|%d|%d|",
                 SsidText(ssid).c_str(), static_cast<int>(enc), static_cast<int>(auth), static_cast<int>(router));
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_CREATE_PROFILE, ssid, u"");
    const WORD status = driver->CreateProfile(ssid, enc, key, auth, router);
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, ssid, u"");
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_CREATE_PROFILE_DONE, "%u|",
                 static_cast<unsigned>(status));
    return status;
}

WORD CDrvResource::DeleteProfile(const CSsid& ssid) {
    CDriverUse use(*this);
    if (use.Closing()) return STATUS_FAILED;
    IWiFi* driver = use.Driver();
    if (!driver) return STATUS_FAILED;
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILE, "%s|", SsidText(ssid).c_str());
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    SendTechWinReport(REPORT_START, 0, 0, AO_DELETE_PROFILE, ssid, u"");
    WORD status = driver->DeleteProfile(ssid);
    SendTechWinReport(REPORT_END, status, Elapsed(start), 0, ssid, u"");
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
    // The list is taken under the lock and walked without it: each deletion
    // enters the driver's call guard, which is always taken before this lock
    // (a deletion that fails again adds its name under the lock). Walking
    // under the lock took the two the other way round, which could deadlock
    // with a reconfiguration waiting for the guard.
    std::set<CSsid> pending;
    {
        CAutoLock hold(m_pLock);
        pending.swap(m_pendingDeletions);
    }
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILES, "%u|",
                 static_cast<unsigned>(pending.size()));
    for (const CSsid& ssid : pending) DeleteProfile(ssid);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_DELETE_PROFILES_DONE, "");
}

unsigned CDrvResource::GetWindowsProfilesList(std::vector<SProfileName>& out) {
    out.clear();
    CDriverUse use(*this);
    if (use.Closing()) return 0;
    CAutoLock hold(m_pLock);
    IWiFi* driver = use.Driver();
    if (!driver) return 0;
    std::vector<SProfileName> profiles;
    const unsigned count = driver->GetProfilesNames(profiles);
    if (profiles.size() > count) profiles.resize(count);
    std::set<CSsid> pending;
    pending.swap(m_pendingDeletions);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_LIST, "%u|", count);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_PENDING, "%u|",
                 static_cast<unsigned>(pending.size()));
    // One entry per SSID in SSID order; a later profile of an SSID replaces
    // an earlier one.
    std::map<CSsid, SProfileName> visible;
    CAPDatabase& aps = CAPDatabase::GetInstance();
    for (const SProfileName& profile : profiles) {
        const CSsid ssid = ProfileSsid(profile);
        const std::string name = SsidText(ssid);
        if (pending.count(ssid)) {
            // Its deletion failed before: try again (a new failure enters it again).
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILE_HIDDEN_PENDING, "%s|",
                         name.c_str());
            DeleteProfile(ssid);
            continue;
        }
        bool removeOnNoInternet = false;
        {
            CAPInfoMapLocker mapHold;
            std::vector<SAPInfo*> records;
            aps.GetAPBySSID(ssid, records);
            for (const SAPInfo* record : records)
                if (record && record->m_runtime.GetRemoveProfileOnNoInternet()) removeOnNoInternet = true;
        }
        if (removeOnNoInternet) {
            ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILE_HIDDEN_REMOVE, "%s|",
                         name.c_str());
            continue;
        }
        ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILE_VISIBLE, "%s|", name.c_str());
        visible[ssid] = profile;
    }
    for (const auto& [ssid, profile] : visible) out.push_back(profile);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_PROFILES_LIST_DONE, "%u|%u|", count,
                 static_cast<unsigned>(out.size()));
    return count;
}

CSsid CDrvResource::GetSsid() {
    CDriverUse use(*this);
    if (use.Closing()) return CSsid();
    IWiFi* driver = use.Driver();
    if (!driver) return CSsid();
    unsigned char bytes[32] = {};
    const WORD status = driver->GetSSID(bytes);
    const CSsid ssid(bytes);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_GET_SSID, "%u|%s|",
                 static_cast<unsigned>(status), SsidText(ssid).c_str());
    return ssid;
}

bool CDrvResource::GetAPBSsid(CMacAddr& out) {
    CDriverUse use(*this);
    if (use.Closing()) return false;
    IWiFi* driver = use.Driver();
    if (!driver) return false;
    unsigned char bytes[6] = {};
    const WORD status = driver->GetAPBSsid(bytes);
    out = CMacAddr(bytes);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_GET_BSSID, "%u|%s|",
                 static_cast<unsigned>(status), out.GetAsStdString().c_str());
    return status == STATUS_OK;
}

void CDrvResource::GetLocalMacAddress(CMacAddr& out) {
    CDriverUse use(*this);
    if (use.Closing()) return;
    IWiFi* driver = use.Driver();
    if (!driver) return;
    unsigned char bytes[6] = {};
    const WORD status = driver->GetAdapterMac(bytes);
    out = CMacAddr(bytes);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_LOCAL_MAC, "%u|",
                 static_cast<unsigned>(status));
}

void CDrvResource::GetValidMacAddress(CMacAddr& out) {
    CDriverUse use(*this);
    if (use.Closing()) return;
    IWiFi* driver = use.Driver();
    if (!driver) return;
    unsigned char bytes[6] = {};
    const WORD status = driver->GetValidAdapterMac(bytes);
    out = CMacAddr(bytes);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_VALID_MAC, "%u|",
                 static_cast<unsigned>(status));
}

bool CDrvResource::IsConnectedWithIP() {
    CDriverUse use(*this);
    if (use.Closing()) return false;
    IWiFi* driver = use.Driver();
    if (!driver) return false;
    const bool connected = driver->GetImmediateIPExists();
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_IS_CONNECTED_WITH_IP, "%d|", connected ? 1 : 0);
    return connected;
}

bool CDrvResource::GetRxTxUsage(INT64& rx, INT64& tx) {
    CDriverUse use(*this);
    if (use.Closing()) return false;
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
    if (use.Closing()) return false;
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

bool CDrvResource::GetIPMac(const BYTE (&ip)[8], BYTE* mac) {
    CDriverUse use(*this);
    if (use.Closing()) return false;
    IWiFi* driver = use.Driver();
    if (!driver || !mac) return false;
    const bool ok = driver->GetIPMac(ip, mac);
    ENGINE_TRACE(LOG_MODULE_DRV_RESOURCE, FILE_ID, LOG_LEVEL_TRACE, MSG_IP_MAC, "%d|%s|", ok ? 1 : 0,
                 Dotted(ip).c_str());
    return ok;
}

void CDrvResource::TerminateOtherWifiManagers() {
    CDriverUse use(*this);
    if (use.Closing()) return;
    if (IWiFi* driver = use.Driver()) driver->TerminateOtherWifiManagers();
}

void CDrvResource::SendTechWinReport(BYTE state, WORD status, DWORD aoTime, DWORD aoId, const CSsid& ssid,
                                     const std::u16string& details) {
    auto* msg = new (std::nothrow) CC2ADrvResReportMsg(static_cast<EDrvResReportState>(state));
    if (!msg) return;
    msg->m_report.SetStatus(status);
    msg->m_report.SetAOID(aoId);
    msg->m_report.SetSSID(ssid);
    msg->m_report.SetDetails(details.c_str());
    msg->m_report.SetAOTime(aoTime);
    RaiseC2AMsg(msg);
}
