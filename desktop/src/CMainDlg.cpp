/*
 * Builds the main window, switches its pages and paints its caption bar, frames and banner picture
 * itself. OnInitDialog sets everything up in a fixed order, because later steps read rectangles
 * and flags that earlier ones leave behind. After that, clicks, timers and posted messages come in
 * through the message map. Whether the header is collapsed and which caption type is set are
 * shared by most of the layout code: UpdateHeader turns the header state into measured positions,
 * and OnEraseBkgnd paints from them. The bar and frames are therefore not drawn until UpdateHeader
 * has run to its end once.
 */
#include "CMainDlg.h"
#include "CRegUserWiz.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "CBannerBrowser.h"
#include "CBaseMsgBox.h"
#include "CChatView.h"
#include "CC2AMsgManager.h"
#include "CCapMan.h"
#include "CKeepAliveWorker.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CProperty.h"
#include "CProtocolReport.h"
#include "CSendHit.h"
#include "CTechWinDlg.h"
#include "CTextProps.h"
#include "CTraySupport.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NGuiGlobals.h"
#include "NPlatformGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "RunningWindow.h"
#include "SGuiAPInfo.h"
#include "SendHitUtil.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/WinError.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr unsigned kMainDlgFileId = 302;

// A view the window shows: the views are shown and hidden among themselves
// while the window itself may be hidden (at start, in the tray), so the
// window's own visibility does not count.
bool IsShownView(const CWnd& view) { return view.m_hWnd && (view.GetStyle() & WS_VISIBLE); }
// Message ids that Trace hands to the logger next to the format text.
constexpr unsigned kTraceLoginControls = 792;
constexpr unsigned kTraceVersionNotWritten = 779;
constexpr unsigned kTraceTimer = 794;

// The first four are value names looked up under APP_PROP_PATH; the last is a file name that
// DeleteOldSetup joins to a folder.
const WCHAR* const kGotBetterVal = u"Got Better";
const WCHAR* const kZuvoVersionVal = u"ZuvoVersion";
const WCHAR* const kBandwidthVal = u"Bandwidth";
const WCHAR* const kBrandVal = u"Brand";
const WCHAR* const kOldSetup = u"ZuvoSetup.exe";
// Messages the window posts to itself for the tray notices and checks of
// the window's command handlers.
constexpr UINT kGotBetterNotice = WM_USER + 19;
constexpr UINT kOfferToolbar = WM_USER + 21;
constexpr UINT kUserBehaviourGotBetter = 11;
// The brand value holds at most this many characters.
constexpr UINT kBrandChars = 32;
// The caption bar: its pieces at y 4, the text 3 pixels after the left
// piece at y 11; the page frame 28 pixels below the top of the spots button.
constexpr int kBarTop = 4;
// PlaceCaptionLink and DrawCaptionBar both start the caption's text with this gap. If they used
// different gaps, the link would no longer sit where the drawn text ends.
constexpr int kBarTextGap = 3;
constexpr int kBarTextTop = 11;
// The caption bar's second link keeps this far from the caption's text
// before it and from the web button after it.
constexpr int kCaptionLinkGap = 6;
// UpdateHeader adds this to the top of the spots button, so the page frame moves up and down with
// the button when the header is toggled.
constexpr int kFrameBelowButtons = 28;
// The window keeps this far above the work area's bottom when fitted.
constexpr int kWorkAreaMargin = 10;

// The settings of older versions that take their defaults again while no
// bandwidth was ever chosen.
const WCHAR* const kOldSettings[] = {
    u"Where am I",
    u"Verify Internet",
    u"Establish Connection",
    u"Users Sort",
    u"Spot Req",
    u"Someone Close",
    u"Show Share Users First",
    u"Show InAcce APs",
    u"Share Sort",
    u"Min to Tray",
    u"Friend Close",
    u"Auto Opt",
    u"Start with Windows",
    u"Optimizer Sort",
    u"Added As Friend",
    u"Auto open browser",
    u"Bring to focus",
    u"Auto other",
    u"Auto accept terms",
    u"Auto credentials",
    u"Detect accept terms",
    u"Detect credentials",
    u"Store credentials",
};

// Carrier editions' brand names and their pictures (compared without
// regard to case).
struct SBrand {
    const WCHAR* name;
    UINT bitmap;
};
// The names must differ from one another even without regard to case: LoadBrandBitmapId runs
// through the whole table, and a later match would replace an earlier one.
const SBrand kBrands[] = {
    {u"carrier-one", IDB_477},
    {u"carrier-two", IDB_478},
    {u"carrier-three", IDB_476},
};

// Folds only A to Z, so other letters must match exactly. Both strings end together or the result
// is false: "Carrier-One" equals "carrier-one", but "carrier" fails where its terminating zero
// meets the hyphen. Neither pointer may be null.
bool SameAsciiText(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (x >= u'A' && x <= u'Z') x = static_cast<WCHAR>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<WCHAR>(y - u'A' + u'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The format has to take exactly one int, since a single value is passed on. The line comes from
// the caller's __LINE__, so the log points at the place of the call and not at this helper.
void Trace(LogTraceDebugLevel level, unsigned line, unsigned id, const char* format, int value) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kMainDlgFileId, line, level, id, format, value);
}

// The result can be null; callers test it before use.
CZuvoApp* App() { return GetZuvoApp(); }

}  // namespace

// Messages reach the handlers through this table, so a handler without an entry here is not called
// for its message. The tray, the engine and the notices use the WM_ entries, and the two tab
// buttons have click entries of their own.
BEGIN_MESSAGE_MAP(CMainDlg, CFrameDlg)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_WM_WINDOWPOSCHANGING()
    ON_MESSAGE(WM_C2A_MSG, &CMainDlg::OnC2AMsg)
    ON_MESSAGE(WM_CAP_RESULT, &CMainDlg::OnCapResult)
    ON_MESSAGE(WM_CAP_REPORT, &CMainDlg::OnCapReport)
    // A line is a report too: shown when the window is open, then deleted.
    ON_MESSAGE(WM_TECH_WIN_LINE, &CMainDlg::OnCapReport)
    ON_MESSAGE(WM_IM_EVENT, &CMainDlg::OnImEvent)
    ON_MESSAGE(WM_SHOW_SYNC_NOTICE, &CMainDlg::OnShowSyncNotice)
    ON_MESSAGE(WM_CONN_STAGE, &CMainDlg::OnConnStage)
    ON_MESSAGE(WM_OPEN_CREATE_ACCOUNT, &CMainDlg::OnOpenCreateAccount)
    ON_MESSAGE(WM_NOTICE_RESULT, &CMainDlg::OnNoticeResult)
    ON_MESSAGE(WM_GOT_BETTER_NOTICE, &CMainDlg::OnGotBetterNotice)
    ON_MESSAGE(WM_NOTICE_ACTION, &CMainDlg::OnNoticeAction)
    ON_MESSAGE(WM_NOTICE_CLOSED_UPDATE, &CMainDlg::OnMandatoryUpdateClosed)
    ON_MESSAGE(WM_MODE_CHANGED, &CMainDlg::OnModeChanged)
    ON_BN_CLICKED(IDC_1024, &CMainDlg::OnSpotsButton)
    ON_BN_CLICKED(IDC_1026, &CMainDlg::OnUsersButton)
    // Menus, commands, session and power events (CMainDlgCommands.cpp).
    ON_WM_INITMENUPOPUP()
    ON_WM_CLOSE()
    ON_MESSAGE(CSpotsListBox::WM_DISCONNECT_SPOT, &CMainDlg::OnDisconnectSpot)
    ON_WM_ACTIVATEAPP()
    ON_WM_SETCURSOR()
    ON_WM_ENDSESSION()
    ON_COMMAND_RANGE(32967, 33093, &CMainDlg::OnMenuCommand)
    ON_COMMAND_RANGE(1393, 1397, &CMainDlg::OnMenuCommand)
    ON_MESSAGE(WM_POWERBROADCAST, &CMainDlg::OnPowerBroadcast)
    ON_MESSAGE(WM_SHOW_SPOTS, &CMainDlg::OnShowSpotsMessage)
    ON_MESSAGE(WM_ENGINE_SESSION, &CMainDlg::OnEngineSession)
    ON_MESSAGE(WM_BALANCE_CHANGED, &CMainDlg::OnBalanceChanged)
    ON_MESSAGE(WM_REGISTRATION_CHECK, &CMainDlg::OnRegistrationCheck)
    ON_MESSAGE(WM_NOTICE_CLOSED_GOT_BETTER, &CMainDlg::OnOfferToolbar)
END_MESSAGE_MAP()

CMainDlg::CMainDlg()
    : CFrameDlg(IDD_548),
      m_bBannerConfigured(CConfiguration::GetDisplayBanner()),
      m_bBrandingConfigured(CConfiguration::GetDisplayBranding()) {
    // Publishes the window before it has a handle, so users of the global pointer must reckon with
    // an m_hWnd that is still null.
    NGuiGlobals::p_gFrameDlg = this;
    LoadBrandBitmapId();
}

// CloseDown runs while the members still exist. The global pointer is cleared only if it still
// names this object, so that a dialog made later keeps its own entry.
CMainDlg::~CMainDlg() {
    CloseDown();
    if (NGuiGlobals::p_gFrameDlg == this) NGuiGlobals::p_gFrameDlg = nullptr;
}

// An id of 0 means no brand picture, and LoadSkin then leaves the brand image empty. The id is
// reset first, so the early return for an unreadable value also ends with 0.
void CMainDlg::LoadBrandBitmapId() {
    WCHAR brand[kBrandChars] = {};
    m_nBrandBitmapId = 0;
    // A value too long for the buffer, or of another type, names no brand.
    if (!CProperty(kBrandVal, NRegEntries::APP_PROP_PATH).GetStr(brand, kBrandChars)) return;
    for (const SBrand& b : kBrands)
        if (SameAsciiText(brand, b.name)) m_nBrandBitmapId = b.bitmap;
}

// Prepares the window from its template in one pass. The order matters: controls are attached
// before they are measured, the window is fitted before the banner strip is measured, and the
// views exist before the layout and the first page are chosen.
BOOL CMainDlg::OnInitDialog() {
    // The logic first: the relay posts the first login result at once.
    CC2AMsgManager::GetInstance().SetHandle(m_hWnd);
    CCapLogic::GetInstance().SetEventsHandler(this);
    CC2AMsgLogic::GetInstance().SetEventsHandler(this);
    CCapMan::GetInstance().SetHandle(m_hWnd);

    // The base class builds the dialog only after the message targets above are set, so a message
    // that arrives meanwhile already has a window to go to.
    CFrameDlg::OnInitDialog();

    CProperty gotBetter(kGotBetterVal, NRegEntries::APP_PROP_PATH);
    m_bGotBetter = static_cast<DWORD>(gotBetter) == 1;
    if (m_bGotBetter) {
        // The flag is cleared as soon as it is read, so the notice belongs to one start: the next
        // start reads 0 and takes the other branch.
        gotBetter.Set(static_cast<DWORD>(0));
        PostMessage(kGotBetterNotice, 0, 0);
        CSendHit::GetInstance().SetSilentInstall(true);
        SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(kUserBehaviourGotBetter));
    } else {
        PostMessage(kOfferToolbar, 0, 0);
    }

    WriteClientVersion();
    DeleteOldSetup();
    ClearOldSettings();
    m_Menu.Install();

    // The app's own class name is used when there is an app object, otherwise the constant. The
    // handle is published here, once the base class has set up the dialog.
    NRunningWindow::Publish(App() ? App()->GetAppClassName().c_str() : CZuvoApp::APP_CLASS_NAME, m_hWnd);
    SetWindowText(NPlatformGlobals::APP_NAME);
    // Remembers that the window was to start hidden. OnWindowPosChanging uses this once to swallow
    // the show that the dialog makes by itself.
    m_bDropStartShow = !m_bVisible;

    // Attaches the members to the template's controls. GetCtrlRect, MoveCtrlBy and the button
    // calls below rely on these handles, so this comes before any measuring.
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
    // These controls serve as place holders: their rectangles are read although they are hidden,
    // and the caption's text is drawn by the window itself in DrawCaptionBar.
    m_BannerStrip.ShowWindow(SW_HIDE);
    m_Caption.ShowWindow(SW_HIDE);
    m_ViewsPlace.ShowWindow(SW_HIDE);
    // Must come before the strip is measured, since it can move the strip and shorten the place of
    // the views.
    FitToWorkArea();
    const CRect strip = GetCtrlRect(m_BannerStrip);
    m_nBannerStripHeight = strip.Height();
    // The free space between the views and the strip, less 2 pixels: with the views ending at 490
    // and the strip starting at 500, the gap is 8. LayoutViews hands it to the spots view.
    m_nBannerGap = strip.top - GetCtrlRect(m_ViewsPlace).bottom - 2;
    if (m_bBannerConfigured) {
        CreateBanner();
    } else {
        // No banner: the window is shorter by its strip.
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - m_nBannerStripHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The layout's base size shrinks by the same height as the window, so the two stay in
        // step.
        m_ResizeMan.OffsetDlgOrigSize(0, -m_nBannerStripHeight);
        m_BannerStrip.SetWindowPos(nullptr, strip.left, strip.top, strip.Width(), 0, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    LoadSkin();
    m_HiddenButton.ShowWindow(SW_HIDE);

    m_Font.CreateFontW(13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
    // Needs the final rectangle of the views' place, which FitToWorkArea may have shortened.
    CreateViews();

    // The window starts with its header collapsed.
    m_bHeaderCollapsed = true;
    // The template has the tab buttons below an open header. They move up by its height to match
    // the collapsed flag, and ToggleHeader later moves them down by the same amount.
    MoveCtrlBy(m_SpotsButton, -HEADER_HEIGHT);
    MoveCtrlBy(m_HiddenButton, -HEADER_HEIGHT);
    MoveCtrlBy(m_UsersButton, -HEADER_HEIGHT);
    DefineLayout();
    SetToolTipText(m_BannerStrip, IDS_165);
    SetToolTipText(m_WebButton, IDS_157);
    SetToolTipText(m_MapButton, IDS_159);
    SetToolTipText(m_BrowserButton, IDS_158);
    SetToolTipText(m_SpotsButton, IDS_160);
    SetToolTipText(m_HiddenButton, IDS_161);
    SetToolTipText(m_UsersButton, IDS_180);
    CBoldStaticProps captionProps;
    captionProps.m_FontHeight = 14;
    m_Caption.SetProps(captionProps);
    m_Caption.SetTextBackGround(BACK_COLOUR);
    CLinkStaticProps linkProps;
    linkProps.m_FontWeight = 100;
    linkProps.m_FontHeight = 14;
    // One line: wrapped at its template's width, "Complete your
    // registration" lost its second line below the control.
    linkProps.m_DisableWordWrap = true;
    m_CaptionLink.SetProps(linkProps);
    m_CaptionLink.SetTextBackGround(BACK_COLOUR);
    m_CaptionLink.SetHyperLink(this, true, linkProps);
    m_CaptionLink.ShowWindow(SW_HIDE);

    m_UsersButton.ShowWindow(SW_SHOW);
    m_SpotsButton.ShowWindow(SW_SHOW);
    m_WebButton.ShowWindow(SW_SHOW);
    m_MapButton.ShowWindow(SW_SHOW);
    m_BrowserButton.ShowWindow(SW_SHOW);
    // The window registers itself as well as its pages and headers, and so gets OnSizeEvent after
    // a resize.
    SetResizeHandler(this);
    SetResizeHandler(&m_SpotsView);
    SetResizeHandler(&m_UsersView);
    SetResizeHandler(&m_HelpView);
    SetResizeHandler(&m_ProfileHeader);
    SetResizeHandler(&m_LoginHeader);
    SetResizeHandler(&m_DefaultHeader);
    SetDefaultClientValues();
    m_bBannerStripShown = false;
    // Tells the views about the collapsed header and the hidden strip. Both flags must be set by
    // now, as the views get them as arguments.
    LayoutViews();

    // The page comes first and the header second: UpdateHeader ends by allowing the bar and frames
    // to be painted, and by then the page is chosen.
    ShowSpotsPage();
    UpdateHeader();

    SetTimer(TIMER_USERS_REFRESH, USERS_REFRESH_MS, nullptr);
    SetTimer(TIMER_BANNER, BANNER_PERIOD_MS, nullptr);
    SetTimer(TIMER_KEEP_ALIVE, KEEP_ALIVE_MS, nullptr);
    if (m_bShowTechWinAtStart) OpenTechWindow();
    if (m_bSyncStart) {
        m_bSyncStart = false;
        PostMessage(WM_SHOW_SYNC_NOTICE, 0, 0);
    }
    StartHelpers();
    // The registration check is left out on the start that shows the other notice. It is posted,
    // so it runs after this setup has returned.
    if (!m_bGotBetter) PostMessage(WM_REGISTRATION_CHECK, 0, 0);
    // FALSE tells the dialog manager that the focus is already set. With TRUE it would move the
    // focus from the page chosen in ShowSpotsPage to the first control.
    return FALSE;
}

// Keeps the version value in the machine hive equal to CLIENT_VERSION. It reads with query rights
// first and asks for write access only when the value is missing or different.
void CMainDlg::WriteClientVersion() {
    // The installer writes it too; a member of the group cannot: then the
    // failure is traced once and nothing else changes.
    const DWORD version = CZuvoApp::CLIENT_VERSION;
    HKEY key = nullptr;
    // A value that holds the version already is left alone (no write, no
    // commit of the machine hive).
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD current = 0, type = 0, size = sizeof current;
        // All three must hold: the read succeeds, the type is a DWORD and the number is equal. A
        // value longer than four bytes makes the query fail, so it counts as different and is
        // written again.
        const bool same = RegQueryValueExW(key, kZuvoVersionVal, nullptr, &type, reinterpret_cast<BYTE*>(&current),
                                           &size) == ERROR_SUCCESS &&
                          type == REG_DWORD && current == version;
        RegCloseKey(key);
        if (same) return;
    }
    // Opens the key if it exists and creates it otherwise. A failure here or in the write below
    // ends up in the same result and is traced once.
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExW(key, kZuvoVersionVal, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                                sizeof version);
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) Trace(LOG_LEVEL_WARNING, __LINE__, kTraceVersionNotWritten, "%d|", result);
}

// Removes a setup program left in the user's local application data folder. Each failed step
// simply ends the attempt, and the result of the deletion is not checked, so the start goes on in
// any case.
void CMainDlg::DeleteOldSetup() {
    WCHAR folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) != S_OK) return;
    std::u16string path = folder;
    path += u"\\";
    path += kOldSetup;
    std::string host;
    if (!zuvo::fs::ToHostPath(path.c_str(), host)) return;
    // Only a file of the user's own folder: a link is never followed.
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) ::unlink(host.c_str());
}

// Repeats at each start for as long as Bandwidth reads 0; once it is nonzero, the user's stored
// settings are left alone.
void CMainDlg::ClearOldSettings() {
    if (static_cast<DWORD>(CProperty(kBandwidthVal, NRegEntries::APP_PROP_PATH)) != 0) return;
    // They are written under the current user's settings key: without a
    // current user there is nothing of theirs to clear.
    const std::u16string userKey = NRegEntries::PropUserId();
    if (userKey.empty()) return;
    for (const WCHAR* name : kOldSettings) CProperty(name, userKey.c_str()).Delete();
}

// Moves a control up for a negative dy and down for a positive one, keeping its size and its left
// edge. A control without a window is skipped.
void CMainDlg::MoveCtrlBy(CWnd& ctrl, int dy) {
    if (!ctrl.m_hWnd) return;
    CRect rc = GetCtrlRect(ctrl);
    ctrl.SetWindowPos(nullptr, rc.left, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The layout keeps the control where it is now.
    m_ResizeMan.ChangeCtrlTop(ctrl.m_hWnd);
}

// Shortens a window that reaches below the work area. With a work area from 0 to 1040 and a window
// bottom at 1100, the target is 1030 and delta is 70: the window loses 70 pixels, the banner strip
// moves up by 70, and the views' place above it gets 70 shorter. Width and top left corner stay.
void CMainDlg::FitToWorkArea() {
    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
    CRect window;
    GetWindowRect(&window);
    const int workHeight = work.bottom - work.top;
    if (window.bottom <= workHeight) return;
    const int delta = window.bottom - (work.bottom - kWorkAreaMargin);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - delta, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_ResizeMan.OffsetDlgOrigSize(0, -delta);
    CRect strip = GetCtrlRect(m_BannerStrip);
    m_BannerStrip.SetWindowPos(nullptr, strip.left, strip.top - delta, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect views = GetCtrlRect(m_ViewsPlace);
    m_ViewsPlace.SetWindowPos(nullptr, 0, 0, views.Width(), views.Height() - delta,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainDlg::LoadSkin() {
    m_BannerImg.LoadBitmapW(IDB_425);
    // Without branding or a known brand the image stays empty; DrawCaptionBar tests its width and
    // then draws none.
    if (m_bBrandingConfigured && m_nBrandBitmapId != 0) m_BrandImg.LoadBitmapW(m_nBrandBitmapId);
    m_CollapsedLeft.LoadBitmapW(IDB_347);
    m_CollapsedFill.LoadBitmapW(IDB_348);
    m_CollapsedRight.LoadBitmapW(IDB_349);
    m_ExpandedLeft.LoadBitmapW(IDB_353);
    m_ExpandedFill.LoadBitmapW(IDB_354);
    m_ExpandedRight.LoadBitmapW(IDB_355);
    m_ExpandedTail.LoadBitmapW(IDB_356);
    m_FrameLeft.LoadBitmapW(IDB_319);
    m_FrameFill.LoadBitmapW(IDB_320);
    m_FrameRight.LoadBitmapW(IDB_321);
    m_FrameUnder.LoadBitmapW(IDB_322);
    // Normal, pressed, hover, disabled, focus.
    m_WebButton.SetImages(IDB_172, IDB_174, IDB_173, IDB_76, IDB_172, 0);
    m_MapButton.SetImages(IDB_51, IDB_53, IDB_52, IDB_75, IDB_51, 0);
    m_BrowserButton.SetImages(IDB_55, IDB_57, IDB_56, IDB_77, IDB_55, 0);
    m_SpotsButton.SetImages(IDB_7, IDB_9, IDB_8, IDB_103, IDB_7, 0);
    m_HiddenButton.SetImages(IDB_4, IDB_6, IDB_5, IDB_104, IDB_4, 0);
    m_UsersButton.SetImages(IDB_10, IDB_12, IDB_11, IDB_105, IDB_10, 0);
    m_CollapseButton.SetImages(IDB_27, IDB_27, IDB_27, IDB_27, IDB_27, 0);
}

// The three pages share one rectangle and the three headers another, so switching is a matter of
// showing one and hiding the rest. ShowSpotsPage, ShowUsersPage and UpdateHeader do that later.
void CMainDlg::CreateViews() {
    const CRect views = GetCtrlRect(m_ViewsPlace);
    m_SpotsView.Create(this, views);
    m_UsersView.Create(this, views);
    m_HelpView.Create(this, views);
    for (CBaseForm* view : {static_cast<CBaseForm*>(&m_SpotsView), static_cast<CBaseForm*>(&m_UsersView),
                            static_cast<CBaseForm*>(&m_HelpView)})
        if (view->m_hWnd) view->SendMessage(WM_PAINT, 0, 0);
    m_SpotsButton.Check(true);
    m_UsersView.ShowWindow(SW_HIDE);
    m_HeadersPlace.ShowWindow(SW_HIDE);
    const CRect headers = GetCtrlRect(m_HeadersPlace);
    for (CBaseForm* header : {static_cast<CBaseForm*>(&m_ProfileHeader), static_cast<CBaseForm*>(&m_LoginHeader),
                              static_cast<CBaseForm*>(&m_DefaultHeader)}) {
        // A header that could not be made is passed over here, but UpdateHeader then returns early
        // each time, and the bar and frames stay unpainted.
        if (!header->Create(this, headers)) continue;
        header->SendMessage(WM_PAINT, 0, 0);
        header->ShowWindow(SW_HIDE);
    }
}

// The three tab buttons are not listed, because MoveCtrlBy tells the layout about their places
// whenever they move.
void CMainDlg::DefineLayout() {
    CResizeObject::DefineCtrlPos(m_BannerStrip, 0, 100, 100, 0);
    SetDefPos(m_WebButton);
    SetDefPos(m_BrowserButton);
    SetDefPos(m_MapButton);
    SetDefPos(m_CollapseButton);
    SetDefPos(m_CaptionLink);
}

// The objects are temporaries: the constructor does the work and nothing is kept. The 0 given for
// Bandwidth is the number that ClearOldSettings takes as no choice made.
void CMainDlg::SetDefaultClientValues() {
    CProperty(u"Start with Windows", 1, false, NRegEntries::APP_PROP_PATH);
    CProperty(NRegEntries::PROP_DIAG_MODE_VAL, 0, false, NRegEntries::APP_PROP_PATH);
    CProperty(kBandwidthVal, 0, false, NRegEntries::APP_PROP_PATH);
}

// The header state goes to the views first and the banner strip second. The rectangles are read
// again for the second round, so it starts from the size that the first one left.
void CMainDlg::LayoutViews() {
    if (m_SpotsView.m_hWnd) m_SpotsView.SetDetailsExpanded(m_bHeaderCollapsed, GetCtrlRect(m_SpotsView), HEADER_HEIGHT);
    if (m_UsersView.m_hWnd) m_UsersView.OnHeaderCollapsed(m_bHeaderCollapsed, GetCtrlRect(m_UsersView), HEADER_HEIGHT);
    if (m_HelpView.m_hWnd) m_HelpView.OnHeaderCollapsed(m_bHeaderCollapsed, GetCtrlRect(m_HelpView), HEADER_HEIGHT);
    if (m_SpotsView.m_hWnd) m_SpotsView.SetBrowserShown(m_bBannerStripShown, GetCtrlRect(m_SpotsView), m_nBannerGap);
    if (m_UsersView.m_hWnd) m_UsersView.OnBrowserStripShown(m_bBannerStripShown, GetCtrlRect(m_UsersView));
    if (m_HelpView.m_hWnd) m_HelpView.OnBrowserStripShown(m_bBannerStripShown, GetCtrlRect(m_HelpView));
}

// Shows either the spots list or the help view in the same place, and puts the buttons and the
// database's help mode in line with that choice. Both branches set the same three buttons, so
// leaving the help mode enables again what entering it disabled.
void CMainDlg::ShowSpotsPage() {
    CZuvoApp* app = App();
    if (IsWiFiHelpNeeded()) {
        if (m_HelpView.m_hWnd) m_HelpView.ShowWindow(SW_SHOW);
        if (m_SpotsView.m_hWnd) m_SpotsView.ShowWindow(SW_HIDE);
        m_WebButton.EnableWindow(FALSE);
        m_MapButton.EnableWindow(FALSE);
        m_UsersButton.EnableWindow(FALSE);
        if (app) app->SetTrayState(CZuvoApp::TRAY_IDLE);
        CConductorDatabase::GetInstance().SetWifiHelpMode(true);
    } else {
        if (m_HelpView.m_hWnd) m_HelpView.ShowWindow(SW_HIDE);
        m_WebButton.EnableWindow(TRUE);
        m_MapButton.EnableWindow(TRUE);
        m_UsersButton.EnableWindow(TRUE);
        m_SpotsView.ShowSpotsView();
        CConductorDatabase::GetInstance().SetWifiHelpMode(false);
    }
    if (m_UsersView.m_hWnd) m_UsersView.ShowWindow(SW_HIDE);
    // The users page may have been in front while the header was toggled, so the spots view gets
    // the present state again. The help view gets the same at the end.
    if (m_SpotsView.m_hWnd) m_SpotsView.SetDetailsExpanded(m_bHeaderCollapsed, GetCtrlRect(m_SpotsView), HEADER_HEIGHT);
    // The keys go to the shown page: the spots list, or the help view in
    // the spots view's place.
    if (IsShownView(m_HelpView)) {
        m_HelpView.SetFocus();
    } else if (IsShownView(m_SpotsView)) {
        if (IsShownView(m_SpotsView.List())) m_SpotsView.List().SetFocus();
        else m_SpotsView.SetFocus();
    }
    if (m_HelpView.m_hWnd) m_HelpView.OnHeaderCollapsed(m_bHeaderCollapsed, GetCtrlRect(m_HelpView), HEADER_HEIGHT);
}

// Changes the pages only: the help mode stays as it was, and OnUsersButton sets the marks on the
// tab buttons.
void CMainDlg::ShowUsersPage() {
    if (m_HelpView.m_hWnd) m_HelpView.ShowWindow(SW_HIDE);
    if (m_SpotsView.m_hWnd) m_SpotsView.ShowWindow(SW_HIDE);
    if (m_UsersView.m_hWnd) {
        m_UsersView.ShowWindow(SW_SHOW);
        m_UsersView.SetFocus();
    }
}

void CMainDlg::BringToFront() {
    m_bVisible = true;
    CWnd* top = AfxGetMainWnd();
    // Activates the application's main window if it has a handle, and otherwise this dialog.
    NGuiGlobals::ActivateWindow(top && top->m_hWnd ? top->m_hWnd : m_hWnd);
    // A notice without a stay time goes unless it is kept.
    CTraySupport::GetInstance().CloseNotice();
}

// Opens or closes the header area. The flag is turned first because all the steps below read the
// new state, and the painting comes last, when the positions are final.
void CMainDlg::ToggleHeader() {
    m_bHeaderCollapsed = !m_bHeaderCollapsed;
    // The link stays hidden after a toggle until SetHeaderCaption runs again with type 3 and a
    // visible header; UpdateHeader does not bring it back.
    if (m_nCaptionType == 2 || m_nCaptionType == 3) m_CaptionLink.ShowWindow(SW_HIDE);
    if (!m_bHeaderCollapsed && m_nCaptionType == 3) m_Caption.SetHyperLink(this, true);
    if (m_bHeaderCollapsed && m_nCaptionType == 2) m_Caption.RemoveHyperLink();
    // Opening and closing use the same distance with opposite signs, so the buttons return exactly
    // to their earlier place after two toggles.
    const int dy = m_bHeaderCollapsed ? -HEADER_HEIGHT : HEADER_HEIGHT;
    MoveCtrlBy(m_SpotsButton, dy);
    MoveCtrlBy(m_HiddenButton, dy);
    MoveCtrlBy(m_UsersButton, dy);
    LayoutViews();
    if (IsShownView(m_HelpView)) m_HelpView.SetFocus();
    else if (IsShownView(m_SpotsView)) m_SpotsView.SetFocus();
    else if (m_UsersView.m_hWnd) m_UsersView.SetFocus();
    // Has to follow the moves above, since it takes the bar and frame positions from the spots
    // button's new rectangle.
    UpdateHeader();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Calling this with an open header changes nothing, where ToggleHeader would close it.
void CMainDlg::ExpandHeader() {
    if (m_bHeaderCollapsed) ToggleHeader();
}

// Chooses the header to show and measures the positions for painting. If one of the seven windows
// is missing it does nothing, so m_bReadyToPaint may stay false and OnEraseBkgnd then just fills
// the background.
void CMainDlg::UpdateHeader() {
    if (!m_HiddenButton.m_hWnd || !m_SpotsButton.m_hWnd || !m_UsersButton.m_hWnd || !m_CollapseButton.m_hWnd ||
        !m_ProfileHeader.m_hWnd || !m_DefaultHeader.m_hWnd || !m_LoginHeader.m_hWnd)
        return;
    const bool loggedIn = CConductorDatabase::GetInstance().IsClientLoggedIn();
    m_HiddenButton.EnableWindow(loggedIn);
    m_UsersButton.EnableWindow(loggedIn);
    // Hidden in both states: a click on the caption bar toggles the header.
    m_CollapseButton.ShowWindow(SW_HIDE);
    if (loggedIn) m_CollapseButton.SetImages(m_bHeaderCollapsed ? IDB_28 : IDB_27, 0, 0, 0, 0, 0);

    const bool guest = CCapLogic::GetInstance().IsGuestUser();
    // The three conditions exclude each other, so at most one header is visible. Open and logged
    // in as a guest gives the login header, open and logged in otherwise the profile header, open
    // and logged out the default one. Collapsed gives none.
    const bool showLogin = !m_bHeaderCollapsed && loggedIn && guest;
    const bool showProfile = !m_bHeaderCollapsed && loggedIn && !guest;
    const bool showDefault = !m_bHeaderCollapsed && !loggedIn;
    m_LoginHeader.ShowWindow(showLogin ? SW_SHOW : SW_HIDE);
    m_ProfileHeader.ShowWindow(showProfile ? SW_SHOW : SW_HIDE);
    m_DefaultHeader.ShowWindow(showDefault ? SW_SHOW : SW_HIDE);

    CRect client;
    GetClientRect(&client);
    CRect strip = GetCtrlRect(m_BannerStrip);
    strip.left = client.left;
    strip.right = client.right;
    // The repainted area reaches half a strip height further down: a strip 60 high is cleared for
    // 90 pixels, over the window's full width.
    strip.bottom += strip.Height() / 2;
    InvalidateRect(&strip, TRUE);
    const CRect spots = GetCtrlRect(m_SpotsButton);
    m_nBarLeft = spots.left;
    m_nFrameTop = spots.top + kFrameBelowButtons;
    // One button width to the right of the spots button: for a button from 10 to 90 the fill
    // starts at 170.
    m_nFrameFillStart = 2 * spots.right - spots.left;
    m_bReadyToPaint = true;
}

// Sets the caption by type: 0 only takes the hyperlink off and keeps the text, 1 shows a fixed
// text, 2 and 3 show the given text, with null taken as empty. Types 2 and 3 both give the link a
// text, but only type 3 can show it.
void CMainDlg::SetHeaderCaption(int type, const WCHAR* text) {
    m_nCaptionType = type;
    switch (type) {
    case 0: m_Caption.RemoveHyperLink(); break;
    case 1:
        m_Caption.SetWindowTextW(IDS_601);
        m_CaptionLink.SetWindowTextW(u"");
        break;
    case 2:
        m_Caption.SetWindowTextW(text ? text : u"");
        m_CaptionLink.SetWindowTextW(IDS_24);
        break;
    case 3:
        // Clears the flag that OpenRegistrationWizard tests before it opens a wizard.
        m_bRegWizardOpen = false;
        m_Caption.SetHyperLink(this, true);
        m_Caption.SetWindowTextW(text ? text : u"");
        m_CaptionLink.SetWindowTextW(IDS_604);
        break;
    default: break;
    }
    // Depends on the headers' visibility, so UpdateHeader has to run before this for the link to
    // follow a login or a toggle. IsWindowVisible also asks the parents, so the link is not shown
    // while the main window is hidden.
    const bool linkShown = type == 3 && ((m_LoginHeader.m_hWnd && m_LoginHeader.IsWindowVisible()) ||
                                         (m_ProfileHeader.m_hWnd && m_ProfileHeader.IsWindowVisible()));
    // Placed before it is shown, so it does not appear at its old position first.
    if (linkShown) PlaceCaptionLink();
    m_CaptionLink.ShowWindow(linkShown ? SW_SHOW : SW_HIDE);
    // The window draws the caption on its bar: the earlier text stays there
    // until the whole bar is painted again.
    if (m_hWnd && !m_CaptionBarRect.IsRectEmpty()) InvalidateRect(&m_CaptionBarRect, TRUE);
}

// The link sits on the bar as wide and high as its text, right after the
// caption's text; it ends before the web button that lies over the bar's
// right part, and a caption too long for both is cut before the link
// (DrawCaptionBar).
void CMainDlg::PlaceCaptionLink() {
    if (!m_CaptionLink.m_hWnd || !m_WebButton.m_hWnd) return;
    // The same piece as in DrawCaptionBar, so the computed start of the text agrees with the drawn
    // one in both header states.
    CBaseBitmap& left = m_bHeaderCollapsed ? m_CollapsedLeft : m_ExpandedLeft;
    const int textLeft = m_nBarLeft + left.Width() + kBarTextGap;
    const int limit = GetCtrlRect(m_WebButton).left - kCaptionLinkGap;
    int captionWidth = 0;
    CString caption;
    m_Caption.GetWindowText(caption);
    if (!caption.IsEmpty()) {
        // Measures in the font that DrawCaptionBar uses; another font would put the link over the
        // text or too far from it. The old font goes back in before the device context is deleted,
        // as m_Font is still needed.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* previous = dc.SelectObject(&m_Font);
        captionWidth = dc.GetTextExtent(caption).cx;
        dc.SelectObject(previous);
        dc.DeleteDC();
    }
    const CSize text = m_CaptionLink.GetTextRect().Size();
    const int width = std::min(text.cx, std::max(limit - textLeft, 0));
    // With the text starting at 30, a limit of 300 and a link 80 wide, a caption of 100 puts the
    // link at 136. A caption of 250 would put it at 286, so it is held at 220 and ends at the
    // limit. In a very narrow window it never starts before the text.
    const int x = std::max(textLeft, std::min(textLeft + captionWidth + kCaptionLinkGap, limit - width));
    const CRect place = GetCtrlRect(m_CaptionLink);
    m_CaptionLink.SetWindowPos(nullptr, x, place.top, width, std::max(text.cy, place.Height()),
                               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Picks the caption for the present user: a guest gets the last login's name or the fixed text,
// anyone else the nick name with the link. With asGuest set, the guest caption is used whatever
// the login state is.
void CMainDlg::RefreshCaption(bool asGuest) {
    if (asGuest || CCapLogic::GetInstance().IsGuestUser()) {
        // The nick name of the last login, read from that user's profile.
        WCHAR email[260] = {};
        std::u16string loginKey = NRegEntries::APP_PROP_PATH;
        loginKey += u"\\Login";
        CProperty(u"EMail 0", loginKey.c_str()).GetStr(email, 260);
        CString nick;
        if (email[0] != 0) {
            // A local object, so the stored profile is read without touching the shared CUserPrefs
            // instance.
            CUserPrefs profile;
            if (profile.Load(email, false)) nick = profile.GetNickName().c_str();
            if (nick.IsEmpty()) {
                const WCHAR* at = std::u16string_view(email).find(u'@') == std::u16string_view::npos
                                      ? nullptr
                                      : email + std::u16string_view(email).find(u'@');
                nick = at && at != email ? CString(email, static_cast<int>(at - email)) : CString(email);
            }
        }
        if (!nick.IsEmpty()) {
            CString text = NResMan::FormatString(IDS_602, nick.GetString());
            SetHeaderCaption(2, text.GetString());
        } else {
            SetHeaderCaption(1, nullptr);
        }
        return;
    }
    SetHeaderCaption(3, CUserPrefs::GetInstance().GetNickName().c_str());
}

// For a guest the text is dropped and the profile header keeps its content, but the caption is
// refreshed and the window repainted either way.
void CMainDlg::UpdateProfile(const WCHAR* text) {
    if (!CCapLogic::GetInstance().IsGuestUser()) {
        m_ProfileText = text ? text : u"";
        m_ProfileHeader.Update(m_ProfileText.GetString());
    }
    RefreshCaption(false);
    Invalidate();
}

// Called with false while a login is under way and with true when it is over; the database gets
// the opposite value as its logging-in flag.
void CMainDlg::SetLoginControls(bool enable) {
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginControls, "%d|", enable ? 1 : 0);
    CConductorDatabase::GetInstance().SetLoggingIn(!enable);
    m_HiddenButton.EnableWindow(enable);
    m_UsersButton.EnableWindow(enable);
    // If the spots tab is the checked one, its mark is set again and the other two are cleared, so
    // that a single tab stays marked.
    if (m_SpotsButton.GetCheck() == BST_CHECKED) {
        m_SpotsButton.Check(true);
        m_HiddenButton.Check(false);
        m_UsersButton.Check(false);
    }
    m_LoginHeader.EnableLoginControls(enable);
}

// Opens one wizard at a time. If one is open already, the user is told so only when notify is set;
// otherwise the call ends silently.
void CMainDlg::OpenRegistrationWizard(bool notify) {
    // A wizard that ended with Done leaves the flag set: only one that is
    // open counts.
    if (m_bRegWizardOpen && CRegUserWiz::GetOpen()) {
        if (notify) NMsgBox::ShowInfoMsg(IDS_234);
        return;
    }
    m_bRegOpenedThisRun = true;
    // The result of an earlier registration is cleared before a new wizard starts, so that it is
    // not taken for the new one's.
    CConductorDatabase::GetInstance().SetIsRegSuccess(0);
    // Modeless: it destroys itself when it ends.
    auto* wizard = new CRegUserWiz(static_cast<DWORD>(CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH)) == 1);
    // A wizard whose window was not made cannot destroy itself, so it is deleted here. The open
    // flag is set only after success, so a later call can try again.
    if (!wizard->Create(nullptr)) {
        delete wizard;
        return;
    }
    m_bRegWizardOpen = true;
    wizard->ShowWindow(SW_SHOW);
}

void CMainDlg::OpenTechWindow() {
    // Made once and kept by this window: not through the dialogs' own new,
    // so that its window's end never deletes it under this pointer.
    if (!m_pTechWin) m_pTechWin.reset(::new CTechWinDlg(this, m_nTechWinStartView));
    // The object outlives its window: after the window was closed, the same object makes a new one
    // here.
    if (!m_pTechWin->m_hWnd) m_pTechWin->DoModless(this);
    if (m_pTechWin->m_hWnd) m_pTechWin->ShowWindow(SW_SHOW);
    CZuvoApp::Queue().SetTechWinState(true);
}

// A null ap means disconnect. The connection work is only queued, so the buttons and the posted
// mode message show what was asked for, not a finished connection.
void CMainDlg::ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap) {
    CConductorMan::GetInstance().SetAskGotoOptMode(true);
    if (ap) {
        CZuvoApp::Queue().ConnectAP(ap->m_bssid, ap->m_networkKey);
        m_SpotsView.SetModeButtons(false);
    } else {
        CZuvoApp::Queue().DisconnectAP();
        m_SpotsView.SetModeButtons(true);
    }
    PostMessage(WM_MODE_CHANGED, 0, 0);
}

void CMainDlg::AskToRegister() {
    // Posted and not sent, so the registration starts from the message loop after this call has
    // returned.
    if (NMsgBox::ShowQueMB(IDS_217, false)) PostMessage(WM_COMMAND, kRegisterCommand, 0);
}

void CMainDlg::OpenSpotsWebPage() {
    // Only a missing network is reported to the user; other results are ignored.
    if (NZuvoWeb::GoToWebPage(static_cast<NZuvoWeb::EWebPagesId>(kSpotsWebPage)) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(IDS_286);
}

// Without a user the result is 0, and GetUserDistanceText below returns an empty text, so callers
// need no test of their own.
UINT CMainDlg::GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user) {
    return user ? m_UsersView.GetUserDirectionIcon(user) : 0;
}

CString CMainDlg::GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>& user) {
    return user ? m_UsersView.GetUserDistanceText(user) : CString();
}

void CMainDlg::OnPremiumBalanceChanged() {
    // Posts to the main window and returns at once; OnBalanceChanged does the work later. Without
    // a main window the change is not announced.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) ::PostMessageW(main->m_hWnd, WM_BALANCE_CHANGED, 0, 0);
}

void CMainDlg::SetParentRectangle(const CRect&) {}

void CMainDlg::OnSizeEvent() {
    // The resize layout moved the link back to its template's place.
    if (m_CaptionLink.m_hWnd && m_CaptionLink.IsWindowVisible()) PlaceCaptionLink();
    // The bar, the frame and the banner depend on the client width, so the whole window is painted
    // again and not just the part that was uncovered.
    Invalidate();
    for (CWnd* w : {static_cast<CWnd*>(&m_SpotsView), static_cast<CWnd*>(&m_UsersView), static_cast<CWnd*>(&m_HelpView),
                    static_cast<CWnd*>(&m_ProfileHeader), static_cast<CWnd*>(&m_LoginHeader),
                    static_cast<CWnd*>(&m_DefaultHeader)})
        if (w->m_hWnd) w->Invalidate();
}

// Nothing happens while the size is still changing; OnSizeEvent does the work for the new size.
void CMainDlg::OnSizingEvent(RECT*) {}

void CMainDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    // A window that starts hidden stays in the tray: the dialog's own show
    // at the start of its loop is dropped; any later show (the tray, a
    // second start) shows it.
    if (pos && (pos->flags & SWP_SHOWWINDOW)) {
        if (m_bDropStartShow) {
            // Used up by the first show, so the next one goes through. The flag is taken out of
            // pos before the base class sees it.
            m_bDropStartShow = false;
            pos->flags &= ~SWP_SHOWWINDOW;
        } else {
            m_bVisible = true;
        }
    }
    CFrameDlg::OnWindowPosChanging(pos);
}

// The bar is tested against the rectangle that DrawCaptionBar last saved; it is empty before the
// first painting, so a click then does not toggle. The placeholder is tested with the same
// GetBannerRect that DrawBanner paints with, so the picture and its clickable area agree.
void CMainDlg::OnLButtonDown(UINT flags, CPoint point) {
    CFrameDlg::OnLButtonDown(flags, point);
    if (m_CaptionBarRect.PtInRect(point)) {
        ToggleHeader();
    } else if (m_bBannerConfigured && m_bBannerPlaceholder && GetBannerRect().PtInRect(point)) {
        OnOpenCreateAccount(0, 0);
    }
}

// Paints the background first and the bar, frames and banner over it. Returning TRUE tells Windows
// that the background is done, so it does not erase what was drawn.
BOOL CMainDlg::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, BACK_COLOUR);
    if (m_bReadyToPaint && m_SpotsButton.m_hWnd) {
        DrawCaptionBar(dc);
        DrawBorderFrame(dc);
        DrawPageFrame(dc);
        DrawBanner(dc);
    }
    return TRUE;
}

// Puts the bar together from a left piece, a repeated fill and a right piece, with a tail when the
// header is open, and then draws the caption's text on it.
void CMainDlg::DrawCaptionBar(CDC* dc) {
    const CRect help = GetCtrlRect(m_BrowserButton);
    if (m_bBrandingConfigured && m_BrandImg.Width() > 0) {
        // The brand picture hangs below the browser button with its right edge in line, and moves
        // down by the header's height when the header is open.
        const int y = help.bottom + (m_bHeaderCollapsed ? 0 : HEADER_HEIGHT);
        m_BrandImg.Draw(dc, help.right - m_BrandImg.Width(), y);
    }
    CBaseBitmap& left = m_bHeaderCollapsed ? m_CollapsedLeft : m_ExpandedLeft;
    CBaseBitmap& fill = m_bHeaderCollapsed ? m_CollapsedFill : m_ExpandedFill;
    CBaseBitmap& right = m_bHeaderCollapsed ? m_CollapsedRight : m_ExpandedRight;
    // Room for the tail is kept in both states, so the bar is not tied to the collapsed flag
    // there. With the bar at 10, a left piece of 8, the button ending at 400, a tail of 20 and a
    // right piece of 12, the fill runs from 18 to 368.
    const int end = help.right - m_ExpandedTail.Width();
    const int fillLeft = m_nBarLeft + left.Width();
    // In a window too narrow for the pieces the fill gets no width instead of a negative one.
    const int fillRight = std::max(fillLeft, end - right.Width());
    const int height = std::max({left.Height(), fill.Height(), right.Height()});
    left.Draw(dc, m_nBarLeft, kBarTop);
    if (fillRight > fillLeft) fill.DrawHorizFill(dc, CRect(fillLeft, kBarTop, fillRight, kBarTop + fill.Height()));
    right.Draw(dc, fillRight, kBarTop);
    if (!m_bHeaderCollapsed) m_ExpandedTail.Draw(dc, fillRight + right.Width(), m_CollapsedRight.Height() + 6);
    // Kept for later: OnLButtonDown tests clicks against it and SetHeaderCaption repaints it.
    m_CaptionBarRect = CRect(m_nBarLeft, kBarTop, fillRight + right.Width(), kBarTop + height);

    CString text;
    m_Caption.GetWindowText(text);
    if (text.IsEmpty()) return;
    CFont* previous = dc->SelectObject(&m_Font);
    // The text must fit between the end pieces, and before the link if that is shown. With the
    // fill starting at 27 and the link at 136, 100 pixels remain, which is just the caption width
    // for which PlaceCaptionLink chose 136.
    int space = fillRight - fillLeft - 6;
    if (m_CaptionLink.m_hWnd && m_CaptionLink.IsWindowVisible())
        space = std::min(space, GetCtrlRect(m_CaptionLink).left - kCaptionLinkGap - fillLeft - kBarTextGap);
    const CString shown = NGuiGlobals::GetCutText(text.GetString(), text.GetLength(), dc, std::max(space, 0), true);
    dc->SetTextColor(0xFFFFFF);
    dc->SetBkMode(TRANSPARENT);
    CRect textRect(m_nBarLeft + left.Width() + kBarTextGap, kBarTextTop, fillRight, kBarTop + height);
    // DT_NOPREFIX draws an ampersand in a name as it is instead of underlining the next letter.
    dc->DrawText(shown.GetString(), shown.GetLength(), &textRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(previous);
}

// Works from the positions that UpdateHeader measured, except for the right edge, which is read
// from the client area now and so follows a resize.
void CMainDlg::DrawPageFrame(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    const int left = m_nBarLeft;
    m_FrameLeft.Draw(dc, left - 4, m_nFrameTop);
    m_FrameUnder.Draw(dc, left, m_nFrameTop + 2);
    const int rightX = client.right - 7;
    m_FrameRight.Draw(dc, rightX, m_nFrameTop);
    // In a narrow window the right piece can lie before the start of the fill, and then no fill is
    // drawn.
    if (rightX > m_nFrameFillStart)
        m_FrameFill.DrawHorizFill(dc,
                                  CRect(m_nFrameFillStart, m_nFrameTop, rightX, m_nFrameTop + m_FrameFill.Height()));
}

// Gives the picture's rectangle in client coordinates, or an empty one without a strip. It reads
// the strip's window rectangle, which works while the strip is hidden.
CRect CMainDlg::GetBannerRect() const {
    if (!m_BannerStrip.m_hWnd) return CRect();
    CRect strip;
    m_BannerStrip.GetWindowRect(&strip);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
    const int width = m_BannerImg.Width() > 0 ? m_BannerImg.Width() : strip.Width();
    const int height = m_BannerImg.Height() > 0 ? m_BannerImg.Height() : strip.Height();
    // Centres the picture: a strip 400 wide starting at 10 and a picture 300 wide give 60 to 360.
    // The height is cut to the strip's, so a strip set to height 0 gives an empty rectangle and
    // DrawBanner draws nothing.
    const int left = strip.left + (strip.Width() - width) / 2;
    return CRect(left, strip.top, left + width, strip.top + std::min(height, strip.Height()));
}

void CMainDlg::DrawBanner(CDC* dc) {
    if (!m_bBannerConfigured || !m_bBannerPlaceholder) return;
    const CRect banner = GetBannerRect();
    if (banner.IsRectEmpty()) return;
    m_BannerImg.Draw(dc, banner.left, banner.top);
}

// Stops the timers and frees the chat view while the window still has its handle; the base class
// comes last. A timer added in OnInitDialog belongs here too.
void CMainDlg::OnDestroy() {
    RemoveProviderLinkPage();
    KillTimer(TIMER_BANNER);
    KillTimer(TIMER_USERS_REFRESH);
    KillTimer(TIMER_KEEP_ALIVE);
    m_pChatView.reset();
    CFrameDlg::OnDestroy();
}

void CMainDlg::OnTimer(UINT_PTR id) {
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceTimer, "%d|", static_cast<int>(id));
    // The banner timer is handled here; the users refresh and keep-alive timers go to
    // OnCommandTimer with any others.
    if (id == TIMER_BANNER) NavigateBanner();
    else OnCommandTimer(id);
    CFrameDlg::OnTimer(id);
}

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The caption's close and minimise hide the window in the tray when
    // the user keeps it there.
    // The close's default processing sends WM_CLOSE, which hides the window
    // whatever the choice: the program runs on.
    const UINT command = id & 0xFFF0;
    if (command == SC_CLOSE || command == SC_MINIMIZE) {
        m_bVisible = false;
        if (static_cast<DWORD>(CProperty(u"Min to Tray", u"")) != 0) ShowWindow(SW_HIDE);
    } else if (command == SC_RESTORE) {
        m_bVisible = true;
        CTraySupport::GetInstance().CloseNotice();
    }
    CFrameDlg::OnSysCommand(id, lParam);
}

// Sets the mark again even if the tab was already marked, so a second click leaves it down and
// shows the page afresh.
void CMainDlg::OnSpotsButton() {
    m_SpotsButton.Check(true);
    m_UsersButton.Check(false);
    ShowSpotsPage();
}

void CMainDlg::OnUsersButton() {
    m_UsersButton.Check(true);
    m_SpotsButton.Check(false);
    ShowUsersPage();
}
