// The main window's answers to the engine's and the community's events: the
// posted messages that carry them (each dropped, and freed where the window
// owns it, while the program closes down) and the handlers' slots.
#include "CBaseReport.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CCapServerRes.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CMainDlg.h"
#include "IIM_Controller.h"
#include "SGuiAPInfo.h"

namespace {

// The report a C2A report carries, or null for another message.
CBaseReport* ReportOf(CC2AMsg* message) {
    if (!message) return nullptr;
    switch (message->GetMsgType()) {
    case C2A_CCMPReport: return &static_cast<CC2ACCMPReportMsg*>(message)->m_report;
    case C2A_ServerResReport: return &static_cast<CC2AServerResReportMsg*>(message)->m_report;
    case C2A_DrvResReport: return &static_cast<CC2ADrvResReportMsg*>(message)->m_report;
    case C2A_APReport: return &static_cast<CC2AAPReportMsg*>(message)->m_report;
    case C2A_AutoConnectReport: return &static_cast<CC2AAutoConnectReportMsg*>(message)->m_report;
    case C2A_GeneralReport: return &static_cast<CC2AGeneralReportMsg*>(message)->m_report;
    case C2A_HTTPReportMsg: return &static_cast<CC2AHTTPReportMsg*>(message)->m_report;
    case C2A_DownloadMsg: return &static_cast<CC2ADownloadReportMsg*>(message)->m_report;
    default: return nullptr;
    }
}

void FreeChatRecord(InstantMessaging::MsgInfo_t* msg) {
    if (!msg) return;
    delete[] msg->text;
    delete msg;
}

}  // namespace

bool CMainDlg::IsDroppingEvents() { return CConductorMan::GetInstance().IsConductorExiting(); }

LRESULT CMainDlg::OnC2AMsg(WPARAM wParam, LPARAM) {
    auto* message = reinterpret_cast<CC2AMsg*>(wParam);
    if (IsDroppingEvents()) delete message;
    else CC2AMsgLogic::GetInstance().HandleC2AMsg(message);
    return 1;
}

LRESULT CMainDlg::OnCapResult(WPARAM wParam, LPARAM lParam) {
    const auto status = static_cast<NStatusDefs::ECStatus>(wParam);
    if (!IsDroppingEvents()) {
        CCapLogic::GetInstance().HandleCapASyncMsg(status, lParam);
    } else if (status == NStatusDefs::CAP_STATUS_OK) {
        // Unhandled, the response is still freed once, as its handler would.
        delete reinterpret_cast<CCapServerRes*>(lParam);
    }
    return 1;
}

LRESULT CMainDlg::OnCapReport(WPARAM wParam, LPARAM) {
    auto* report = reinterpret_cast<CBaseReport*>(wParam);
    if (!IsDroppingEvents()) DispatchReport(report);
    delete report;
    return 1;
}

LRESULT CMainDlg::OnImEvent(WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<InstantMessaging::MsgInfo_t*>(lParam);
    if (IsDroppingEvents()) FreeChatRecord(msg);
    else CCapLogic::GetInstance().HandleImAsyncMsg(wParam, msg);
    return 1;
}

void CMainDlg::DispatchReport(CBaseReport* report) {
    if (!report || report->GetMsgType() > REPORT_TYPE_AUTO_CONNECT) return;
    AddTechWinReport(report);
}

LRESULT CMainDlg::OnShowSyncNotice(WPARAM, LPARAM) { return 1; }

LRESULT CMainDlg::OnConnStage(WPARAM wParam, LPARAM) {
    const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByPointer(static_cast<LONG>(wParam));
    if (ap) ShowConnectionStageNotice(ap);
    return 1;
}

void CMainDlg::ShowConnectionStageNotice(const CRefCountPtr<SGuiAPInfo>&) {}

bool CMainDlg::CheckVersionUpdate() { return false; }
void CMainDlg::OnLoginRes(WORD status) {
    ++m_nLoginResults;
    m_nLastLoginStatus = status;
}
void CMainDlg::OnClientLoggedIn() {}
void CMainDlg::OnConnStateChanged(bool) {}
void CMainDlg::OnPassRetRes(WORD) {}
void CMainDlg::OnVerUpdateReq(CC2AMsg*) {}
void CMainDlg::OnAskGotoOptimize() {}
void CMainDlg::OnAPReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnAutoConnectReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnGeneralReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnRoamFailed() {}
void CMainDlg::OnCaptiveFound() {}
void CMainDlg::OnCCMPReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnServerResReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnDrvResReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnRefreshList() {}
void CMainDlg::OnConnectionModeChanged() {}
void CMainDlg::OnOpenBrowser(CC2AMsg*) {}
void CMainDlg::OnAutoLogin(CC2AMsg*) {}
void CMainDlg::OnWebCheckReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnDownloadReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnShowDisclaimer(CC2AMsg*) {}
void CMainDlg::OnPremiumNotification(CC2AMsg*) {}
void CMainDlg::OnPremiumStatusChange(CC2AMsg*) {}

void CMainDlg::OnSetUserProfileFailed() {}
void CMainDlg::OnSetUserProfileDone() {}
void CMainDlg::OnCapInfoNotice() {}
void CMainDlg::OnRegUserFailed() {}
void CMainDlg::OnUserMessageArrived(const WCHAR*, UINT, const WCHAR*, EMessageItemType, const WCHAR*) {}
void CMainDlg::OnSysEventsArrived(bool, bool) {}
void CMainDlg::OnCapConnected(const CCapConRes*, const WCHAR*) {}
void CMainDlg::OnApOwnerDataArrived(const CCapGetAPOwnerDataRes*) {}
void CMainDlg::OnUsersLocationArrived(const WCHAR*) {}
void CMainDlg::OnCapUpdate(const CCapUpdateRes*) {}
void CMainDlg::OnRegUserResult(const CCapRegUsrRes*, const WCHAR*, const WCHAR*) {}
void CMainDlg::OnImMessageArrived(InstantMessaging::MsgInfo_t*) {}
void CMainDlg::OnImMessageError(InstantMessaging::MsgInfo_t*) {}
