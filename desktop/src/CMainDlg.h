// The program's one main window: a skinned frame dialog hosting the spot
// views, the community views, the Wi-Fi help view and the three header
// views, a bottom banner with an embedded browser, and a caption bar that
// collapses and expands the header. Closing it only hides it in the tray;
// its modal loop is the program's main loop.
#pragma once

#include <memory>
#include <string>

#include "CBaseBitmap.h"
#include "CC2AMsgLogic.h"
#include "CCapLogic.h"
#include "CDefaultHeaderView.h"
#include "CFrameDlg.h"
#include "CLoginHeaderView.h"
#include "CODButton.h"
#include "CODMenu.h"
#include "CODStatic.h"
#include "COptimizerView.h"
#include "CProfileHeaderView.h"
#include "CRefCountPtr.h"
#include "CUsersView.h"
#include "CWiFiHelpView.h"
#include "ILinkHandler.h"
#include "IResizeDlgEvents.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/EventSink.h"
#include "platform/ui/CGdiObject.h"

class CBannerBrowser;
class CChatView;
class CBaseReport;
class CTechWinDlg;
class COptDlg;
class CKeepAliveWorker;
class CSsid;
struct SGuiAPInfo;
class SGuiUserInfo;

class CMainDlg : public CFrameDlg,
                 public ILinkHandler,
                 public ICapEventsHandler,
                 public IC2AMsgLogicHandler,
                 public IResizeDlgEvents {
public:
    // Program-wide messages of the window.
    static constexpr UINT WM_C2A_MSG = WM_USER + 10;
    static constexpr UINT WM_CAP_RESULT = WM_USER + 11;
    static constexpr UINT WM_CAP_REPORT = WM_USER + 12;
    // A line of the desktop for the technician window's download page.
    static constexpr UINT WM_TECH_WIN_LINE = WM_USER + 18;
    // A spot's connection stage changed (wParam: the record's key).
    static constexpr UINT WM_CONN_STAGE = WM_USER + 13;
    static constexpr UINT WM_IM_EVENT = WM_USER + 15;
    static constexpr UINT WM_SHOW_SYNC_NOTICE = WM_USER + 16;
    // The tray notices: the got-better notice, the action button, the
    // close button of the got-better and the mandatory-update notices.
    static constexpr UINT WM_GOT_BETTER_NOTICE = WM_USER + 19;
    static constexpr UINT WM_NOTICE_ACTION = WM_USER + 20;
    static constexpr UINT WM_NOTICE_CLOSED_GOT_BETTER = WM_USER + 21;
    static constexpr UINT WM_NOTICE_CLOSED_UPDATE = WM_USER + 22;
    static constexpr UINT WM_NOTICE_RESULT = WM_USER + 160;
    static constexpr UINT WM_REGISTRATION_CHECK = WM_USER + 23;
    static constexpr UINT WM_MODE_CHANGED = WM_USER + 26;
    static constexpr UINT WM_OPEN_CREATE_ACCOUNT = WM_USER + 27;
    static constexpr UINT WM_BALANCE_CHANGED = WM_USER + 28;
    // Timers: the daily banner navigation, the users view's one-time
    // refresh and the SDKs' keep-alive.
    static constexpr UINT_PTR TIMER_BANNER = 15;
    static constexpr UINT_PTR TIMER_USERS_REFRESH = 16;
    static constexpr UINT_PTR TIMER_KEEP_ALIVE = 17;
    static constexpr UINT BANNER_PERIOD_MS = 86400000;
    static constexpr UINT USERS_REFRESH_MS = 900000;
    static constexpr UINT KEEP_ALIVE_MS = 10000;
    static constexpr int HEADER_HEIGHT = 82;
    // The command that opens the registration, and the spots' web page.
    static constexpr UINT kRegisterCommand = 33049;
    static constexpr int kSpotsWebPage = 14;
    // The banner: its browser control's id, its page, the navigation flags
    // (no history, no cache read, no cache write) and the marker its page
    // sets in its cookie when it is a banner.
    static constexpr UINT kBannerBrowserId = 1898;
    static constexpr int kBannerWebPage = 31;
    static constexpr long kBannerNavigateFlags = 14;
    static constexpr COLORREF BACK_COLOUR = 0xEBF5F4;

    CMainDlg();
    ~CMainDlg() override;

    // Set by the application before the modal loop.
    void SetStartVisible(bool visible) { m_bVisible = visible; }
    void SetTechWinAtStart(bool show, int view) {
        m_bShowTechWinAtStart = show;
        m_nTechWinStartView = view;
    }
    void SetSyncStart(bool sync) { m_bSyncStart = sync; }

    // Services of the window.
    void ShowSpotsPage();
    void ShowUsersPage();
    void BringToFront();
    void ToggleHeader();
    void ExpandHeader();
    void UpdateHeader();
    void SetHeaderCaption(int type, const WCHAR* text);
    void RefreshCaption(bool asGuest);
    void UpdateProfile(const WCHAR* text);
    void SetLoginControls(bool enable);
    void OpenRegistrationWizard(bool notify);
    // The registration wizard ended (it destroys itself).
    void SetRegWizardOpen(bool open) { m_bRegWizardOpen = open; }
    void OpenTechWindow();
    // The technician window once opened (it stays until this window ends).
    CTechWinDlg* GetTechWindow() const { return m_pTechWin.get(); }
    // A provider's link as it stands.
    static void OpenProviderLink(const WCHAR* url);
    // A provider's link whose "%USER%" and "%PASS%" take the stored user
    // name and password: opened only over https, never traced and never on
    // a command line (a page of the user's own that forwards to it).
    static void OpenProviderLink(const WCHAR* url, const std::string& user, const std::string& password);
    // Removes the forwarding page of the last link with credentials.
    static void RemoveProviderLinkPage();
    void ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap);
    int GetHeaderHeight() const { return HEADER_HEIGHT; }
    int GetBannerGap() const { return m_nBannerGap; }
    void AskToRegister();
    void OpenSpotsWebPage();
    void OpenChat(const CRefCountPtr<SGuiUserInfo>& user, bool show, bool makeCurrent);
    CChatView* GetChatView() const { return m_pChatView.get(); }
    UINT GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user);
    // The text (a picture path) the profile header was last given.
    const CString& GetProfileText() const { return m_ProfileText; }
    CString GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>& user);
    static void OnPremiumBalanceChanged();

    // The spots page's dialogs (CMainDlgSpots.cpp): the network key beside a
    // row (IDOK when given; `changed`: a key was typed), the confirmation of
    // a manual connection, the open confirmation's network (false: none) and
    // its closing after a refresh, and the hotspot credentials.
    CODMenu& Menu() { return m_Menu; }
    static int AskNetworkKey(CWnd* parent, const CRect& place, bool keyStored, CString& key, bool& changed);
    static bool ConfirmSpotConnection(const std::string& bssid, const CSsid& name);
    static bool WasSpotConfirmed(const CSsid& name);
    static bool GetConfirmationSpotName(CSsid& name);
    static void CloseStaleConfirmation(bool anyConnected, const CSsid& connectedName, bool spotListed);
    static bool EditSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap);
    static bool AskSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap);
    static void RemoveSpotCredentials(const CRefCountPtr<SGuiAPInfo>& ap);

    // State a test or another window reads.
    bool IsHeaderCollapsed() const { return m_bHeaderCollapsed; }
    bool IsBannerConfigured() const { return m_bBannerConfigured; }
    bool IsBannerPlaceholderShown() const { return m_bBannerPlaceholder; }
    bool IsBannerNavigationPending() const { return m_bBannerPending; }
    bool IsExiting() const { return m_bExiting; }
    // Whether the program is closing down: engine and community messages
    // are then dropped (the close-down's mark, also after a cancelled
    // session end only when the close-down set it).
    static bool IsDroppingEvents();
    bool IsVisibleFlag() const { return m_bVisible; }
    int GetCaptionType() const { return m_nCaptionType; }
    // The login results the window was handed, and the last one's status.
    int GetLoginResults() const { return m_nLoginResults; }
    int GetLastLoginStatus() const { return m_nLastLoginStatus; }
    UINT GetBrandBitmapId() const { return m_nBrandBitmapId; }
    CRect GetCaptionBarRect() const { return m_CaptionBarRect; }
    CODStatic& CaptionLink() { return m_CaptionLink; }
    CRect GetBannerRect() const;
    CDefaultHeaderView& DefaultHeader() { return m_DefaultHeader; }
    CLoginHeaderView& LoginHeader() { return m_LoginHeader; }
    CProfileHeaderView& ProfileHeader() { return m_ProfileHeader; }
    COptimizerView& SpotsView() { return m_SpotsView; }
    CUsersView& UsersView() { return m_UsersView; }
    CWiFiHelpView& HelpView() { return m_HelpView; }

    // Entries of the windows that come later (the spot views, the technician
    // window, the users view, the chat view, the dialogs): the handlers call
    // them; each does nothing until its window fills it. A test sees each
    // call of an entry not yet filled by its name (null: none).
    using EntryObserver = void (*)(const char* entry);
    static void ObserveEntries(EntryObserver observer);
    // The spot views.
    void RefreshSpots(bool disconnected);
    void SetModeButtons(bool automatic);
    void RefreshConnStatusPanel();
    CString GetSignalText();
    // The spots the list shows as locked (AP info 3, not preferred), under
    // the ad hoc caption (AP type 8) and under the "other" caption (AP type
    // 3); counted from the model until the list counts its own rows.
    struct SSpotListCounts {
        int locked = 0;
        int adHoc = 0;
        int other = 0;
    };
    SSpotListCounts GetSpotListCounts();
    // The technician window: one of its reports (read, never kept nor
    // deleted) and a line for its downloads page.
    void AddTechWinReport(CBaseReport* report);
    void PostTechWinLine(const WCHAR* line);
    // The users view.
    void UpdateUsers();
    void ShowUsersNotListed();
    void ShowUsersConnecting();
    CRefCountPtr<SGuiUserInfo> FindUserByNick(const WCHAR* nick);
    // The chat view: whether one exists, whether it is shown and not
    // minimised, a received message (the line is "name: text"; the record
    // and its text stay the caller's), and its normal, focused, top-most show.
    bool HasChatView();
    bool IsChatViewShown();
    void ChatReceiveMessage(InstantMessaging::MsgInfo_t* msg, const WCHAR* line);
    void ShowChatViewInFront();
    // The user-message box of a friend request or a where-are-you question.
    void ShowUserMessage(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath, EMessageItemType type,
                         const WCHAR* text);
    // The credentials dialog for the spot (edit: the stored ones); true when
    // the user answered it.
    bool AskAutoLoginCredentials(const CRefCountPtr<SGuiAPInfo>& ap, bool edit);
    // The connection's confirmation (the network's disclaimer).
    void AskConfirmConnection(const std::string& bssid, const CSsid& ssid, bool disconnect, bool keepOpen);
    // The registration wizard's answers.
    void RegWizardSetBandwidthFlag();
    void RegWizardShowFailed();
    void RegWizardShowEmailExists();
    void RegWizardShowRegistered();
    // The open options dialog's buttons.
    void EnableOptionsButtons(bool enable);
    // The Wi-Fi help view's state: whether it changed, and its reset.
    bool RefreshHelpState();
    void ResetHelpState();

    // A spot's connection stage as a tray notice (while hidden), or the
    // connected notice once per connection.
    void ShowConnectionStageNotice(const CRefCountPtr<SGuiAPInfo>& ap);
    // A chat line as the tray icon's balloon; a chat then waits.
    void ShowChatBalloon(const WCHAR* line);

    // The banner's navigation (the daily timer and a new login start it).
    void NavigateBanner();

    // ILinkHandler
    void OnLinkClicked(UINT controlId) override;

    // IResizeDlgEvents
    void SetParentRectangle(const CRect& rc) override;
    void OnSizeEvent() override;
    void OnSizingEvent(RECT* rc) override;

    // IC2AMsgLogicHandler: filled with the window's event handlers.
    bool CheckVersionUpdate() override;
    void OnLoginRes(WORD status) override;
    void OnClientLoggedIn() override;
    void OnConnStateChanged(bool disconnected) override;
    void OnPassRetRes(WORD status) override;
    void OnVerUpdateReq(CC2AMsg* message) override;
    void OnAskGotoOptimize() override;
    void OnAPReport(CC2AMsg* message) override;
    void OnAutoConnectReport(CC2AMsg* message) override;
    void OnGeneralReport(CC2AMsg* message) override;
    void OnRoamFailed() override;
    void OnCaptiveFound() override;
    void OnCCMPReport(CC2AMsg* message) override;
    void OnServerResReport(CC2AMsg* message) override;
    void OnDrvResReport(CC2AMsg* message) override;
    void OnRefreshList() override;
    void OnConnectionModeChanged() override;
    void OnOpenBrowser(CC2AMsg* message) override;
    void OnAutoLogin(CC2AMsg* message) override;
    void OnWebCheckReport(CC2AMsg* message) override;
    void OnDownloadReport(CC2AMsg* message) override;
    void OnShowDisclaimer(CC2AMsg* message) override;
    void OnPremiumNotification(CC2AMsg* message) override;
    void OnPremiumStatusChange(CC2AMsg* message) override;

    // ICapEventsHandler: filled with the window's event handlers.
    void OnSetUserProfileFailed() override;
    void OnSetUserProfileDone() override;
    void OnCapInfoNotice() override;
    void OnRegUserFailed() override;
    void OnUserMessageArrived(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath, EMessageItemType type,
                              const WCHAR* text) override;
    void OnSysEventsArrived(bool eventsAdded, bool loginTwice) override;
    void OnCapConnected(const CCapConRes* response, const WCHAR* picturePath) override;
    void OnApOwnerDataArrived(const CCapGetAPOwnerDataRes* response) override;
    void OnUsersLocationArrived(const WCHAR* picturePath) override;
    void OnCapUpdate(const CCapUpdateRes* response) override;
    void OnRegUserResult(const CCapRegUsrRes* response, const WCHAR* userName, const WCHAR* password) override;
    void OnImMessageArrived(InstantMessaging::MsgInfo_t* msg) override;
    void OnImMessageError(InstantMessaging::MsgInfo_t* msg) override;
    void OnCapConnectFailed() override;

    BOOL OnInitDialog() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    bool IsStartVisible() override { return m_bVisible; }
    void OnDestroy() override;

    // Commands and messages of the window's menus, tray notices, session
    // and power events (CMainDlgCommands.cpp).
    static constexpr UINT WM_SHOW_SPOTS = WM_USER + 25;
    // Posted by the keep-alive worker: wParam 0 the engine's session is
    // gone, 1 it is back.
    static constexpr UINT WM_ENGINE_SESSION = WM_USER + 40;
    // The defaults of a logged-in user's settings, then the connection
    // preferences to the engine.
    void ApplyUserPreferences();
    // Stops the tray, captive-portal and balance threads and the modeless
    // dialogs; once (the destructor runs it too).
    void CloseDown();
    bool IsClosedDown() const { return m_bClosedDown; }
    // The exit command: the window hidden, the close-down, the loop ended.
    void ExitProgram();
    COptDlg* GetOptionsDialog() const { return m_pOptDlg; }
    bool IsEngineSessionLost() const { return m_bEngineLost; }
    // The tray notices' support ends (the close-down); once.
    void CloseDownTray();

    // The window's handling; after what the logic posts and after commands
    // the tray icon follows at once (CMainDlgTray.cpp).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The tray notices (CMainDlgTray.cpp). A notice's result answers 1: the
    // network name it carries was taken (and freed) here.
    LRESULT OnNoticeResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnGotBetterNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnNoticeAction(WPARAM wParam, LPARAM lParam);
    LRESULT OnMandatoryUpdateClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnModeChanged(WPARAM wParam, LPARAM lParam);
    void PostponeUpdateNotice();
    void ConnectToNamedNetwork(const CString& ssid);
    void SwitchToAutomaticMode();

    LRESULT OnC2AMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnCapResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnCapReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnImEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowSyncNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnStage(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenCreateAccount(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnWindowPosChanging(WINDOWPOS* pos);
    void OnSpotsButton();
    // CMainDlgCommands.cpp
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    void OnMenuCommand(UINT id);
    void OnClose();
    // Escape hides the window as its close button does.
    void OnCancel() override;
    // The spots list's disconnect (its row button and menu item).
    LRESULT OnDisconnectSpot(WPARAM, LPARAM);
    void OnActivateApp(BOOL active, DWORD threadId);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnEndSession(BOOL ending);
    LRESULT OnPowerBroadcast(WPARAM event, LPARAM);
    LRESULT OnShowSpotsMessage(WPARAM, LPARAM);
    LRESULT OnEngineSession(WPARAM back, LPARAM);
    LRESULT OnBalanceChanged(WPARAM, LPARAM);
    LRESULT OnRegistrationCheck(WPARAM, LPARAM);
    // The browser toolbar's offer (CMainDlgToolbar.cpp): the start-up one,
    // whether the toolbar misses from a browser, and the offer itself
    // (`taskbar`: with a taskbar button of its own).
    LRESULT OnOfferToolbar(WPARAM, LPARAM);
    static bool IsToolbarMissing();
    static void OpenToolbarOffer(bool taskbar);
    // Timers 16 and 17.
    void OnCommandTimer(UINT_PTR id);
    void LoginOrLogout();
    void OpenOptions();
    void OpenPremiumLink(UINT command);
    void OnUsersButton();

private:
    void LoadBrandBitmapId();
    void WriteClientVersion();
    void DeleteOldSetup();
    void ClearOldSettings();
    void MoveCtrlBy(CWnd& ctrl, int dy);
    void FitToWorkArea();
    void CreateBanner();
    void LoadSkin();
    void CreateViews();
    void DefineLayout();
    void LayoutViews();
    void SetDefaultClientValues();
    void DrawCaptionBar(CDC* dc);
    void PlaceCaptionLink();
    void DrawPageFrame(CDC* dc);
    void DrawBanner(CDC* dc);
    void PlaceBannerBrowser();
    void OnBannerDocumentComplete(LPDISPATCH source, VARIANT* url);
    void OnBannerNavigateError(LPDISPATCH source, VARIANT* url, VARIANT* frame, VARIANT* status, BOOL* cancel);
    void OnBannerNewWindow(LPDISPATCH* created, BOOL* cancel, DWORD flags, BSTR context, BSTR url);
    // A report for the technician window: handed to it when it exists.
    void DispatchReport(CBaseReport* report);
    void ShowConnectedNotice(const CRefCountPtr<SGuiAPInfo>& ap);
    // The captive-portal support and the balance poller start with the
    // window (the close-down ends them).
    void StartHelpers();
    // Whether the banner's current document lies on the service's web host.
    bool IsBannerDocumentOurs();

    // Children subclassed from the template.
    CODStatic m_BannerStrip;     // 1525
    CStatic m_ViewsPlace;        // 1406
    CStatic m_HeadersPlace;      // 1407
    CODStatic m_Caption;         // 1399
    CODStatic m_CaptionLink;     // 1611
    CODButton m_WebButton;       // 1395
    CODButton m_MapButton;       // 1393
    CODButton m_BrowserButton;   // 1394
    CODButton m_SpotsButton;     // 1024
    CODButton m_HiddenButton;    // 1025
    CODButton m_UsersButton;     // 1026
    CODButton m_CollapseButton;  // 1397
    std::unique_ptr<CBannerBrowser> m_Banner;
    std::unique_ptr<CTechWinDlg> m_pTechWin;
    // The chat view, made on the first chat and kept for the run (CMainDlgChat.cpp).
    std::unique_ptr<CChatView> m_pChatView;
    // CMainDlgCommands.cpp: the open options dialog, the close-down's mark,
    // the keep-alive worker and whether the engine's session was lost.
    COptDlg* m_pOptDlg = nullptr;
    bool m_bClosedDown = false;
    std::unique_ptr<CKeepAliveWorker> m_pKeepAlive;
    bool m_bEngineLost = false;
    // The menu's checks, read where they change rather than for every
    // popup: the machine's "Diag Mode" at the first menu and with each
    // keep-alive (the engine and other programs write it), and shown as
    // asked for right after the log switch until the engine has stored it;
    // the two sort orders when the user's key changed or a sort command
    // wrote one.
    void RefreshDiagMode();
    void ReadSortOrders();
    // The toolbar offer's item: whether a browser misses the toolbar, read
    // at the first menu, with each keep-alive (another program may install
    // it) and after an offer.
    void RefreshToolbarMissing();
    int m_nToolbarMissing = -1;  // -1: not read yet
    int m_nDiagMode = -1;        // -1: not read yet
    int m_nDiagAsked = -1;       // the switch asked for and not yet stored; -1: none
    int m_nDiagAskedTicks = 0;
    bool m_bSortsRead = false;
    std::u16string m_SortsKey;
    DWORD m_nSpotsSort = 0;
    DWORD m_nUsersSort = 0;

    COptimizerView m_SpotsView;
    CUsersView m_UsersView;
    CWiFiHelpView m_HelpView;
    CProfileHeaderView m_ProfileHeader;
    CLoginHeaderView m_LoginHeader;
    CDefaultHeaderView m_DefaultHeader;

    bool m_bVisible = true;
    // The dialog's own first show is dropped for a hidden start.
    bool m_bDropStartShow = false;
    bool m_bShowTechWinAtStart = false;
    int m_nTechWinStartView = 0;
    bool m_bSyncStart = false;
    bool m_bExiting = false;
    bool m_bHeaderCollapsed = false;
    bool m_bBannerStripShown = true;
    int m_nBannerGap = 120;
    int m_nBannerStripHeight = 0;
    bool m_bRegWizardOpen = false;
    bool m_bRegOpenedThisRun = false;
    int m_nCaptionType = 0;
    CString m_NewUserName;
    CString m_NewPassword;
    CString m_ProfileText;
    bool m_bBannerConfigured;
    bool m_bBrandingConfigured;
    UINT m_nBrandBitmapId = 0;
    bool m_bBannerPlaceholder = true;
    bool m_bBannerPending = false;
    bool m_bReadyToPaint = false;
    bool m_bGotBetter = false;
    int m_nLoginResults = 0;
    int m_nLastLoginStatus = -1;
    // The engine accepted the login this window waits on and its community
    // connect has not been answered yet.
    bool m_bAwaitingCommunity = false;
    CFont m_Font;
    CODMenu m_Menu;

    CBaseBitmap m_BannerImg;  // 425
    CBaseBitmap m_BrandImg;
    CBaseBitmap m_CollapsedLeft, m_CollapsedFill, m_CollapsedRight;
    CBaseBitmap m_ExpandedLeft, m_ExpandedFill, m_ExpandedRight, m_ExpandedTail;
    CBaseBitmap m_FrameLeft, m_FrameFill, m_FrameRight, m_FrameUnder;

    // Caption bar and page frame geometry, from the spots button.
    CRect m_CaptionBarRect;
    int m_nBarLeft = 0;
    int m_nFrameTop = 0;
    int m_nFrameFillStart = 0;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
