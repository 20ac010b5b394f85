// The connection manager's decisions that lead to an association: the next
// candidate of the auto-connect list in rounds, the user's manual access
// point, an association the operating system made, the question before a
// premium spot, and the connection's result.
#include <new>

#include "CAPDatabase.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CConfiguration.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CMachineProperty.h"
#include "CMeasurementSession.h"
#include "CProviderAutoLoginData.h"
#include "ECStatus.h"
#include "CRuntimeDatabase.h"
#include "ConnectionMgr.h"
#include "ConnectionMgrTrace.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "SAPInfo.h"

using namespace NConnectionMgrTrace;

namespace {

// Premium spots put off in a row for lack of an internal client before one
// is joined all the same.
constexpr UINT PREMIUM_DEFERRALS = 2;
// Kinds of premium notification.
constexpr int PREMIUM_NO_ACCOUNT = 0;
constexpr int PREMIUM_ASK = 1;
// "ConnectToPremium": join premium spots without asking.
constexpr DWORD ALWAYS_CONNECT_TO_PREMIUM = 1;
// Technician-window driver reports of the connection manager.
constexpr DWORD AO_AP_CHANGED = 5;
constexpr DWORD AO_DISCONNECTION_DETECTED = 6;
// Last roam reasons stored here.
constexpr WORD ROAM_REASON_MANUAL_AP = 3;
constexpr WORD ROAM_REASON_DISCONNECTION = 5;

// What the roaming decisions read of a record, copied under the knowledge
// base's lock (recursive): the scan merges rewrite a record's name and aging,
// and the server's topology results its provider (the premium mark), while
// the manager decides on its own thread. Never held across a driver call.
struct SCandidateView {
    CSsid ssid;
    BYTE aging = 0;
    bool premium = false;
};

SCandidateView ViewOf(const SAPInfo* ap) {
    SCandidateView view;
    if (!ap) return view;
    CAPInfoMapLocker hold;
    view.ssid = ap->m_topology.GetCNRSSID();
    view.aging = ap->m_runtime.GetAging();
    view.premium = ap->IsPremiumSpot();
    return view;
}

// The network name's bytes, never past its 32.
std::string SsidOf(const SAPInfo* ap) { return ap ? ViewOf(ap).ssid.GetAsStdString() : std::string(); }

void StoreRoamReason(WORD reason) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetLastRoamReason(static_cast<NStatusDefs::LAST_ROAM_REASON>(reason));
    runtime.SetLastRoamTime(NTimeMan::GetMilliSecSinceBoot());
}

}  // namespace

void ConnectionMgr::RaiseDriverReport(DWORD kind) {
    auto* msg = new (std::nothrow) CC2ADrvResReportMsg(static_cast<EDrvResReportState>(0));
    if (!msg) return;
    msg->m_report.SetAOID(kind);
    RaiseC2AMsg(msg);
}

void ConnectionMgr::ChooseAndConnect() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE, "");
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    SAPInfo* candidate = nullptr;
    if (modes.IsManualMode()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_MANUAL, "");
        SAPInfo* manual = modes.GetManualAP();
        if (manual && ViewOf(manual).aging == 0) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_MANUAL_AP, "%s|", SsidOf(manual).c_str());
            candidate = manual;
        } else {
            // The manual access point was not in the last scan.
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_MANUAL_GONE, "");
            if (modes.SwitchToAutoMode()) {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_SWITCH_TO_AUTO, "");
                EnterAutoMode();
            } else {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_DISCONNECT, "");
                DisconnectAP(true);
            }
        }
    } else {
        std::vector<SAPInfo*> list;
        CAPDatabase::GetInstance().GetAutoConnectList(&list);
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_AUTO, "%u|", static_cast<unsigned>(list.size()));
        candidate = SelectNextCandidate(list);
    }
    if (candidate) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_CANDIDATE, "%s|", SsidOf(candidate).c_str());
        ConnectToAP(candidate, false);
        return;
    }
    // The round is over: tell the clients and start the next from the top.
    CMGR_TRACE(LOG_LEVEL_WARNING, MSG_CHOOSE_NO_CANDIDATE, "");
    RaiseC2A(C2A_RoamFailed, 0);
    CAPDatabase::GetInstance().ClearRoamConnectFailedFlag();
    m_roamIndex = 1;
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHOOSE_ROUND_OVER, "");
}

SAPInfo* ConnectionMgr::SelectNextCandidate(const std::vector<SAPInfo*>& autoConnectList) {
    CAPDatabase& aps = CAPDatabase::GetInstance();
    for (SAPInfo* ap : autoConnectList) {
        if (m_bCommandPending.load()) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_PENDING, "");
            return nullptr;
        }
        if (!ap) {
            CMGR_TRACE(LOG_LEVEL_ERROR, MSG_SELECT_NULL_ENTRY, "");
            continue;
        }
        if (!aps.IsAPAutoConnect(ap)) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_NOT_AUTO, "%s|", SsidOf(ap).c_str());
            continue;
        }
        SAPRuntimeParams& runtime = ap->m_runtime;
        if (runtime.GetRoamConnectTrialFlag()) {
            // A preferred network gets one more attempt in a round.
            if (!runtime.GetIsPrefered() || runtime.GetOptimizeFavoriteNumOfTrials() != 0) {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_SKIPPED, "%s|%d|", SsidOf(ap).c_str(),
                           static_cast<int>(runtime.GetOptimizeFavoriteNumOfTrials()));
                continue;
            }
            runtime.SetOptimizeFavoriteNumOfTrials(1);
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_FAVOURITE, "%s|%d|", SsidOf(ap).c_str(), 1);
        } else {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_UNTRIED, "%s|", SsidOf(ap).c_str());
        }
        {
            // The knowledge base reads both marks under its lock.
            CAPInfoMapLocker hold;
            runtime.SetIsSelected(true);
            runtime.SetRoamIndex(m_roamIndex);
        }
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_CHOSEN, "%s|%d|", SsidOf(ap).c_str(), static_cast<int>(m_roamIndex));
        ++m_roamIndex;
        return ap;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SELECT_EXHAUSTED, "");
    return nullptr;
}

bool ConnectionMgr::ConnectToAP(SAPInfo* ap, bool adopt) {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_TO_AP, "%d|", adopt ? 1 : 0);
    if (m_bCommandPending.load()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_HELD, "");
        return false;
    }
    if (!ap) {
        // An association with an access point the knowledge base does not know.
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_CONNECT_NULL_AP, "");
        return false;
    }
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    const bool manual = modes.IsManualMode();
    SAPInfo* manualAP = manual ? modes.GetManualAP() : nullptr;
    const SCandidateView view = ViewOf(ap);
    const bool isManualTarget = manualAP && ViewOf(manualAP).ssid == view.ssid;
    if (isManualTarget) CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_MANUAL_TARGET, "");
    if (view.premium && !isManualTarget && !CConfiguration::GetSDKVersion()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_PREMIUM, "");
        if (CEventsManager::GetInstance().IsInternalClientConnected()) {
            int notification = -1;
            if (!CProviderAutoLoginData::GetInstance().IsPremiumUser()) {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_PREMIUM_NO_ACCOUNT, "");
                notification = PREMIUM_NO_ACCOUNT;
            } else if (static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM,
                                                           NRegEntries::APP_PROP_PATH)) != ALWAYS_CONNECT_TO_PREMIUM) {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_PREMIUM_ACCOUNT, "");
                notification = PREMIUM_ASK;
            } else {
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_PREMIUM_ALWAYS, "");
            }
            if (notification >= 0) {
                const std::string ssid = view.ssid.GetAsStdString();
                auto* msg = new (std::nothrow)
                    CC2APremiumNotificationMsg(CZuvoString(std::u16string(ssid.begin(), ssid.end()).c_str()),
                                               static_cast<ePremiumNotificationType>(notification));
                if (msg) {
                    // Idle while the user decides.
                    modes.SetWaitToUserInput(ap);
                    RaiseC2AMsg(msg);
                    return false;
                }
                CMGR_TRACE(LOG_LEVEL_ERROR, MSG_PREMIUM_NO_MESSAGE, "");
            }
        } else {
            CMGR_TRACE(LOG_LEVEL_WARNING, MSG_PREMIUM_NO_CLIENT, "");
            if (m_premiumDeferrals < PREMIUM_DEFERRALS) {
                ++m_premiumDeferrals;
                CMGR_TRACE(LOG_LEVEL_WARNING, MSG_PREMIUM_DEFERRED, "%d|%d|", static_cast<int>(m_premiumDeferrals),
                           static_cast<int>(PREMIUM_DEFERRALS));
                return false;
            }
        }
    }
    m_premiumDeferrals = 0;
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    const bool associate = !adopt;
    const bool preferred = !adopt && (manual || ap->m_runtime.GetIsPrefered());
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_PARAMS, "%s|%d|%d|", SsidOf(ap).c_str(), associate ? 1 : 0,
               preferred ? 1 : 0);
    CAPDatabase::GetInstance().SetRoamConnectTrialFlag(ap, true);
    CMeasurementSession::GetInstance().CheckWiFiEvent(associate, manual);
    SAPInfo* connected = nullptr;
    const WORD status = CDrvResource::GetInstance().Connect(ap, associate, preferred, &connected);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_STATUS, "%d|", static_cast<int>(status));
    const bool result = OnConnectResult(status, connected);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECT_RESULT, "%d|", result ? 1 : 0);
    return result;
}

bool ConnectionMgr::OnConnectResult(WORD status, SAPInfo* connectedAP) {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RESULT, "%s|%d|", connectedAP ? BssidText(connectedAP->MacAddress()).c_str() : "",
               static_cast<int>(status));
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (connectedAP) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RESULT_CONNECTED, "%s|", SsidOf(connectedAP).c_str());
        modes.SetDefaultAP(connectedAP);
        if (modes.IsManualMode()) {
            // The manual access point follows the one joined.
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RESULT_MANUAL_FOLLOWS, "");
            modes.SetManualAP(connectedAP, modes.SwitchToAutoMode());
        }
        CDetectionManager::GetInstance().WakeUpDetectorThreads(true);
        RaiseC2A(C2A_ConToAPInd, 0);
        CCoreMsg::Send(CORE_MSG_SERVER_CONNECT, 0, nullptr);
        m_bServerConnectSent = true;
        return true;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RESULT_FAILED, "%d|", static_cast<int>(status));
    modes.SetDefaultAP(nullptr);
    RaiseC2A(C2A_FailToConnect, 0);
    if (!modes.IsManualMode() && status != NStatusDefs::CS_WZC_PARTIAL_QUERY) {
        // The next candidate is tried on the next step, without waiting a scan period.
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RESULT_RESCAN, "");
        m_bRescanNow = true;
    }
    return false;
}

void ConnectionMgr::AdoptDriverConnection() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT, "");
    RaiseDriverReport(AO_AP_CHANGED);
    CDrvResource& driver = CDrvResource::GetInstance();
    const CSsid ssid = driver.GetSsid();
    CMacAddr c;
    const bool hasBssid = driver.GetAPBSsid(c) && !c.IsEmpty();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT_SSID, "%s|%s|", ssid.GetAsStdString().c_str(), BssidText(c).c_str());
    SAPInfo* defaultAP = CDatabaseManager::GetInstance().GetDefaultAP();
    SAPInfo* target = defaultAP;
    bool adopt = false;
    const bool differs = !defaultAP || c != defaultAP->MacAddress();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT_ADAPTER, "%d|%d|", hasBssid ? 1 : 0, differs ? 1 : 0);
    if (hasBssid && differs) {
        // Null when the knowledge base does not know it: ConnectToAP refuses.
        target = CAPDatabase::GetInstance().GetAPByMacAddr(c, true);
        adopt = true;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT_TARGET, "%d|%d|", target ? 1 : 0, adopt ? 1 : 0);
    INT64 rx = 0, tx = 0, cellRx = 0, cellTx = 0;
    driver.GetRxTxUsage(rx, tx);
    driver.GetCellularRxTxUsage(cellRx, cellTx);
    // The session reads the record's band, which scan merges rewrite under
    // the knowledge base's lock: it is given a copy taken under it.
    SAPInfo left;
    if (defaultAP) {
        CAPInfoMapLocker hold;
        left.m_topology = defaultAP->m_topology;
    }
    CMeasurementSession::GetInstance().DisconnectEvent(rx, tx, cellRx, cellTx, defaultAP ? &left : nullptr);
    StopScanning();
    const bool joined = ConnectToAP(target, adopt);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT_DONE, "%d|", joined ? 1 : 0);
}

void ConnectionMgr::CheckManualAP() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_MANUAL, "");
    CDetectionManager::GetInstance().MakeSureDetectorsAreRunning();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (!modes.IsManualMode()) return;
    SAPInfo* manual = modes.GetManualAP();
    SAPInfo* defaultAP = modes.GetDefaultAP();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_MANUAL_APS, "%s|%s|", SsidOf(manual).c_str(), SsidOf(defaultAP).c_str());
    if (!manual || manual == defaultAP) return;
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_MANUAL_ROAM, "");
    StoreRoamReason(ROAM_REASON_MANUAL_AP);
    ConnectToAP(manual, false);
}

void ConnectionMgr::OnConnectionLost() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CONNECTION_LOST, "");
    RaiseDriverReport(AO_DISCONNECTION_DETECTED);
    StoreRoamReason(ROAM_REASON_DISCONNECTION);
    DropDefaultAP();
    m_bRescanNow = true;
}

void ConnectionMgr::DropDefaultAP() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DROP_DEFAULT, "");
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    CDatabaseManager::GetInstance().SetDefaultAP(nullptr);
}

void ConnectionMgr::EnterAutoMode() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_AUTO_MODE, "");
    CDatabaseManager::GetInstance().SetAutoMode();
}
