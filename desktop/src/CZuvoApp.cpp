#include "CZuvoApp.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "CBaseMsgBox.h"
#include "CC2AMsgLogic.h"
#include "CC2AMsgManager.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCheckCommandLineInfo.h"
#include "CClientPrefs.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CTray.h"
#include "CPartnerApiSingleton.h"
#include "CProperty.h"
#include "CSendHit.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CUserPrefs.h"
#include "CZuvoIni.h"
#include "NConductorGlobals.h"
#include "NFileOpers.h"
#include "NPlatformGlobals.h"
#include "NRegEntries.h"
#include "RunningWindow.h"
#include "SendHitUtil.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/WinError.h"
#include "platform/ui/afx/AfxSock.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr unsigned kZuvoAppFileId = 301;
constexpr unsigned kTraceTrayState = 783;
constexpr unsigned kTraceTrayStateFinal = 784;
constexpr unsigned kTraceHiveWriteFailed = 777;
constexpr unsigned kTraceSdkClosed = 786;
// How long a second start waits for its step hits before it ends (real time:
// a hit's own network time-outs bound it well below this).
constexpr unsigned kExitHitWaitMs = 10000;

const WCHAR* const kCrashMagicVal = u"Crash Magic Number";
const WCHAR* const kPendingOperationVal = u"Pending Operation";
const WCHAR* const kBringToFocusVal = u"Bring to focus";
const WCHAR* const kSilentInvocationVal = u"Silent Invocation";
const WCHAR* const kDisableTrayMutex = u"Zuvo Disable Tray";
const WCHAR* const kActiveSyncKey = u"Software\\Microsoft\\Windows CE Services\\AutoStartOnConnect";
const WCHAR* const kUpgradeText =
    u"\nYour current Zuvo version is no longer supported\nClick 'Ok' to upgrade or 'Cancel' to exit Zuvo.\n";

CGUIToCore* g_queue = nullptr;

void Trace(LogTraceDebugLevel level, unsigned line, unsigned id, const char* format, int a, int b) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kZuvoAppFileId, line, level, id, format, a, b);
}

// A DWORD of the user's application key; a value of another type reads as
// absent (0).
DWORD UserValue(const WCHAR* name) { return static_cast<DWORD>(CProperty(name, NRegEntries::APP_PROP_PATH)); }

// Why the engine's sessions could not be opened, as the service's state
// tells it: a person who started the program reads it on standard error
// (the program ends without a window, so nothing else would say it).
std::string WhyNoEngine() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED
                   ? "access denied to the machine root's services (error 5): this user is "
                     "neither the root's owner nor a member of its group"
                   : "the machine root's services cannot be read (error " + std::to_string(error) + ")";
    }
    std::string why;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    if (service == nullptr) {
        const DWORD error = GetLastError();
        why = error == ERROR_SERVICE_DOES_NOT_EXIST
                  ? "the engine's service Warden is not installed on this machine root (register it with 'warden "
                    "-Service')"
                  : "the engine's service Warden cannot be queried (error " + std::to_string(error) + ")";
    } else if (!QueryServiceStatus(service, &status) || status.dwCurrentState != SERVICE_RUNNING) {
        why =
            "the engine's service Warden is not running and could not be started from here (root or the machine "
            "root's owner starts it: 'zuvo-sc start Warden'; 'zuvo-sc query Warden' shows its last exit)";
    } else {
        why =
            "the engine's service Warden runs but opened no session for this program (its engine may still be "
            "starting; see the service's trace log)";
    }
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return why;
}

}  // namespace

CMainDlg* g_pMainDlg = nullptr;

const WCHAR* const CZuvoApp::APP_CLASS_NAME = u"{16D0CD12-D0E3-2621-BBBA-F63876174281}";
const char* const CZuvoApp::CLIENT_KEY = "{2B8E0A94-5F3D-4C72-9E06-B1D8A3F0C527}";

CZuvoApp* GetZuvoApp() { return dynamic_cast<CZuvoApp*>(AfxGetApp()); }

CGUIToCore& CZuvoApp::Queue() { return g_queue ? *g_queue : CGUIToCore::GetInstance(); }

void CZuvoApp::UseQueue(CGUIToCore* queue) { g_queue = queue; }

namespace {
std::atomic<CZuvoApp::TerminationObserver> g_terminationObserver{nullptr};

void Terminated(const char* component) {
    if (CZuvoApp::TerminationObserver observer = g_terminationObserver.load()) observer(component);
}
}  // namespace

void CZuvoApp::ObserveTerminations(TerminationObserver observer) { g_terminationObserver.store(observer); }

CZuvoApp::CZuvoApp() {
    ApplyAutoDiagnosticMode();
    // The marker tells the next start whether this run reached its exit.
    CProperty crashMarker(kCrashMagicVal, NRegEntries::APP_PROP_PATH);
    m_bCrashed = static_cast<DWORD>(crashMarker) == CRASH_MAGIC;
    if (!m_bCrashed) crashMarker.Set(CRASH_MAGIC);
    CLogger::GetInstance().Config(m_bCrashed);

    m_nCampaignId = CClientPrefs::GetCampaignID();
    m_nChannelId = CClientPrefs::GetChannelID();
    CSendHit& hits = CSendHit::GetInstance();
    hits.SetCampaign(static_cast<int>(m_nCampaignId), static_cast<int>(m_nChannelId));
    hits.SetCNU(CUserPrefs::GetInstance().GetUserID());

    m_AppClassName = APP_CLASS_NAME;

    // A one-shot permission: this run sends hits only when it could consume
    // it (a member of the group cannot write the machine hive).
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegQueryValueExW(key, CSendHit::REG_SEND_TRACK_HITS_UI, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD && value == 1) {
            const DWORD zero = 0;
            m_bHitsActive = RegSetValueExW(key, CSendHit::REG_SEND_TRACK_HITS_UI, 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&zero), sizeof zero) == ERROR_SUCCESS;
            if (!m_bHitsActive)
                Trace(LOG_LEVEL_ERROR, __LINE__, kTraceHiveWriteFailed, "%d|%d|", 1, static_cast<int>(GetLastError()));
        }
        RegCloseKey(key);
    }
    hits.SetActive(m_bHitsActive);
}

CZuvoApp::~CZuvoApp() = default;

void CZuvoApp::ApplyAutoDiagnosticMode() {
    if (CZuvoIni::GetInstance().Read(u"Debug", u"AutoDiagnosticMode", 0) != 0)
        CProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH).Set(1);
}

void CZuvoApp::ParseArguments(CCheckCommandLineInfo& info) {
    if (!m_bOwnArguments) {
        ParseCommandLine(info);
        return;
    }
    // As the framework hands them out: one leading '-' or '/' removed.
    for (size_t i = 0; i < m_Arguments.size(); ++i) {
        const WCHAR* param = m_Arguments[i].c_str();
        BOOL flag = FALSE;
        if (param[0] == u'-' || param[0] == u'/') {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i + 1 == m_Arguments.size());
    }
}

BOOL CZuvoApp::InitInstance() {
    CThreadNamer::SetCurrentThreadName(u"Main Thread");
    AfxSocketInit();
    CConductorDatabase::GetInstance().SetStartupTime();
    SendHitUtil::SendURL(eHitDesktopStarting);

    const bool first = CBaseApp::InitInstance() != FALSE;
    CCheckCommandLineInfo cmdInfo;
    ParseArguments(cmdInfo);

    if (!first) {
        // The running window was brought to the front by the base.
        if (!cmdInfo.m_bSync) {
            SendHitUtil::SendURL(eHitDesktopAlreadyRunning);
            // This run ends here: its hits would end with it, unsent.
            CSendHit::GetInstance().WaitForStepHits(kExitHitWaitMs);
        } else {
            PostSyncToRunningWindow();
        }
        return FALSE;
    }

    // The braced key (38 characters) in a zero-filled 39-byte buffer.
    char key[39] = {};
    std::memcpy(key, CLIENT_KEY, std::min(std::strlen(CLIENT_KEY), sizeof key - 1));
    if (CPartnerApiSingleton::GetInstance().Init(key)) {
        CInsiderApiSingleton::GetInstance();
        if (CInsiderApiSingleton::IsInitialized()) {
            m_bSdkInitialized = true;
            CC2AMsgManager::GetInstance().Init();
            SendHitUtil::SendURL(eHitDesktopConnectedToEngine);
        }
    }

    if (OfferPendingUpgrade()) return FALSE;
    if (!m_bSdkInitialized) {
        // No engine: no window, no tray icon, no message box; the reason
        // goes to standard error and the exit code says the start failed.
        Trace(LOG_LEVEL_ERROR, __LINE__, kTraceSdkClosed, "%d|%d|", 0, 0);
        std::fprintf(stderr, "zuvo: cannot start: %s; machine root %s\n", WhyNoEngine().c_str(),
                     zuvo::machine::RootPath().c_str());
        m_bNoEngine = true;
        return FALSE;
    }

    NConductorGlobals::SysEventsMan = &m_SysEvents;
    m_SysEvents.Load();

    CZuvoIni& ini = CZuvoIni::GetInstance();
    m_bDisableWinIcons = ini.Read(u"Tray", u"DisableWinIcons", 1) != 0;
    const int showTechWin = ini.Read(u"Debug", u"ShowTechWinOnStartup", 0);
    const int techWinView = showTechWin != 0 ? ini.Read(u"Debug", u"TechWinStartupView", 0) : 0;

    if (m_bDisableWinIcons && m_hDisableTrayMutex == nullptr)
        m_hDisableTrayMutex = ::CreateMutexW(nullptr, TRUE, kDisableTrayMutex);

    CTray::GetInstance().Create();

    const DWORD bringToFocus = UserValue(kBringToFocusVal);
    const bool silent = UserValue(kSilentInvocationVal) == 1;
    if (silent) CProperty(kSilentInvocationVal, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(0));
    const bool hidden = silent || (!cmdInfo.m_bBringToFocus && bringToFocus == 0);
    if (hidden) CSendHit::GetInstance().SetHideInTray(true);

    CMainDlg dlg;
    dlg.SetStartVisible(!hidden);
    dlg.SetTechWinAtStart(showTechWin != 0, techWinView);
    g_pMainDlg = &dlg;
    m_pMainWnd = &dlg;

    if (cmdInfo.m_bSync) dlg.SetSyncStart(true);
    else RegisterActiveSyncStart();

    dlg.DoModal();
    // The notices end with the window (a second close-down does nothing);
    // the icon goes with the run.
    dlg.CloseDownTray();
    CTray::GetInstance().RemoveIcon();
    g_pMainDlg = nullptr;
    m_pMainWnd = nullptr;
    return FALSE;
}

bool CZuvoApp::OfferPendingUpgrade() {
    if (UserValue(kPendingOperationVal) != 1 || !CConductorDatabase::GetInstance().GetIsInstallerReady()) return false;
    CTwoButMsgBox box(kUpgradeText, u"", eButtonsOkCancel, eMsgBoxInfo, false, IDD_559);
    box.SetNoCheck();
    if (box.DoModal() == IDOK && RunUpdateInstaller(false))
        CProperty(kPendingOperationVal, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(0));
    return true;
}

void CZuvoApp::PostSyncToRunningWindow() {
    // Only the window the first instance published, when it is still a
    // main window of this program: a window titled "Zuvo" may be anyone's.
    const HWND running = NRunningWindow::Find(m_AppClassName.c_str());
    if (running == nullptr) return;
    ::PostMessageW(running, CMainDlg::WM_SHOW_SYNC_NOTICE, 0, 0);
    ::PostMessageW(running, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CZuvoApp::RegisterActiveSyncStart() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kActiveSyncKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        Trace(LOG_LEVEL_TRACE, __LINE__, kTraceHiveWriteFailed, "%d|%d|", 2, static_cast<int>(GetLastError()));
        return;
    }
    std::u16string command = u"\"";
    if (const WCHAR* path = NFileOpers::GetFullExecutablePath(u"Zuvo.exe")) command += path;
    command += u"\" -sync";
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(WCHAR));
    m_bActiveSyncRegistered = RegSetValueExW(key, NPlatformGlobals::APP_NAME, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(command.c_str()), bytes) == ERROR_SUCCESS;
    if (!m_bActiveSyncRegistered)
        Trace(LOG_LEVEL_TRACE, __LINE__, kTraceHiveWriteFailed, "%d|%d|", 3, static_cast<int>(GetLastError()));
    RegCloseKey(key);
}

void CZuvoApp::RemoveActiveSyncStart() {
    if (!m_bActiveSyncRegistered) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kActiveSyncKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, NPlatformGlobals::APP_NAME);
        RegCloseKey(key);
    }
    m_bActiveSyncRegistered = false;
}

int CZuvoApp::ExitInstance() {
    CProperty(kCrashMagicVal, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(0));
    CGUIToCore& queue = Queue();
    if (m_bSdkInitialized) {
        queue.SetTechWinState(false);
        if (!CUserPrefs::GetInstance().IsGuest())
            queue.Login(CUserPrefs::GUEST_USER_NAME, CUserPrefs::GuestPassword().c_str());
    }
    queue.Terminate();
    if (&queue != &CGUIToCore::GetInstance()) CGUIToCore::GetInstance().Terminate();
    Terminated("CGUIToCore");
    CInsiderApiSingleton::Terminate();
    Terminated("CInsiderApiSingleton");
    CPartnerApiSingleton::Terminate();
    Terminated("CPartnerApiSingleton");
    CThreadsMan::GetInstance().Terminate();
    Terminated("CThreadsMan");
    CConductorMan::GetInstance().Terminate();
    Terminated("CConductorMan");
    CC2AMsgLogic::GetInstance().Terminate();
    Terminated("CC2AMsgLogic");
    CCapLogic::GetInstance().Terminate();
    Terminated("CCapLogic");
    CSpotsMan::GetInstance().Terminate();
    Terminated("CSpotsMan");
    CUsersMan::GetInstance().Terminate();
    Terminated("CUsersMan");
    CAPsMan::GetInstance().Terminate();
    Terminated("CAPsMan");
    CCapMan::GetInstance().Terminate();
    Terminated("CCapMan");
    CLogger::GetInstance().PrepareToClose();
    Terminated("CLogger::PrepareToClose");

    if (m_bDisableWinIcons && m_hDisableTrayMutex != nullptr) {
        ::ReleaseMutex(m_hDisableTrayMutex);
        ::CloseHandle(m_hDisableTrayMutex);
        m_hDisableTrayMutex = nullptr;
    }
    if (m_hMutex != nullptr) {
        ::ReleaseMutex(m_hMutex);
        ::CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    RemoveActiveSyncStart();
    if (NConductorGlobals::SysEventsMan == &m_SysEvents) NConductorGlobals::SysEventsMan = nullptr;
    CProperty::Release();
    CMachineProperty::Release();
    const int code = CBaseApp::ExitInstance();
    return m_bNoEngine ? 1 : code;
}

void CZuvoApp::SetTrayState(int state) {
    if (m_nTrayState == TRAY_EXITING) {
        Trace(LOG_LEVEL_TRACE, __LINE__, kTraceTrayStateFinal, "%d|%d|", m_nTrayState, state);
        return;
    }
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceTrayState, "%d|%d|", m_nTrayState, state);
    m_nTrayState = state;
    // The icon has no timer while it is steady: it follows the state now.
    CTray::GetInstance().Refresh();
}
