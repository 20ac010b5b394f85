/*
 * Sends server requests one at a time and chat messages as the chat login allows, using three
 * worker threads. A request enters a fifo through SendCapMsg; TxLoop takes it once READY_EVENT
 * shows that the last transaction has ended, and TcpLoop puts it on the network. OnCAPMsgReceived
 * then either sends the same request again or ends the transaction and lets the next one through.
 * Chat messages and blocks wait in queues of their own until ImLoop finds the chat logged in.
 * Results go to the window set by SetHandle, and heap objects change owner only when the post
 * succeeds. Terminate has to see the threads gone before it frees what they share.
 */
#include "CCapMan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "CAppNetProf.h"
#include "CCapReq.h"
#include "CCapServerRes.h"
#include "CClassFactory.h"
#include "CConductorDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CUserPrefs.h"
#include "ConductorTrace.h"
#include "ILock.h"
#include "ITrigger.h"
#include "IZuvoTimer.h"
#include "NSystemFunc.h"
#include "NTriggers.h"
#include "NWindowPost.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

using InstantMessaging::eSystemIMSatus;
using InstantMessaging::MsgInfo_t;

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_CAP_MAN;

enum ECapManTrace : unsigned {
    MSG_QUEUED = 1,
    MSG_DO_SEND = 2,
    MSG_SEND_ORDER = 3,
    MSG_FAILED = 4,
    MSG_RETRY_TIMEOUT = 33,
    MSG_RETRY = 34,
    MSG_IM_STATE = 40,
    MSG_IM_SENT = 41,
    MSG_IM_ARRIVED = 42,
    MSG_IM_ERROR = 43,
    MSG_IM_BLOCK_KEPT = 44,  // a block asked while not logged in waits
    MSG_IM_BLOCK_SENT = 45,  // a block that waited goes to the chat link
    MSG_THREADS_LEFT = 50,
};

// The escapes of Jabber names, by index: XEP-0106's and the separator '^'.
struct SEscape {
    char character;
    const char* escape;
};
// The order matters: the backslash has to stay last, because escaping walks the table from index
// 10 down and unescaping walks it from 0 up. Both loops have the 10 written in, so a new entry
// means changing them too.
constexpr SEscape kEscapes[11] = {
    {'^', "\\5e"}, {' ', "\\20"}, {'@', "\\40"}, {'"', "\\22"}, {'&', "\\26"},  {'\'', "\\27"},
    {'/', "\\2f"}, {':', "\\3a"}, {'<', "\\3c"}, {'>', "\\3e"}, {'\\', "\\5c"},
};

// Holds an ILock for a scope.
class CapLockHold {
public:
    // A null lock is accepted, and the scope then runs without one.
    explicit CapLockHold(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~CapLockHold() {
        if (m_lock) m_lock->Unlock();
    }
    CapLockHold(const CapLockHold&) = delete;
    CapLockHold& operator=(const CapLockHold&) = delete;

private:
    ILock* m_lock;
};

// Cuts a name to fit its buffer with the terminator, never inside a
// character's UTF-8 sequence.
void CutName(std::string& name) {
    if (name.size() <= CCapMan::NAME_BYTES - 1) return;
    // name[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut moves back, so a character goes as a whole: if a three-byte character starts two bytes
    // before the limit, its third byte is at the limit and the cut steps back two.
    size_t end = CCapMan::NAME_BYTES - 1;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
}

// The chat stream's names are UTF-8 (the 8-bit form of any name beyond
// ASCII would break the stream); cut to fit a name buffer.
std::string ChatName(const WCHAR* text) {
    std::string out = zuvo::text::ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
    CutName(out);
    return out;
}

void Wipe(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
    // stores; clear() alone only resets the length and leaves the bytes in the buffer.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// Gives null when the factory has no trigger to offer. The caller owns the result; the manager's
// own triggers are deleted in Terminate.
ITrigger* MakeTrigger(bool manualReset, bool initiallySet) {
    auto* trigger = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (trigger) trigger->Create(manualReset, initiallySet);
    return trigger;
}

// The zero timeout makes this a poll, so IsStopping can be asked without blocking.
bool IsSet(ITrigger* trigger) { return trigger && NTriggers::WaitForTrigger(trigger, 0) == trigger; }

}  // namespace

const char* const CCapMan::IM_RESOURCE = "Zuvo";

CCapMan& CCapMan::GetInstance() {
    // The constructor starts the threads while this static is still being initialised. They get
    // the object as their argument; one that called GetInstance before setting its m_started
    // trigger would wait for the constructor while the constructor waits for it.
    static CCapMan instance;
    return instance;
}

CCapMan::CCapMan() {
    m_events[SEND_EVENT] = MakeTrigger(true, false);
    m_events[DISCONNECT_EVENT] = MakeTrigger(true, false);
    // Manual reset, because three loops wait on the stop and a single Set has to release them all.
    m_events[STOP_EVENT] = MakeTrigger(true, false);
    // Manual reset as well: the event mirrors "the fifo is not empty" and is cleared under the
    // fifo's lock when the last entry leaves.
    m_events[REQUEST_WAITING_EVENT] = MakeTrigger(true, false);
    // Auto reset and set from the start, so it works as a single token: the first request passes
    // at once, TxLoop's wait takes the token, and the next request is held until the transaction
    // ends and the token is put back.
    m_events[READY_EVENT] = MakeTrigger(false, true);
    m_events[IM_WAITING_EVENT] = MakeTrigger(true, false);
    m_reqLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    m_imLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    m_sendQue.SetMsgTrigger(m_events[SEND_EVENT], 0);
    m_disconnectQue.SetMsgTrigger(m_events[DISCONNECT_EVENT], 0);

    IM_CreateInstance(&m_controller);
    if (m_controller) {
        m_controller->InitIMSubsystem();
        m_controller->SetOwner(this);
        if (InstantMessaging::IIMControllerConfiguration* configuration = m_controller->GetConfiguration()) {
            configuration->SetServerHost(GetImServerHost());
            configuration->SetServerPort(IM_SERVER_PORT);
            configuration->SetResource(IM_RESOURCE);
        }
    }
    m_timer = dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer));

    // The queues, locks and timer are made before this point because a loop may use them as soon
    // as its thread runs.
    void (*procs[THREAD_COUNT])(void*) = {&CCapMan::TxThreadProc, &CCapMan::CapTcpThreadProc,
                                          &CCapMan::ImQueueThreadProc};
    for (int i = 0; i < THREAD_COUNT; ++i) {
        // Made before the thread begins, since ThreadStarted signals it and the constructor waits
        // on it.
        m_started[i] = MakeTrigger(true, false);
        if (NSystemFunc::BeginThread(procs[i], this) == static_cast<uintptr_t>(-1)) continue;
        // Each thread keeps its handle before it runs its loop, so that
        // Terminate can wait for it whatever happens next.
        NTriggers::WaitForTrigger(m_started[i], INFINITE);
        if (i == TCP_THREAD) m_tcpStarted = true;
    }
}

CCapMan::~CCapMan() { Terminate(); }

void CCapMan::ThreadStarted(EThread which, const WCHAR* displayName, const WCHAR* registeredName) {
    CThreadNamer::SetCurrentThreadName(displayName);
    CThreadsMan::GetInstance().AddThread(GetCurrentThreadId(), registeredName);
    // A real handle is needed here, as the pseudo handle from GetCurrentThread would mean the
    // waiting thread itself when used in Terminate. SYNCHRONIZE is enough for a wait, and
    // Terminate closes the handle.
    m_threads[which] = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    // Set only after the handle is stored, because the constructor moves on as soon as it sees
    // this.
    if (m_started[which]) m_started[which]->Set();
}

void CCapMan::ThreadLeaving(EThread) { CThreadsMan::GetInstance().ThreadExitting(GetCurrentThreadId()); }

void CCapMan::TxThreadProc(void* self) {
    auto* man = static_cast<CCapMan*>(self);
    man->ThreadStarted(TX_THREAD, u"CAP Manager TX thread", u"CCapMan::TxThreadProc");
    man->TxLoop();
    man->ThreadLeaving(TX_THREAD);
}

void CCapMan::CapTcpThreadProc(void* self) {
    auto* man = static_cast<CCapMan*>(self);
    man->ThreadStarted(TCP_THREAD, u"CAP TCP thread procedure", u"CCapMan::CapTcpThreadProc");
    man->TcpLoop();
    man->ThreadLeaving(TCP_THREAD);
}

void CCapMan::ImQueueThreadProc(void* self) {
    auto* man = static_cast<CCapMan*>(self);
    man->ThreadStarted(IM_THREAD, u"CAP Instant messaging queue", u"CCapMan::ImQueueThreadProc");
    man->ImLoop();
    man->ThreadLeaving(IM_THREAD);
}

void CCapMan::TxLoop() {
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    ITrigger* waitRequest[3] = {m_events[STOP_EVENT], m_events[REQUEST_WAITING_EVENT], exitTrigger};
    ITrigger* waitReady[3] = {m_events[STOP_EVENT], m_events[READY_EVENT], exitTrigger};
    for (;;) {
        // Any other result, the stop event and the exit trigger included, ends the loop.
        if (NTriggers::WaitForSomeTriggers(waitRequest, 3, INFINITE) != m_events[REQUEST_WAITING_EVENT]) break;
        // The next request waits until the current transaction has ended.
        if (NTriggers::WaitForSomeTriggers(waitReady, 3, INFINITE) != m_events[READY_EVENT]) break;
        CCapReq* next = RemoveNextMessageFromFifo();
        if (!next) {
            // The wait above took the ready token. With no request to send it has to be given
            // back, or no later request would get past that wait.
            m_events[READY_EVENT]->Set();
            continue;
        }
        // Holding the token means no transaction is using m_curReq. From here it owns the request
        // until OnCAPMsgReceived deletes it, or Terminate does.
        m_curReq = next;
        m_retryCount = 0;
        DoSend();
    }
}

void CCapMan::TcpLoop() {
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    // The stop event comes first: a stop is never starved by work waiting.
    ITrigger* waitOn[4] = {m_events[STOP_EVENT], exitTrigger, m_events[SEND_EVENT], m_events[DISCONNECT_EVENT]};
    for (;;) {
        ITrigger* fired = NTriggers::WaitForSomeTriggers(waitOn, 4, INFINITE);
        if (fired == m_events[DISCONNECT_EVENT]) {
            SMessage message = m_disconnectQue.GetMsg();
            // OnDisconnect queues id 0, so the lost connection is dealt with on this thread and
            // not on the one that reported it.
            if (message.m_id == 0) OnDisconnect_FromCAPContext(true);
        } else if (fired == m_events[SEND_EVENT]) {
            SMessage message = m_sendQue.GetMsg();
            CAP_TRACE(LOG_LEVEL_TRACE, MSG_SEND_ORDER, "%u|", message.m_id);
            // An order may be read after its transaction has ended, when m_curReq is already null;
            // it is then ignored.
            if (message.m_id == SEND_ORDER && m_curReq) {
                // Armed before the send, so that the time limit covers the send too and a quick
                // reply cannot kill the timer before it is set. Retries come through here as well
                // and set it again.
                SetCapTimer();
                CCapSocket::SendCapMsg(m_curReq);
            }
        } else {
            break;
        }
    }
}

void CCapMan::ImLoop() {
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    ITrigger* waitStop[2] = {m_events[STOP_EVENT], exitTrigger};
    ITrigger* waitMessage[3] = {m_events[STOP_EVENT], m_events[IM_WAITING_EVENT], exitTrigger};
    for (;;) {
        // Together with the 100 ms wait below, this holds the loop to one round in about 200 ms.
        // Without the pauses it would spin while something is queued and the chat is not logged
        // in, because IM_WAITING_EVENT then stays set.
        Sleep(100);
        if (NTriggers::WaitForSomeTriggers(waitStop, 2, 100)) break;
        if (NTriggers::WaitForSomeTriggers(waitMessage, 3, INFINITE) != m_events[IM_WAITING_EVENT]) break;
        // Queued blocks and messages wait for the chat login.
        if (m_imState.load() != InstantMessaging::eIMStatusLoggedIn) continue;
        // Blocks go out ahead of messages. They can also be the only reason for the wake-up, in
        // which case the message fifo below is empty and the round ends.
        SendPendingBlocks();
        if (!RemoveNextImMessageFromFifo(m_curImMsg)) continue;
        TransmitImReq(m_curImMsg);
        // By now the text has been freed or is back in the fifo. Terminate frees m_curImMsg.text,
        // so a pointer left here would be freed twice.
        m_curImMsg = MsgInfo_t();
    }
}

bool CCapMan::IsStopping() { return IsSet(m_events[STOP_EVENT]) || IsSet(CThreadsMan::GetInstance().GetExitTrigger()); }

void CCapMan::DoSend() {
    if (IsStopping()) return;
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_DO_SEND, "%u|", m_curReq ? static_cast<unsigned>(m_curReq->m_msgType) : 0u);
    // The send is handed to the TCP thread, so a first send from TxLoop and a retry from
    // OnCAPMsgReceived take the same path. Once a stop is under way nothing more is queued.
    m_sendQue.AddMsg(SEND_ORDER, nullptr);
}

void CCapMan::AddMsgToFifo(CCapReq* req) {
    CapLockHold hold(m_reqLock);
    m_reqFifo.push_back(req);
    // Set while the lock is held: otherwise it could fall between the empty test and the Reset in
    // RemoveNextMessageFromFifo, and the new request would wait with its event cleared.
    m_events[REQUEST_WAITING_EVENT]->Set();
}

CCapReq* CCapMan::RemoveNextMessageFromFifo() {
    CapLockHold hold(m_reqLock);
    CCapReq* next = nullptr;
    if (!m_reqFifo.empty()) {
        next = m_reqFifo.front();
        m_reqFifo.pop_front();
    }
    if (m_reqFifo.empty()) m_events[REQUEST_WAITING_EVENT]->Reset();
    return next;
}

void CCapMan::AddMsgToImFifo(const MsgInfo_t& msg) {
    CapLockHold hold(m_imLock);
    m_imFifo.push_back(msg);
    m_events[IM_WAITING_EVENT]->Set();
}

bool CCapMan::RemoveNextImMessageFromFifo(MsgInfo_t& out) {
    CapLockHold hold(m_imLock);
    bool taken = false;
    if (!m_imFifo.empty()) {
        out = m_imFifo.front();
        m_imFifo.pop_front();
        taken = true;
    }
    // The event stands for two queues, so it is cleared only when neither messages nor blocks are
    // left; otherwise the blocks would wait for the next message to wake the loop.
    if (m_imFifo.empty() && m_pendingBlocks.empty()) m_events[IM_WAITING_EVENT]->Reset();
    return taken;
}

void CCapMan::SendPendingBlocks() {
    std::vector<std::string> blocks;
    {
        CapLockHold hold(m_imLock);
        // The list is swapped out under the lock and sent after it is released, so threads that
        // queue messages or blocks do not wait for the controller.
        blocks.swap(m_pendingBlocks);
        if (m_imFifo.empty()) m_events[IM_WAITING_EVENT]->Reset();
    }
    for (const std::string& jid : blocks) {
        CAP_TRACE(LOG_LEVEL_TRACE, MSG_IM_BLOCK_SENT, "%s|", jid.c_str());
        if (m_controller) m_controller->BlockUser(jid);
    }
}

bool CCapMan::IsQEmpty() {
    // Tested before the lock is touched, because Terminate deletes it. The answer covers waiting
    // requests only: one that is already m_curReq does not count.
    if (m_terminated) return true;
    CapLockHold hold(m_reqLock);
    return m_reqFifo.empty();
}

int CCapMan::GetCapIdInQ() {
    // Gives the type of the request that will be taken next, or 0 when none waits.
    if (m_terminated) return 0;
    CapLockHold hold(m_reqLock);
    return m_reqFifo.empty() ? 0 : m_reqFifo.front()->m_msgType;
}

// Takes ownership of req whatever happens: it is queued, or deleted here when the manager has
// stopped or when onlyIfIdle is set and other requests wait. A transaction in progress does not
// count as waiting.
void CCapMan::SendCapMsg(CCapReq* req, bool onlyIfIdle) {
    if (!req) return;
    if (m_terminated || (onlyIfIdle && !IsQEmpty())) {
        delete req;
        return;
    }
    req->Trace("CCapMan::SendCapMsg");
    AddMsgToFifo(req);
}

// On true the text belongs to the queue, which frees it after sending, while the MsgInfo_t itself
// stays with the caller. On false nothing was taken and the caller still owns both.
bool CCapMan::SendImMsg(MsgInfo_t* msg, bool onlyIfIdle) {
    if (!msg || m_terminated || m_imState.load() == InstantMessaging::eIMStatusUnknown) return false;
    if (onlyIfIdle && !IsQEmpty()) return false;
    AddMsgToImFifo(*msg);
    return true;
}

void CCapMan::TransmitImReq(MsgInfo_t& msg) {
    if (!m_controller || m_imState.load() != InstantMessaging::eIMStatusLoggedIn) {
        AddMsgToImFifo(msg);
        return;
    }
    const int result = m_controller->SendMessage(&msg);
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_IM_SENT, "%s|", GetSendStatusStr(result));
    if (result == InstantMessaging::eSendMessageSent) {
        delete[] msg.text;
    } else if (result == InstantMessaging::eSendMessageNotLoggedIn) {
        // The message is dropped here and not queued again, unlike other failures.
        delete[] msg.text;
        LoginImServer();
    } else {
        // Back to the end of the fifo, so messages queued meanwhile go first and this one is tried
        // again in a later round.
        AddMsgToImFifo(msg);
    }
    // The text has been freed or now belongs to the fifo entry, so this copy must let go of it.
    msg.text = nullptr;
}

void CCapMan::SetCapTimer() {
    if (m_timer) m_timer->Set(CAP_TRANSACTION_TIMER_ID, CAP_TRANSACTION_TIMER_MS, this);
}

void CCapMan::KillCapTimer() {
    if (m_timer) m_timer->Kill(CAP_TRANSACTION_TIMER_ID);
}

bool CCapMan::SetHandle(HWND window) {
    // A refused handle leaves the earlier window in place.
    if (!window || !NWindowPost::IsOwnWindow(window)) return false;
    m_window = window;
    return true;
}

// False means that no window will receive the message, so a caller that passed a pointer in it
// still owns the object and has to free it.
bool CCapMan::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read once, so that the test and the post use the same handle even if SetHandle runs in
    // between.
    HWND window = m_window.load();
    if (!window) return false;
    return NWindowPost::PostToOwnWindow(window, message, wParam, lParam);
}

bool CCapMan::HandleCapASyncEvent(WPARAM status, LPARAM data) { return Post(WM_CAP_ASYNC_EVENT, status, data); }

bool CCapMan::HandleCapReport(CProtocolReport* report) {
    return Post(WM_CAP_REPORT, reinterpret_cast<WPARAM>(report), 0);
}

bool CCapMan::HandleImASyncEvent(WPARAM kind, MsgInfo_t* msg) {
    return Post(WM_IM_ASYNC_EVENT, kind, reinterpret_cast<LPARAM>(msg));
}

void CCapMan::OnCAPMsgReceived(NStatusDefs::ECStatus status, CCapServerRes* response, unsigned type) {
    if (status != NStatusDefs::CAP_STATUS_OK) {
        // The count rises before the comparison, so the setting is the total number of sends. With
        // 3, the first and second failures (counts 1 and 2) send again and the third ends the
        // transaction; with 0 or 1 there is no second send.
        ++m_retryCount;
        const unsigned retries = static_cast<uint16_t>(CAppNetProf::GetInstance().GetTransReties());
        if (m_retryCount < retries && m_curReq && m_curReq->m_resendAllowed) {
            if (status == NStatusDefs::CAP_STATUS_TIMEOUT) CAP_TRACE(LOG_LEVEL_WARNING, MSG_RETRY_TIMEOUT, "%u|", type);
            else CAP_TRACE(LOG_LEVEL_WARNING, MSG_RETRY, "%u|%d|", type, static_cast<int>(status));
            delete response;
            // m_curReq is kept and READY_EVENT stays unset, so the same request goes out again and
            // TxLoop cannot start another.
            DoSend();
            return;
        }
    }
    delete m_curReq;
    m_curReq = nullptr;
    m_retryCount = 0;
    KillCapTimer();
    if (status != NStatusDefs::CAP_STATUS_OK) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_FAILED, "%u|%d|", type, static_cast<int>(status));
        delete response;
        // The window tells the two cases apart by wParam: a failure carries the request type in
        // lParam, while 0 carries the response pointer, which the receiver then has to delete.
        HandleCapASyncEvent(static_cast<WPARAM>(status), static_cast<LPARAM>(type));
    } else if (!HandleCapASyncEvent(0, reinterpret_cast<LPARAM>(response))) {
        delete response;
    }
    // Has to come last: once it is set, TxLoop may store the next request in m_curReq and reset
    // the retry count, so the old transaction must be fully cleared by then.
    m_events[READY_EVENT]->Set();
}

void CCapMan::SendReport(EReportState state, unsigned dataSize, unsigned expectedLen, unsigned short result,
                         const WCHAR* cookie) {
    // Reports exist only for the tech window, so none is allocated while it is closed.
    if (!CConductorDatabase::GetInstance().GetIsTechWinOpen()) return;
    auto* report = new (std::nothrow) CProtocolReport(REPORT_TYPE_CAP, state, m_sentType.load());
    if (!report) return;
    report->SetDataSize(dataSize);
    report->SetExpectedLen(expectedLen);
    report->SetResult(result);
    report->SetReceivedCookie(cookie);
    if (!HandleCapReport(report)) delete report;
}

void CCapMan::OnDisconnect(bool, unsigned) {
    if (m_terminated) return;
    m_disconnectQue.AddMsg(0, nullptr);
}

void CCapMan::OnTimerExpired(DWORD timerId) {
    // Terminate deletes the timer under this same mutex. A callback that had to wait for it finds
    // m_terminated set and leaves without touching the timer.
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_terminated) return;
    if (timerId == IM_STATUS_TIMER_ID) {
        CheckImStatus();
    } else if (timerId == CAP_TRANSACTION_TIMER_ID) {
        KillCapTimer();
        CancelCall();
    }
}

void CCapMan::CheckImStatus() {
    if (!CUserPrefs::GetInstance().IsGuest() && CConductorDatabase::GetInstance().IsCAPConnected()) {
        const eSystemIMSatus state = m_imState.load();
        // A closed connection takes two ticks to recover: this one logs out, which sets the state
        // to logged out, and the next one logs in. Passing false keeps the account name and the
        // waiting blocks.
        if (state == InstantMessaging::eIMStatusConnectionClosed) LogoutFromImServer(false);
        else if (state == InstantMessaging::eIMStatusLoggedOut) LoginImServer();
    }
    // Armed again on every pass, also when the user is a guest or the server is not connected, so
    // the check goes on and can log in later.
    if (m_timer) m_imTimerId = m_timer->Set(IM_STATUS_TIMER_ID, IM_STATUS_TIMER_MS, this);
}

void CCapMan::LoginImServer() {
    if (m_terminated || m_imState.load() != InstantMessaging::eIMStatusLoggedOut) return;
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    if (prefs.IsGuest()) return;
    const CZuvoString nick = prefs.GetNickName();
    if (nick.IsEmpty()) return;

    // For nick "Ann Lee" and user id 42 the result is "Ann\20Lee^42@" followed by the chat host. A
    // '^' inside the nick becomes "\5e", so the first '^' in the finished name is the separator,
    // which the functions that split names rely on.
    std::string jid = ConvertNameZuvoToJabber(ChatName(nick.c_str()));
    // The longest 32-bit int has 11 characters with its sign, so '@' and the terminator fit
    // easily.
    char number[24];
    std::snprintf(number, sizeof number, "%d@", static_cast<int>(prefs.GetUserID()));
    jid += "^";
    jid += number;
    jid += GetImServerHost();
    CutName(jid);
    {
        CapLockHold hold(m_imLock);
        // An empty name marks the first login, or the first since an account was forgotten, and
        // only then is the status timer started here. The test has to come before the new name is
        // stored.
        if (m_jabberUserName.empty() && m_timer)
            m_imTimerId = m_timer->Set(IM_STATUS_TIMER_ID, IM_STATUS_TIMER_MS, this);
        m_jabberUserName = jid;
    }
    if (!m_controller) return;
    // The chat server's accounts are made with the escaped password.
    std::string password = ChatName(prefs.GetPassword().c_str());
    InstantMessaging::LoginInfo_t login;
    login.jid = jid;
    login.password = ConvertNameZuvoToJabber(password);
    CutName(login.password);
    Wipe(password);
    m_controller->Login(login);
    Wipe(login.password);
}

void CCapMan::LogoutFromImServer(bool forget) {
    if (m_terminated) return;
    // The blocks are dropped before the controller and state checks, so forgetting an account
    // clears them even when the chat was not logged in.
    if (forget) {
        // Blocks the forgotten account asked for are not the next account's.
        CapLockHold hold(m_imLock);
        m_pendingBlocks.clear();
    }
    if (!m_controller) return;
    const eSystemIMSatus state = m_imState.load();
    if (state != InstantMessaging::eIMStatusLoggedIn && state != InstantMessaging::eIMStatusConnectionClosed) return;
    if (forget) {
        CapLockHold hold(m_imLock);
        // An empty name makes the next LoginImServer start the status timer again; killing the
        // timer keeps CheckImStatus from logging the forgotten account back in.
        m_jabberUserName.clear();
        if (m_timer) m_timer->Kill(IM_STATUS_TIMER_ID);
    }
    m_controller->Logout();
    // Set here without waiting for the controller to report it, because LoginImServer does nothing
    // in any other state.
    m_imState = InstantMessaging::eIMStatusLoggedOut;
}

void CCapMan::BlockUser(std::string jid) {
    if (m_terminated) return;
    if (m_controller && m_imState.load() == InstantMessaging::eIMStatusLoggedIn) {
        m_controller->BlockUser(jid);
        return;
    }
    // The chat acts on a block only while logged in: asked before, the block
    // waits (once per id) for the next login, as queued messages do.
    CapLockHold hold(m_imLock);
    if (std::find(m_pendingBlocks.begin(), m_pendingBlocks.end(), jid) == m_pendingBlocks.end()) {
        CAP_TRACE(LOG_LEVEL_TRACE, MSG_IM_BLOCK_KEPT, "%s|", jid.c_str());
        m_pendingBlocks.push_back(std::move(jid));
    }
    // ImLoop sleeps on this event, so a block with no message behind it must set it too or it
    // would not go out after the login.
    m_events[IM_WAITING_EVENT]->Set();
}

std::string CCapMan::GetJabberUserName() {
    if (m_terminated) return std::string();
    CapLockHold hold(m_imLock);
    return m_jabberUserName;
}

// Takes over message.text in every case: it goes to the window with the copy, or is freed here
// when the copy or the post fails.
void CCapMan::MessageArrived(const MsgInfo_t& message) {
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_IM_ARRIVED, "%s|", message.from.c_str());
    auto* copy = new (std::nothrow) MsgInfo_t(message);
    if (!copy) {
        delete[] message.text;
        return;
    }
    if (!HandleImASyncEvent(0, copy)) {
        delete[] copy->text;
        delete copy;
    }
}

void CCapMan::SetIMSystemSatus(const eSystemIMSatus& state) {
    // Once the manager stops, its state stays "unknown".
    if (m_terminated) return;
    m_imState = state;
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_IM_STATE, "%s|", GetSystemStatusStr(state));
}

void CCapMan::UserIMStatusChanged(const InstantMessaging::eUserIMSatus&) {}

void CCapMan::MessageError(const std::string& jid, const std::string&, WCHAR* body) {
    CAP_TRACE(LOG_LEVEL_WARNING, MSG_IM_ERROR, "%s|", jid.c_str());
    auto* record = new (std::nothrow) MsgInfo_t();
    if (!record) {
        delete[] body;
        return;
    }
    record->to = jid;
    // From here the record holds the body, so a failed post frees it through the record. Kind 1 in
    // that post marks an error, where MessageArrived uses 0.
    record->text = body;
    if (!HandleImASyncEvent(1, record)) {
        delete[] record->text;
        delete record;
    }
}

const char* CCapMan::GetSystemStatusStr(eSystemIMSatus state) {
    static const char* const texts[8] = {"logged in",        "logged out",    "Login in progress",
                                         "logging out",      "logging in",    "attempting to reconnect",
                                         "connection close", "unknown status"};
    // Being unsigned, a negative value turns into a large index and also gets the "unknown status"
    // text.
    const auto index = static_cast<unsigned>(state);
    return index < 8 ? texts[index] : texts[7];
}

const char* CCapMan::GetSendStatusStr(int result) {
    switch (result) {
    case 0: return "Message Sent";
    case 1: return "Message Sending Failed";
    case 2: return "Message Sending Failed Not Logged In";
    default: return "Message Sending Failed";
    }
}

std::string CCapMan::GetImServerHost() {
    zuvo::net::HostPort chat;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kChat, chat);
    return chat.host;
}

void CCapMan::ReplaceCharToEscapChar(std::string& name, unsigned index) {
    const SEscape& entry = kEscapes[index];
    const size_t escapeLength = std::strlen(entry.escape);
    size_t at = name.find(entry.character, 0);
    while (at != std::string::npos) {
        name.replace(at, 1, entry.escape);
        // The search goes on behind the inserted escape. This matters for the backslash, whose
        // escape contains a backslash: "a\b" becomes "a\5cb" and the search resumes at index 4;
        // starting again at 1 would never end.
        at = name.find(entry.character, at + escapeLength);
    }
}

void CCapMan::ReplaceEscapeCharToChar(std::string& name, unsigned index) {
    const SEscape& entry = kEscapes[index];
    size_t at = name.find(entry.escape, 0);
    while (at != std::string::npos) {
        name.replace(at, std::strlen(entry.escape), 1, entry.character);
        // Resumes behind the restored character, so it cannot form a new escape with what follows:
        // in the backslash pass "\5c5c" becomes "\5c" and stays that way.
        at = name.find(entry.escape, at + 1);
    }
}

std::string CCapMan::ConvertNameZuvoToJabber(std::string name) {
    // The backslash first, so that the escapes added later stay as they are.
    for (int index = 10; index >= 0; --index) ReplaceCharToEscapChar(name, static_cast<unsigned>(index));
    return name;
}

std::string CCapMan::ConvertNameJabberToZuvo(std::string name) {
    // The reverse of the escaping order, with the backslash last. A literal "\20" was sent as
    // "\5c20"; the pass for the space does not match that, and the last pass restores "\20". With
    // the backslash undone first, it would end up as a space.
    for (unsigned index = 0; index <= 10; ++index) ReplaceEscapeCharToChar(name, index);
    return name;
}

std::string CCapMan::GetUserFromJabberName(std::string jid) {
    const size_t caret = jid.find('^');
    // Without a separator there is no user part, so the result is empty, whereas
    // GetCnuFromJabberName returns the whole name.
    if (caret == std::string::npos) return std::string();
    return ConvertNameJabberToZuvo(jid.substr(0, caret));
}

std::string CCapMan::GetCnuFromJabberName(std::string jid) {
    const size_t caret = jid.find('^');
    if (caret == std::string::npos) return jid;
    // The host stays in the result: "Ann\20Lee^42@host" gives "42@host".
    return jid.substr(caret + 1);
}

// Both parts are joined as they stand, so name has to be escaped already, or a '^' in it would be
// taken for the separator. The host is added here, so cnu must come without one.
std::string CCapMan::CreateFriendJabberName(std::string name, std::string cnu) {
    return name + '^' + cnu + "@" + GetImServerHost();
}

void CCapMan::Terminate() {
    // The exchange lets the body run once, even if an explicit call is followed by the destructor
    // or two threads call together. Setting the flag first also makes the public calls refuse new
    // work while the threads wind down.
    if (m_terminated.exchange(true)) return;
    if (m_tcpStarted) {
        m_imState = InstantMessaging::eIMStatusUnknown;
        if (m_events[STOP_EVENT]) m_events[STOP_EVENT]->Set();
        if (m_timer) m_timer->Kill(IM_STATUS_TIMER_ID);
    }
    if (m_timer) m_timer->Kill(CAP_TRANSACTION_TIMER_ID);

    // The threads leave on the stop event; a call in progress is cancelled
    // (again, in case it had not reached the network yet) until they have.
    HANDLE handles[THREAD_COUNT];
    DWORD count = 0;
    for (HANDLE h : m_threads)
        if (h) handles[count++] = h;
    // With no thread started there is nothing to wait for, and WaitForMultipleObjects would fail
    // on a count of 0.
    bool allLeft = count == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(STOP_WAIT_MS);
    while (!allLeft) {
        CancelCall();
        allLeft = WaitForMultipleObjects(count, handles, TRUE, 50) == WAIT_OBJECT_0;
        // Tested after the wait, so the threads get at least one 50 ms chance, and a stop that
        // completes right at the deadline still counts.
        if (!allLeft && std::chrono::steady_clock::now() >= deadline) break;
    }
    if (!allLeft) {
        // Nothing may end a thread from outside: what it uses stays alive.
        std::fprintf(stderr, "zuvo: the community manager's threads did not stop within %u ms and are left running\n",
                     static_cast<unsigned>(STOP_WAIT_MS));
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_THREADS_LEFT, "%u|", static_cast<unsigned>(STOP_WAIT_MS));
        return;
    }
    for (HANDLE& h : m_threads) {
        if (h) CloseHandle(h);
        h = nullptr;
    }

    {
        // No timer callback runs past this point, and none starts.
        std::lock_guard<std::mutex> hold(m_timerGuard);
        delete m_timer;
        m_timer = nullptr;
    }
    // Released only now that the threads have ended, because ImLoop calls the controller.
    if (m_controller) {
        m_controller->Logout();
        IM_ReleaseInstance(&m_controller);
    }

    // The texts are raw arrays that clear() would not free, so each is deleted first.
    for (MsgInfo_t& msg : m_imFifo) delete[] msg.text;
    m_imFifo.clear();
    delete[] m_curImMsg.text;
    m_curImMsg = MsgInfo_t();
    for (CCapReq* req : m_reqFifo) delete req;
    m_reqFifo.clear();
    delete m_curReq;
    m_curReq = nullptr;

    // The queues outlive the triggers, so they are detached before the triggers are deleted; a
    // later AddMsg would otherwise signal a deleted object.
    m_sendQue.SetMsgTrigger(nullptr, 0);
    m_disconnectQue.SetMsgTrigger(nullptr, 0);
    for (ITrigger*& event : m_events) {
        delete event;
        event = nullptr;
    }
    for (ITrigger*& started : m_started) {
        delete started;
        started = nullptr;
    }
    delete m_reqLock;
    m_reqLock = nullptr;
    delete m_imLock;
    m_imLock = nullptr;
}
