// The tray notices' support: callers hand it requests from any thread, its
// own thread "CTraySupport::TrayMsgThread" decides whether a notice is shown
// now, queued or dropped, and each shown notice lives in a thread of its own,
// "CTraySupport::ShowTrayMsgThread", which runs the notice window's loop and
// then shows the next queued request. One notice is on the screen at a time.
//
// Nothing here waits while holding the support's lock, and the waits that
// run on the GUI thread (Terminate) keep answering what other threads send
// to it: a notice answers its owner with SendMessage from its own thread, so
// the GUI thread waiting for that thread must serve the message.
#pragma once

#include <vector>

#include "STrayNoticeLine.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"

class CTrayMessageData;
class CWinThread;
class ILock;
struct STrayNoticeRequest;

class CTraySupport {
public:
    // Thread messages of the TrayMsgThread.
    static constexpr UINT WM_TRAY_SHOW_NOTICE = WM_USER + 500;   // wParam: STrayNoticeRequest*
    static constexpr UINT WM_TRAY_UPDATE_LINE = WM_USER + 501;   // wParam: STrayNoticeLine*, lParam: index
    static constexpr UINT WM_TRAY_CLOSE_NOTICE = WM_USER + 502;  // wParam 1: whatever its stay time
    static constexpr UINT WM_TRAY_CANCEL_PREMIUM = WM_USER + 503;
    // The current notice type when none is shown or asked for.
    static constexpr int NO_NOTICE = 11;
    // How long the support waits for a notice window to be made or closed,
    // and Terminate for the TrayMsgThread.
    static constexpr DWORD NOTICE_WAIT_MS = 5000;
    static constexpr DWORD THREAD_WAIT_MS = 10000;

    // The process's support, made and started on first use (or the one a
    // test gave, see UseInstance).
    static CTraySupport& GetInstance();
    // Makes `support` the one GetInstance gives (null: the process's again).
    static void UseInstance(CTraySupport* support);

    // A support of its own (tests); its thread starts at once.
    CTraySupport();
    // Terminates it and frees what is still queued.
    ~CTraySupport();
    CTraySupport(const CTraySupport&) = delete;
    CTraySupport& operator=(const CTraySupport&) = delete;

    // Asks for a notice; `data` belongs to the support from here on (also
    // when the request is dropped).
    void ShowNotice(int type, const std::vector<STrayNoticeLine>& lines, int staySeconds, HWND owner,
                    bool queueWhenBusy, bool keepOnRestore, bool showWhenSuppressed, CTrayMessageData* data);
    // Changes a line of the shown notice (an index above 3 changes line 3).
    void UpdateNoticeLine(const STrayNoticeLine& line, int index);
    // Closes the shown notice when it has no stay time and is not kept.
    void CloseNotice();
    // Closes a premium-spot notice without its time-out answer.
    void CancelPremiumNotice();
    // The shown notice's stay time from now (0: until it is closed).
    void SetStayTime(int seconds);
    bool IsNoticeShown();
    int GetNoticeType();
    void SetNoticeType(int type);
    // The user closed a notice with its close button: later requests are
    // dropped unless they are shown when suppressed.
    void SuppressNotices();
    // Called by the notice window once it exists, and with null when it ends.
    void SetNoticeWindow(HWND hwnd);
    // Once: closes the shown notice and waits for it (up to 5 s), then ends
    // the TrayMsgThread (up to 10 s). A thread that does not end in time is
    // reported and left with its objects alive. Later calls do nothing.
    void Terminate();

    // Whether Terminate has begun (a notice made now closes at once).
    bool IsTerminatingNow();

    // The notice window now (null while none is shown).
    HWND NoticeWindow();

    // State a test reads.
    bool IsBusy();
    size_t QueuedCount();
    bool IsSuppressed();
    // Whether Terminate ended every thread of the support.
    bool HaveThreadsEnded();
    // How many notice windows were made (each request that was shown), and
    // what happened to them in order: +type when one was made, -type - 1
    // when it was gone.
    unsigned NoticesShown();
    std::vector<int> History();
    // How many requests the show threads have ended (shown or skipped).
    unsigned RequestsEnded();

private:
    struct SShowThread;
    static UINT TrayMsgThread(LPVOID support);
    static UINT ShowTrayMsgThread(LPVOID showThread);
    void OnShow(STrayNoticeRequest* request);
    void OnUpdateLine(STrayNoticeLine* line, int index);
    void OnClose(bool whateverStay);
    void OnCancelPremium();
    // Starts a ShowTrayMsgThread for the request; false (the request freed)
    // when no thread could be started.
    bool StartShowThread(STrayNoticeRequest* request);
    // Ends the show threads that have finished (and, with a deadline, waits
    // for the others); true when none is left.
    bool ReapShowThreads(DWORD waitMs);
    void PostToThread(UINT message, WPARAM wParam, LPARAM lParam);
    // The notice window tells its life.
    void NoticeMade(HWND hwnd, int type);
    void NoticeGone(int type);

    bool m_busy = false;
    ILock* m_pLock = nullptr;
    HWND m_noticeWindow = nullptr;
    HANDLE m_createdEvent = nullptr;
    HANDLE m_closedEvent = nullptr;
    int m_noticeType = NO_NOTICE;
    bool m_terminating = false;
    bool m_noStayTime = false;
    bool m_suppressed = false;
    bool m_keep = false;
    std::vector<STrayNoticeRequest*> m_queue;
    CWinThread* m_pThread = nullptr;
    DWORD m_threadId = 0;
    // The show threads not yet ended.
    std::vector<SShowThread*> m_showThreads;
    bool m_terminated = false;
    bool m_threadsEnded = false;
    unsigned m_noticesShown = 0;
    std::vector<int> m_history;
    unsigned m_requestsEnded = 0;

    friend class CTrayNoticeWindow;
};
