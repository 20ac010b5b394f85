#include "CChatSession.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

#include "CThreadNamer.h"
#include "ChatRoute.h"
#include "ChatStanzas.h"
#include "ChatStatus.h"
#include "ChatText.h"
#include "platform/NetWaits.h"
#include "platform/Sync.h"

namespace NChatSession {

using InstantMessaging::eSystemIMSatus;

namespace {

// libstrophe tells of a new socket without user data; the session that
// created the connection runs on the calling thread.
thread_local CChatSession* t_session = nullptr;

// libstrophe's library state (its TLS library among it) is set up once per
// process and kept until the process ends. The TLS library is started first
// without its exit-time clean-up: that clean-up frees the library's locks
// while a session thread that has not ended yet may still be inside TLS.
void InitializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
        xmpp_initialize();
    });
}

// One xmpp_run_once reads at most 4096 bytes; a TLS record holds up to
// 16 KiB, whose rest waits in the TLS layer where the socket's readiness
// does not show it. A wake therefore runs the loop this many times.
constexpr int kRunsPerWake = 4;

}  // namespace

CChatSession::CChatSession(Settings settings, InstantMessaging::IIMControllerOwner* owner,
                           std::atomic<eSystemIMSatus>& state)
    : m_settings(std::move(settings)), m_owner(owner), m_state(state) {
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CChatSession::~CChatSession() {
    if (m_wake >= 0) ::close(m_wake);
    if (m_cancel) CloseHandle(m_cancel);
}

void CChatSession::Post(Work work) {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_stopRequested) return;
        m_queue.push_back(std::move(work));
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

void CChatSession::RequestStop() {
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stopRequested = true;
        m_queue.clear();  // what the old session was given is not sent
        Work stop;
        stop.kind = Work::Kind::Stop;
        m_queue.push_back(std::move(stop));
    }
    if (m_cancel) SetEvent(m_cancel);
    ShutSocketDown();  // ends a handshake that libstrophe is blocked in
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

void CChatSession::ShutSocketDown() {
    std::lock_guard<std::mutex> lock(m_guardLock);
    if (m_socketCopy >= 0) ::shutdown(m_socketCopy, SHUT_RDWR);
}

void CChatSession::StartGuard() {
    m_guard = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_guardLock);
        bool done = m_guardWake.wait_for(lock, std::chrono::milliseconds(kLoginLimitMs),
                                         [this] { return m_guardDone; });
        if (!done && m_socketCopy >= 0) ::shutdown(m_socketCopy, SHUT_RDWR);
    });
}

void CChatSession::EndGuard(bool join) {
    {
        std::lock_guard<std::mutex> lock(m_guardLock);
        m_guardDone = true;
        if (!join && m_socketCopy >= 0) {
            // The connection is over: its socket closes now, not with the session.
            ::close(m_socketCopy);
            m_socketCopy = -1;
        }
    }
    m_guardWake.notify_all();
    if (join && m_guard.joinable()) m_guard.join();
}

void CChatSession::Run() {
    CThreadNamer::SetCurrentThreadName(u"Instant Messaging Thread");
    // libstrophe and its TLS layer write with plain send() and write(): a
    // server gone while they write must be an error result, never a SIGPIPE
    // that ends the whole process. The signal a write raises goes to the
    // writing thread, so blocking it here is enough.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    t_session = this;
    if (!Start()) {
        // Nothing was connected: the owner hears the stream closed and the
        // connection gone, as after a refused connection.
        m_ended = true;
        Report(InstantMessaging::eIMStatusLoggedOut);
        Report(InstantMessaging::eIMStatusConnectionClosed);
    }
    Loop();
    Teardown();
    t_session = nullptr;
}

bool CChatSession::Start() {
    const std::string& jid = m_settings.jid;
    size_t at = jid.find('@');
    if (at == std::string::npos || at == 0) return false;
    std::string node = jid.substr(0, at);
    std::string domain = jid.substr(
        at + 1, jid.find('/', at) == std::string::npos ? std::string::npos : jid.find('/', at) - at - 1);
    if (domain.empty()) return false;

    NChatRoute::Endpoint endpoint;
    std::string why;
    if (!NChatRoute::ResolveChatServer(m_settings.host, m_settings.port, m_cancel, endpoint, why)) return false;

    InitializeLibrary();
    m_ctx = xmpp_ctx_new(nullptr, nullptr);  // no logger: the library writes nothing
    if (!m_ctx) return false;
    m_conn = xmpp_conn_new(m_ctx);
    if (!m_conn) return false;
    // The stream is always encrypted and the server's certificate checked
    // against the Jabber id's domain; SASL runs inside TLS, so the password
    // never crosses the network in the clear. Nothing here accepts a
    // certificate that fails.
    xmpp_conn_set_flags(m_conn, XMPP_CONN_FLAG_MANDATORY_TLS);
    if (!m_settings.caFile.empty()) xmpp_conn_set_cafile(m_conn, m_settings.caFile.c_str());
    m_fullJid = node + "@" + domain + "/" + m_settings.resource;
    xmpp_conn_set_jid(m_conn, m_fullJid.c_str());
    xmpp_conn_set_pass(m_conn, m_settings.password.c_str());
    xmpp_conn_set_sockopt_callback(m_conn, &CChatSession::OnSocket);
    // The address goes to libstrophe as the alternative host, so that TLS
    // still names and checks the domain.
    if (xmpp_connect_client(m_conn, endpoint.address.c_str(), endpoint.port, &CChatSession::OnConnection, this) !=
        XMPP_EOK)
        return false;
    m_loginDeadline = zuvo::net::NetNowMs() + kLoginLimitMs;
    StartGuard();
    Report(InstantMessaging::eIMStatusLoggedOut);  // the connection is started
    return true;
}

void CChatSession::Loop() {
    while (!m_stop) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (m_conn && m_socket >= 0 && !xmpp_conn_is_disconnected(m_conn)) {
            short events = POLLIN;
            if (xmpp_conn_is_connecting(m_conn) || xmpp_conn_send_queue_len(m_conn) > 0) events |= POLLOUT;
            fds[1] = {m_socket, events, 0};
            count = 2;
        }
        int r = ::poll(fds, count, kTickMs);
        if (r < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) HandleWork();
        if (m_stop) break;
        Pump();
    }
}

void CChatSession::HandleWork() {
    uint64_t drained = 0;
    [[maybe_unused]] ssize_t n = ::read(m_wake, &drained, sizeof drained);
    std::deque<Work> work;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        work.swap(m_queue);
    }
    for (Work& w : work) {
        switch (w.kind) {
        case Work::Kind::Stop: m_stop = true; return;
        case Work::Kind::Chat:
            if (m_open && w.chat) {
                xmpp_stanza_t* s = NChatStanzas::BuildChatMessage(m_ctx, w.chat->from, w.chat->to, w.chat->body);
                xmpp_send(m_conn, s);
                xmpp_stanza_release(s);
            }
            break;
        case Work::Kind::Logout:
            m_logoutRequested = true;
            if (m_conn && !m_ended && !xmpp_conn_is_disconnected(m_conn)) xmpp_disconnect(m_conn);
            break;
        case Work::Kind::Block:
            m_blocks.push_back(std::move(w.jid));
            NextBlock();
            break;
        }
    }
}

void CChatSession::Pump() {
    if (!m_ctx) return;
    for (int i = 0; i < kRunsPerWake; ++i) {
        xmpp_run_once(m_ctx, 0);
        if (m_conn && !m_ended && !m_open && xmpp_conn_is_connected(m_conn)) ReportOpening();
    }
    if (!m_conn || m_ended) return;
    CheckStanzaSize();
    if (!m_open && zuvo::net::NetNowMs() >= m_loginDeadline) {
        // The stream did not open in time: dropped as the network would.
        m_loginDeadline = UINT64_MAX;
        if (xmpp_conn_is_disconnected(m_conn)) Closed();
        else xmpp_disconnect(m_conn);
    }
}

uint64_t CChatSession::BytesTaken() const {
    if (m_socket < 0) return 0;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    int waiting = 0;
    if (::ioctl(m_socket, SIOCINQ, &waiting) != 0 || waiting < 0) waiting = 0;
    const uint64_t arrived = info.tcpi_bytes_received;
    return arrived > static_cast<uint64_t>(waiting) ? arrived - static_cast<uint64_t>(waiting) : 0;
}

void CChatSession::CheckStanzaSize() {
    if (m_stanzaTooLong || m_socket < 0) return;
    const uint64_t taken = BytesTaken();
    if (taken <= m_stanzaStart || taken - m_stanzaStart <= m_settings.maxStanzaBytes) return;
    // libstrophe's parser keeps an unfinished stanza whole: past the bound
    // the connection is shut, and the session ends as after a dropped one.
    m_stanzaTooLong = true;
    ShutSocketDown();
}

int CChatSession::OnAnyStanza(xmpp_conn_t*, xmpp_stanza_t*, void* self) {
    auto* s = static_cast<CChatSession*>(self);
    s->m_stanzaStart = s->BytesTaken();
    return 1;
}

int CChatSession::OnSocket(xmpp_conn_t*, void* sock) {
    CChatSession* s = t_session;
    if (!s) return 0;
    s->m_socket = *static_cast<int*>(sock);
    s->m_stanzaStart = 0;  // a new connection
    std::lock_guard<std::mutex> lock(s->m_guardLock);
    if (s->m_socketCopy >= 0) ::close(s->m_socketCopy);
    s->m_socketCopy = ::fcntl(s->m_socket, F_DUPFD_CLOEXEC, 0);
    bool stopping = false;
    {
        std::lock_guard<std::mutex> queue(s->m_queueLock);
        stopping = s->m_stopRequested;
    }
    if (stopping && s->m_socketCopy >= 0) ::shutdown(s->m_socketCopy, SHUT_RDWR);
    return 0;
}

void CChatSession::OnConnection(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
    auto* s = static_cast<CChatSession*>(self);
    if (event == XMPP_CONN_CONNECT) s->Opened();
    else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) s->Closed();
}

void CChatSession::ReportOpening() {
    if (m_reportedOpening) return;
    m_reportedOpening = true;  // the socket is connected: the stream is opening
    Report(InstantMessaging::eIMStatusLoginInProgress);
}

void CChatSession::Opened() {
    if (m_ended || m_open) return;
    ReportOpening();  // a login quicker than one look at the socket still shows its opening
    m_open = true;
    {
        std::lock_guard<std::mutex> lock(m_guardLock);
        m_guardDone = true;
    }
    m_guardWake.notify_all();
    // Every stanza of the logged-in stream ends the size count of the one
    // before (libstrophe hands user handlers nothing before that).
    xmpp_handler_add(m_conn, &CChatSession::OnAnyStanza, nullptr, nullptr, nullptr, this);
    m_stanzaStart = BytesTaken();
    xmpp_handler_add(m_conn, &CChatSession::OnMessage, nullptr, "message", nullptr, this);
    xmpp_handler_add(m_conn, &CChatSession::OnPrivacyPush, NChatStanzas::kNsPrivacy, "iq", "set", this);
    // Presence of contacts reaches no handler: the owner is never told of it.
    NChatPresence::Status me;
    const char* bound = xmpp_conn_get_bound_jid(m_conn);
    me.jid = bound ? bound : m_fullJid;
    me.available = true;
    me.show = NChatPresence::Show::Online;
    me.priority = 0;
    me.knowCapabilities = true;
    me.clientOfOurFamily = true;
    me.version = NChatPresence::kClientVersion;
    xmpp_stanza_t* presence = NChatStanzas::BuildPresence(m_ctx, me, std::time(nullptr));
    xmpp_send(m_conn, presence);
    xmpp_stanza_release(presence);
    Report(InstantMessaging::eIMStatusLoggedIn);
    NextBlock();
}

void CChatSession::Closed() {
    if (m_ended) return;
    m_ended = true;
    m_open = false;
    m_socket = -1;
    EndGuard(false);
    Report(InstantMessaging::eIMStatusLoggedOut);
    // A logout the owner asked for is no lost connection.
    if (!m_logoutRequested) Report(InstantMessaging::eIMStatusConnectionClosed);
}

void CChatSession::Report(eSystemIMSatus state) {
    m_state.store(state);
    if (!m_muted && !m_stopping && m_owner) m_owner->SetIMSystemSatus(state);
}

int CChatSession::OnMessage(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* s = static_cast<CChatSession*>(self);
    if (s->m_muted || s->m_stopping) return 1;
    NChatStanzas::IncomingMessage in = NChatStanzas::ReadMessage(stanza);
    switch (in.kind) {
    case NChatStanzas::MessageKind::Chat: {
        InstantMessaging::MsgInfo_t info;
        info.text = NChatText::NewOwnerText(in.body.c_str());
        info.from = in.from;
        if (s->m_owner) s->m_owner->MessageArrived(info);
        else delete[] info.text;
        break;
    }
    case NChatStanzas::MessageKind::Error: {
        WCHAR* body = NChatText::NewOwnerText(in.body.c_str());
        if (s->m_owner) s->m_owner->MessageError(in.from, kBounceText, body);
        else delete[] body;
        break;
    }
    case NChatStanzas::MessageKind::Dropped: break;
    }
    return 1;
}

int CChatSession::OnPrivacyPush(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void*) {
    // The server tells every resource that a list changed; it expects a result.
    xmpp_stanza_t* reply = xmpp_stanza_reply(stanza);
    if (reply) {
        xmpp_stanza_set_type(reply, "result");
        xmpp_send(conn, reply);
        xmpp_stanza_release(reply);
    }
    return 1;
}

void CChatSession::SendTracked(xmpp_stanza_t* request, const std::string& id) {
    xmpp_id_handler_add(m_conn, &CChatSession::OnBlockReply, id.c_str(), this);
    xmpp_send(m_conn, request);
    xmpp_stanza_release(request);
}

void CChatSession::NextBlock() {
    if (!m_open || m_blockStep != BlockStep::Idle || m_blocks.empty()) return;
    std::string id = "GetListByName" + std::to_string(++m_requestSerial);
    m_blockStep = BlockStep::ReadList;
    SendTracked(NChatStanzas::BuildListRequest(m_ctx, m_fullJid, id), id);
}

int CChatSession::OnBlockReply(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* s = static_cast<CChatSession*>(self);
    if (s->m_blocks.empty() || s->m_ended) return 0;
    const char* type = xmpp_stanza_get_type(stanza);
    bool result = type && std::string(type) == "result";
    const std::string jid = s->m_blocks.front();
    auto finish = [s] {
        s->m_blocks.pop_front();
        s->m_blockStep = BlockStep::Idle;
        s->NextBlock();
    };
    switch (s->m_blockStep) {
    case BlockStep::ReadList: {
        // A list the server does not have yet counts as empty.
        if (!result && !NChatStanzas::IsItemNotFound(stanza)) {
            finish();
            break;
        }
        xmpp_stanza_t* list = result ? NChatStanzas::FindBlockList(stanza) : nullptr;
        if (NChatStanzas::ListHoldsJid(list, jid)) {
            std::string id = "DefaultList" + std::to_string(++s->m_requestSerial);
            s->m_blockStep = BlockStep::SetDefault;
            s->SendTracked(NChatStanzas::BuildDefaultListRequest(s->m_ctx, s->m_fullJid, id), id);
        } else {
            std::string id = "createlist" + std::to_string(++s->m_requestSerial);
            s->m_blockStep = BlockStep::SetList;
            s->SendTracked(NChatStanzas::BuildListWithItem(s->m_ctx, s->m_fullJid, id, list, jid), id);
        }
        break;
    }
    case BlockStep::SetList: {
        if (!result) {
            finish();
            break;
        }
        // Without an active or default list the server blocks nothing.
        std::string id = "DefaultList" + std::to_string(++s->m_requestSerial);
        s->m_blockStep = BlockStep::SetDefault;
        s->SendTracked(NChatStanzas::BuildDefaultListRequest(s->m_ctx, s->m_fullJid, id), id);
        break;
    }
    case BlockStep::SetDefault:
    case BlockStep::Idle: finish(); break;
    }
    return 0;  // one reply per request
}

void CChatSession::Teardown() {
    m_muted = true;  // tearing down reports nothing
    if (m_conn) xmpp_conn_release(m_conn);
    m_conn = nullptr;
    if (m_ctx) xmpp_ctx_free(m_ctx);
    m_ctx = nullptr;
    EndGuard(true);
    {
        std::lock_guard<std::mutex> lock(m_guardLock);
        if (m_socketCopy >= 0) ::close(m_socketCopy);
        m_socketCopy = -1;
    }
    m_state.store(InstantMessaging::eIMStatusLoggedOut);
}

}  // namespace NChatSession
