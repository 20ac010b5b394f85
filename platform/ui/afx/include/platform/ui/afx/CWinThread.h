// A thread of the framework. The object of a thread started here (or the
// application object, for the main thread) is what AfxGetThread returns on
// that thread. Two kinds:
// - a worker: AfxBeginThread(function, parameter) runs the function, which
//   may run its own message loop; its return value is the exit code;
// - a loop thread: a subclass whose InitInstance prepares it and whose Run
//   pumps messages (PreTranslateMessage, then translate and dispatch; OnIdle
//   while the queue is empty) until WM_QUIT, then returns ExitInstance.
// When a thread has started, its message queue exists, so messages may be
// posted to it at once.
#pragma once

#include "platform/Messages.h"
#include "platform/Threads.h"
#include "platform/ui/afx/CCmdTarget.h"
#include "platform/ui/afx/MessageMap.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID);

#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_NORMAL 0
#endif

class CWinThread : public CCmdTarget {
public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    // Closes the thread handle.
    ~CWinThread() override;

    // Starts the thread (held before its work with CREATE_SUSPENDED until
    // ResumeThread). FALSE when no thread could be started.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    // Lets a thread started with CREATE_SUSPENDED run; returns the previous
    // suspend count (1, then 0), or (DWORD)-1 for a thread that never started.
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Gets and dispatches one message; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // Called while the queue is empty with a count that restarts after each
    // message that is not idle-neutral; TRUE asks for more idle calls.
    // Deletes the thread's temporary window objects.
    virtual BOOL OnIdle(LONG count);
    // Mouse moves to the same place and paint messages do not restart idle work.
    virtual BOOL IsIdleMessage(MSG* msg);
    // The exit code: the WM_QUIT code that ended Run (0 if Run did not end on one).
    virtual int ExitInstance();
    // The main window, else the thread's active window.
    virtual CWnd* GetMainWnd();
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();
    // Offers a thread message (no window) to the thread's message map
    // (ON_THREAD_MESSAGE entries); TRUE when one handled it.
    BOOL DispatchThreadMessageEx(MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    // Delete the object when the thread ends (default TRUE).
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend struct AfxThreadStart;
    HANDLE m_resume = nullptr;  // set by ResumeThread for a thread started suspended
    DWORD m_suspendCount = 0;
    POINT m_lastMouse{-1, -1};
    UINT m_lastMouseMessage = 0;
};

// Starts a worker running proc(param). Priority is accepted for callers'
// sake: the platform runs all threads at one priority.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// The framework's object of the calling thread; on a thread the framework
// did not start, the application object.
CWinThread* AfxGetThread();
// The calling thread's main window (AfxGetThread()->GetMainWnd()).
CWnd* AfxGetMainWnd();
// Pumps one message of the calling thread as its framework object would.
BOOL AfxPumpMessage();
