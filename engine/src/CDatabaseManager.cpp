#include "CDatabaseManager.h"

#include "CAPDatabase.h"
#include "CC2AMsg.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CMeasurementSession.h"
#include "CUserPrefs.h"
#include "EngineTrace.h"
#include "SAPInfo.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_DATABASE_MANAGER;
constexpr unsigned MSG_SET_DEFAULT_AP = 288;
constexpr unsigned MSG_DEFAULT_AP_LEFT = 289;
constexpr unsigned MSG_DEFAULT_AP_NONE = 290;
constexpr unsigned MSG_DEFAULT_AP = 291;  // "%S|%s|" BSSID and SSID
constexpr unsigned MSG_DISCONNECTED_MODE = 292;
constexpr unsigned MSG_MODE_CHANGED = 293;
constexpr unsigned MSG_IDLE_MODE = 294;
constexpr unsigned MSG_AUTO_MODE = 295;
constexpr unsigned MSG_MANUAL_MODE = 296;  // "%d|" switch-to-auto
constexpr unsigned MSG_AP_CONNECTED_NOT_DEFAULT = 297;
constexpr unsigned MSG_AP_CONNECTED_IDLE = 298;
constexpr unsigned MSG_AP_CONNECTED_MANUAL = 299;    // "%d|%d|" connected, disconnected mode
constexpr unsigned MSG_AP_CONNECTED_DETECTED = 300;  // "%d|" connected
constexpr unsigned MSG_AP_CONNECTED_AUTO = 302;      // "%d|%d|%d|" internet, white list, captive portal
constexpr unsigned MSG_AP_CONNECTED_RESULT = 303;    // "%d|"
constexpr unsigned MSG_WAIT_USER_INPUT = 304;

// The mode word's bits.
constexpr uint32_t DISCONNECTED = 1u << 0;
constexpr uint32_t MANUAL = 1u << 1;
constexpr uint32_t IDLE = 1u << 2;
constexpr uint32_t SWITCH_TO_AUTO = 1u << 3;
constexpr uint32_t DEFAULT_AP_SET = 1u << 4;
constexpr uint32_t WAIT_USER_INPUT = 1u << 5;

constexpr uint64_t AP_PRESENT = 1ull << 48;

uint64_t KeyOf(const SAPInfo* ap) { return ap ? AP_PRESENT | ap->MacAddress().GetAsUINT64() : 0; }

SAPInfo* Lookup(uint64_t key) {
    if (!key) return nullptr;
    return CAPDatabase::GetInstance().GetAPByMacAddr(CMacAddr(key & (AP_PRESENT - 1)), false);
}

// The clients see these; the others are the engine's own.
constexpr uint32_t MODE_BITS = DISCONNECTED | MANUAL | IDLE;

}  // namespace

CDatabaseManager& CDatabaseManager::GetInstance() {
    static CDatabaseManager* instance = new CDatabaseManager;
    return *instance;
}

template <class Change>
bool CDatabaseManager::UpdateFlags(Change change) {
    uint32_t old = m_flags.load();
    uint32_t next;
    do {
        next = change(old);
    } while (!m_flags.compare_exchange_weak(old, next));
    return ((old ^ next) & MODE_BITS) != 0;
}

void CDatabaseManager::ModeChanged(bool changed) {
    if (!changed) return;
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_MODE_CHANGED, "");
    RaiseC2A(C2A_ConnectionModeChanged, 0);
}

SAPInfo* CDatabaseManager::GetDefaultAP() { return Lookup(m_defaultAP.load()); }
bool CDatabaseManager::IsSetDefaultAP() { return (m_flags.load() & DEFAULT_AP_SET) != 0; }
SAPInfo* CDatabaseManager::GetManualAP() { return Lookup(m_manualAP.load()); }
bool CDatabaseManager::IsManualMode() { return (m_flags.load() & MANUAL) != 0; }
bool CDatabaseManager::IsIdleMode() { return (m_flags.load() & IDLE) != 0; }
bool CDatabaseManager::IsDisconnectedMode() { return (m_flags.load() & DISCONNECTED) != 0; }
bool CDatabaseManager::IsWaitToUserInput() { return (m_flags.load() & WAIT_USER_INPUT) != 0; }
SAPInfo* CDatabaseManager::GetWaitUserInputAP() { return Lookup(m_waitUserInputAP.load()); }
bool CDatabaseManager::SwitchToAutoMode() { return (m_flags.load() & SWITCH_TO_AUTO) != 0; }

void CDatabaseManager::SetDefaultAP(SAPInfo* ap) {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_SET_DEFAULT_AP, "");
    m_flags.fetch_or(DEFAULT_AP_SET);
    const uint64_t key = KeyOf(ap);
    // The names are copied under the knowledge base's lock: scan merges
    // rewrite them under it.
    CSsid name;
    if (ap) {
        CAPInfoMapLocker hold;
        name = ap->m_topology.GetCNRSSID();
    }
    if (SAPInfo* previous = Lookup(m_defaultAP.load()); previous && KeyOf(previous) != key) {
        CAPDatabase& aps = CAPDatabase::GetInstance();
        bool otherNetwork = !ap;
        if (ap) {
            CAPInfoMapLocker hold;
            otherNetwork = name != previous->m_topology.GetCNRSSID();
        }
        // Another network: its browser windows belong to the one left.
        if (otherNetwork) {
            aps.SetIsBrowserOpen(previous, false);
            aps.SetIsCPBrowserOpen(previous, false);
        }
        INT64 rx = 0, tx = 0, cellRx = 0, cellTx = 0;
        CDrvResource& driver = CDrvResource::GetInstance();
        driver.GetRxTxUsage(rx, tx);
        driver.GetCellularRxTxUsage(cellRx, cellTx);
        // The session reads the record's band, which scan merges rewrite
        // under the knowledge base's lock: it is given a copy taken under it.
        SAPInfo left;
        {
            CAPInfoMapLocker hold;
            left.m_topology = previous->m_topology;
        }
        CMeasurementSession::GetInstance().DisconnectEvent(rx, tx, cellRx, cellTx, &left);
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_DEFAULT_AP_LEFT, "");
    }
    if (!ap) {
        m_defaultAP = 0;
        CAPDatabase::GetInstance().ResetAllAPConState();
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_DEFAULT_AP_NONE, "");
        return;
    }
    m_defaultAP = key;
    // Connecting leaves disconnected and idle mode without telling the
    // clients: the connection itself tells them.
    UpdateFlags([](uint32_t f) { return f & ~(DISCONNECTED | IDLE | WAIT_USER_INPUT); });
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_DEFAULT_AP, "%S|%s|",
                 ap->MacAddress().ToString().c_str(), name.GetAsStdString().c_str());
}

void CDatabaseManager::SetAutoMode() {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AUTO_MODE, "");
    ModeChanged(
        UpdateFlags([](uint32_t f) { return f & ~(DISCONNECTED | MANUAL | IDLE | WAIT_USER_INPUT | SWITCH_TO_AUTO); }));
}

void CDatabaseManager::SetManualAP(SAPInfo* ap, bool switchToAuto) {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_MANUAL_MODE, "%d|", switchToAuto ? 1 : 0);
    m_manualAP = KeyOf(ap);
    ModeChanged(UpdateFlags([switchToAuto](uint32_t f) {
        f &= ~(DISCONNECTED | IDLE | WAIT_USER_INPUT | SWITCH_TO_AUTO);
        return f | MANUAL | (switchToAuto ? SWITCH_TO_AUTO : 0);
    }));
}

void CDatabaseManager::SetDisconnectedMode() {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_DISCONNECTED_MODE, "");
    ModeChanged(UpdateFlags([](uint32_t f) {
        f &= ~(IDLE | WAIT_USER_INPUT | SWITCH_TO_AUTO);
        return f | DISCONNECTED | MANUAL;
    }));
}

void CDatabaseManager::SetIdleMode() {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_IDLE_MODE, "");
    ModeChanged(UpdateFlags([](uint32_t f) {
        f &= ~(DISCONNECTED | SWITCH_TO_AUTO);
        return f | IDLE | MANUAL;
    }));
}

void CDatabaseManager::SetWaitToUserInput(SAPInfo* ap) {
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_WAIT_USER_INPUT, "");
    // The access point first: a reader that sees the waiting flag finds it.
    m_waitUserInputAP = KeyOf(ap);
    ModeChanged(UpdateFlags([](uint32_t f) {
        f &= ~(DISCONNECTED | SWITCH_TO_AUTO);
        return f | IDLE | MANUAL | WAIT_USER_INPUT;
    }));
}

bool CDatabaseManager::IsAPConnected(SAPInfo* ap) {
    const uint32_t flags = m_flags.load();
    if (flags & IDLE) {
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_IDLE, "");
        return false;
    }
    if (!ap || KeyOf(ap) != m_defaultAP.load()) {
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_NOT_DEFAULT, "");
        return false;
    }
    CDetectionManager& detection = CDetectionManager::GetInstance();
    const bool connected = detection.IsAPConnected();
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_DETECTED, "%d|",
                 connected ? 1 : 0);
    bool result;
    if (flags & MANUAL) {
        const bool disconnected = (flags & DISCONNECTED) != 0;
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_MANUAL, "%d|%d|",
                     connected ? 1 : 0, disconnected ? 1 : 0);
        result = connected && !disconnected;
    } else {
        const bool internet = detection.IsInternet();
        // The HTTP handler's thread and the topology results rewrite the
        // white-list mark, captive type and login type under the knowledge
        // base's lock.
        bool whiteList = false, captive = false;
        {
            CAPInfoMapLocker hold;
            whiteList = ap->InWhiteList();
            captive = ap->IsAutoConnectToCP();
        }
        ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_AUTO, "%d|%d|%d|",
                     internet ? 1 : 0, whiteList ? 1 : 0, captive ? 1 : 0);
        result = connected && (internet || whiteList || captive);
    }
    ENGINE_TRACE(LOG_MODULE_DATABASE_MGR, FILE_ID, LOG_LEVEL_TRACE, MSG_AP_CONNECTED_RESULT, "%d|", result ? 1 : 0);
    return result;
}

CDatabaseManagerGeneric& CDatabaseManagerGeneric::GetInstance() {
    static CDatabaseManagerGeneric* instance = new CDatabaseManagerGeneric;
    return *instance;
}

CDatabaseManagerGeneric::CDatabaseManagerGeneric() : m_loginReq(GuestLoginReq()) {}

CA2CLoginReq CDatabaseManagerGeneric::GetLoginReqInfo() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_loginReq;
}

void CDatabaseManagerGeneric::SetLoginReqInfo(const CA2CLoginReq& request) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_loginReq = request;
}

CA2CLoginReq CDatabaseManagerGeneric::GuestLoginReq() {
    CA2CLoginReq guest(CUserPrefs::GUEST_USER_NAME, CUserPrefs::GuestPassword().c_str(), true);
    // The guest login's fixed number.
    guest.m_number = static_cast<int32_t>(0xFFFFFFFFu);
    return guest;
}
