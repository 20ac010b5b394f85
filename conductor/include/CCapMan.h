// The process-wide community manager of the desktop application. It queues
// community requests and sends them one at a time through its transport on
// threads of its own ("CAP Manager TX thread" hands the next request over
// once the previous transaction ended, "CAP TCP thread procedure" performs
// it), retries failed transactions, and hands every result, technician-
// window report and chat event to the main window as a posted message whose
// receiver owns what it carries:
//   WM_USER+11  wParam the transaction status; lParam the CCapServerRes*
//               (status 0) or the transaction's message type;
//   WM_USER+12  wParam the CProtocolReport*;
//   WM_USER+15  wParam 0 for an arrived chat message, 1 for a chat error;
//               lParam a heap MsgInfo_t* whose text is an array.
// Posts go only to a window of this process; a message that cannot be
// posted is deleted here. It also owns the chat link: the current user logs
// in to the chat server under a Jabber id built from the nick name, and
// chat messages queued here ("CAP Instant messaging queue") go out once the
// chat state is "logged in".
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "CCapSocket.h"
#include "CMsgQue.h"
#include "ConductorApi.h"
#include "IIM_Controller.h"
#include "ITimerCallback.h"
#include "platform/Messages.h"

class CCapReq;
class ILock;
class ITrigger;
class IZuvoTimer;

class CONDUCTOR_API CCapMan : public CCapSocket, public ITimerCallback, public InstantMessaging::IIMControllerOwner {
public:
    // Window messages to the main window.
    static constexpr UINT WM_CAP_ASYNC_EVENT = WM_USER + 11;
    static constexpr UINT WM_CAP_REPORT = WM_USER + 12;
    static constexpr UINT WM_IM_ASYNC_EVENT = WM_USER + 15;
    // Timer ids: the chat-state check and the transaction time-out.
    static constexpr DWORD IM_STATUS_TIMER_ID = 21;
    static constexpr DWORD CAP_TRANSACTION_TIMER_ID = 22;
    static constexpr DWORD IM_STATUS_TIMER_MS = 30000;
    static constexpr DWORD CAP_TRANSACTION_TIMER_MS = 30000;
    // The send order the TX thread gives the TCP thread.
    static constexpr unsigned SEND_ORDER = 1000;
    // The chat server's port and this client's resource.
    static constexpr int IM_SERVER_PORT = 5222;
    static const char* const IM_RESOURCE;
    // Bytes of a name buffer: texts are cut to one less.
    static constexpr unsigned NAME_BYTES = 260;
    // Real milliseconds Terminate waits for the threads.
    static constexpr DWORD STOP_WAIT_MS = 10000;

    static CCapMan& GetInstance();

    // Stops and releases everything once: the threads are asked to stop
    // and waited for (a thread that does not leave in time is reported and
    // left alive with what it uses); then the queues, the requests and the
    // chat controller are freed.
    void Terminate();
    // Stores the main window; false (keeping the window set before) for null
    // or for a window that belongs to no thread of this process.
    bool SetHandle(HWND window);

    // Queues the request (the manager owns it from here) when onlyIfIdle is
    // false or no request waits; otherwise deletes it.
    void SendCapMsg(CCapReq* req, bool onlyIfIdle);
    // Queues a copy of the record, whose text (an array) passes to the
    // queue, unless the chat state is 7, and when onlyIfIdle is false or no
    // community request waits. True when queued; otherwise the text stays
    // the caller's.
    bool SendImMsg(InstantMessaging::MsgInfo_t* msg, bool onlyIfIdle);
    bool IsQEmpty();
    // Message type of the request at the front of the queue; 0 when none.
    int GetCapIdInQ();
    void SetCapTimer();
    void KillCapTimer();

    void LoginImServer();
    // Forgetting the account also drops the blocks it asked for that wait.
    void LogoutFromImServer(bool forget);
    // Blocks the Jabber id on the chat server: at once while the chat is
    // logged in, else at the next login (an id asked twice is sent once).
    void BlockUser(std::string jid);
    std::string GetJabberUserName();
    InstantMessaging::eSystemIMSatus GetImStatus() const { return m_imState.load(); }

    // Jabber names: the escaped nick name, '^' and the user number.
    static std::string ConvertNameZuvoToJabber(std::string name);
    static std::string ConvertNameJabberToZuvo(std::string name);
    static std::string GetUserFromJabberName(std::string jid);
    static std::string GetCnuFromJabberName(std::string jid);
    static std::string CreateFriendJabberName(std::string name, std::string cnu);
    // The chat server's host: the domain of every Jabber id.
    static std::string GetImServerHost();

    // CCapSocket
    void SendReport(EReportState state, unsigned dataSize, unsigned expectedLen, unsigned short result,
                    const WCHAR* cookie) override;
    void OnCAPMsgReceived(NStatusDefs::ECStatus status, CCapServerRes* response, unsigned type) override;
    void OnDisconnect(bool fromCap, unsigned reason) override;
    // ITimerCallback
    void OnTimerExpired(DWORD timerId) override;
    // IIMControllerOwner
    void MessageArrived(const InstantMessaging::MsgInfo_t& message) override;
    void SetIMSystemSatus(const InstantMessaging::eSystemIMSatus& state) override;
    void UserIMStatusChanged(const InstantMessaging::eUserIMSatus& status) override;
    void MessageError(const std::string& jid, const std::string& error, WCHAR* body) override;

    static const char* GetSystemStatusStr(InstantMessaging::eSystemIMSatus state);
    static const char* GetSendStatusStr(int result);

private:
    CCapMan();
    ~CCapMan();
    CCapMan(const CCapMan&) = delete;
    CCapMan& operator=(const CCapMan&) = delete;
    // The transport's own send stays reachable only from the TCP thread.
    using CCapSocket::SendCapMsg;

    enum EThread { TX_THREAD = 0, TCP_THREAD = 1, IM_THREAD = 2, THREAD_COUNT = 3 };
    enum EEvent {
        SEND_EVENT = 0,
        DISCONNECT_EVENT = 1,
        STOP_EVENT = 2,
        REQUEST_WAITING_EVENT = 3,
        READY_EVENT = 4,
        IM_WAITING_EVENT = 5,
        EVENT_COUNT = 6
    };

    static void TxThreadProc(void* self);
    static void CapTcpThreadProc(void* self);
    static void ImQueueThreadProc(void* self);
    // Registers the calling thread and keeps a handle for Terminate's wait.
    void ThreadStarted(EThread which, const WCHAR* displayName, const WCHAR* registeredName);
    void ThreadLeaving(EThread which);
    void TxLoop();
    void TcpLoop();
    void ImLoop();

    void AddMsgToFifo(CCapReq* req);
    CCapReq* RemoveNextMessageFromFifo();
    void AddMsgToImFifo(const InstantMessaging::MsgInfo_t& msg);
    bool RemoveNextImMessageFromFifo(InstantMessaging::MsgInfo_t& out);
    // The chat-queue thread, logged in: hands the blocks that waited to the
    // chat link.
    void SendPendingBlocks();
    void DoSend();
    void TransmitImReq(InstantMessaging::MsgInfo_t& msg);
    void CheckImStatus();
    bool IsStopping();
    bool Post(UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleCapASyncEvent(WPARAM status, LPARAM data);
    bool HandleCapReport(CProtocolReport* report);
    bool HandleImASyncEvent(WPARAM kind, InstantMessaging::MsgInfo_t* msg);
    static void ReplaceCharToEscapChar(std::string& name, unsigned index);
    static void ReplaceEscapeCharToChar(std::string& name, unsigned index);

    CMsgQue m_disconnectQue;
    CMsgQue m_sendQue;
    std::list<CCapReq*> m_reqFifo;                    // under m_reqLock
    std::list<InstantMessaging::MsgInfo_t> m_imFifo;  // under m_imLock
    std::vector<std::string> m_pendingBlocks;         // under m_imLock; each id once
    std::string m_jabberUserName;                     // under m_imLock
    CCapReq* m_curReq = nullptr;                      // handed from the TX thread to the TCP thread by the ready event
    InstantMessaging::MsgInfo_t m_curImMsg;           // the chat-queue thread's
    unsigned m_retryCount = 0;                        // the TCP thread's
    HANDLE m_threads[THREAD_COUNT] = {};
    ITrigger* m_started[THREAD_COUNT] = {};
    ITrigger* m_events[EVENT_COUNT] = {};
    ILock* m_reqLock = nullptr;
    ILock* m_imLock = nullptr;
    std::atomic<DWORD> m_imTimerId{0};
    std::atomic<InstantMessaging::eSystemIMSatus> m_imState{InstantMessaging::eIMStatusLoggedOut};
    IZuvoTimer* m_timer = nullptr;
    InstantMessaging::IIM_Controller* m_controller = nullptr;
    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_tcpStarted{false};
    // Timer callbacks run under it, so that Terminate does not release the
    // timer manager or the controller under a running one.
    std::mutex m_timerGuard;
};
