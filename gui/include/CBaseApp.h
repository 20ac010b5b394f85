// The application object base of the desktop program: starts the framework,
// OLE and the control container, and keeps the program to one running
// instance. A second start finds the first one's mutex taken, reads the
// first instance's main-window handle from the shared memory named by the
// application class name, brings that window to the front and does not run.
#pragma once

#include "CZuvoString.h"
#include "GuiApi.h"
#include "platform/ui/afx/CWinApp.h"

class GUI_API CBaseApp : public CWinApp {
public:
    // The single-instance mutex's name.
    static const WCHAR* const APP_MUTEX_NAME;

    CBaseApp();
    ~CBaseApp() override;

    CZuvoString GetAppClassName() const;
    // The single-instance mutex while this instance owns it, else null. The
    // derived application closes it at exit; the base never does.
    HANDLE GetMutex();

protected:
    // FALSE when another instance runs already.
    BOOL InitInstance() override;
    int ExitInstance() override;
    bool IsAlreadyRunning();
    void BringRunningAppToFocus();

    // Names the shared memory that holds the running instance's window.
    CZuvoString m_AppClassName;
    HANDLE m_hMutex = nullptr;
};
