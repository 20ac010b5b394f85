// The main window's menus and commands, its close, session-end and power
// events, the tray notices' results, the keep-alive of the engine sessions
// and the preferences pushed to the engine after a log-in.
#include <string>

#include "CBaseMsgBox.h"
#include "CBrowserDlg.h"
#include "CC2AMsgManager.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCaptiveConnectSupport.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CKeepAliveWorker.h"
#include "CLogger.h"
#include "CMacAddr.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "COptDlg.h"
#include "CPartnerApiSingleton.h"
#include "CPremiumBalancePoller.h"
#include "CProperty.h"
#include "CTechWinDlg.h"
#include "CTraySupport.h"
#include "CSendHit.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "CZuvoHiddenSpotDlg.h"
#include "CZuvoPreferredSpotsDlg.h"
#include "CZuvoPremiumAccountDetailsDlg.h"
#include "CZuvoWiFiProvider.h"
#include "CAboutDlg.h"
#include "DesktopDialogs.h"
#include "NConductorGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "RunningWindow.h"
#include "SGuiAPInfo.h"
#include "platform/Text.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/COleDateTime.h"
#include "platform/ui/afx/CWaitCursor.h"

namespace {

constexpr unsigned kCommandsFileId = 305;
constexpr unsigned kTraceLoginCommand = 785;
constexpr unsigned kTracePowerEvent = 787;
constexpr unsigned kTraceBatteryLow = 789;
constexpr unsigned kTraceOtherPowerEvent = 790;
constexpr unsigned kTraceSessionEnd = 791;
constexpr unsigned kTraceExit = 793;

void Trace(unsigned line, unsigned id) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kCommandsFileId, line, LOG_LEVEL_TRACE, id, "");
}

void Trace(unsigned line, unsigned id, int value) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kCommandsFileId, line, LOG_LEVEL_TRACE, id, "%d|", value);
}

// The menu's commands.
constexpr UINT kCmdExit = 32967;
constexpr UINT kCmdProfile = 32972;
constexpr UINT kCmdLogin = 32974;
constexpr UINT kCmdCommunity = 32998;
constexpr UINT kCmdOptions = 32999;
constexpr UINT kCmdWhatIsNew = 33001;
constexpr UINT kCmdDisclaimer = 33002;
constexpr UINT kCmdHelpPages = 33006;
constexpr UINT kCmdAbout = 33008;
constexpr UINT kCmdSortSpots = 33022;
constexpr UINT kCmdSortSpotsLast = 33023;
constexpr UINT kCmdRegister = 33049;
constexpr UINT kCmdDisconnect = 33052;
constexpr UINT kCmdDiagMode = 33053;
constexpr UINT kCmdSortUsers = 33068;
constexpr UINT kCmdSortUsersLast = 33069;
constexpr UINT kCmdToolbar = 33078;
constexpr UINT kCmdPremiumAccount = 33083;
constexpr UINT kCmdAccountLink = 33084;
constexpr UINT kCmdRechargeLink = 33085;
constexpr UINT kCmdPremiumHelp = 33086;
constexpr UINT kCmdSupportLink = 33087;
constexpr UINT kCmdHiddenSpot = 33088;
constexpr UINT kCmdKnownSpots = 33089;
constexpr UINT kCmdRemoveCredentials = 33091;
constexpr UINT kCmdCreateAccount = 33093;
// The window's buttons.
constexpr UINT kMapButton = 1393;
constexpr UINT kBrowserButton = 1394;
constexpr UINT kWebButton = 1395;
constexpr UINT kCollapseButton = 1397;
constexpr UINT kCaptionLink = 1611;
constexpr UINT kCaptionText = 1399;

// Web pages.
constexpr int kPageHelp = 4;
constexpr int kPageWhatIsNew = 5;
constexpr int kPageSpots = 16;
constexpr int kPageCommunity = 44;
constexpr int kPageBrowser = 73;
constexpr int kPagePremiumHelp = 80;
constexpr UINT kBrowserCaption = 289;

constexpr UINT kLoginText = 24;
constexpr UINT kLogoutQuestion = 27;
constexpr UINT kNoCommunity = 65;
constexpr UINT kNeedsNetwork = 286;
constexpr UINT kLogInForSpots = 39;
constexpr UINT kLogInForCommunity = 41;
constexpr UINT kWizardOpen = 234;
constexpr UINT kEngineStopped = 1830;
constexpr UINT kLogoutBoxTemplate = 559;
// The registration result that ended the wizard.
constexpr WORD kRegistrationDone = 71;

// Keep-alives after which a log switch the engine has not stored gives
// way to the machine's value.
constexpr int kDiagAskedTicks = 3;

constexpr const WCHAR* kMinToTrayVal = u"Min to Tray";
constexpr const WCHAR* kOptimizerSortVal = u"Optimizer Sort";
constexpr const WCHAR* kUsersSortVal = u"Users Sort";
constexpr const WCHAR* kBringToFocusVal = u"Bring to focus";
constexpr const WCHAR* kCrashMagicVal = u"Crash Magic Number";
constexpr const WCHAR* kBandwidthVal = u"Bandwidth";
constexpr const WCHAR* kRegWizardVal = u"ShowRegisterationWizard";
constexpr const WCHAR* kUpgradeVal = u"ZuvoUpgrade";

DWORD UserKeyValue(const WCHAR* name) { return CProperty(name, u""); }
DWORD AppValue(const WCHAR* name) { return CProperty(name, NRegEntries::APP_PROP_PATH); }

void OpenWebPage(int page) {
    if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(page)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(kNeedsNetwork);
}

bool HasNetwork() {
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    return model.GetIsInternet() || model.IsLanConnected();
}

void EnableItem(CMenu& menu, UINT id, bool enable) {
    menu.EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

// --- Menus -------------------------------------------------------------------

void CMainDlg::OnInitMenuPopup(CMenu* menu, UINT, BOOL sysMenu) {
    if (!menu || sysMenu) return;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    bool loggingIn = model.IsLoggingIn();
    if (model.GetIsRegSuccess() == kRegistrationDone) {
        m_bRegWizardOpen = false;
        loggingIn = false;
    }
    const bool userLogin = NConductorGlobals::IsUserLogin();
    const bool connected = model.IsConnectedAP();
    const bool community = model.IsCAPConnected();
    menu->ModifyMenu(kCmdLogin, MF_BYCOMMAND | MF_STRING, kCmdLogin,
                     loggingIn || !userLogin ? NResMan::LoadResString(kLoginText).GetString() : u"Logout");
    EnableItem(*menu, kCmdDisconnect, connected);
    EnableItem(*menu, kCmdProfile, userLogin && !loggingIn);
    EnableItem(*menu, kCmdLogin, (model.IsLanConnected() || connected) && !loggingIn && community);
    for (UINT id : {kCmdSortSpots, kCmdSortSpotsLast, kCmdOptions}) EnableItem(*menu, id, true);
    EnableItem(*menu, kCmdCommunity, connected && !loggingIn && community);
    EnableItem(*menu, kCmdSortUsers, userLogin);
    EnableItem(*menu, kCmdSortUsersLast, userLogin);
    EnableItem(*menu, kCmdRegister, !m_bRegWizardOpen);
    CZuvoApp* app = GetZuvoApp();
    EnableItem(*menu, kCmdDisclaimer,
               !CCapLogic::GetInstance().UsrPrefsLocked() && app && app->GetTrayState() != CZuvoApp::TRAY_CONNECTING);
    // The toolbars' look-up reads the registry and the browsers' folders:
    // not for every menu.
    if (menu->GetMenuState(kCmdToolbar, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
        if (m_nToolbarMissing < 0) RefreshToolbarMissing();
        EnableItem(*menu, kCmdToolbar, m_nToolbarMissing == 1);
    }

    const bool premium = model.GetPremiumAccount();
    menu->ModifyMenu(kCmdPremiumAccount, MF_BYCOMMAND | MF_STRING, kCmdPremiumAccount,
                     premium ? u"Edit Account" : u"Activate Account");
    EnableItem(*menu, kCmdCreateAccount, !premium);
    EnableItem(*menu, kCmdAccountLink, premium);
    EnableItem(*menu, kCmdRechargeLink, premium);
    const CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP();
    bool premiumSpot = false;
    if (ap) {
        const auto hold = model.Hold();
        premiumSpot = ap->m_premium;
    }
    EnableItem(*menu, kCmdRemoveCredentials, premium && !premiumSpot);

    const UINT first = menu->GetMenuItemID(0);
    if (first == kCmdCommunity || first == kCmdToolbar) {
        // The machine's value, which the engine keeps.
        if (m_nDiagMode < 0) RefreshDiagMode();
        menu->CheckMenuItem(kCmdDiagMode, MF_BYCOMMAND | (m_nDiagMode == 1 ? MF_CHECKED : MF_UNCHECKED));
    } else if (first == kCmdSortSpots) {
        ReadSortOrders();
        menu->CheckMenuRadioItem(kCmdSortSpots, kCmdSortSpotsLast,
                                 kCmdSortSpots + (m_nSpotsSort <= 1 ? m_nSpotsSort : 0), MF_BYCOMMAND);
    } else if (first == kCmdSortUsers) {
        ReadSortOrders();
        menu->CheckMenuRadioItem(kCmdSortUsers, kCmdSortUsersLast,
                                 kCmdSortUsers + (m_nUsersSort <= 1 ? m_nUsersSort : 0), MF_BYCOMMAND);
    }
}

void CMainDlg::RefreshDiagMode() {
    // The machine's value, which the engine writes; the user hive's copy
    // is only a default nobody switches.
    const int stored = static_cast<DWORD>(
                           CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH)) == 1
                           ? 1
                           : 0;
    // A switch just asked for shows until the engine has stored it; one it
    // never stores (refused, or the service gone) gives way to the
    // machine's value after a few keep-alives.
    if (m_nDiagAsked >= 0 && stored != m_nDiagAsked && ++m_nDiagAskedTicks < kDiagAskedTicks) return;
    m_nDiagAsked = -1;
    m_nDiagMode = stored;
}

void CMainDlg::RefreshToolbarMissing() { m_nToolbarMissing = IsToolbarMissing() ? 1 : 0; }

void CMainDlg::ReadSortOrders() {
    std::u16string key = NRegEntries::PropUserId();
    if (m_bSortsRead && key == m_SortsKey) return;
    m_nSpotsSort = UserKeyValue(kOptimizerSortVal);
    m_nUsersSort = UserKeyValue(kUsersSortVal);
    m_SortsKey = std::move(key);
    m_bSortsRead = true;
}

// --- Commands ----------------------------------------------------------------

void CMainDlg::OnMenuCommand(UINT id) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    // Each command checks its condition again: it may have changed since
    // the menu opened.
    switch (id) {
    case kCmdDisconnect:
        // The spots view's disconnect: the mode buttons show the manual mode.
        if (model.IsConnectedAP() && m_SpotsView.m_hWnd)
            m_SpotsView.SendMessage(WM_COMMAND, COptimizerView::CMD_DISCONNECT, 0);
        break;
    case kCmdLogin: LoginOrLogout(); break;
    case kCmdProfile:
        if (!model.IsLoggingIn() && NConductorGlobals::IsUserLogin() &&
            NZuvoWeb::GoToProfilePage(CUserPrefs::GetInstance().GetUserID()) == NZuvoWeb::WEB_ERR_NO_NETWORK)
            NMsgBox::ShowInfoMsg(kNeedsNetwork);
        break;
    case kCmdRegister:
        if (m_bRegWizardOpen) {
            NMsgBox::ShowInfoMsg(kWizardOpen);
            break;
        }
        SetLoginControls(false);
        OpenRegistrationWizard(true);
        break;
    case kCmdExit: ExitProgram(); break;
    case kCmdHelpPages: OpenWebPage(kPageHelp); break;
    case kCmdWhatIsNew: OpenWebPage(kPageWhatIsNew); break;
    case kCmdAbout: {
        CAboutDlg about;
        about.DoModal();
        break;
    }
    case kCmdOptions: OpenOptions(); break;
    case kCmdSortSpots:
    case kCmdSortSpotsLast:
        CProperty(kOptimizerSortVal, id - kCmdSortSpots, true, u"");
        m_bSortsRead = false;
        if (m_SpotsView.List().m_hWnd) m_SpotsView.List().ReloadSortOrder();
        break;
    case kCmdSortUsers:
    case kCmdSortUsersLast:
        CProperty(kUsersSortVal, id - kCmdSortUsers, true, u"");
        m_bSortsRead = false;
        m_UsersView.ApplyUsersSort();
        break;
    case kCmdDiagMode: {
        // The engine keeps the machine's value; the desktop asks it to
        // switch what the menu showed, and the menu shows the switch at once.
        if (m_nDiagMode < 0) RefreshDiagMode();
        const bool enable = m_nDiagMode != 1;
        if (!CZuvoApp::Queue().EnableLogs(enable)) break;
        m_nDiagMode = enable ? 1 : 0;
        m_nDiagAsked = m_nDiagMode;
        m_nDiagAskedTicks = 0;
        break;
    }
    case kMapButton:
    case kCmdCommunity:
    case kWebButton: {
        const bool community = id != kWebButton;
        if (NConductorGlobals::IsUserLogin()) {
            OpenWebPage(community ? kPageCommunity : kPageSpots);
            break;
        }
        NMsgBox::ShowInfoMsg(community ? kLogInForCommunity : kLogInForSpots);
        if (AppValue(kBandwidthVal) == 0) {
            SetLoginControls(false);
            OpenRegistrationWizard(false);
        }
        break;
    }
    case kBrowserButton:
        if ((::GetKeyState(VK_SHIFT) & 0x8000) && (::GetKeyState(VK_CONTROL) & 0x8000)) {
            OpenTechWindow();
        } else if (HasNetwork()) {
            CWaitCursor wait;
            static CBrowserDlg* s_browser = nullptr;
            if (!s_browser) s_browser = new CBrowserDlg(kPageBrowser, kBrowserCaption, this);
            s_browser->Open(0, this);
        } else {
            NMsgBox::ShowInfoMsg(kNeedsNetwork);
        }
        break;
    case kCmdCreateAccount:
        if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->PostMessage(WM_OPEN_CREATE_ACCOUNT, 0, 0);
        else PostMessage(WM_OPEN_CREATE_ACCOUNT, 0, 0);
        break;
    case kCmdPremiumAccount: {
        CZuvoPremiumAccountDetailsDlg premium(CWiFiProviderFactory::GetDefaultProvider());
        premium.DoModal();
        PostMessage(WM_BALANCE_CHANGED, 0, 0);
        break;
    }
    case kCmdAccountLink:
    case kCmdRechargeLink:
    case kCmdSupportLink: OpenPremiumLink(id); break;
    case kCmdRemoveCredentials:
        if (!model.GetPremiumAccount()) break;
        if (NMsgBox::ShowQueMB(u"Your premium account credentials will be removed from Zuvo. Automatic login to "
                               u"Premium spots will not be available. Continue?",
                               false)) {
            CZuvoApp::Queue().RemoveAutoLoginCred(CMacAddr(), CWiFiProviderFactory::GetDefaultProvider());
            model.SetPremiumAccount(false);
            PostMessage(WM_BALANCE_CHANGED, 0, 0);
        }
        break;
    case kCmdPremiumHelp: OpenWebPage(kPagePremiumHelp); break;
    case kCmdHiddenSpot: {
        CZuvoHiddenSpotDlg hidden;
        hidden.DoModal();
        break;
    }
    case kCmdKnownSpots: {
        CZuvoPreferredSpotsDlg known;
        known.DoModal();
        break;
    }
    case kCmdToolbar:
        if (IsToolbarMissing()) OpenToolbarOffer(false);
        RefreshToolbarMissing();
        break;
    case kCollapseButton: ToggleHeader(); break;
    default: break;  // 33092 and the rest: nothing
    }
}

void CMainDlg::LoginOrLogout() {
    Trace(__LINE__, kTraceLoginCommand);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (!model.IsCAPConnected()) {
        NMsgBox::ShowWarnMB(kNoCommunity, u"", false);
        return;
    }
    if (model.IsLoggingIn()) return;
    if (NConductorGlobals::IsUserLogin()) {
        CTwoButMsgBox box(kLogoutQuestion, u"Logout Warning", eButtonsYesNo, eMsgBoxType2, false, kLogoutBoxTemplate);
        if (box.DoModal() != IDOK) return;
        m_ProfileHeader.SetRank(0);
        m_ProfileHeader.SetMappedSpots(0);
        SetLoginControls(false);
        CSpotsMan::GetInstance().Clear();
        CUsersMan::GetInstance().Clear();
        m_LoginHeader.LoginAsGuest();
    } else if (m_bHeaderCollapsed) {
        ToggleHeader();
    }
}

void CMainDlg::OpenOptions() {
    if (m_pOptDlg) return;
    CCapLogic::GetInstance().LoadTempUserPrefs();
    COptDlg options(this);
    m_pOptDlg = &options;
    options.DoModal();
    m_pOptDlg = nullptr;
}

void CMainDlg::EnableOptionsButtons(bool enable) {
    if (m_pOptDlg) m_pOptDlg->EnableButtons(enable);
}

void CMainDlg::OpenPremiumLink(UINT command) {
    CWaitCursor wait;
    IWiFiProvider* providers = CWiFiProviderFactory::GetWiFiProviderFactory();
    if (!providers) return;
    const std::u16string name = CWiFiProviderFactory::GetDefaultProvider();
    IWiFiProviderData* data = providers->GetProviderData(name);
    if (!data) return;
    if (command == kCmdSupportLink || command == 0) {
        const std::u16string link = command == 0 ? data->GetCreateAccountLink() : data->GetSupportLink();
        if (!link.empty()) OpenProviderLink(link.c_str());
        return;
    }
    bool set = false;
    if (!CZuvoApp::Queue().IsAutoLoginCredSet(CMacAddr(), set) || !set) return;
    std::string user;
    std::string password;
    bool shared = false;
    if (!CZuvoApp::Queue().GetAutoLoginCred(CMacAddr(), name, user, password, shared) || user.empty()) return;
    const std::u16string link = command == kCmdAccountLink ? data->GetAccountLink() : data->GetRechargeLink();
    if (!link.empty()) OpenProviderLink(link.c_str(), user, password);
    NDesktopDialogs::Wipe(password);
}

LRESULT CMainDlg::OnOpenCreateAccount(WPARAM, LPARAM) {
    OpenPremiumLink(0);
    return 0;
}

// --- Links of the caption ----------------------------------------------------

void CMainDlg::OnLinkClicked(UINT controlId) {
    if (controlId == kCaptionText) {
        ToggleHeader();
        m_CollapseButton.Invalidate();
        return;
    }
    if (controlId != kCaptionLink) return;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    switch (m_nCaptionType) {
    case 1:
        if (!model.IsLoggingIn()) {
            SetLoginControls(false);
            OpenRegistrationWizard(false);
        }
        break;
    case 2:
        if (!m_LoginHeader.IsWindowVisible()) {
            m_LoginHeader.OnEnter();
            if (!m_LoginHeader.IsWindowVisible() && m_bHeaderCollapsed) {
                ToggleHeader();
                m_CollapseButton.Invalidate();
            }
        }
        break;
    case 3:
        if (NZuvoWeb::GoToProfilePage(CUserPrefs::GetInstance().GetUserID()) == NZuvoWeb::WEB_ERR_NO_NETWORK)
            NMsgBox::ShowInfoMsg(kNeedsNetwork);
        break;
    default: break;
    }
}

// --- Close, exit, session end ------------------------------------------------

void CMainDlg::OnClose() {
    m_bVisible = false;
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_HIDE);
}

void CMainDlg::OnCancel() {
    // The dialog's cancel (Escape) would end the modal loop, which is the
    // program's run: only the exit command ends it.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

LRESULT CMainDlg::OnDisconnectSpot(WPARAM, LPARAM) {
    // The spots view's disconnect command, as the main menu's.
    m_SpotsView.SendMessage(WM_COMMAND, COptimizerView::CMD_DISCONNECT, 0);
    return 0;
}

void CMainDlg::OnActivateApp(BOOL active, DWORD threadId) {
    CZuvoApp* app = GetZuvoApp();
    if (app && app->GetTrayState() == CZuvoApp::TRAY_EXITING) return;
    CFrameDlg::OnActivateApp(active, threadId);
}

BOOL CMainDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (m_bBannerConfigured && m_bBannerPlaceholder) {
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        if (GetBannerRect().PtInRect(point)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
    }
    return CFrameDlg::OnSetCursor(wnd, hitTest, message);
}

void CMainDlg::ExitProgram() {
    CProperty(kBringToFocusVal, m_bVisible && IsWindowVisible() ? 1 : 0, true, NRegEntries::APP_PROP_PATH);
    ShowWindow(SW_HIDE);
    if (m_pTechWin && m_pTechWin->m_hWnd) m_pTechWin->ShowWindow(SW_HIDE);
    NRunningWindow::Publish(CZuvoApp::APP_CLASS_NAME, nullptr);
    if (CZuvoApp* app = GetZuvoApp()) app->SetTrayState(CZuvoApp::TRAY_EXITING);
    CConductorMan::GetInstance().SetConductorExiting();
    m_bExiting = true;
    CCapMan::GetInstance().CancelCall();
    Trace(__LINE__, kTraceExit);
    CloseDown();
    // The window's modal loop is the program's main loop.
    EndDialog(IDCANCEL);
}

void CMainDlg::CloseDown() {
    if (m_bClosedDown) return;
    m_bClosedDown = true;
    m_pKeepAlive.reset();
    CloseDownTray();
    CCaptiveConnectSupport::TerminateInstance();
    CDialogBox::CloseAllModelessDlgs();
    CPremiumBalancePoller::StopInstance();
    CProperty(CFrameDlg::REG_SIZE_STATE_VAL, 0, true, NRegEntries::APP_PROP_PATH);
}

void CMainDlg::OnEndSession(BOOL ending) {
    // A cancelled end leaves the program as it was.
    if (!ending) return;
    Trace(__LINE__, kTraceSessionEnd);
    CConductorMan::GetInstance().SetConductorExiting();
    m_bExiting = true;
    CCapMan::GetInstance().CancelCall();
    CloseDown();
    // The process ends after this message without its exit: a session's
    // end is a clean end, and the next start keeps no crash logs.
    CProperty(kCrashMagicVal, 0, true, NRegEntries::APP_PROP_PATH);
    CFrameDlg::OnEndSession(ending);
}

// --- Power events, timers, the engine's session ------------------------------

LRESULT CMainDlg::OnPowerBroadcast(WPARAM event, LPARAM) {
    Trace(__LINE__, kTracePowerEvent, static_cast<int>(event));
    if (event == PBT_APMBATTERYLOW) {
        Trace(__LINE__, kTraceBatteryLow);
    } else if (event != PBT_APMRESUMECRITICAL && event != PBT_APMRESUMESUSPEND && event != PBT_APMPOWERSTATUSCHANGE &&
               event != PBT_APMQUERYSUSPEND && event != PBT_APMSUSPEND) {
        Trace(__LINE__, kTraceOtherPowerEvent);
    }
    if (event == PBT_APMRESUMECRITICAL || event == PBT_APMRESUMESUSPEND) {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.ResetRoamFailedCounter();
        model.SetStartupTime();
        CC2AMsgManager::GetInstance().Init();
        RefreshSpots(true);
        // A notice shown before the sleep speaks of a network the machine
        // may no longer see.
        CTraySupport::GetInstance().CancelPremiumNotice();
        CTraySupport::GetInstance().CloseNotice();
        OnRefreshList();
    }
    return TRUE;
}

void CMainDlg::OnCommandTimer(UINT_PTR id) {
    if (id == TIMER_USERS_REFRESH) {
        KillTimer(TIMER_USERS_REFRESH);
        m_UsersView.StopAnimation();
        return;
    }
    if (id != TIMER_KEEP_ALIVE) return;
    RefreshDiagMode();
    if (m_nToolbarMissing >= 0) RefreshToolbarMissing();
    CZuvoApp* app = GetZuvoApp();
    if (!app || !app->IsSdkInitialized() || m_bClosedDown) return;
    if (!m_pKeepAlive) {
        const HWND window = m_hWnd;
        m_pKeepAlive = std::make_unique<CKeepAliveWorker>(
            [] {
                const bool partner = CPartnerApiSingleton::GetInstance().KeepAlive();
                const bool insider = CInsiderApiSingleton::GetInstance().KeepAlive();
                return partner && insider;
            },
            [window](bool alive) { ::PostMessageW(window, WM_ENGINE_SESSION, alive ? 1 : 0, 0); });
    }
    // A keep-alive still running is not doubled.
    m_pKeepAlive->Request();
}

LRESULT CMainDlg::OnEngineSession(WPARAM back, LPARAM) {
    if (m_bExiting) return 0;
    if (!back) {
        if (m_bEngineLost) return 0;
        m_bEngineLost = true;
        if (CZuvoApp* app = GetZuvoApp()) app->SetTrayState(CZuvoApp::TRAY_IDLE);
        if (m_SpotsView.m_hWnd) m_SpotsView.EnableWindow(FALSE);
        NMsgBox::ShowWarnMB(NResMan::LoadResString(kEngineStopped).GetString());
        return 0;
    }
    if (!m_bEngineLost) return 0;
    m_bEngineLost = false;
    if (m_SpotsView.m_hWnd) m_SpotsView.EnableWindow(TRUE);
    // What the user set while the service was down reaches it now.
    CC2AMsgManager::GetInstance().Init();
    // The list just read again is the started service's own: the network it
    // took up shows joined (a forced refresh would drop it, and a service
    // that settled before this session came back tells nothing more), and
    // without one the network of the service that went is no longer shown.
    RefreshSpots(false);
    ApplyUserPreferences();
    // A service that started again knows no user: the log-in of the
    // program's start is made again.
    if (m_SpotsView.m_hWnd) m_SpotsView.PostMessage(COptimizerView::WM_STARTUP_LOGIN, 0, 0);
    return 0;
}

LRESULT CMainDlg::OnShowSpotsMessage(WPARAM, LPARAM) {
    m_UsersButton.Check(false);
    m_SpotsButton.Check(true);
    ShowSpotsPage();
    return 0;
}

LRESULT CMainDlg::OnBalanceChanged(WPARAM, LPARAM) {
    RefreshConnStatusPanel();
    return 0;
}

// --- Start-up offers and the preferences after a log-in ----------------------

LRESULT CMainDlg::OnRegistrationCheck(WPARAM, LPARAM) {
    CProperty wizard(kRegWizardVal, NRegEntries::APP_PROP_PATH);
    CProperty upgrade(kUpgradeVal, NRegEntries::APP_PROP_PATH);
    const DWORD showWizard = wizard;
    const DWORD upgraded = upgrade;
    CSendHit::GetInstance().SetApplicationUpgraded(upgraded != 0);
    CString loginKey = NRegEntries::APP_PROP_PATH;
    loginKey += u"\\Login";
    WCHAR stored[8] = {};
    const bool hasLogin = CProperty(u"", loginKey.GetString()).GetStr(stored, 8) && stored[0] != 0;
    if (!hasLogin && (showWizard == 1 || upgraded == 1)) {
        OpenRegistrationWizard(false);
        CSendHit::GetInstance().SetShowUserRegistration(true);
    }
    wizard.Set(static_cast<DWORD>(0));
    upgrade.Set(static_cast<DWORD>(0));
    return 0;
}

void CMainDlg::ApplyUserPreferences() {
    auto def = [](const WCHAR* name, DWORD value) { CProperty(name, value, false, u""); };
    def(u"Show InAcce APs", 1);
    def(u"Show Share Users First", 1);
    def(kOptimizerSortVal, 0);
    def(u"Share Sort", 0);
    def(kUsersSortVal, 0);
    def(kMinToTrayVal, 1);
    def(u"Added As Friend", 1);
    def(u"Auto open browser", 1);
    def(u"Auto other", CConfiguration::GetDefAutoConnectToOther() ? 1 : 0);
    def(u"Auto accept terms", CConfiguration::GetDefAutoConnectToAccept() ? 1 : 0);
    def(u"Auto credentials", CConfiguration::GetDefAutoConnectToCredentials() ? 1 : 0);
    def(u"Detect accept terms", CConfiguration::GetDefAutoDetectAccept() ? 1 : 0);
    def(u"Detect credentials", CConfiguration::GetDefAutoDetectCredentials() ? 1 : 0);
    def(u"Store credentials", 0);
    for (int i = 0; i < COptAdvView::TIMEOUTS; ++i)
        def(COptAdvView::NAMES[i], static_cast<DWORD>(COptAdvView::DEFAULTS[i]));
    auto flag = [](const WCHAR* name) { return UserKeyValue(name) == 1; };
    int timeouts[COptAdvView::TIMEOUTS];
    for (int i = 0; i < COptAdvView::TIMEOUTS; ++i) timeouts[i] = COptAdvView::ReadTimeout(i);
    CZuvoApp::Queue().SetPreferences(flag(u"Auto other"), flag(u"Auto accept terms"), flag(u"Auto credentials"),
                                     flag(u"Detect accept terms"), flag(u"Detect credentials"),
                                     flag(u"Store credentials"), timeouts[0], timeouts[1], timeouts[2], timeouts[3],
                                     timeouts[4], timeouts[5], timeouts[6], timeouts[7], timeouts[8]);
    COptGenView::ResetUpdateCheckDefaults();
    COptAcctSetView::SetPrivacyDefaults();
    COptNotifView::SetNotifDefaults();
}
