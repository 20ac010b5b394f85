// The main window's answers to the engine's and the community's events:
// empty until the window's event handlers fill them; the login results are
// counted.
#include "CMainDlg.h"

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
void CMainDlg::OnAPReport(CC2AMsg*) {}
void CMainDlg::OnAutoConnectReport(CC2AMsg*) {}
void CMainDlg::OnGeneralReport(CC2AMsg*) {}
void CMainDlg::OnRoamFailed() {}
void CMainDlg::OnCaptiveFound() {}
void CMainDlg::OnCCMPReport(CC2AMsg*) {}
void CMainDlg::OnServerResReport(CC2AMsg*) {}
void CMainDlg::OnDrvResReport(CC2AMsg*) {}
void CMainDlg::OnRefreshList() {}
void CMainDlg::OnConnectionModeChanged() {}
void CMainDlg::OnOpenBrowser(CC2AMsg*) {}
void CMainDlg::OnAutoLogin(CC2AMsg*) {}
void CMainDlg::OnWebCheckReport(CC2AMsg*) {}
void CMainDlg::OnDownloadReport(CC2AMsg*) {}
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
