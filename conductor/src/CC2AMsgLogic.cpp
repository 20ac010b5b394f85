#include "CC2AMsgLogic.h"

#include "CC2AMsg.h"
#include "CCapLogic.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"

CC2AMsgLogic& CC2AMsgLogic::GetInstance() {
    static CC2AMsgLogic instance;
    return instance;
}

void CC2AMsgLogic::SetEventsHandler(IC2AMsgLogicHandler* handler) { m_handler.store(handler); }

void CC2AMsgLogic::Terminate() { m_terminated.store(true); }

void CC2AMsgLogic::HandleC2AMsg(CC2AMsg* message) {
    if (!message) return;
    const WORD type = message->GetMsgType();
    const WORD status = message->GetStatus();
    message->Trace();

    IC2AMsgLogicHandler* handler = m_handler.load();
    if (!handler) {
        // Nobody to tell yet: traced above, and freed with its payload.
        delete message;
        return;
    }

    switch (type) {
    case C2A_LoginRes:
        if (status != 0) {
            CUserPrefs::GetInstance().SetGuestUser();
        } else {
            CConductorDatabase::GetInstance().SetClientLoggedIn(true);
        }
        handler->OnLoginRes(status);
        if (status == 0) {
            handler->OnClientLoggedIn();
            CCapLogic::GetInstance().SendCAPConnect();
        }
        break;
    case C2A_RefreshList:
    case C2A_ConToAPInd:
    case C2A_ZuvoStatusChanged:
        handler->OnRefreshList();
        handler->OnConnStateChanged(false);
        break;
    case C2A_DrvResConState: handler->OnConnStateChanged(false); break;
    case C2A_DisconToAPInd: handler->OnConnStateChanged(true); break;
    case C2A_PassRetRes: handler->OnPassRetRes(status); break;
    case C2A_CPOpenBrowser: handler->OnOpenBrowser(message); break;
    case C2A_VerUpdateReq: handler->OnVerUpdateReq(message); break;
    case C2A_CCMPReport: handler->OnCCMPReport(message); break;
    case C2A_ServerResReport: handler->OnServerResReport(message); break;
    case C2A_DrvResReport: handler->OnDrvResReport(message); break;
    case C2A_APReport: handler->OnAPReport(message); break;
    case C2A_AutoConnectReport: handler->OnAutoConnectReport(message); break;
    case C2A_GeneralReport: handler->OnGeneralReport(message); break;
    case C2A_HandleAskGotoOptimize: handler->OnAskGotoOptimize(); break;
    case C2A_RoamFailed: handler->OnRoamFailed(); break;
    case C2A_FoundHotspotGate: handler->OnCaptiveFound(); break;
    case C2A_AutoLoginMsg: handler->OnAutoLogin(message); break;
    case C2A_HTTPReportMsg: handler->OnWebCheckReport(message); break;
    case C2A_DownloadMsg: handler->OnDownloadReport(message); break;
    case C2A_ConnectionModeChanged: handler->OnConnectionModeChanged(); break;
    case C2A_ShowDisclaimer: handler->OnShowDisclaimer(message); break;
    case C2A_PremiumNotification: handler->OnPremiumNotification(message); break;
    case C2A_PremiumStatusChangeNotification: handler->OnPremiumStatusChange(message); break;
    default:
        // C2A_FailToConnect and unknown numbers have no operation.
        break;
    }
    delete message;
}
