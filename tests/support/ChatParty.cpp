#include "ChatParty.h"

#include <poll.h>
#include <strophe.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace zuvo::test {

namespace {

thread_local int t_partySocket = -1;

int PartySocket(xmpp_conn_t*, void* sock) {
    t_partySocket = *static_cast<int*>(sock);
    return 0;
}

std::string Text(xmpp_stanza_t* s) {
    if (!s) return {};
    char* t = xmpp_stanza_get_text(s);
    std::string out = t ? t : "";
    if (t) xmpp_free(xmpp_stanza_get_context(s), t);
    return out;
}

std::string Attr(xmpp_stanza_t* s, const char* name) {
    const char* v = xmpp_stanza_get_attribute(s, name);
    return v ? v : "";
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

struct ChatParty::Impl {
    std::string jid;
    std::string password;
    std::string caFile;
    uint16_t port = 0;
    bool announce = true;
    int wake = -1;
    std::atomic<bool> stop{false};
    std::thread thread;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> outbox;
    std::vector<PartyStanza> received;
    bool open = false;
    bool closed = false;
    // The server sent the party's own presence back: it holds the party as
    // available, so it routes a message to the bare address to it (before
    // that the server refuses such a message, keeping none offline).
    bool available = false;

    xmpp_ctx_t* ctx = nullptr;
    xmpp_conn_t* conn = nullptr;

    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }

    static void OnConn(xmpp_conn_t* conn, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
        auto* p = static_cast<Impl*>(self);
        if (event == XMPP_CONN_CONNECT) {
            // libstrophe keeps one entry per handler function and user data:
            // a function of its own for each stanza name.
            xmpp_handler_add(conn, &Impl::OnMessage, nullptr, "message", nullptr, p);
            xmpp_handler_add(conn, &Impl::OnPresence, nullptr, "presence", nullptr, p);
            xmpp_handler_add(conn, &Impl::OnIq, nullptr, "iq", nullptr, p);
            if (p->announce) {
                xmpp_stanza_t* presence = xmpp_presence_new(p->ctx);
                xmpp_send(conn, presence);
                xmpp_stanza_release(presence);
            }
            std::lock_guard<std::mutex> g(p->lock);
            p->open = true;
        } else {
            std::lock_guard<std::mutex> g(p->lock);
            p->closed = true;
        }
        p->changed.notify_all();
    }

    static int OnMessage(xmpp_conn_t* c, xmpp_stanza_t* stanza, void* self) { return OnStanza(c, stanza, self); }
    static int OnPresence(xmpp_conn_t* c, xmpp_stanza_t* stanza, void* self) { return OnStanza(c, stanza, self); }
    static int OnIq(xmpp_conn_t* c, xmpp_stanza_t* stanza, void* self) { return OnStanza(c, stanza, self); }

    static int OnStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self) {
        auto* p = static_cast<Impl*>(self);
        PartyStanza s;
        const char* name = xmpp_stanza_get_name(stanza);
        s.name = name ? name : "";
        s.type = Attr(stanza, "type");
        s.from = Attr(stanza, "from");
        s.id = Attr(stanza, "id");
        s.body = Text(xmpp_stanza_get_child_by_name(stanza, "body"));
        char* buf = nullptr;
        size_t len = 0;
        if (xmpp_stanza_to_text(stanza, &buf, &len) == XMPP_EOK && buf) {
            s.xml.assign(buf, len);
            xmpp_free(p->ctx, buf);
        }
        {
            std::lock_guard<std::mutex> g(p->lock);
            // The address the server bound (a party given a bare one gets a
            // resource of the server's choice).
            const char* bound = xmpp_conn_get_bound_jid(conn);
            if (s.name == "presence" && s.type.empty() && bound && s.from == bound) p->available = true;
            p->received.push_back(std::move(s));
        }
        p->changed.notify_all();
        return 1;
    }

    void Run() {
        ctx = xmpp_ctx_new(nullptr, nullptr);
        conn = xmpp_conn_new(ctx);
        xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_MANDATORY_TLS);
        xmpp_conn_set_cafile(conn, caFile.c_str());
        xmpp_conn_set_jid(conn, jid.c_str());
        xmpp_conn_set_pass(conn, password.c_str());
        xmpp_conn_set_sockopt_callback(conn, &PartySocket);
        if (xmpp_connect_client(conn, "127.0.0.1", port, &Impl::OnConn, this) != XMPP_EOK) {
            std::lock_guard<std::mutex> g(lock);
            closed = true;
            changed.notify_all();
        }
        while (!stop) {
            pollfd fds[2] = {{wake, POLLIN, 0}, {-1, 0, 0}};
            nfds_t count = 1;
            if (t_partySocket >= 0 && !xmpp_conn_is_disconnected(conn)) {
                short events = POLLIN;
                if (xmpp_conn_is_connecting(conn) || xmpp_conn_send_queue_len(conn) > 0) events |= POLLOUT;
                fds[1] = {t_partySocket, events, 0};
                count = 2;
            }
            ::poll(fds, count, 50);
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                [[maybe_unused]] ssize_t n = ::read(wake, &v, sizeof v);
                std::deque<std::string> out;
                {
                    std::lock_guard<std::mutex> g(lock);
                    out.swap(outbox);
                }
                for (const std::string& xml : out)
                    if (xmpp_conn_is_connected(conn)) xmpp_send_raw(conn, xml.data(), xml.size());
            }
            for (int i = 0; i < 4; ++i) xmpp_run_once(ctx, 0);
        }
        xmpp_conn_release(conn);
        xmpp_ctx_free(ctx);
    }
};

ChatParty::ChatParty(uint16_t port, const std::string& caFile, const std::string& jid, const std::string& password,
                     bool announcePresence)
    : m_impl(new Impl), m_jid(jid) {
    static std::once_flag once;
    std::call_once(once, [] { xmpp_initialize(); });
    m_impl->jid = jid;
    m_impl->password = password;
    m_impl->caFile = caFile;
    m_impl->port = port;
    m_impl->announce = announcePresence;
    m_impl->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_impl->thread = std::thread([impl = m_impl] { impl->Run(); });
}

ChatParty::~ChatParty() {
    m_impl->stop = true;
    m_impl->Wake();
    m_impl->thread.join();
    ::close(m_impl->wake);
    delete m_impl;
}

bool ChatParty::WaitOpen(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(m_impl->lock);
    const auto ready = [&] { return m_impl->open && (m_impl->available || !m_impl->announce); };
    m_impl->changed.wait_for(g, limit, [&] { return ready() || m_impl->closed; });
    return ready() && !m_impl->closed;
}

void ChatParty::SendXml(const std::string& xml) {
    {
        std::lock_guard<std::mutex> g(m_impl->lock);
        m_impl->outbox.push_back(xml);
    }
    m_impl->Wake();
}

void ChatParty::SendMessage(const std::string& to, const std::string& type, const char* body) {
    std::string xml = "<message to='" + XmlEscape(to) + "'";
    if (!type.empty()) xml += " type='" + XmlEscape(type) + "'";
    xml += ">";
    if (body) xml += "<body>" + XmlEscape(body) + "</body>";
    xml += "</message>";
    SendXml(xml);
}

bool ChatParty::WaitFor(const std::function<bool(const PartyStanza&)>& accept, PartyStanza* out,
                        std::chrono::milliseconds limit, size_t start) {
    std::unique_lock<std::mutex> g(m_impl->lock);
    size_t looked = start;
    bool found = m_impl->changed.wait_for(g, limit, [&] {
        for (; looked < m_impl->received.size(); ++looked) {
            if (accept(m_impl->received[looked])) {
                if (out) *out = m_impl->received[looked];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<PartyStanza> ChatParty::Received() const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    return m_impl->received;
}

size_t ChatParty::ReceivedCount() const {
    std::lock_guard<std::mutex> g(m_impl->lock);
    return m_impl->received.size();
}

}  // namespace zuvo::test
