// The connection manager's disconnection: a WISPr hotspot is logged off
// first, then the driver disconnects; a refused disconnection is remembered
// so that the evaluation repeats it while the adapter stays on that access
// point.
#include <string>

#include "CAPDatabase.h"
#include "CC2AMsg.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CHotspotGateClient.h"
#include "ConnectionMgr.h"
#include "ConnectionMgrTrace.h"
#include "SAPInfo.h"

using namespace NConnectionMgrTrace;

void ConnectionMgr::DisconnectAP(bool enterDisconnectedMode) {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT, "%d|", enterDisconnectedMode ? 1 : 0);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (enterDisconnectedMode) modes.SetDisconnectedMode();
    CDrvResource& driver = CDrvResource::GetInstance();
    SAPInfo* ap = modes.GetDefaultAP();
    if (!ap) {
        CMacAddr bssid;
        if (driver.GetAPBSsid(bssid) && !bssid.IsEmpty()) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT_ADAPTER_AP, "");
            ap = CAPDatabase::GetInstance().GetAPByMacAddr(bssid, true);
        }
    }
    if (ap) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT_AP, "");
        CAPDatabase::GetInstance().SetRoamConnectTrialFlag(ap, false);
        // The hotspot handler's thread writes the login state under the
        // database's lock; the logoff itself runs without it.
        std::string logoffURL;
        bool loggedIn = false, wisprPortal = false;
        CSsid ssid;
        {
            CAPInfoMapLocker hold;
            logoffURL = ap->m_runtime.GetLogoffURL();
            loggedIn = ap->m_runtime.GetWISPrLogin();
            wisprPortal = ap->IsWISPrPortal();
            ssid = ap->m_topology.GetCNRSSID();
        }
        if (wisprPortal && loggedIn && !logoffURL.empty() && CDetectionManager::GetInstance().IsInternet()) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT_WISPR, "%s|", ssid.GetAsStdString().c_str());
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_LOGOFF_URL, "%s|", logoffURL.c_str());
            ReportHTTP(u"Logoff from [%S]", logoffURL.c_str());
            CHotspotGateClient client;
            if (client.WISPrLogout(logoffURL.c_str())) {
                {
                    CAPInfoMapLocker hold;
                    ap->m_runtime.SetWISPrLogin(false);
                }
                CMGR_TRACE(LOG_LEVEL_TRACE, MSG_LOGOFF_DONE, "");
            } else {
                // The disconnection goes on.
                CMGR_TRACE(LOG_LEVEL_ERROR, MSG_LOGOFF_FAILED, "");
            }
        }
    } else {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT_NO_AP, "");
    }
    const WORD status = driver.Disconnect();
    if (status == 0) {
        SetDisconnectRetryAP(nullptr);
        DropDefaultAP();
        RaiseC2A(C2A_DisconToAPInd, 0);
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECTED, "");
        return;
    }
    CMGR_TRACE(LOG_LEVEL_WARNING, MSG_DISCONNECT_FAILED, "%d|", static_cast<int>(status));
    SetDisconnectRetryAP(ap);
}
