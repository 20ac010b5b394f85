/*
 * Runs tray notices on two kinds of thread, so callers don't wait for a popup. Public calls post
 * messages to one decision thread, which shows, queues or drops each request and forwards line
 * updates and closes to the window. Each notice runs on a show thread, which goes on to queued
 * requests before it ends. The lock guards the shared state (busy flag, queue, window handle,
 * notice type), and two events tell the decision thread that a window was made or has gone.
 * Terminate must end the threads before the events, lock and queue can be freed.
 */
#include "CTraySupport.h"

#include <algorithm>
#include <cstdio>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CThreadNamer.h"
#include "CTrayNoticeWindow.h"
#include "ILock.h"
#include "STrayNoticeRequest.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/TimeScale.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CWinThread.h"

// One show thread's record. StartShowThread lists it in m_showThreads and ReapShowThreads frees it
// once the thread has ended; `request` is set only until the thread takes it over.
struct CTraySupport::SShowThread {
    CTraySupport* support = nullptr;
    STrayNoticeRequest* request = nullptr;
    CWinThread* thread = nullptr;
};

namespace {

CTraySupport* g_testSupport = nullptr;

// The process's support lives until exit; when its threads would not end
// it is left alive for them.
struct SProcessSupport {
    CTraySupport* support = new CTraySupport;
    ~SProcessSupport() {
        // Terminate reports nothing back, so HaveThreadsEnded decides whether deleting is
        // possible.
        support->Terminate();
        if (support->HaveThreadsEnded()) delete support;
    }
};

// Waits for the handle while answering what other threads send to this
// one (a notice sends its result to the GUI thread, which may be the one
// waiting). `ms` is product time, like every wait of the program.
bool WaitServingSent(HANDLE handle, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps. With ms = 1000 and 300
        // spent, 700 is left; once the time is used up, the wait still tests the handle once with
        // 0.
        const DWORD spent = GetTickCount() - start;
        const DWORD left = spent >= ms ? 0 : ms - spent;
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return true;
        // WAIT_OBJECT_0 + 1 means a sent message is waiting; anything else here is a time-out or a
        // failed wait, and both count as not ended.
        if (r != WAIT_OBJECT_0 + 1) return false;
        // Peeking answers the sent messages; what was posted stays queued.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

}  // namespace

CTraySupport& CTraySupport::GetInstance() {
    if (g_testSupport) return *g_testSupport;
    // Made on the first call that finds no test instance, so a test that sets its own first never
    // starts the process's threads.
    static SProcessSupport process;
    return *process.support;
}

// The pointer is borrowed, not owned; null brings back the process's own support.
void CTraySupport::UseInstance(CTraySupport* support) { g_testSupport = support; }

CTraySupport::CTraySupport() {
    m_pLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    // Both events reset themselves when a wait succeeds, but a signal nobody waited for stays set.
    // That is why OnShow and OnClose reset them before they wait.
    m_createdEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_closedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_pLock || !m_createdEvent || !m_closedEvent) return;
    CWinThread* thread = AfxBeginThread(TrayMsgThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return;
    // Without this the thread object would delete itself when the thread ends, and Terminate would
    // wait on a freed handle. The thread starts suspended so that this and the two members are set
    // before it runs.
    thread->m_bAutoDelete = FALSE;
    m_pThread = thread;
    m_threadId = thread->m_nThreadID;
    thread->ResumeThread();
}

CTraySupport::~CTraySupport() {
    Terminate();
    if (!m_threadsEnded) return;  // its threads may still use what it holds
    for (STrayNoticeRequest* request : m_queue) delete request;
    m_queue.clear();
    delete m_pLock;
    m_pLock = nullptr;
}

void CTraySupport::PostToThread(UINT message, WPARAM wParam, LPARAM lParam) {
    PostThreadMessageW(m_threadId, message, wParam, lParam);
}

// The type is recorded at once, before the decision thread has seen the request. Once posted, the
// request belongs to that thread; if it can't be posted it is freed here.
void CTraySupport::ShowNotice(int type, const std::vector<STrayNoticeLine>& lines, int staySeconds, HWND owner,
                              bool queueWhenBusy, bool keepOnRestore, bool showWhenSuppressed, CTrayMessageData* data) {
    auto* request = new STrayNoticeRequest;
    request->m_type = type;
    request->m_lines = lines;
    request->m_staySeconds = staySeconds;
    request->m_owner = owner;
    request->m_queueWhenBusy = queueWhenBusy;
    request->m_keepOnRestore = keepOnRestore;
    request->m_showWhenSuppressed = showWhenSuppressed;
    request->m_pData = data;
    CAutoLock hold(m_pLock);
    m_noticeType = type;
    // Posted under the lock before Terminate's quit, so the thread sees it
    // (and frees it) in every case.
    if (m_pThread && !m_terminating &&
        PostThreadMessageW(m_threadId, WM_TRAY_SHOW_NOTICE, reinterpret_cast<WPARAM>(request), 0))
        return;
    delete request;
}

void CTraySupport::UpdateNoticeLine(const STrayNoticeLine& line, int index) {
    CAutoLock hold(m_pLock);
    if (!m_pThread || m_terminating) return;
    // The line is copied because the caller's own may be gone by the time the thread handles the
    // message.
    auto* copy = new STrayNoticeLine(line);
    if (!PostThreadMessageW(m_threadId, WM_TRAY_UPDATE_LINE, reinterpret_cast<WPARAM>(copy), index)) delete copy;
}

void CTraySupport::CloseNotice() {
    CAutoLock hold(m_pLock);
    m_noticeType = NO_NOTICE;
    // wParam 0 asks for an ordinary close, which OnClose ignores for a notice with a stay time.
    if (m_pThread && !m_terminating) PostToThread(WM_TRAY_CLOSE_NOTICE, 0, 0);
}

void CTraySupport::CancelPremiumNotice() {
    CAutoLock hold(m_pLock);
    m_noticeType = NO_NOTICE;
    if (m_pThread && !m_terminating) PostToThread(WM_TRAY_CANCEL_PREMIUM, 0, 0);
}

// Goes straight to the window rather than through the decision thread. Zero seconds also makes the
// current notice one that an ordinary CloseNotice may end.
void CTraySupport::SetStayTime(int seconds) {
    CAutoLock hold(m_pLock);
    m_noStayTime = seconds == 0;
    if (IsWindow(m_noticeWindow)) PostMessageW(m_noticeWindow, CTrayNoticeWindow::WM_NOTICE_SET_STAY, 0, seconds);
}

bool CTraySupport::IsNoticeShown() { return IsWindow(NoticeWindow()) != FALSE; }

int CTraySupport::GetNoticeType() {
    CAutoLock hold(m_pLock);
    return m_noticeType;
}

void CTraySupport::SetNoticeType(int type) {
    CAutoLock hold(m_pLock);
    m_noticeType = type;
}

// Affects later requests only: a notice already on the screen stays, and requests marked to show
// when suppressed still pass.
void CTraySupport::SuppressNotices() {
    CAutoLock hold(m_pLock);
    m_suppressed = true;
}

void CTraySupport::SetNoticeWindow(HWND hwnd) {
    CAutoLock hold(m_pLock);
    m_noticeWindow = hwnd;
}

void CTraySupport::NoticeMade(HWND hwnd, int type) {
    {
        CAutoLock hold(m_pLock);
        m_noticeWindow = hwnd;
        // The notice that shows is the one whose type counts (a request
        // asked for meanwhile named its own, and is dropped while this shows).
        m_noticeType = type;
        ++m_noticesShown;
        m_history.push_back(type);
    }
    SetEvent(m_createdEvent);
}

void CTraySupport::NoticeGone(int type) {
    CAutoLock hold(m_pLock);
    m_noticeWindow = nullptr;
    // Shown and gone share one list: type 5 is logged as 5 when made and -6 when gone. The extra
    // -1 keeps type 0 distinct, as its end is logged as -1.
    m_history.push_back(-type - 1);
}

unsigned CTraySupport::RequestsEnded() {
    CAutoLock hold(m_pLock);
    return m_requestsEnded;
}

std::vector<int> CTraySupport::History() {
    CAutoLock hold(m_pLock);
    return m_history;
}

HWND CTraySupport::NoticeWindow() {
    CAutoLock hold(m_pLock);
    return m_noticeWindow;
}

bool CTraySupport::IsTerminatingNow() {
    CAutoLock hold(m_pLock);
    return m_terminating;
}

bool CTraySupport::IsBusy() {
    CAutoLock hold(m_pLock);
    return m_busy;
}

size_t CTraySupport::QueuedCount() {
    CAutoLock hold(m_pLock);
    return m_queue.size();
}

bool CTraySupport::IsSuppressed() {
    CAutoLock hold(m_pLock);
    return m_suppressed;
}

bool CTraySupport::HaveThreadsEnded() { return m_threadsEnded; }

unsigned CTraySupport::NoticesShown() {
    CAutoLock hold(m_pLock);
    return m_noticesShown;
}

UINT CTraySupport::TrayMsgThread(LPVOID argument) {
    auto* support = static_cast<CTraySupport*>(argument);
    CThreadNamer::SetCurrentThreadName(u"CTraySupport::TrayMsgThread");
    MSG msg;
    // GetMessageW gives 0 for the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_TRAY_SHOW_NOTICE: support->OnShow(reinterpret_cast<STrayNoticeRequest*>(msg.wParam)); break;
        case WM_TRAY_UPDATE_LINE:
            support->OnUpdateLine(reinterpret_cast<STrayNoticeLine*>(msg.wParam), static_cast<int>(msg.lParam));
            break;
        case WM_TRAY_CLOSE_NOTICE: support->OnClose(msg.wParam == 1); break;
        case WM_TRAY_CANCEL_PREMIUM: support->OnCancelPremium(); break;
        default: break;
        }
    }
    // What arrived with the quit is freed unhandled.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Only these two messages carry heap objects; the others can be dropped as they are.
        if (msg.message == WM_TRAY_SHOW_NOTICE) delete reinterpret_cast<STrayNoticeRequest*>(msg.wParam);
        else if (msg.message == WM_TRAY_UPDATE_LINE) delete reinterpret_cast<STrayNoticeLine*>(msg.wParam);
    }
    return 0;
}

// Owns the request from here on: it is freed, queued or handed to a show thread on every path.
void CTraySupport::OnShow(STrayNoticeRequest* request) {
    if (!request) return;
    // A wait of 0 only collects show threads that have already ended, so the decision thread isn't
    // held up.
    ReapShowThreads(0);
    {
        CAutoLock hold(m_pLock);
        if (m_terminating) {
            delete request;
            return;
        }
        if (m_busy) {
            if (request->m_queueWhenBusy) m_queue.push_back(request);
            else delete request;
            return;
        }
        if (m_suppressed && !request->m_showWhenSuppressed) {
            delete request;
            return;
        }
        // Set under the same lock as the test above, so busy can't change between the two. The
        // show thread clears it when the queue is empty.
        m_busy = true;
        m_keep = request->m_keepOnRestore;
        m_noStayTime = request->m_staySeconds == 0;
    }
    // An earlier show thread sets this event again as it finishes; left set, it would end the wait
    // below before the new window exists.
    ResetEvent(m_createdEvent);
    if (!StartShowThread(request)) {
        CAutoLock hold(m_pLock);
        m_busy = false;
        return;
    }
    // Later updates and closes then find the window (the show thread also
    // sets the event when it makes no window).
    WaitForSingleObject(m_createdEvent, NOTICE_WAIT_MS);
}

// The lock is held from the window test to the post, so NoticeGone can't clear the handle in
// between. A posted line passes to the window; otherwise it is freed here.
void CTraySupport::OnUpdateLine(STrayNoticeLine* line, int index) {
    if (!line) return;
    CAutoLock hold(m_pLock);
    if (!IsWindow(m_noticeWindow) ||
        !PostMessageW(m_noticeWindow, CTrayNoticeWindow::WM_NOTICE_UPDATE_LINE, reinterpret_cast<WPARAM>(line), index))
        delete line;
}

void CTraySupport::OnClose(bool whateverStay) {
    HWND window = nullptr;
    {
        CAutoLock hold(m_pLock);
        // With a stay of 10 seconds an ordinary close returns here, with 0 it goes on. The keep
        // flag refuses both kinds of close.
        if (!(whateverStay || m_noStayTime) || m_keep) return;
        window = m_noticeWindow;
        if (!IsWindow(window)) return;
        // Reset before the post: done afterwards, it could wipe out the signal of a notice that
        // closed quickly, and the wait would run its full time.
        ResetEvent(m_closedEvent);
        PostMessageW(window, CTrayNoticeWindow::WM_NOTICE_CLOSE, 0, 0);
    }
    // Waited for without the lock: the closing notice takes it to end, and
    // its thread (not this one) clears busy or shows the next request.
    WaitForSingleObject(m_closedEvent, NOTICE_WAIT_MS);
}

void CTraySupport::OnCancelPremium() {
    CAutoLock hold(m_pLock);
    if (IsWindow(m_noticeWindow)) PostMessageW(m_noticeWindow, CTrayNoticeWindow::WM_NOTICE_CANCEL, 0, 0);
}

// Takes the request in either case: on failure it is already freed, so the caller must not touch
// it.
bool CTraySupport::StartShowThread(STrayNoticeRequest* request) {
    auto* show = new SShowThread;
    show->support = this;
    show->request = request;
    CWinThread* thread = AfxBeginThread(ShowTrayMsgThread, show, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        delete request;
        delete show;
        return false;
    }
    // Done while the thread is suspended, so that it can't end before its record is complete and
    // listed.
    thread->m_bAutoDelete = FALSE;
    show->thread = thread;
    {
        CAutoLock hold(m_pLock);
        m_showThreads.push_back(show);
    }
    thread->ResumeThread();
    return true;
}

// Frees the ended show threads and returns true when none remain. The waiting is done on a copy of
// the list without the lock, since a show thread needs the lock to finish.
bool CTraySupport::ReapShowThreads(DWORD waitMs) {
    std::vector<SShowThread*> threads;
    {
        CAutoLock hold(m_pLock);
        threads = m_showThreads;
    }
    const DWORD start = GetTickCount();
    std::vector<SShowThread*> left;
    for (SShowThread* show : threads) {
        const DWORD spent = GetTickCount() - start;
        // waitMs is one budget for the whole list: of 5000 ms, a first thread that takes 3000
        // leaves 2000 for the second.
        const DWORD wait = spent >= waitMs ? 0 : waitMs - spent;
        const bool ended = waitMs == 0 ? WaitForSingleObject(show->thread->m_hThread, 0) == WAIT_OBJECT_0
                                       : WaitServingSent(show->thread->m_hThread, wait);
        if (ended) {
            delete show->thread;
            delete show;
        } else {
            left.push_back(show);
        }
    }
    CAutoLock hold(m_pLock);
    // Threads started meanwhile stay listed.
    std::vector<SShowThread*> kept = left;
    // Compares addresses only, because the records of ended threads have been freed by now.
    for (SShowThread* show : m_showThreads)
        if (std::find(threads.begin(), threads.end(), show) == threads.end()) kept.push_back(show);
    m_showThreads = kept;
    return m_showThreads.empty();
}

UINT CTraySupport::ShowTrayMsgThread(LPVOID argument) {
    auto* show = static_cast<SShowThread*>(argument);
    CTraySupport* support = show->support;
    CThreadNamer::SetCurrentThreadName(u"CTraySupport::ShowTrayMsgThread");
    STrayNoticeRequest* request = show->request;
    show->request = nullptr;
    for (;;) {
        BOOL saverRunning = FALSE;
        SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &saverRunning, 0);
        // While a screen saver runs the request is dropped, not postponed, but the steps below
        // still settle it.
        if (!saverRunning) {
            CTrayNoticeWindow window(support);
            window.Show(request);
            // A window can only be destroyed by the thread that made it, so it has to happen here.
            if (window.m_hWnd) window.DestroyWindow();
        }
        delete request;
        request = nullptr;
        bool last = false;
        {
            // The support is settled (free, or on to the next queued request)
            // before its waits are: a request asked for right after a close
            // then finds it free instead of being dropped as if it were busy.
            CAutoLock hold(support->m_pLock);
            support->m_noticeWindow = nullptr;
            ++support->m_requestsEnded;
            // Requests still queued are left for Terminate to free.
            if (support->m_terminating) {
                last = true;
            } else if (support->m_queue.empty()) {
                support->m_busy = false;
                support->m_noticeType = NO_NOTICE;
                last = true;
            } else {
                // Busy stays set while the next request is taken over, so OnShow can't start a
                // second notice beside it.
                request = support->m_queue.front();
                support->m_queue.erase(support->m_queue.begin());
                support->m_noticeType = request->m_type;
                support->m_keep = request->m_keepOnRestore;
                support->m_noStayTime = request->m_staySeconds == 0;
            }
        }
        // A request that made no window settles the support's wait too.
        SetEvent(support->m_createdEvent);
        SetEvent(support->m_closedEvent);
        if (last) break;
    }
    return 0;
}

// Only the first call does the work; later ones, such as the destructor's, return at once.
void CTraySupport::Terminate() {
    CWinThread* thread = nullptr;
    {
        CAutoLock hold(m_pLock);
        if (m_terminated) return;
        m_terminated = true;
        // Set under the lock that guards the posts, so no request, update or close from the public
        // calls can follow the quit message.
        m_terminating = true;
        thread = m_pThread;
    }
    bool ended = true;
    // The decisions' thread first: once it has ended no notice starts.
    if (thread) {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        if (WaitServingSent(thread->m_hThread, THREAD_WAIT_MS)) {
            delete thread;
            CAutoLock hold(m_pLock);
            m_pThread = nullptr;
        } else {
            std::fprintf(stderr, "zuvo: the tray notice thread did not end within %u ms; left running\n",
                         THREAD_WAIT_MS);
            ended = false;
        }
    }
    // Then the notice on the screen closes, whatever its stay time.
    if (HWND window = NoticeWindow(); IsWindow(window)) PostMessageW(window, CTrayNoticeWindow::WM_NOTICE_CLOSE, 0, 0);
    if (!ReapShowThreads(NOTICE_WAIT_MS)) {
        std::fprintf(stderr, "zuvo: a tray notice did not close within %u ms; left running\n", NOTICE_WAIT_MS);
        ended = false;
    }
    if (!ended) return;  // the threads keep the events and the lock they use
    {
        // Reached only when no thread is left to take requests from the queue.
        CAutoLock hold(m_pLock);
        for (STrayNoticeRequest* request : m_queue) delete request;
        m_queue.clear();
        m_busy = false;
    }
    if (m_createdEvent) CloseHandle(m_createdEvent);
    if (m_closedEvent) CloseHandle(m_closedEvent);
    m_createdEvent = m_closedEvent = nullptr;
    // Set last, as it tells the destructor and the process's holder that nothing uses this
    // object's lock or queue any more.
    m_threadsEnded = true;
}
