#include "CKeysRetriever.h"

#include <algorithm>
#include <cstdio>

#include "CCapUpdateRes.h"
#include "CClassFactory.h"
#include "CConductorDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CTrigger.h"
#include "CUserPrefs.h"
#include "ConductorTrace.h"
#include "IZuvoSocket.h"
#include "IZuvoTimer.h"
#include "NSystemFunc.h"
#include "NTriggers.h"
#include "platform/NetWaits.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_KEYS_RETRIEVER;

enum EKeysRetrieverTrace : unsigned {
    MSG_UPDATE_WHILE_RUNNING = 1,
    MSG_RETRIEVE_WHILE_RUNNING = 2,
    MSG_NO_THREAD = 3,
    MSG_NO_SERVER = 4,
    MSG_CONNECT_FAILED = 5,
    MSG_SEND_FAILED = 6,
    MSG_HEAD_FAILED = 7,
    MSG_HEAD_REFUSED = 8,
    MSG_READ_FAILED = 9,
    MSG_STOPPED = 10,
    MSG_RESCUE = 11,
    MSG_COMPLETE = 12,
    MSG_THREAD_LEFT = 13,
};

// How often a wait for the server looks at the process's exit trigger.
constexpr DWORD kExitLookMs = 250;

ITrigger* NewTrigger(bool manualReset) {
    auto* trigger = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (trigger) trigger->Create(manualReset, false);
    return trigger;
}

bool IsSet(ITrigger* trigger) { return trigger && NTriggers::WaitForTrigger(trigger, 0) == trigger; }

bool SendAll(IZuvoSocket* socket, const unsigned char* data, int length) {
    return socket->Send(reinterpret_cast<const char*>(data), length) == length;
}

}  // namespace

void CKeysRetriever::CRescueCallback::OnTimerExpired(DWORD timerId) {
    if (timerId == KEYS_RESCUE_TIMER_ID) m_owner->HandleKeysRetrieveRescueTimer();
}

CKeysRetriever::CKeysRetriever() {
    m_keysEvent = dynamic_cast<CTrigger*>(NewTrigger(true));
    m_started = NewTrigger(false);
}

CKeysRetriever::~CKeysRetriever() {
    Terminate();
    {
        std::lock_guard<std::mutex> hold(m_timerGuard);
        m_closed = true;
    }
    delete m_ownTimer;
    {
        std::lock_guard<std::mutex> hold(m_threadLock);
        if (m_osThread) CloseHandle(m_osThread);
        m_osThread = nullptr;
    }
    // A thread left running past the stop still holds these.
    if (!IsRetrieving()) {
        delete m_keysEvent;
        delete m_started;
    }
}

void CKeysRetriever::SetTimer(IZuvoTimer* timer, ITimerCallback* callback) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    m_timer = timer;
    m_callback = callback;
}

void CKeysRetriever::SetThreadEntry(void (*entry)(void*), void* argument) {
    std::lock_guard<std::mutex> hold(m_startLock);
    m_entry = entry ? entry : &CKeysRetriever::ThreadEntry;
    m_entryArgument = entry ? argument : this;
}

void CKeysRetriever::HandleKeysUpdate(const CCapUpdateRes* response) {
    if (response) HandleKeysUpdate(response->GetPrivateKeysTimeStamp(), response->GetPublicKeysTimeStamp());
}

void CKeysRetriever::HandleKeysUpdate(UINT64 privateStamp, UINT64 publicStamp) {
    eKeySharingTableType type;
    if (privateStamp != NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE))
        type = KEY_SHARING_TABLE_PRIVATE;
    else if (publicStamp != NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PUBLIC))
        type = KEY_SHARING_TABLE_PUBLIC;
    else return;
    if (IsRetrieving()) {
        CAP_TRACE(LOG_LEVEL_TRACE, MSG_UPDATE_WHILE_RUNNING, "%u|", static_cast<unsigned>(type));
        return;
    }
    HandleKeysRetrieve(type);
}

void CKeysRetriever::HandleKeysRetrieve(eKeySharingTableType type) {
    std::lock_guard<std::mutex> hold(m_startLock);
    if (m_terminated || !m_keysEvent || !m_started) return;
    // Set before the thread starts, so that a second request finds it.
    uintptr_t placeholder = 0;
    if (!m_threadHandle.compare_exchange_strong(placeholder, ~uintptr_t{0})) {
        CAP_TRACE(LOG_LEVEL_WARNING, MSG_RETRIEVE_WHILE_RUNNING, "%u|", static_cast<unsigned>(type));
        return;
    }
    {
        std::lock_guard<std::mutex> timers(m_timerGuard);
        if (!m_timer) {
            if (!m_ownTimer) m_ownTimer = dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer));
            m_timer = m_ownTimer;
            m_callback = &m_ownCallback;
        }
        if (m_timer) m_timer->Set(KEYS_RESCUE_TIMER_ID, KEYS_RETRIEVE_RESCUE_INTERVAL, m_callback);
    }
    m_keysEvent->Reset();
    m_state = type == KEY_SHARING_TABLE_PRIVATE ? KEYS_RETRIEVE_PRIVATE : KEYS_RETRIEVE_PUBLIC;
    m_started->Reset();
    const uintptr_t thread = NSystemFunc::BeginThread(m_entry, m_entryArgument);
    if (thread == static_cast<uintptr_t>(-1)) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_THREAD, "%u|", static_cast<unsigned>(type));
        OnKeysRetrieveComplete(false, 0, nullptr, 0);
        return;
    }
    // The thread keeps a handle of itself before it does anything else, so
    // that Terminate can wait for it whatever happens next.
    NTriggers::WaitForTrigger(m_started, INFINITE);
    uintptr_t expected = ~uintptr_t{0};
    m_threadHandle.compare_exchange_strong(expected, thread);
}

void CKeysRetriever::ThreadEntry(void* self) { static_cast<CKeysRetriever*>(self)->RunRetrieve(); }

void CKeysRetriever::RunRetrieve() {
    CThreadNamer::SetCurrentThreadName(u"CAP Logic Retrieve Keys thread");
    CThreadsMan::GetInstance().AddThread(GetCurrentThreadId(), u"CCapLogic::RetrieveKeysThread");
    {
        std::lock_guard<std::mutex> hold(m_threadLock);
        if (m_osThread) CloseHandle(m_osThread);
        m_osThread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    }
    m_started->Set();

    IZuvoSocket* socket = dynamic_cast<IZuvoSocket*>(CClassFactory::GetInterface(EInterfaceType::Socket));
    const eKeySharingTableType type = m_state == KEYS_RETRIEVE_PRIVATE ? KEY_SHARING_TABLE_PRIVATE
                                                                       : KEY_SHARING_TABLE_PUBLIC;
    SDownload download;
    Download(socket, type, NConductorGlobals::KeySharing.GetStamp(type), download);
    OnKeysRetrieveComplete(download.complete, download.count,
                           download.complete ? download.block.data() + NKeySharingWire::KEYS_ENTRIES_OFFSET : nullptr,
                           download.stamp);
    // The keys are secrets: nothing of them stays in freed memory.
    std::fill(download.block.begin(), download.block.end(), static_cast<unsigned char>(0));
    CThreadsMan::GetInstance().ThreadExitting(GetCurrentThreadId());
    delete socket;
}

bool CKeysRetriever::StopRequested() const {
    return IsSet(m_keysEvent) || IsSet(CThreadsMan::GetInstance().GetExitTrigger());
}

int CKeysRetriever::ReadSome(IZuvoSocket* socket, unsigned char* into, size_t size) {
    const uint64_t deadline = zuvo::net::NetNowMs() + KEYS_NET_WAIT_MS;
    for (;;) {
        if (StopRequested()) return -1;
        const uint64_t now = zuvo::net::NetNowMs();
        if (now >= deadline) return -1;
        // The keys event ends this wait at once (the scope's cancel); the
        // exit trigger is looked at between slices.
        const DWORD slice = static_cast<DWORD>(std::min<uint64_t>(kExitLookMs, deadline - now));
        const ESocketErrorCodes ready = socket->WaitForData(slice);
        if (ready == SOCKET_ERR_TIMEOUT) continue;
        if (ready != SOCKET_ERR_SUCCESS) return -1;
        return socket->Read(reinterpret_cast<char*>(into), static_cast<int>(size), 0);
    }
}

bool CKeysRetriever::ReadFull(IZuvoSocket* socket, unsigned char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        const int n = ReadSome(socket, into + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool CKeysRetriever::Download(IZuvoSocket* socket, eKeySharingTableType type, UINT64 stamp, SDownload& out) {
    out = SDownload();
    if (!socket || !m_keysEvent) return false;
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    // The application server the community transport uses.
    const CIPAddr server = model.GetAppSrvIPAddr();
    if (server.IsEmpty()) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_SERVER, "%u|", static_cast<unsigned>(type));
        return false;
    }
    const DWORD session = model.GetSessionId();
    unsigned char request[NKeySharingWire::KEYS_REQUEST_SIZE];
    NKeySharingWire::BuildKeysRequest(model.GetClientId(), CUserPrefs::GetInstance().GetUserID(), session, type, stamp,
                                      request);

    zuvo::net::WaitLimits limits;
    limits.connectMs = KEYS_NET_WAIT_MS;
    limits.sendMs = KEYS_NET_WAIT_MS;
    limits.cancel = static_cast<HANDLE>(*m_keysEvent);
    zuvo::net::ScopedWaitLimits bounded(limits);

    socket->InitializeSocket(SOCKET_TYPE_TCP);
    if (StopRequested() || !socket->Connect(server.GetAsUINT(), static_cast<WORD>(model.GetAppSrvPort()))) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_CONNECT_FAILED, "%u|%u|", static_cast<unsigned>(server.GetAsUINT()),
                  static_cast<unsigned>(model.GetAppSrvPort()));
        socket->Close();
        return false;
    }
    if (!SendAll(socket, request, static_cast<int>(NKeySharingWire::KEYS_HEADER_SIZE)) ||
        !SendAll(socket, request + NKeySharingWire::KEYS_HEADER_SIZE,
                 static_cast<int>(NKeySharingWire::KEYS_REQUEST_SIZE - NKeySharingWire::KEYS_HEADER_SIZE))) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_SEND_FAILED, "%u|", static_cast<unsigned>(type));
        socket->Close();
        return false;
    }
    unsigned char head[NKeySharingWire::KEYS_REPLY_HEAD_SIZE];
    if (!ReadFull(socket, head, sizeof head)) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_HEAD_FAILED, "%u|", static_cast<unsigned>(type));
        socket->Close();
        return false;
    }
    NKeySharingWire::SKeysReplyHead announced;
    if (!NKeySharingWire::CheckKeysReplyHead(head, sizeof head, session, type, announced)) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_HEAD_REFUSED, "%u|", static_cast<unsigned>(type));
        socket->Close();
        return false;
    }
    out.stamp = announced.stamp;
    out.count = announced.count;
    out.block.assign(announced.blockLength, 0);
    size_t got = 0;
    while (got < out.block.size()) {
        if (StopRequested()) {
            CAP_TRACE(LOG_LEVEL_WARNING, MSG_STOPPED, "%u|%u|", static_cast<unsigned>(got),
                      static_cast<unsigned>(out.block.size()));
            break;
        }
        const size_t want = std::min<size_t>(KEYS_RETRIEVE_CHUNK_SIZE, out.block.size() - got);
        const int n = ReadSome(socket, out.block.data() + got, want);
        if (n <= 0) {
            // A closed or failed connection brings nothing more: the download
            // ends here rather than spinning until the rescue.
            CAP_TRACE(LOG_LEVEL_ERROR, MSG_READ_FAILED, "%u|%u|", static_cast<unsigned>(got),
                      static_cast<unsigned>(out.block.size()));
            break;
        }
        got += static_cast<size_t>(n);
    }
    out.complete = got == out.block.size();
    socket->Close();
    return out.complete;
}

void CKeysRetriever::OnKeysRetrieveComplete(bool complete, unsigned count, const unsigned char* entries, UINT64 stamp) {
    {
        std::lock_guard<std::mutex> hold(m_timerGuard);
        if (m_timer) m_timer->Kill(KEYS_RESCUE_TIMER_ID);
    }
    if (complete) {
        const eKeySharingTableType type = m_state == KEYS_RETRIEVE_PRIVATE ? KEY_SHARING_TABLE_PRIVATE
                                                                           : KEY_SHARING_TABLE_PUBLIC;
        NConductorGlobals::KeySharing.Apply(type, stamp, count, entries);
        NConductorGlobals::KeySharing.WriteKeyFile(type);
    }
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_COMPLETE, "%u|%u|%u|", complete ? 1u : 0u, static_cast<unsigned>(m_state.load()),
              count);
    m_state = KEYS_RETRIEVE_IDLE;
    m_threadHandle = 0;
}

void CKeysRetriever::HandleKeysRetrieveRescueTimer() {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_closed) return;
    CAP_TRACE(LOG_LEVEL_WARNING, MSG_RESCUE, "%u|", KEYS_RETRIEVE_RESCUE_INTERVAL / 1000);
    if (IsRetrieving() && m_keysEvent) m_keysEvent->Set();
}

void CKeysRetriever::Terminate() {
    {
        std::lock_guard<std::mutex> hold(m_startLock);
        if (m_terminated.exchange(true)) return;
    }
    {
        std::lock_guard<std::mutex> hold(m_timerGuard);
        if (m_timer) m_timer->Kill(KEYS_RESCUE_TIMER_ID);
    }
    if (!IsRetrieving()) return;
    if (m_keysEvent) m_keysEvent->Set();
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_threadLock);
        thread = m_osThread;
    }
    if (thread && WaitForSingleObject(thread, KEYS_STOP_WAIT_MS) != WAIT_OBJECT_0) {
        // Nothing may end a thread from outside: what it uses stays alive.
        std::fprintf(stderr, "zuvo: the key download's thread did not stop within %u ms and is left running\n",
                     static_cast<unsigned>(KEYS_STOP_WAIT_MS));
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_THREAD_LEFT, "%u|", static_cast<unsigned>(KEYS_STOP_WAIT_MS));
    }
}
