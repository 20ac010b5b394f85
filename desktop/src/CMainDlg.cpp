#include "CMainDlg.h"

#include "CBannerBrowser.h"

#include <algorithm>
#include <cstring>

#include "CCapMan.h"
#include "CC2AMsgManager.h"
#include "CConductorDatabase.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CProperty.h"
#include "CProtocolReport.h"
#include "CSendHit.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NGuiGlobals.h"
#include "NPlatformGlobals.h"
#include "NRegEntries.h"
#include "RunningWindow.h"
#include "SendHitUtil.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr unsigned kMainDlgFileId = 302;

}  // namespace

BEGIN_MESSAGE_MAP(CMainDlg, CFrameDlg)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_C2A_MSG, &CMainDlg::OnC2AMsg)
    ON_MESSAGE(WM_CAP_RESULT, &CMainDlg::OnCapResult)
    ON_MESSAGE(WM_CAP_REPORT, &CMainDlg::OnCapReport)
    ON_MESSAGE(WM_IM_EVENT, &CMainDlg::OnImEvent)
    ON_MESSAGE(WM_OPEN_CREATE_ACCOUNT, &CMainDlg::OnOpenCreateAccount)
    ON_BN_CLICKED(IDC_1024, &CMainDlg::OnSpotsButton)
    ON_BN_CLICKED(IDC_1026, &CMainDlg::OnUsersButton)
END_MESSAGE_MAP()

CMainDlg::CMainDlg()
    : CFrameDlg(IDD_548),
      m_bBannerConfigured(CConfiguration::GetDisplayBanner()),
      m_bBrandingConfigured(CConfiguration::GetDisplayBranding()) {
    NGuiGlobals::p_gFrameDlg = this;
}

CMainDlg::~CMainDlg() {
    if (NGuiGlobals::p_gFrameDlg == this) NGuiGlobals::p_gFrameDlg = nullptr;
}

BOOL CMainDlg::OnInitDialog() {
    CC2AMsgManager::GetInstance().SetHandle(m_hWnd);
    CCapLogic::GetInstance().SetEventsHandler(this);
    CC2AMsgLogic::GetInstance().SetEventsHandler(this);
    CCapMan::GetInstance().SetHandle(m_hWnd);
    CFrameDlg::OnInitDialog();

    NRunningWindow::Publish(GetZuvoApp() ? GetZuvoApp()->GetAppClassName().c_str() : CZuvoApp::APP_CLASS_NAME, m_hWnd);
    SetWindowText(NPlatformGlobals::APP_NAME);

    SubClass(m_BannerStrip, IDC_1525);
    SubClass(m_ViewsPlace, IDC_1406);
    SubClass(m_HeadersPlace, IDC_1407);
    SubClass(m_Caption, IDC_1399);
    SubClass(m_CaptionLink, IDC_1611);
    SubClass(m_WebButton, IDC_1395);
    SubClass(m_MapButton, IDC_1393);
    SubClass(m_BrowserButton, IDC_1394);
    SubClass(m_SpotsButton, IDC_1024);
    SubClass(m_HiddenButton, IDC_1025);
    SubClass(m_UsersButton, IDC_1026);
    SubClass(m_CollapseButton, IDC_1397);
    m_BannerStrip.ShowWindow(SW_HIDE);
    m_Caption.ShowWindow(SW_HIDE);
    m_ViewsPlace.ShowWindow(SW_HIDE);
    m_HeadersPlace.ShowWindow(SW_HIDE);

    CreateViews();
    UpdateHeader();
    return FALSE;
}

void CMainDlg::CreateViews() {
    CRect views = GetCtrlRect(m_ViewsPlace);
    m_SpotsView.Create(this, views);
    m_UsersView.Create(this, views);
    m_HelpView.Create(this, views);
    CRect headers = GetCtrlRect(m_HeadersPlace);
    m_ProfileHeader.Create(this, headers);
    m_LoginHeader.Create(this, headers);
    m_DefaultHeader.Create(this, headers);
    m_SpotsView.ShowWindow(SW_SHOW);
}

void CMainDlg::ShowSpotsPage() {}
void CMainDlg::ShowUsersPage() {}
void CMainDlg::BringToFront() {}
void CMainDlg::ToggleHeader() {}
void CMainDlg::ExpandHeader() {
    if (m_bHeaderCollapsed) ToggleHeader();
}
void CMainDlg::UpdateHeader() {}
void CMainDlg::SetHeaderCaption(int type, const WCHAR*) { m_nCaptionType = type; }
void CMainDlg::RefreshCaption(bool) {}
void CMainDlg::UpdateProfile(const WCHAR*) {}
void CMainDlg::SetLoginControls(bool) {}
void CMainDlg::OpenRegistrationWizard(bool) {}
void CMainDlg::OpenTechWindow() {}
void CMainDlg::OpenProviderLink(const WCHAR*) {}
void CMainDlg::ConnectSpot(const CRefCountPtr<SGuiAPInfo>&) {}
void CMainDlg::AskToRegister() {}
void CMainDlg::OpenSpotsWebPage() {}
void CMainDlg::OpenChat(const CRefCountPtr<SGuiUserInfo>&, bool, bool) {}
UINT CMainDlg::GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>&) { return 0; }
CString CMainDlg::GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>&) { return CString(); }
void CMainDlg::OnPremiumBalanceChanged() {}
CRect CMainDlg::GetBannerRect() const { return CRect(); }
void CMainDlg::NavigateBanner() {}
void CMainDlg::OnLinkClicked(UINT) {}
void CMainDlg::SetParentRectangle(const CRect&) {}
void CMainDlg::OnSizeEvent() {}
void CMainDlg::OnSizingEvent(RECT*) {}

void CMainDlg::OnLButtonDown(UINT flags, CPoint point) { CFrameDlg::OnLButtonDown(flags, point); }

BOOL CMainDlg::OnEraseBkgnd(CDC* dc) { return CFrameDlg::OnEraseBkgnd(dc); }

void CMainDlg::OnDestroy() { CFrameDlg::OnDestroy(); }

void CMainDlg::OnTimer(UINT_PTR) {}

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) { CFrameDlg::OnSysCommand(id, lParam); }

void CMainDlg::OnSpotsButton() {}
void CMainDlg::OnUsersButton() {}

LRESULT CMainDlg::OnC2AMsg(WPARAM wParam, LPARAM) {
    CC2AMsgLogic::GetInstance().HandleC2AMsg(reinterpret_cast<CC2AMsg*>(wParam));
    return 0;
}

LRESULT CMainDlg::OnCapResult(WPARAM wParam, LPARAM lParam) {
    CCapLogic::GetInstance().HandleCapASyncMsg(static_cast<NStatusDefs::ECStatus>(wParam), lParam);
    return 0;
}

LRESULT CMainDlg::OnCapReport(WPARAM wParam, LPARAM) {
    // The technician window's transaction reports: nobody shows them yet.
    delete reinterpret_cast<CProtocolReport*>(wParam);
    return 0;
}

LRESULT CMainDlg::OnImEvent(WPARAM wParam, LPARAM lParam) {
    CCapLogic::GetInstance().HandleImAsyncMsg(wParam, reinterpret_cast<InstantMessaging::MsgInfo_t*>(lParam));
    return 0;
}

LRESULT CMainDlg::OnOpenCreateAccount(WPARAM, LPARAM) { return 0; }
