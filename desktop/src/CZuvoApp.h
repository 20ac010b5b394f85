// The desktop program's application object: prepares logging and usage
// hits, keeps the program to one instance, opens the engine sessions through
// both SDKs, offers a pending upgrade and runs the main window modally (its
// loop is the program's main loop). InitInstance always answers false, so
// that ExitInstance follows the window at once: it logs the guest account in
// again and stops the application logic in its fixed order.
#pragma once

#include <string>
#include <vector>

#include "CBaseApp.h"
#include "CAppSysEventsMan.h"

class CGUIToCore;
class CMainDlg;

class CZuvoApp : public CBaseApp {
public:
    // The application class name: the shared memory through which a second
    // instance finds the running main window.
    static const WCHAR* const APP_CLASS_NAME;
    // The built-in client key of the desktop: an identifier of the program.
    static const char* const CLIENT_KEY;
    // "Crash Magic Number" while the program runs; 0 after a clean exit.
    static constexpr DWORD CRASH_MAGIC = 0x5A5A5A5A;
    // The tray states the main window sets.
    static constexpr int TRAY_CONNECTING = 0;
    static constexpr int TRAY_CONNECTED = 2;
    static constexpr int TRAY_EXITING = 3;
    static constexpr int TRAY_NO_INTERNET = 7;
    static constexpr int TRAY_IDLE = 12;
    // The version the window records as "ZuvoVersion".
    static constexpr DWORD CLIENT_VERSION = 3930;

    CZuvoApp();
    ~CZuvoApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Once the state is 3 (exiting) it no longer changes.
    void SetTrayState(int state);
    int GetTrayState() const { return m_nTrayState; }

    // Whether the previous run ended without its exit (read at construction).
    bool PreviousRunCrashed() const { return m_bCrashed; }
    bool IsSdkInitialized() const { return m_bSdkInitialized; }
    bool IsHitsActive() const { return m_bHitsActive; }
    CAppSysEventsMan& SysEvents() { return m_SysEvents; }

    // The command queue every window of the desktop uses: the process's
    // own unless a test gave another (null gives the process's back).
    static CGUIToCore& Queue();
    static void UseQueue(CGUIToCore* queue);

    // Called with each component's name as ExitInstance ends it, in the
    // order it does (null: none); the components' order matters to their
    // threads, and a test reads it here.
    using TerminationObserver = void (*)(const char* component);
    static void ObserveTerminations(TerminationObserver observer);

    // The arguments to parse in place of the program's (a desktop run inside
    // a test process has none of its own).
    void SetArguments(std::vector<std::u16string> args) {
        m_Arguments = std::move(args);
        m_bOwnArguments = true;
    }

    // Runs a program's installer from the data folder's "Update" folder with
    // "/S" (and "/G" when `extra`); true when it started.
    static bool RunUpdateInstaller(bool extra);

private:
    void ApplyAutoDiagnosticMode();
    void ParseArguments(class CCheckCommandLineInfo& info);
    void RegisterActiveSyncStart();
    void RemoveActiveSyncStart();
    // Whether the pending upgrade was offered (the program then ends).
    bool OfferPendingUpgrade();
    void PostSyncToRunningWindow();

    HANDLE m_hDisableTrayMutex = nullptr;
    int m_nTrayState = 0;
    bool m_bDisableWinIcons = true;
    unsigned m_nCampaignId = 0;
    unsigned m_nChannelId = 0;
    bool m_bSdkInitialized = false;
    // The start ended because the engine's sessions could not be opened.
    bool m_bNoEngine = false;
    bool m_bActiveSyncRegistered = false;
    bool m_bCrashed = false;
    bool m_bHitsActive = false;
    bool m_bOwnArguments = false;
    std::vector<std::u16string> m_Arguments;
    // The application's system events, installed as the logic's manager
    // when the application object is made (at program load).
    CAppSysEventsMan m_SysEvents;
};

// The running application object (null before it is made).
CZuvoApp* GetZuvoApp();
// The main window while its modal loop runs, else null.
extern CMainDlg* g_pMainDlg;
