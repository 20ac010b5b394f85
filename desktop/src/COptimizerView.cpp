#include "COptimizerView.h"

#include <cstdlib>
#include <optional>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CCapMan.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CTraySupport.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NConductorGlobals.h"
#include "NGuiGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SpotDrawing.h"
#include "platform/Text.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWinThread.h"
#include "platform/ui/afx/ControlNotify.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr unsigned kSpotViewsFileId = 1163;
constexpr unsigned kTraceStartupLogin = 767;
constexpr unsigned kTraceNoPassword = 768;
constexpr unsigned kTraceNoProfile = 769;
constexpr unsigned kTraceLoginUser = 770;
constexpr int kGap = 5;
// A record's connection status after its connection failed.
constexpr int kFailedState = 4;
constexpr int kPartitionPage = 14;
constexpr int kPartitionPicturePage = 24;
// Commands the view passes on to the main window.
constexpr UINT kPremiumSpotCommand = 33052;
constexpr UINT kBalanceCommand = 33084;
constexpr UINT kOpenCreateAccount = WM_USER + 27;
constexpr UINT kModeChanged = WM_USER + 26;

COptimizerView* s_pView = nullptr;

void Trace(unsigned line, unsigned id, const CString& name) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kSpotViewsFileId, line, LOG_LEVEL_TRACE, id, "%s|",
                     zuvo::text::NarrowLossy(name.Str()).c_str());
}

void Trace(unsigned line, unsigned id) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kSpotViewsFileId, line, LOG_LEVEL_TRACE, id, "");
}

CMainDlg* MainDlg() { return dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg); }

CODMenu* AppMenu() {
    CMainDlg* main = MainDlg();
    return main ? &main->Menu() : nullptr;
}

// A disabled button keeps its check: it is enabled while the check changes.
void SetButton(CODButton& button, bool checked, bool enabled) {
    if (!button.m_hWnd) return;
    button.EnableWindow(TRUE);
    button.Check(checked);
    button.EnableWindow(enabled ? TRUE : FALSE);
}

void SetTrayState(int state) {
    if (CZuvoApp* app = GetZuvoApp()) app->SetTrayState(state);
}

}  // namespace

// ---- CAPListView ----

BEGIN_MESSAGE_MAP(CAPListView, CBaseForm)
    ON_WM_SIZE()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(33036, &CAPListView::OnSpotPage)
    ON_COMMAND(33079, &CAPListView::OnEditLogin)
    ON_COMMAND(33081, &CAPListView::OnEnterLogin)
    ON_COMMAND(33080, &CAPListView::OnRemoveLogin)
    ON_COMMAND(IDC_1005, &CAPListView::OnAutoClicked)
    ON_COMMAND(IDC_1006, &CAPListView::OnManualClicked)
    ON_COMMAND(IDC_1007, &CAPListView::OnStartClicked)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CAPListView::OnToolTipText)
END_MESSAGE_MAP()

CAPListView::CAPListView(UINT templateId) : CBaseForm(templateId, 0, 0xFFFFFF) {}

CAPListView::~CAPListView() {
    // The list's rows point into its own row objects: the window goes first.
    if (m_List.m_hWnd) m_List.DestroyWindow();
}

void CAPListView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) OnFirstDraw();
    if (!dc) return;
    m_StatusPanel.Paint(dc);
    m_Summary.Paint(dc);
}

void CAPListView::OnFirstDraw() {
    LoadSpotPictures();
    SubClass(m_List, IDC_1461);
    SubClass(m_NoSpots, IDC_1720);
    SubClass(m_AutoButton, IDC_1005);
    SubClass(m_ManualButton, IDC_1006);
    SubClass(m_StartButton, IDC_1007);
    SubClass(m_Placeholder, IDC_1615);
    if (m_NoSpots.m_hWnd) {
        m_NoSpots.SetBitmap(IDB_387, true, false);
        m_NoSpots.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_NoSpots.ShowWindow(SW_HIDE);
    }
    m_AutoButton.SetImages(IDB_421, IDB_420, 0, IDB_420, 0, 0);
    m_AutoButton.SetFadeEnable(false);
    SetButton(m_AutoButton, true, false);
    SetToolTipText(m_AutoButton, IDS_731);
    m_ManualButton.SetImages(IDB_409, IDB_408, 0, IDB_408, 0, 0);
    m_ManualButton.SetFadeEnable(false);
    SetButton(m_ManualButton, false, true);
    SetToolTipText(m_ManualButton, IDS_732);
    m_StartButton.SetImages(IDB_372, IDB_373, 0, 0, 0, 0);
    SetToolTipText(m_StartButton, IDS_746);
    if (m_List.m_hWnd) {
        m_List.SetFocus();
        if (m_List.GetCount() > 4) m_List.Select(1, TRUE);
    }
    m_StatusPanel.SetOwner(this);
    m_Summary.SetOwner(this);
    EnableToolTips(TRUE);
    m_bControlsReady = true;
    LayoutChildren();
}

void CAPListView::LayoutChildren() {
    if (!m_hWnd || !m_bControlsReady) return;
    CRect client;
    GetClientRect(&client);
    m_StatusPanel.Layout(CRect(2, 0, client.right - 2, CConnStatusPanel::HEIGHT));
    m_Summary.Layout(client);
    const int buttonsTop = CConnStatusPanel::HEIGHT + kGap;
    const auto sizeOf = [](UINT id) {
        CBaseBitmap b;
        b.LoadBitmapW(id);
        return CSize(b.IsValid() ? b.Width() : 24, b.IsValid() ? b.Height() : 24);
    };
    const CSize mode = sizeOf(IDB_421), start = sizeOf(IDB_372);
    int x = client.right - 2 - 2 * mode.cx - 2;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_AutoButton.m_hWnd) m_AutoButton.SetWindowPos(nullptr, x, buttonsTop, mode.cx, mode.cy, flags);
    x += mode.cx + 2;
    if (m_ManualButton.m_hWnd) m_ManualButton.SetWindowPos(nullptr, x, buttonsTop, mode.cx, mode.cy, flags);
    if (m_StartButton.m_hWnd) m_StartButton.SetWindowPos(nullptr, 3, buttonsTop, start.cx, start.cy, flags);
    const int listTop = buttonsTop + std::max<int>(mode.cy, start.cy) + kGap;
    const int listBottom = client.bottom - CSpotsSummaryPanel::HEIGHT;
    const CRect list(2, listTop, client.right - 2, std::max(listTop, listBottom));
    if (m_List.m_hWnd) {
        m_List.IgnoreRepaint(true);
        m_List.SetWindowPos(nullptr, list.left, list.top, list.Width(), list.Height(), flags);
        m_List.IgnoreRepaint(false);
    }
    // The no-spots picture sits in the middle of the list's place.
    const CSize picture = sizeOf(m_bDetailsExpanded ? IDB_386 : IDB_387);
    if (m_NoSpots.m_hWnd)
        m_NoSpots.SetWindowPos(nullptr, list.left + (list.Width() - picture.cx) / 2,
                               list.top + (list.Height() - picture.cy) / 2, picture.cx, picture.cy, SWP_NOACTIVATE);
    if (m_Placeholder.m_hWnd) m_Placeholder.ShowWindow(SW_HIDE);
    Invalidate();
}

void CAPListView::OnSize(UINT, int, int) { LayoutChildren(); }

BOOL CAPListView::OnEraseBkgnd(CDC* dc) {
    if (!dc) return FALSE;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, 0xFFFFFF);
    return TRUE;
}

void CAPListView::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnDrawItem(item);
        return;
    }
    if (m_AutoButton.m_hWnd) m_AutoButton.ShowWindow(SW_SHOW);
    if (m_ManualButton.m_hWnd) m_ManualButton.ShowWindow(SW_SHOW);
    CBaseForm::OnDrawItem(id, item);
}

void CAPListView::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
    if (item && item->CtlType == ODT_MENU) {
        if (CODMenu* menu = AppMenu()) menu->OnMeasureItem(item);
        return;
    }
    CBaseForm::OnMeasureItem(id, item);
}

void CAPListView::OnContextMenu(CWnd*, CPoint point) { m_StatusPanel.ShowContextMenu(point, this); }

void CAPListView::OnSpotPage() { m_StatusPanel.OpenSpotPage(); }

namespace {

// The connected spot (state 5), or none.
CRefCountPtr<SGuiAPInfo> ConnectedSpot() {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    return db.IsConnectedAP() ? db.GetConnectedAP() : CRefCountPtr<SGuiAPInfo>();
}

}  // namespace

void CAPListView::OnEditLogin() {
    CRefCountPtr<SGuiAPInfo> ap = ConnectedSpot();
    if (ap && CMainDlg::EditSpotCredentials(ap)) CZuvoApp::Queue().SetAutoLoginCredDlgState(ap, false);
}

void CAPListView::OnEnterLogin() {
    CRefCountPtr<SGuiAPInfo> ap = ConnectedSpot();
    if (ap && CMainDlg::AskSpotCredentials(ap)) CZuvoApp::Queue().SetAutoLoginCredDlgState(ap, false);
}

void CAPListView::OnRemoveLogin() {
    CRefCountPtr<SGuiAPInfo> ap = ConnectedSpot();
    if (ap) CMainDlg::RemoveSpotCredentials(ap);
}

INT_PTR CAPListView::OnToolHitTest(CPoint point, TTTOOLINFOW* info) const {
    if (m_StatusPanel.HitTestTool(point, info)) return info ? static_cast<INT_PTR>(info->uId) : 0;
    if (m_Summary.HitTestTool(point, info)) return info ? static_cast<INT_PTR>(info->uId) : 0;
    return CBaseForm::OnToolHitTest(point, info);
}

CString CAPListView::GetConnectedSpotTip() {
    CRefCountPtr<SGuiAPInfo> ap = ConnectedSpot();
    if (!ap) return CString();
    CString tip = NResMan::LoadResString(IDS_585);
    auto hold = CConductorDatabase::GetInstance().Hold();
    tip += GetSpotDescription(*ap, true);
    return tip;
}

CString CAPListView::GetPanelTipText(UINT toolId) {
    static constexpr std::pair<UINT, UINT> kTips[] = {
        {1, IDS_1777}, {2, IDS_1778}, {3, IDS_1774}, {4, IDS_1776},  {5, IDS_1775}, {8, IDS_689},  {9, IDS_673},
        {10, IDS_685}, {11, IDS_687}, {12, IDS_692}, {13, IDS_1779}, {14, IDS_752}, {15, IDS_753}, {16, IDS_754}};
    for (const auto& [id, text] : kTips)
        if (id == toolId) return NResMan::LoadResString(text);
    if (toolId == 7) {
        CRefCountPtr<SGuiAPInfo> ap = ConnectedSpot();
        if (!ap) return CString();
        CString name;
        {
            auto hold = CConductorDatabase::GetInstance().Hold();
            name = SsidText(ap->m_ssid);
        }
        return NResMan::FormatString(IDS_688, name.GetString());
    }
    return GetConnectedSpotTip();
}

BOOL CAPListView::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    if (!hdr) return FALSE;
    ::SendMessageW(hdr->hwndFrom, TTM_SETMAXTIPWIDTH, 0, MAX_TIP_WIDTH);
    m_TipText = GetPanelTipText(static_cast<UINT>(hdr->idFrom));
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    info->lpszText = const_cast<LPWSTR>(m_TipText.GetString());
    if (result) *result = 0;
    return TRUE;
}

// ---- COptimizerView ----

BEGIN_MESSAGE_MAP(COptimizerView, CAPListView)
    ON_MESSAGE(COptimizerView::WM_STARTUP_LOGIN, &COptimizerView::OnStartupLogin)
    ON_MESSAGE(COptimizerView::WM_MAP_CLICK, &COptimizerView::OnMapClick)
    ON_MESSAGE(COptimizerView::WM_LOCATE_CLICK, &COptimizerView::OnLocateClick)
    ON_MESSAGE(COptimizerView::WM_PARTITION_CLICK, &COptimizerView::OnPartitionClick)
    ON_MESSAGE(COptimizerView::WM_PREMIUM_OFFER_CLICK, &COptimizerView::OnPremiumOfferClick)
    ON_MESSAGE(COptimizerView::WM_PREMIUM_SPOT_CLICK, &COptimizerView::OnPremiumSpotClick)
    ON_MESSAGE(COptimizerView::WM_BALANCE_CLICK, &COptimizerView::OnBalanceClick)
    ON_WM_SETCURSOR()
    ON_COMMAND(COptimizerView::CMD_DISCONNECT, &COptimizerView::OnDisconnect)
END_MESSAGE_MAP()

COptimizerView::COptimizerView() : CAPListView(IDD_106) { s_pView = this; }

COptimizerView::~COptimizerView() {
    if (s_pView == this) s_pView = nullptr;
}

COptimizerView* COptimizerView::GetInstance() { return s_pView; }

CWnd* COptimizerView::MainWindow() const { return m_pMainWnd ? m_pMainWnd : AfxGetMainWnd(); }

void COptimizerView::OnFirstDraw() {
    CAPListView::OnFirstDraw();
    if (m_Placeholder.m_hWnd) m_Placeholder.ShowWindow(SW_HIDE);
    m_StatusPanel.Show();
    m_Summary.Show();
    SetModeButtons(!CConductorDatabase::GetInstance().IsManualMode());
    PostMessage(WM_STARTUP_LOGIN, 0, 0);
    RefreshSpots(false);
}

void COptimizerView::SetModeButtons(bool automatic) {
    if (!m_AutoButton.m_hWnd || !m_ManualButton.m_hWnd) return;
    SetButton(m_AutoButton, automatic, !automatic);
    SetButton(m_ManualButton, !automatic, automatic);
    m_Summary.SetAutomaticMode(automatic);
    m_Summary.Refresh();
}

void COptimizerView::ShowSpotsView() {
    SetModeButtons(!CConductorDatabase::GetInstance().IsManualMode());
    if (!m_hWnd) return;
    ShowWindow(SW_SHOW);
    UpdateWindow();
}

void COptimizerView::SetDetailsExpanded(bool headerCollapsed, const CRect& rc, int headerHeight) {
    if (headerCollapsed != m_bDetailsExpanded) {
        m_bDetailsExpanded = headerCollapsed;
        if (m_NoSpots.m_hWnd) m_NoSpots.SetBitmap(headerCollapsed ? IDB_386 : IDB_387, true, true);
    }
    const int grown = m_Place.OnHeader(*this, headerCollapsed, rc, headerHeight);
    if (grown != 0 && m_bInitialized) UpdateExpandCollapseResize(std::abs(grown), grown > 0);
    if (m_hWnd) Invalidate();
}

void COptimizerView::SetBrowserShown(bool shown, const CRect& rc, int height) {
    if (shown != m_bBrowserShown) {
        m_bBrowserShown = shown;
        if (m_List.m_hWnd) m_List.ShowBackImg(!shown);
    }
    const int grown = m_Place.OnStrip(*this, shown, rc, height);
    if (grown != 0 && m_bInitialized) UpdateShowIEControlResize(std::abs(grown), grown < 0);
    if (m_hWnd) Invalidate();
}

void COptimizerView::FocusList() {
    if (!m_hWnd || !IsWindowVisible()) return;
    if (m_List.m_hWnd && m_List.IsWindowVisible()) m_List.SetFocus();
    else SetFocus();
}

void COptimizerView::RefreshSpots(bool force) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    SetModeButtons(!db.IsManualMode());
    if (!m_bControlsReady || !m_List.m_hWnd || m_List.IsBusy()) return;
    m_List.SendMessage(WM_SETREDRAW, FALSE, 0);
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    db.GetGuiApInfoList(records);
    if (!records.empty()) {
        if (m_NoSpots.m_hWnd) m_NoSpots.ShowWindow(SW_HIDE);
        m_List.ShowWindow(SW_SHOW);
    } else {
        if (m_NoSpots.m_hWnd) m_NoSpots.ShowWindow(SW_SHOW);
        m_List.ShowWindow(SW_HIDE);
        SetTrayState(CZuvoApp::TRAY_IDLE);
        ClearConnectedSpot();
    }
    m_List.BeginRefresh();
    m_List.PurgeVanishedSpots(records);
    CSsid confirmName;
    const bool confirmOpen = CMainDlg::GetConfirmationSpotName(confirmName);
    bool confirmListed = false, connectedFound = false, connectingFound = false, anyConnected = false;
    // The panel's spot whose connection failed stays the panel's spot, which
    // then tells the failed step, until another spot is connected or being
    // connected (or a forced refresh).
    const CRefCountPtr<SGuiAPInfo> shown = db.GetConnectedAP();
    bool failedShown = false;
    CSsid connectedName;
    // The strip's counts are taken in the same pass, of the listed records.
    SGroupCounts counts;
    const bool categories = CConfiguration::GetUseCategories();
    for (const CRefCountPtr<SGuiAPInfo>& ap : records) {
        bool connected = false, connecting = false;
        SGroupCounts one;
        {
            auto hold = db.Hold();
            CountSpot(*ap, categories, one);
            if (confirmOpen && ap->m_ssid == confirmName) confirmListed = true;
            connected = ap->m_connectionState == 5;
            connecting = IsConnecting(*ap);
            if (ap.Get() == shown.Get() && ap->m_connectionState == kFailedState) failedShown = true;
            if (connected) {
                connectedName = ap->m_ssid;
                anyConnected = true;
            } else {
                ap->m_displayFlag1 = true;
            }
        }
        if (connected) connectedFound = SetConnectedSpot(ap);
        if (connecting) connectingFound = SetConnectedSpot(ap);
        if (m_List.AddOrUpdateSpot(ap)) counts.Add(one);
    }
    m_bConnectedFound = connectedFound;
    m_bConnectingFound = connectingFound;
    if (confirmOpen) CMainDlg::CloseStaleConfirmation(anyConnected, connectedName, confirmListed);
    if ((!connectedFound && !connectingFound && !failedShown) || force) ClearConnectedSpot();
    UpdateAppState();
    m_StatusPanel.Refresh();
    RedrawChangedCaptions();
    m_List.EndRefresh();
    UpdateGroupCounters(counts);
}

bool COptimizerView::SetConnectedSpot(const CRefCountPtr<SGuiAPInfo>& ap) {
    CConductorDatabase::GetInstance().SetConnectedAP(ap);
    m_StatusPanel.Show();
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(WM_SPOT_STAGE, static_cast<WPARAM>(ap ? ap->GetKey() : 0), 0);
    return true;
}

void COptimizerView::ClearConnectedSpot() {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    if (CRefCountPtr<SGuiAPInfo> current = db.GetConnectedAP()) {
        auto hold = db.Hold();
        current->m_changed = true;
        current->m_displayFlag1 = true;
    }
    CTraySupport::GetInstance().CloseNotice();
    db.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
}

void COptimizerView::RedrawChangedCaptions() {
    const bool rebuilt = m_List.RedrawChangedCaptions();
    m_List.SendMessage(WM_SETREDRAW, TRUE, 0);
    if (rebuilt) m_List.Invalidate();
    else m_List.Invalidate(FALSE);
}

void COptimizerView::SGroupCounts::Add(const SGroupCounts& other) {
    free += other.free;
    paid += other.paid;
    captive += other.captive;
    available += other.available;
    secured += other.secured;
    locked += other.locked;
}

void COptimizerView::CountSpot(const SGuiAPInfo& ap, bool categories, SGroupCounts& counts) {
    if (categories && ap.m_category != 0) {
        ++(ap.m_cost != 0 ? counts.paid : counts.free);
        return;
    }
    switch (ap.m_availability) {
    case 2:
    case 4:
    case 7: ++counts.available; break;
    case 3: ++(ap.m_preferred ? counts.secured : counts.locked); break;
    case 1:
    case 6: ++counts.secured; break;
    case 5: ++counts.captive; break;
    default: break;
    }
}

void COptimizerView::UpdateGroupCounters(const SGroupCounts& counts) {
    m_Summary.SetCounts(counts.free, counts.paid, counts.captive, counts.available, counts.secured, counts.locked);
    m_Summary.Refresh();
}

void COptimizerView::UpdateAppState() {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    int state = CZuvoApp::TRAY_IDLE;
    if (db.IsDisconnectedMode() || db.IsIdleMode() || db.IsWifiHelpMode()) state = CZuvoApp::TRAY_IDLE;
    else if (db.IsConnectedAP()) state = db.GetIsInternet() ? CZuvoApp::TRAY_CONNECTED : CZuvoApp::TRAY_NO_INTERNET;
    else if (m_bConnectingFound) state = CZuvoApp::TRAY_CONNECTING;
    SetTrayState(state);
}

void COptimizerView::OnAutoConnectButton() {
    SetButton(m_AutoButton, true, false);
    SetButton(m_ManualButton, false, true);
    m_Summary.SetAutomaticMode(true);
    CConductorMan::GetInstance().SetAskGotoOptMode(false);
    if (!CZuvoApp::Queue().ActivateOptimizer()) {
        SetButton(m_ManualButton, true, false);
        SetButton(m_AutoButton, false, true);
        m_Summary.SetAutomaticMode(false);
    }
    m_Summary.Refresh();
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(kModeChanged, 0, 0);
}

void COptimizerView::OnManualButton() {
    SetButton(m_AutoButton, false, true);
    SetButton(m_ManualButton, true, false);
    m_Summary.SetAutomaticMode(false);
    if (!CZuvoApp::Queue().ActivateManualMode()) {
        SetButton(m_AutoButton, true, false);
        SetButton(m_ManualButton, false, true);
        m_Summary.SetAutomaticMode(true);
    }
    m_Summary.Refresh();
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(kModeChanged, 0, 0);
}

void COptimizerView::OnStartButton() { CZuvoApp::Queue().StartCMM(); }

void COptimizerView::OnDisconnect() {
    CZuvoApp::Queue().DisconnectAP();
    SetModeButtons(false);
}

bool COptimizerView::StartupLogin() {
    Trace(__LINE__, kTraceStartupLogin);
    m_bGuestLogin = true;
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    if (static_cast<DWORD>(CProperty(u"Auto Login", NRegEntries::APP_PROP_PATH)) == 1) {
        WCHAR email[260] = {};
        std::u16string loginKey = NRegEntries::APP_PROP_PATH;
        loginKey += u"\\Login";
        CProperty(u"EMail 0", loginKey.c_str()).GetStr(email, 260);
        const CString name(email);
        if (!name.IsEmpty()) {
            if (prefs.Load(name.GetString(), true)) {
                const CZuvoString password = prefs.GetPassword();
                if (password.c_str()[0] != 0) {
                    m_bGuestLogin = false;
                    m_UserName = name;
                    m_Password = CString(password.c_str());
                } else {
                    Trace(__LINE__, kTraceNoPassword, name);
                }
            } else {
                Trace(__LINE__, kTraceNoProfile, name);
            }
        }
    }
    if (m_bGuestLogin) prefs.SetGuestUser();
    if (CMainDlg* main = MainDlg()) main->RefreshCaption(m_bGuestLogin);
    CZuvoApp* app = GetZuvoApp();
    if (app && app->GetTrayState() == CZuvoApp::TRAY_EXITING) return true;
    const CString user = m_bGuestLogin ? CString(CUserPrefs::GUEST_USER_NAME) : m_UserName;
    const CString password = m_bGuestLogin ? CString(CUserPrefs::GuestPassword().c_str()) : m_Password;
    Trace(__LINE__, kTraceLoginUser, user);
    CZuvoApp::Queue().Login(user.Str(), password.Str());
    CCapMan::GetInstance().LoginImServer();
    if (CConductorDatabase::GetInstance().IsManualMode()) CConductorMan::GetInstance().SetAskGotoOptMode(true);
    m_Password.Empty();
    return true;
}

LRESULT COptimizerView::OnStartupLogin(WPARAM, LPARAM) { return StartupLogin() ? 1 : 0; }

void COptimizerView::AskToLogIn() {
    CMainDlg* main = MainDlg();
    if (!main) return;
    if (static_cast<DWORD>(CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH)) != 0) {
        main->ExpandHeader();
    } else {
        main->SetLoginControls(false);
        main->OpenRegistrationWizard(false);
    }
}

LRESULT COptimizerView::OnMapClick(WPARAM, LPARAM) {
    if (NConductorGlobals::IsUserLogin()) {
        m_StatusPanel.OpenMapPage();
    } else {
        NMsgBox::ShowInfoMsg(IDS_192);
        AskToLogIn();
    }
    return 0;
}

LRESULT COptimizerView::OnLocateClick(WPARAM, LPARAM) {
    if (NConductorGlobals::IsUserLogin()) {
        m_StatusPanel.OpenLocationPage();
    } else {
        NMsgBox::ShowInfoMsg(IDS_193);
        AskToLogIn();
    }
    return 0;
}

LRESULT COptimizerView::OnPartitionClick(WPARAM, LPARAM) {
    if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(kPartitionPage)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(IDS_286);
    return 0;
}

LRESULT COptimizerView::OnPremiumOfferClick(WPARAM, LPARAM) {
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(kOpenCreateAccount, 0, 0);
    return 0;
}

LRESULT COptimizerView::OnPremiumSpotClick(WPARAM, LPARAM) {
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(WM_COMMAND, kPremiumSpotCommand, 0);
    return 0;
}

LRESULT COptimizerView::OnBalanceClick(WPARAM, LPARAM) {
    if (CWnd* main = MainWindow())
        if (main->m_hWnd) main->PostMessage(WM_COMMAND, kBalanceCommand, 0);
    return 0;
}

BOOL COptimizerView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    m_List.OnHoverAreas();
    if (m_StatusPanel.GetClickArea() != CConnStatusPanel::CLICK_NONE ||
        m_Summary.GetClickArea() != CSpotsSummaryPanel::CLICK_NONE) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

UINT COptimizerView::ClickMessageAt(CPoint point) {
    switch (m_StatusPanel.GetClickAreaAt(point)) {
    case CConnStatusPanel::CLICK_MAP: return WM_MAP_CLICK;
    case CConnStatusPanel::CLICK_LOCATE: return WM_LOCATE_CLICK;
    case CConnStatusPanel::CLICK_PREMIUM_OFFER: return WM_PREMIUM_OFFER_CLICK;
    case CConnStatusPanel::CLICK_PREMIUM_SPOT: return WM_PREMIUM_SPOT_CLICK;
    case CConnStatusPanel::CLICK_BALANCE: return WM_BALANCE_CLICK;
    default: break;
    }
    if (m_Summary.GetClickAreaAt(point) == CSpotsSummaryPanel::CLICK_PARTITION_LINK) return WM_PARTITION_CLICK;
    return 0;
}

BOOL COptimizerView::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_LBUTTONDOWN && m_hWnd && (msg->hwnd == m_hWnd)) {
        const CPoint point(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
        if (const UINT message = ClickMessageAt(point)) {
            PostMessage(message, 0, 0);
        } else if (m_Summary.GetClickAreaAt(point) == CSpotsSummaryPanel::CLICK_PARTITION_PICTURE) {
            NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(kPartitionPicturePage));
        }
    }
    return CAPListView::PreTranslateMessage(msg);
}
