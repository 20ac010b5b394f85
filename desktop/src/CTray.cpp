#include "CTray.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CRefCountPtr.h"
#include "CSysEventsMan.h"
#include "CZuvoApp.h"
#include "NConductorGlobals.h"
#include "NResMan.h"
#include "SGuiAPInfo.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"

namespace {

// The icons by index: the states' steady pictures, the blink frames 4-6
// and the connecting frames 8-11.
constexpr UINT kIconIds[CTray::ICON_COUNT] = {137, 169, 138, 137, 170, 171, 232, 411, 401, 402, 403, 407, 137};
constexpr int kBlinkFirst = 4;
constexpr int kBlinkFrames = 3;
constexpr int kConnectingFirst = 8;
constexpr int kConnectingFrames = 4;

// The tooltips' strings.
constexpr UINT kConnectingTip = 43;
constexpr UINT kExitingTip = 67;
constexpr UINT kEventsWord = 587;
constexpr UINT kIdleTip = 677;

// The field lengths of the notify data, less their terminators.
constexpr size_t kTipChars = 127;
constexpr size_t kBalloonChars = 255;

unsigned g_frameCounter = 0;
// A tray menu is open (right clicks meanwhile raise the window instead).
bool g_menuOpen = false;
CTray::MenuObserver g_menuObserver = nullptr;
CTray::StateSource g_stateSource = nullptr;

int TrayState() {
    if (g_stateSource) return g_stateSource();
    CZuvoApp* app = GetZuvoApp();
    return app ? app->GetTrayState() : CZuvoApp::TRAY_IDLE;
}

// Copies at most `chars` characters and terminates; a cut never leaves half
// of a surrogate pair behind.
void CopyCut(WCHAR* field, size_t chars, const WCHAR* text) {
    size_t length = 0;
    if (text)
        while (text[length] && length < chars) ++length;
    if (length == chars && text[length] && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    if (length) std::memcpy(field, text, length * sizeof(WCHAR));
    field[length] = 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTray, CWnd)
    ON_MESSAGE(WM_TRAY_NOTIFY, &CTray::OnTrayNotify)
    ON_MESSAGE(WM_TRAY_REFRESH, &CTray::OnRefresh)
    ON_MESSAGE(WM_TASKBAR_CREATED, &CTray::OnTaskbarCreated)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CTray& CTray::GetInstance() {
    static CTray tray;
    return tray;
}

CTray::CTray() {
    for (int i = 0; i < ICON_COUNT; ++i)
        m_icons[i] = static_cast<HICON>(
            NResMan::LoadResIcon(kIconIds[i], IMAGE_ICON, ICON_SIZE, ICON_SIZE, LR_SHARED | LR_LOADTRANSPARENT));
}

CTray::~CTray() { RemoveIcon(); }

BOOL CTray::Create() {
    if (m_hWnd) return TRUE;
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::GetDesktopWindow(), 0)) return FALSE;
    std::memset(&m_data, 0, sizeof m_data);
    m_data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    m_data.hWnd = m_hWnd;
    m_data.uID = ICON_ID;
    m_data.uFlags = NIF_MESSAGE;
    m_data.uCallbackMessage = WM_TRAY_NOTIFY;
    Shell_NotifyIconW(NIM_ADD, &m_data);
    // The first tick sets the picture; it runs on only while the picture
    // animates.
    m_timer = SetTimer(TIMER_ID, TIMER_MS, nullptr);
    return TRUE;
}

void CTray::ShowBalloon(const WCHAR* text) {
    CopyCut(m_data.szInfo, kBalloonChars, text);
    m_data.uFlags = NIF_INFO;
    m_data.dwInfoFlags = NIIF_INFO;
    m_data.szInfoTitle[0] = 0;
    Shell_NotifyIconW(NIM_MODIFY, &m_data);
}

void CTray::SetIcon(HICON icon) {
    m_data.hIcon = icon;
    m_data.uFlags = NIF_ICON;
    Shell_NotifyIconW(NIM_MODIFY, &m_data);
}

void CTray::SetTip(const WCHAR* text) {
    CopyCut(m_data.szTip, kTipChars, text);
    m_data.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &m_data);
}

void CTray::AddIcon() {
    // With its tooltip, so an icon that comes back is whole at once.
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconW(NIM_ADD, &m_data);
}

void CTray::RemoveIcon() {
    if (!m_hWnd) return;
    Shell_NotifyIconW(NIM_DELETE, &m_data);
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    DestroyWindow();
}

bool CTray::IsSysEventBlink() {
    CSysEventsMan* events = NConductorGlobals::SysEventsMan;
    const int state = TrayState();
    return events && events->HasWaitingMsg() && state != CZuvoApp::TRAY_CONNECTING && state != CZuvoApp::TRAY_EXITING &&
           state != CZuvoApp::TRAY_IDLE;
}

bool CTray::IsBlinking() const { return m_bChatWaiting || IsSysEventBlink(); }

CString CTray::StateTip(int state) {
    switch (state) {
    case CZuvoApp::TRAY_CONNECTING: return NResMan::LoadResString(kConnectingTip);
    case CZuvoApp::TRAY_CONNECTED:
    case CZuvoApp::TRAY_NO_INTERNET: return CAPListView::GetConnectedSpotTip();
    case CZuvoApp::TRAY_EXITING: return NResMan::LoadResString(kExitingTip);
    default: return NResMan::LoadResString(kIdleTip);
    }
}

bool CTray::Animates() const { return IsBlinking() || TrayState() == CZuvoApp::TRAY_CONNECTING; }

CString CTray::Tip(int state, bool blink) const {
    CString tip = StateTip(state);
    if (blink && !m_bChatWaiting) {
        CString withEvents;
        withEvents.Format(u"%s\n%d %s", tip.GetString(), NConductorGlobals::SysEventsMan->GetNumMsgs(),
                          NResMan::LoadResString(kEventsWord).GetString());
        tip = withEvents;
    }
    return tip;
}

void CTray::OnTimer(UINT_PTR id) {
    if (id == TIMER_ID) Tick();
    Default();
}

void CTray::Tick() {
    const int state = TrayState();
    const bool sysEventBlink = IsSysEventBlink();
    const bool blink = m_bChatWaiting || sysEventBlink;
    if (blink) {
        SetIcon(m_icons[kBlinkFirst + g_frameCounter % kBlinkFrames]);
        ++g_frameCounter;
    } else if (state != CZuvoApp::TRAY_CONNECTING) {
        g_frameCounter = 0;
        SetIcon(state >= 0 && state < ICON_COUNT ? m_icons[state] : m_icons[CZuvoApp::TRAY_IDLE]);
    } else {
        SetIcon(m_icons[kConnectingFirst + g_frameCounter % kConnectingFrames]);
        ++g_frameCounter;
    }
    SetTip(Tip(state, blink).GetString());
    AddIcon();
    // A steady picture needs no more ticks: it changes with what it shows.
    if (m_timer && !Animates()) {
        KillTimer(m_timer);
        m_timer = 0;
    }
}

void CTray::Refresh() {
    if (!m_hWnd) return;
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        PostMessage(WM_TRAY_REFRESH, 0, 0);
        return;
    }
    if (Animates()) {
        // The next frame comes with the timer; a timer already running keeps
        // its pace.
        if (!m_timer) {
            m_timer = SetTimer(TIMER_ID, TIMER_MS, nullptr);
            Tick();
        }
        return;
    }
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    const int state = TrayState();
    HICON icon = state >= 0 && state < ICON_COUNT ? m_icons[state] : m_icons[CZuvoApp::TRAY_IDLE];
    const CString tip = Tip(state, false);
    WCHAR cut[128];
    CopyCut(cut, kTipChars, tip.GetString());
    // Only what changed goes to the tray: an unchanged icon costs nothing.
    if (icon != m_data.hIcon) SetIcon(icon);
    if (std::u16string(cut) != std::u16string(m_data.szTip)) SetTip(cut);
    g_frameCounter = 0;
}

LRESULT CTray::OnRefresh(WPARAM, LPARAM) {
    Refresh();
    return 0;
}

LRESULT CTray::OnTaskbarCreated(WPARAM, LPARAM) {
    AddIcon();
    Refresh();
    return 0;
}

LRESULT CTray::OnTrayNotify(WPARAM, LPARAM lParam) {
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
        if (m_bChatWaiting && g_pMainDlg) {
            m_bChatWaiting = false;
            g_pMainDlg->OpenChat(CRefCountPtr<SGuiUserInfo>(), true, true);
        }
        break;
    case NIN_BALLOONUSERCLICK:
        if (g_pMainDlg) {
            m_bChatWaiting = false;
            g_pMainDlg->OpenChat(CRefCountPtr<SGuiUserInfo>(), true, true);
        }
        break;
    case WM_LBUTTONDBLCLK: OnDoubleClick(); break;
    case WM_RBUTTONUP: ShowMenu(); break;
    default: break;
    }
    return 0;
}

void CTray::OnDoubleClick() {
    if (TrayState() == CZuvoApp::TRAY_EXITING) return;
    if (IsBlinking()) {
        if (CSysEventsMan* events = NConductorGlobals::SysEventsMan) events->ShowSysEvent();
    } else if (g_pMainDlg) {
        g_pMainDlg->BringToFront();
    }
}

void CTray::ShowMenu() {
    CMainDlg* main = g_pMainDlg;
    if (!main || !main->m_hWnd || TrayState() == CZuvoApp::TRAY_EXITING) return;
    if (g_menuOpen || !main->IsWindowEnabled()) {
        main->BringToFront();
        return;
    }
    HMENU bar = NResMan::LoadResMenu(MENU_ID);
    if (!bar) return;
    g_menuOpen = true;
    CMenu menu;
    menu.Attach(bar);
    CMenu* popup = menu.GetSubMenu(0);
    UINT command = 0;
    if (popup) {
        if (!IsBlinking()) {
            popup->DeleteMenu(0, MF_BYPOSITION);
            popup->DeleteMenu(0, MF_BYPOSITION);
        }
        SetForegroundWindow();
        POINT cursor{};
        GetCursorPos(&cursor);
        if (!CConductorDatabase::GetInstance().IsConnectedAP()) popup->EnableMenuItem(CMD_DISCONNECT, MF_GRAYED);
        if (g_menuObserver) g_menuObserver(popup->GetSafeHmenu());
        command = static_cast<UINT>(::TrackPopupMenu(popup->GetSafeHmenu(), TPM_RETURNCMD | TPM_RIGHTALIGN, cursor.x,
                                                     cursor.y, 0, m_hWnd, nullptr));
        PostMessage(WM_NULL, 0, 0);
        ::SetForegroundWindow(::GetDesktopWindow());
    }
    switch (command) {
    case CMD_OPTIONS: main->PostMessage(WM_COMMAND, MAIN_OPTIONS, 0); break;
    case CMD_DISCONNECT: main->PostMessage(WM_COMMAND, MAIN_DISCONNECT, 0); break;
    case CMD_OPEN: main->BringToFront(); break;
    case CMD_EXIT: main->PostMessage(WM_COMMAND, MAIN_EXIT, 0); break;
    case CMD_SHOW_EVENTS:
        if (IsBlinking())
            if (CSysEventsMan* events = NConductorGlobals::SysEventsMan) events->ShowSysEvent();
        break;
    default: break;
    }
    g_menuOpen = false;
    menu.DestroyMenu();
}

unsigned CTray::FrameCounter() { return g_frameCounter; }

void CTray::ResetFrameCounter() { g_frameCounter = 0; }

void CTray::ObserveMenu(MenuObserver observer) { g_menuObserver = observer; }

void CTray::UseStateSource(StateSource source) { g_stateSource = source; }
