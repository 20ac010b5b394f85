// The application object: one per program, constructed as a global before
// AfxWinMain runs, and the framework object of the main thread. Life cycle:
// InitApplication, then InitInstance; when InitInstance returns FALSE,
// ExitInstance runs at once and its value is the exit code; otherwise Run
// pumps the main thread's messages until WM_QUIT and returns ExitInstance's
// value.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWinThread.h"

// The command line as the framework hands it out, one argument at a time.
class CCommandLineInfo : public CObject {
public:
    // `param` without its leading '-' or '/' when `flag` is set; `last` for the final argument.
    virtual void ParseParam(const WCHAR* param, BOOL flag, BOOL last);
};

class CWinApp : public CWinThread {
public:
    // appName: the name shown to users (m_pszAppName); null takes the
    // program's file name without its extension.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    // Shows the wait cursor (nesting counts); EndWaitCursor restores the
    // cursor that was there before the outermost Begin.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
    // Hands each argument after the program name to info.ParseParam.
    void ParseCommandLine(CCommandLineInfo& info);

    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 1;  // the starter's show command when it gave one
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;

private:
    friend int AfxWinMain(int argc, char** argv);
    std::u16string m_appName;
    std::u16string m_exeName;
    std::u16string m_cmdLine;
    std::vector<std::u16string> m_args;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// The program's entry: runs the application object's life cycle with the
// host's arguments (UTF-8) and returns the exit code.
int AfxWinMain(int argc, char** argv);
