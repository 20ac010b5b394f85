/*
 * Carries a program from its argument list to its exit code and keeps the wait cursor. AfxWinMain
 * needs an application object that already exists: it fills in that object's names, arguments and
 * show command, then calls InitApplication, InitInstance and either Run or ExitInstance. Nested
 * wait-cursor requests share a counter and a remembered cursor in State().
 */
#include "platform/ui/afx/CWinApp.h"

#include "AfxState.h"
#include "platform/Text.h"
#include "platform/ui/Session.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/AfxOle.h"
#include "platform/ui/afx/CWaitCursor.h"

using zuvo::afx::App;
using zuvo::afx::CurrentThread;
using zuvo::afx::State;

void CCommandLineInfo::ParseParam(const WCHAR*, BOOL, BOOL) {}

CWinApp::CWinApp(LPCWSTR appName) {
    // One application object per program: the first one made is it.
    if (App() == nullptr) App() = this;
    CurrentThread() = this;
    m_nThreadID = GetCurrentThreadId();
    if (appName != nullptr) {
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
}

CWinApp::~CWinApp() {
    if (App() == this) App() = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    // Without a main window nothing could ever end the loop.
    if (m_pMainWnd == nullptr) ::PostQuitMessage(0);
    return CWinThread::Run();
}

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::BeginWaitCursor() {
    auto& state = State();
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // With two nested begins the count goes 0, 1, 2. The second SetCursor returns the wait cursor
    // itself, so saving it would lose the cursor to put back.
    if (state.waitCursorCount++ == 0) state.cursorBeforeWait = previous;
}

void CWinApp::EndWaitCursor() {
    auto& state = State();
    // An end without a begin changes nothing.
    if (state.waitCursorCount == 0) return;
    if (--state.waitCursorCount == 0) ::SetCursor(state.cursorBeforeWait);
}

void CWinApp::RestoreWaitCursor() {
    if (State().waitCursorCount > 0) ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (size_t i = 0; i < m_args.size(); ++i) {
        const WCHAR* param = m_args[i].c_str();
        BOOL flag = FALSE;
        // Strips one leading switch character: -x and /x both arrive as x with the flag set, while
        // --x arrives as -x.
        if (param[0] == u'-' || param[0] == u'/') {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i + 1 == m_args.size());
    }
}

CWinApp* AfxGetApp() { return App(); }

HINSTANCE AfxGetInstanceHandle() {
    CWinApp* app = App();
    return app != nullptr ? app->m_hInstance : nullptr;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = App();
    if (app == nullptr) return -1;
    // The program's windows hear of the session's end (a termination signal).
    zuvo::ui::InstallSessionEnd();
    CurrentThread() = app;
    app->m_nThreadID = GetCurrentThreadId();

    std::u16string program = argc > 0 ? zuvo::text::FromUtf8(argv[0]) : std::u16string();
    // For /opt/tool.v2.bin the leaf is tool.v2.bin, and cutting at the last dot leaves tool.v2; a
    // name without a dot stays whole.
    size_t slash = program.find_last_of(u"/\\");
    std::u16string leaf = slash == std::u16string::npos ? program : program.substr(slash + 1);
    size_t dot = leaf.rfind(u'.');
    app->m_exeName = dot == std::u16string::npos ? leaf : leaf.substr(0, dot);
    app->m_pszExeName = app->m_exeName.c_str();
    if (app->m_pszAppName == nullptr) {
        app->m_appName = app->m_exeName;
        app->m_pszAppName = app->m_appName.c_str();
    }
    app->m_args.clear();
    app->m_cmdLine.clear();
    for (int i = 1; i < argc; ++i) {
        app->m_args.push_back(zuvo::text::FromUtf8(argv[i]));
        if (i > 1) app->m_cmdLine += u' ';
        const std::u16string& arg = app->m_args.back();
        // The arguments a, b c and an empty one are joined as a "b c" "", so the empty one keeps
        // its place.
        bool quote = arg.empty() || arg.find(u' ') != std::u16string::npos;
        app->m_cmdLine += quote ? u"\"" + arg + u"\"" : arg;
    }
    // Taken after the last append, since growing the string can move its buffer.
    app->m_lpCmdLine = app->m_cmdLine.data();
    // The show command the starter gave the program, as its main window is to be shown.
    if (zuvo::ui::StartShowCommand() >= 0) app->m_nCmdShow = zuvo::ui::StartShowCommand();

    // Stays the exit code if InitApplication fails.
    int code = -1;
    if (app->InitApplication()) {
        if (!app->InitInstance()) {
            // A failed InitInstance still goes through ExitInstance, whose value becomes the exit
            // code; CWinThread::Run gets there by itself.
            if (app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr) app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        } else {
            code = app->Run();
        }
    }
    CWnd::DeleteTempMap();
    // OLE started for the GUI thread ends with the program's life cycle.
    AfxOleTerm();
    return code;
}

CWaitCursor::CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) {
        app->BeginWaitCursor();
    }
}

CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

void CWaitCursor::Restore() {
    if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}
