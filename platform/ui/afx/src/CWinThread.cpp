/*
 * Starts framework threads and runs the message loop that they and the application object share. A
 * new thread reports its queue through one event and waits on a second before it runs either a
 * plain procedure or InitInstance, Run and ExitInstance. Run alternates idle rounds with
 * PumpMessage, which offers a message to PreTranslateMessage before it is dispatched.
 * CurrentThread() leads from the running thread to its object.
 */
#include "platform/ui/afx/CWinThread.h"

#include "AfxState.h"
#include "platform/Sync.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CMenu.h"

using zuvo::afx::CurrentThread;

namespace {
// The caret's blink timer of the original system: like paint, not user activity.
constexpr UINT kSystemTimer = 0x0118;
}  // namespace

// The hand-over between the thread that starts a thread and the new one.
struct AfxThreadStart {
    CWinThread* thread;
    HANDLE started;  // set by the new thread once its queue exists
    HANDLE go;       // set by the starter (or ResumeThread); the new thread closes it

    static DWORD Entry(LPVOID arg) {
        auto* start = static_cast<AfxThreadStart*>(arg);
        // Copied out first: the record is a local of CreateThread, which can return as soon as the
        // started event is set.
        CWinThread* thread = start->thread;
        HANDLE go = start->go;
        CurrentThread() = thread;
        // Posting to a thread without a queue fails, so the queue is made before the starter may
        // go on and post.
        MSG probe;
        ::PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
        ::SetEvent(start->started);                          // `start` is gone after this
        ::WaitForSingleObject(go, INFINITE);
        ::CloseHandle(go);

        DWORD code;
        if (thread->m_pfnThreadProc != nullptr) {
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        } else if (!thread->InitInstance()) {
            code = static_cast<DWORD>(thread->ExitInstance());
        } else {
            code = static_cast<DWORD>(thread->Run());
        }
        // The exit code is already in a local, because Delete may free the thread object; nothing
        // may use it afterwards.
        CWnd::DeleteTempMap();
        CurrentThread() = nullptr;
        thread->Delete();
        return code;
    }
};

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
    if (m_hThread != nullptr) ::CloseHandle(m_hThread);
    if (CurrentThread() == this) CurrentThread() = nullptr;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
    if (m_hThread != nullptr) return FALSE;
    AfxThreadStart start{this, ::CreateEventW(nullptr, TRUE, FALSE, nullptr),
                         ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    if (start.started == nullptr || start.go == nullptr) {
        if (start.started) ::CloseHandle(start.started);
        if (start.go) ::CloseHandle(start.go);
        return FALSE;
    }
    DWORD id = 0;
    // Created running even for CREATE_SUSPENDED. The suspension is the wait on the go event, so
    // the queue exists in that case too.
    HANDLE handle = ::CreateThread(security, stackSize, &AfxThreadStart::Entry, &start, 0, &id);
    if (handle == nullptr) {
        ::CloseHandle(start.started);
        ::CloseHandle(start.go);
        return FALSE;
    }
    // Written before the go event is set: from then on the thread may read these members, or
    // finish and delete this object.
    m_hThread = handle;
    m_nThreadID = id;
    ::WaitForSingleObject(start.started, INFINITE);
    ::CloseHandle(start.started);
    if (createFlags & CREATE_SUSPENDED) {
        m_resume = start.go;
        m_suspendCount = 1;
    } else {
        ::SetEvent(start.go);
    }
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    if (m_hThread == nullptr) return static_cast<DWORD>(-1);
    // The result is the count before the call: a suspended thread gives 1 and is released, and a
    // further call gives 0.
    DWORD previous = m_suspendCount;
    if (m_suspendCount > 0 && --m_suspendCount == 0) {
        HANDLE go = m_resume;
        m_resume = nullptr;
        ::SetEvent(go);  // the thread closes it
    }
    return previous;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        MSG peek;
        // With an empty queue OnIdle gets 0, 1 and so on until it returns FALSE. PumpMessage then
        // blocks until a message comes, and the inner loop empties the queue before idling is
        // considered again.
        while (idle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    // Zero means WM_QUIT and a negative value an error; both end the loop. After WM_QUIT, m_msgCur
    // still holds the exit code that ExitInstance reads.
    if (::GetMessageW(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    if (msg->hwnd == nullptr && DispatchThreadMessageEx(msg)) return TRUE;
    CWnd* main = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(main != nullptr ? main->m_hWnd : nullptr, msg)) return TRUE;
    // A window outside the main window (a modeless popup) still gives the
    // main window its chance.
    if (main != nullptr && msg->hwnd != nullptr) {
        CWnd* target = CWnd::FromHandle(msg->hwnd);
        // If the target lies under the main window, the walk above has already asked the main
        // window, so it is not asked twice.
        if (target->GetTopLevelParent() != main) return main->PreTranslateMessage(msg);
    }
    return FALSE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* msg) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), msg->message, 0, 0);
    if (entry == nullptr) return FALSE;
    AfxMsgCall call;
    call.message = msg->message;
    call.wParam = msg->wParam;
    call.lParam = msg->lParam;
    return entry->pfn(this, call);
}

BOOL CWinThread::OnIdle(LONG count) {
    // Count 0 asks for another round; count 1 drops the temporary wrappers and ends the idling.
    // Pointers to such wrappers must not be kept across it.
    if (count <= 0) return TRUE;  // one more round, then the clean-up
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        // Two WM_MOUSEMOVE at (10, 20) in a row: the first restarts idling, the second does not,
        // so repeated moves without motion cause no idle work.
        bool same = m_lastMouseMessage == msg->message && at.x == m_lastMouse.x && at.y == m_lastMouse.y;
        m_lastMouse = at;
        m_lastMouseMessage = msg->message;
        return same ? FALSE : TRUE;
    }
    return msg->message != WM_PAINT && msg->message != kSystemTimer;
}

int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

CWnd* CWinThread::GetMainWnd() {
    if (m_pActiveWnd != nullptr) return m_pActiveWnd;
    if (m_pMainWnd != nullptr) return m_pMainWnd;
    return CWnd::GetActiveWindow();
}

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security) {
    if (proc == nullptr) return nullptr;
    auto* thread = new CWinThread(proc, param);
    if (!thread->CreateThread(createFlags, stackSize, security)) {
        // The thread never ran, so the object is released here, under the same m_bAutoDelete rule
        // as at a thread's end.
        thread->Delete();
        return nullptr;
    }
    return thread;
}

CWinThread* AfxGetThread() {
    CWinThread* thread = CurrentThread();
    // A thread without an object of its own is answered with the application object.
    return thread != nullptr ? thread : zuvo::afx::App();
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

BOOL AfxPumpMessage() {
    if (CWinThread* thread = CurrentThread()) return thread->PumpMessage();
    MSG msg;
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) return FALSE;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    return TRUE;
}
