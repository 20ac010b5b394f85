// Threads and the application object: workers with their own loops, loop
// threads with PreTranslateMessage and thread-message maps, and the
// application's InitInstance / Run / ExitInstance.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/Sync.h"
#include "platform/ui/afx/Afx.h"

namespace {

constexpr DWORD kWait = 10000;  // a deadline for a thread that should end at once

// Written by the worker and read by the test only after the thread handle is signalled, so it
// needs no lock. It must outlive the thread, which holds a bare pointer to it.
struct WorkerRecord {
    std::vector<UINT> received;
    std::vector<LPARAM> values;
    bool sawWindowThread = false;
};

UINT WorkerLoop(LPVOID param) {
    auto* record = static_cast<WorkerRecord*>(param);
    record->sawWindowThread = AfxGetThread() != nullptr && AfxGetThread()->m_nThreadID == GetCurrentThreadId();
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, and both end the loop. WM_QUIT is
    // therefore never recorded.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        record->received.push_back(msg.message);
        record->values.push_back(msg.lParam);
    }
    // After the loop msg still holds WM_QUIT, so its wParam of 3 gives the exit code 103.
    return static_cast<UINT>(100 + msg.wParam);
}

TEST(AfxBeginThread, WorkerLoopReceivesThreadMessagesInOrderAndEndsOnQuit) {
    for (DWORD flags : {0u, static_cast<DWORD>(CREATE_SUSPENDED)}) {
        WorkerRecord record;
        CWinThread* thread = AfxBeginThread(WorkerLoop, &record, THREAD_PRIORITY_NORMAL, 0, flags);
        ASSERT_NE(thread, nullptr);
        // Keeps the object and its handle valid after the thread ends, for the wait and the exit
        // code below. Setting it after the start is early enough, because the worker cannot finish
        // before WM_QUIT is posted.
        thread->m_bAutoDelete = FALSE;
        // The queue exists as soon as the thread is started, suspended or not.
        for (LPARAM i = 0; i < 5; ++i) ASSERT_TRUE(thread->PostThreadMessage(WM_USER + 1 + static_cast<UINT>(i), 0, i));
        ASSERT_TRUE(thread->PostThreadMessage(WM_QUIT, 3, 0));
        if (flags & CREATE_SUSPENDED) {
            // With WM_QUIT already queued a running worker would soon end, so the timeout goes
            // with a thread that is still suspended. ResumeThread returns the previous suspend
            // count, here 1.
            EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_TIMEOUT);
            EXPECT_EQ(thread->ResumeThread(), 1u);
        }
        ASSERT_EQ(WaitForSingleObject(thread->m_hThread, kWait), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
        EXPECT_EQ(code, 103u);
        EXPECT_EQ(record.received,
                  (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_USER + 5}));
        EXPECT_EQ(record.values, (std::vector<LPARAM>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(record.sawWindowThread);
        delete thread;
    }
}

TEST(AfxBeginThread, AutoDeletedWorkerFreesItselfWhenItEnds) {
    // The handle stays waitable for as long as the caller holds a copy.
    WorkerRecord record;
    // Started suspended so that the handle can be duplicated before the thread has any chance to
    // end and delete the object.
    CWinThread* thread = AfxBeginThread(WorkerLoop, &record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    thread->PostThreadMessage(WM_QUIT, 0, 0);
    thread->ResumeThread();  // the object is deleted by its thread from here on
    ASSERT_EQ(WaitForSingleObject(copy, kWait), WAIT_OBJECT_0);
    CloseHandle(copy);
}

// A loop thread: windows of its own, PreTranslateMessage from the target
// up, thread messages through its map, and Run's exit code from WM_QUIT.
class CTracingWnd : public CWnd {
public:
    CTracingWnd(const char* name, std::vector<std::string>& seen) : m_name(name), m_seen(seen) {}
    // Returning FALSE lets the message go on to the parent and then to dispatch, which is why one
    // posted message leaves several entries.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_USER + 50) m_seen.push_back(std::string("pre:") + m_name);
        return FALSE;
    }
    LRESULT OnProbe(WPARAM, LPARAM) {
        m_seen.push_back(std::string("dispatch:") + m_name);
        return 0;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_seen;

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTracingWnd, CWnd)
    ON_MESSAGE(WM_USER + 50, &CTracingWnd::OnProbe)
END_MESSAGE_MAP()

class CLoopThread : public CWinThread {
public:
    // Declared before the two windows, which keep references to it. Members are destroyed in
    // reverse order, so the windows are gone before the vector is.
    std::vector<std::string> seen;
    // A manual-reset event, so it stays signalled once the loop has been idle, however late the
    // test starts to wait.
    HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CTracingWnd main{"main", seen};
    CTracingWnd child{"child", seen};
    ~CLoopThread() override { CloseHandle(idle); }

    // Runs on the new thread, so both windows belong to that thread and their messages arrive in
    // its queue.
    BOOL InitInstance() override {
        if (!main.CreateEx(0, nullptr, u"loop", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0)) return FALSE;
        if (!child.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &main, 7)) return FALSE;
        m_pMainWnd = &main;
        return TRUE;
    }
    BOOL OnIdle(LONG count) override {
        SetEvent(idle);  // the loop has found its queue empty
        return CWinThread::OnIdle(count);
    }
    int ExitInstance() override {
        // A window can be destroyed only by the thread that created it, so this has to happen here
        // and not in the test body.
        main.DestroyWindow();
        return CWinThread::ExitInstance() + 1000;
    }
    // PostQuitMessage acts on the queue of the calling thread, so this works only because the map
    // runs the handler on the loop thread.
    void OnStop(WPARAM code, LPARAM) {
        seen.push_back("thread:stop");
        PostQuitMessage(static_cast<int>(code));
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoopThread, CWinThread)
    ON_THREAD_MESSAGE(WM_USER + 60, &CLoopThread::OnStop)
END_MESSAGE_MAP()

TEST(CWinThread, LoopThreadRoutesWindowAndThreadMessagesAndReturnsExitInstance) {
    auto* thread = new CLoopThread;
    thread->m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread->CreateThread());
    // Waiting for the idle event guarantees that InitInstance is done and child.m_hWnd is set
    // before the test reads it.
    ASSERT_EQ(WaitForSingleObject(thread->idle, kWait), WAIT_OBJECT_0);
    ASSERT_TRUE(PostMessageW(thread->child.m_hWnd, WM_USER + 50, 0, 0));
    // Posted after the window message, so the probe is handled before the loop is told to stop.
    // The 5 travels through OnStop and WM_QUIT, and ExitInstance adds 1000 to give 1005.
    ASSERT_TRUE(thread->PostThreadMessage(WM_USER + 60, 5, 0));
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, kWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread->m_hThread, &code);
    EXPECT_EQ(code, 1005u);
    // Both windows see the message before dispatch, the target first, but only the child handles
    // it.
    EXPECT_EQ(thread->seen, (std::vector<std::string>{"pre:child", "pre:main", "dispatch:child", "thread:stop"}));
    delete thread;
}

// The application object of one test at a time.
class CTestApp : public CWinApp {
public:
    BOOL initResult = FALSE;
    std::vector<std::string> calls;
    CWnd mainWnd;
    explicit CTestApp(BOOL init) : CWinApp(u"Test App"), initResult(init) {}

    // With initResult FALSE no window is made and the loop is never entered. With TRUE the close
    // message is posted, not sent, so it waits in the queue until Run pumps it.
    BOOL InitInstance() override {
        calls.push_back("init");
        if (initResult) {
            if (!mainWnd.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return FALSE;
            m_pMainWnd = &mainWnd;
            // The main window going away ends the loop.
            mainWnd.PostMessage(WM_CLOSE);
        }
        return initResult;
    }
    int ExitInstance() override {
        calls.push_back("exit");
        // The added 42 shows that the exit code came through this override; the base contributes 0
        // in both tests.
        return CWinApp::ExitInstance() + 42;
    }
};

struct ArgParser : CCommandLineInfo {
    std::vector<std::string> seen;
    void ParseParam(const WCHAR* param, BOOL flag, BOOL last) override {
        std::string s;
        // Narrows each UTF-16 unit to a char, which is enough for the ASCII arguments used here.
        for (const WCHAR* p = param; *p; ++p) s.push_back(static_cast<char>(*p));
        seen.push_back(s + (flag ? "+flag" : "") + (last ? "+last" : ""));
    }
};

TEST(CWinApp, InitInstanceFalseRunsExitInstanceWhoseValueIsTheExitCode) {
    CTestApp app(FALSE);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetThread(), &app);
    char prog[] = "/opt/zuvo/bin/Zuvo.exe";
    char a1[] = "-sync";
    char a2[] = "word";
    char* argv[] = {prog, a1, a2};
    EXPECT_EQ(AfxWinMain(3, argv), 42);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit"}));
    // The directory and the extension are dropped from argv[0]. The program name does not reach
    // the parser either, which sees only the two arguments after it.
    EXPECT_EQ(std::u16string(app.m_pszExeName), u"Zuvo");
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"Test App");
    ArgParser parser;
    app.ParseCommandLine(parser);
    EXPECT_EQ(parser.seen, (std::vector<std::string>{"sync+flag", "word+last"}));
}

TEST(CWinApp, RunPumpsUntilTheMainWindowIsDestroyed) {
    CTestApp app(TRUE);
    char prog[] = "app";
    char* argv[] = {prog};
    // WM_CLOSE destroys the main window; that posts the quit (code 0).
    EXPECT_EQ(AfxWinMain(1, argv), 42);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit"}));
    // Both the application's pointer and the window object's handle must be cleared, although the
    // CWnd member itself is still alive.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.mainWnd.m_hWnd, nullptr);
}

TEST(CWaitCursor, ShowsTheWaitCursorWhileAliveAndNests) {
    CTestApp app(FALSE);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            CWaitCursor inner;
            // Changes the cursor behind the object's back, so that Restore has something to put
            // right.
            SetCursor(arrow);
            inner.Restore();
            EXPECT_EQ(GetCursor(), wait);
        }
        // The end of the inner object must not bring the arrow back while the outer one is alive.
        // Only the end of the outer one does.
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
