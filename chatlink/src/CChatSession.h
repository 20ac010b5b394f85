// One XMPP session of the chat controller, run on its own thread ("Instant
// Messaging Thread"), which alone touches libstrophe's context and
// connection and alone calls the owner. Other threads reach it only through
// its work queue: chat messages, the logout request, block requests and the
// stop. The thread waits on the queue and the connection's socket together
// and wakes at least every kTickMs for libstrophe's timers, so queued work
// is acted on at once and a stop ends the thread within one wake.
#pragma once

#include <strophe.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "IIM_Controller.h"

namespace NChatSession {

// A chat message made on the caller's thread: addresses and its text as
// UTF-8 for the stream. Never changed once queued.
struct ChatRecord {
    std::string from;
    std::string to;
    std::string body;
};

struct Work {
    enum class Kind { Chat, Logout, Block, Stop };
    Kind kind = Kind::Chat;
    std::shared_ptr<const ChatRecord> chat;
    std::string jid;  // Block
};

// The most stream bytes one stanza from the server may take (counted from
// the end of the one before it, or from the connection's start): far above
// the largest chat message the product sends (10 MiB of text, escaped),
// while a server that never ends a stanza would have the parser keep it
// whole in memory. A stanza past it closes the connection.
inline constexpr uint64_t kMaxStanzaBytes = 64ull << 20;

// What a session is started with: the login record and the configuration.
struct Settings {
    std::string jid;
    std::string password;
    std::string resource;
    std::string host;
    int port = 0;
    std::string caFile;  // extra trusted authorities (PEM); empty: the system's alone
    uint64_t maxStanzaBytes = kMaxStanzaBytes;
};

// The longest wait of the session thread: libstrophe's timers (stream
// close, connect time-out) run at least this often.
inline constexpr int kTickMs = 50;
// A login whose stream has not opened after this long (real time) is dropped.
inline constexpr uint64_t kLoginLimitMs = 30000;
// The error text of every bounced message.
inline constexpr const char* kBounceText = "Service unavailable";

class CChatSession {
public:
    CChatSession(Settings settings, InstantMessaging::IIMControllerOwner* owner,
                 std::atomic<InstantMessaging::eSystemIMSatus>& state);
    ~CChatSession();
    CChatSession(const CChatSession&) = delete;
    CChatSession& operator=(const CChatSession&) = delete;

    // The session thread's body.
    void Run();

    // Any thread: queues work for the session thread and wakes it.
    void Post(Work work);
    // Any thread: asks the session thread to end; queued work is dropped
    // and the owner hears nothing more.
    void RequestStop();

private:
    static int OnSocket(xmpp_conn_t* conn, void* sock);
    static void OnConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                             void* self);
    static int OnMessage(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
    static int OnPrivacyPush(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
    static int OnBlockReply(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
    static int OnAnyStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);

    bool Start();
    void Loop();
    void HandleWork();
    void Pump();
    void ReportOpening();
    void Opened();
    void Closed();
    void Report(InstantMessaging::eSystemIMSatus state);
    void NextBlock();
    void SendTracked(xmpp_stanza_t* request, const std::string& id);
    void Teardown();
    // The login guard: libstrophe performs the TLS handshake in one blocking
    // call, so a server that stalls there would hold the session thread. A
    // guard thread shuts the connection's socket down when the login limit
    // passes before the stream opened, and RequestStop does the same at
    // once; the session then ends as after a dropped connection.
    void StartGuard();
    void EndGuard(bool join);
    void ShutSocketDown();
    // The stream bytes the session has taken from its socket so far (what
    // arrived, less what still waits in the socket).
    uint64_t BytesTaken() const;
    // Closes the connection when the stanza being read has grown past
    // kMaxStanzaBytes.
    void CheckStanzaSize();

    Settings m_settings;
    InstantMessaging::IIMControllerOwner* const m_owner;
    std::atomic<InstantMessaging::eSystemIMSatus>& m_state;

    // The work queue and the descriptor that wakes the thread.
    std::mutex m_queueLock;
    std::deque<Work> m_queue;
    bool m_stopRequested = false;
    // Set with the stop request: from then on the owner hears nothing.
    std::atomic<bool> m_stopping{false};
    int m_wake = -1;
    HANDLE m_cancel = nullptr;  // ends a name lookup in progress on stop

    // The login guard and its own descriptor of the connection's socket
    // (a duplicate: never a number that libstrophe closed and the process
    // reused).
    std::mutex m_guardLock;
    std::condition_variable m_guardWake;
    bool m_guardDone = false;
    int m_socketCopy = -1;
    std::thread m_guard;

    // Session-thread state.
    xmpp_ctx_t* m_ctx = nullptr;
    xmpp_conn_t* m_conn = nullptr;
    int m_socket = -1;
    // BytesTaken when the last stanza ended (0 at the connection's start).
    uint64_t m_stanzaStart = 0;
    bool m_stanzaTooLong = false;
    std::string m_fullJid;
    uint64_t m_loginDeadline = 0;
    bool m_stop = false;
    bool m_muted = false;
    bool m_reportedOpening = false;
    bool m_open = false;
    bool m_ended = false;
    bool m_logoutRequested = false;

    // Block requests, one at a time: read the list, set it with the item
    // added, make it the default.
    enum class BlockStep { Idle, ReadList, SetList, SetDefault };
    std::deque<std::string> m_blocks;
    BlockStep m_blockStep = BlockStep::Idle;
    unsigned m_requestSerial = 0;
};

}  // namespace NChatSession
