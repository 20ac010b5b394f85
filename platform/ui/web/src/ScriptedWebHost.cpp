/*
 * Plays the web host inside this process, speaking the real protocol over a socket pair. The
 * constructor installs a host starter; each start adds a connection with its own reading thread,
 * which logs the control's commands and replies from a table of pages. A navigation takes two
 * steps: Propose sends a request and remembers it, and the control's Answer leads to Load, which
 * sends the outcome. The public methods run on other threads and share State with the readers
 * under its lock.
 */
#include "platform/ui/web/ScriptedWebHost.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/ui/web/WebBrowser.h"
#include "platform/ui/web/WebHostProtocol.h"

namespace zuvo::web {

using namespace zuvo::webhost;

namespace {

// What Load does for a URL: an errorStatus of 0 lets the page load, another value is reported as
// the failure, and neverAnswers comes before both.
struct Page {
    std::string cookie;
    unsigned errorStatus = 0;
    bool neverAnswers = false;
};

// What a request was about. It picks the record Propose sends and what a go leads to: TopLevel and
// Window load the URL into this connection's page, Frame loads nothing.
enum class Pending { TopLevel, Frame, Window };

}  // namespace

// One connection to a control: its socket, its reading thread and the
// state of its page.
struct ScriptedConnection {
    // The host's end of the pair. It stays open until the reader has been joined, so the number
    // cannot be reused under a running recv.
    int fd = -1;
    std::thread reader;
    std::mutex writeLock;
    std::string current;  // the document's URL
    std::string cookie;
    // Requests the control has not answered yet, by request id.
    std::map<uint32_t, std::pair<Pending, std::string>> pending;
    uint32_t nextId = 0;

    void Send(const std::string& frame) {
        // Keeps each frame whole on the stream: the reader's Ready is sent without State's lock
        // and can meet a Propose from another thread.
        std::lock_guard<std::mutex> hold(writeLock);
        size_t sent = 0;
        while (sent < frame.size()) {
            ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
};

struct ScriptedWebHost::State {
    // Guards the members below and each connection's current, cookie, pending and nextId. Where
    // both are needed it is taken before a connection's writeLock.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<std::string, Page> pages;
    std::vector<std::string> commands;
    std::vector<std::shared_ptr<ScriptedConnection>> connections;
    int started = 0;

    void Log(std::string line) {
        {
            std::lock_guard<std::mutex> hold(lock);
            commands.push_back(std::move(line));
        }
        // Wakes all waiters, since Current and WaitForCommand wait on the same variable for
        // different conditions.
        changed.notify_all();
    }

    // The newest connection, waiting up to ten seconds for the first one; null if none came. It
    // takes the lock itself, so callers lock only afterwards.
    std::shared_ptr<ScriptedConnection> Current() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return !connections.empty(); });
        return connections.empty() ? nullptr : connections.back();
    }

    // Asks the control before a navigation; the rest follows its answer.
    // Called with `lock` held.
    void Propose(ScriptedConnection& c, Pending kind, const std::string& url, const std::string& starting) {
        uint32_t id = ++c.nextId;
        c.pending[id] = {kind, url};
        if (kind == Pending::Window) {
            c.Send(RecordWriter(static_cast<uint8_t>(Event::NewWindow)).Number(id).Text(url).Text(starting).Frame());
        } else {
            c.Send(RecordWriter(static_cast<uint8_t>(Event::BeforeNavigate))
                       .Number(id)
                       .Text(url)
                       .Text(starting)
                       .Number(kind == Pending::TopLevel ? 1 : 0)
                       .Frame());
        }
    }

    // Loads a page into the top-level document. Called with `lock` held.
    void Load(ScriptedConnection& c, const std::string& url) {
        auto it = pages.find(url);
        // A server that takes the connection and never answers: no event
        // of the navigation ever comes.
        if (it != pages.end() && it->second.neverAnswers) return;
        // A URL that was never added fails with kStatusNotFound. A failure leaves the current
        // document and its cookie as they were.
        if (it == pages.end() || it->second.errorStatus != 0) {
            unsigned status = it == pages.end() ? kStatusNotFound : it->second.errorStatus;
            c.Send(RecordWriter(static_cast<uint8_t>(Event::NavigateError)).Text(url).Number(status).Frame());
            c.Send(RecordWriter(static_cast<uint8_t>(Event::DownloadComplete)).Frame());
            return;
        }
        // The page's own cookie replaces one given earlier by SetCookie. The control stays busy
        // until DocumentComplete, the last of the three records.
        c.current = url;
        c.cookie = it->second.cookie;
        c.Send(RecordWriter(static_cast<uint8_t>(Event::NavigateComplete)).Text(url).Frame());
        c.Send(RecordWriter(static_cast<uint8_t>(Event::DownloadComplete)).Frame());
        c.Send(RecordWriter(static_cast<uint8_t>(Event::DocumentComplete)).Text(url).Frame());
    }

    void Handle(ScriptedConnection& c, const std::string& payload) {
        RecordReader r(payload);
        std::unique_lock<std::mutex> hold(lock);
        std::string line;
        switch (static_cast<Command>(r.Type())) {
        case Command::Navigate: {
            std::string url = r.Text();
            uint32_t flags = r.Number();
            std::string headers = r.Text();
            // With flags 2 and no headers the line is "navigate", the URL, "2" and a closing
            // space. The bytes sent along for a local page are not read; the page table decides.
            line = "navigate " + url + " " + std::to_string(flags) + " " + headers;
            Propose(c, Pending::TopLevel, url, c.current);
            break;
        }
        case Command::Answer: {
            uint32_t id = r.Number();
            bool cancel = r.Number() == kCancel;
            auto it = c.pending.find(id);
            // An id that is unknown or already answered is ignored and leaves no line in the log.
            if (it == c.pending.end()) break;
            auto [kind, url] = it->second;
            c.pending.erase(it);
            line = std::string("answer ") + (cancel ? "cancel " : "go ") + url;
            if (!cancel && kind != Pending::Frame) Load(c, url);
            break;
        }
        case Command::Cookie: {
            uint32_t id = r.Number();
            line = "cookie";
            c.Send(RecordWriter(static_cast<uint8_t>(Event::CookieText)).Number(id).Number(1).Text(c.cookie).Frame());
            break;
        }
        case Command::Location: {
            uint32_t id = r.Number();
            line = "location";
            c.Send(RecordWriter(static_cast<uint8_t>(Event::LocationText)).Number(id).Text(c.current).Frame());
            break;
        }
        case Command::Stop: line = "stop"; break;
        case Command::Silent: line = "silent " + std::to_string(r.Number()); break;
        case Command::Quit: line = "quit"; break;
        // Place and Click end here and are not logged.
        default: break;
        }
        // Log takes the same lock, which is not recursive, so it must be released first. Replies
        // are already sent by now, so the control may have its answer before the line appears in
        // Commands.
        hold.unlock();
        if (!line.empty()) Log(std::move(line));
    }

    void Serve(std::shared_ptr<ScriptedConnection> c) {
        // Plug 0 tells the control that the page is offscreen, so it embeds no window.
        c->Send(RecordWriter(static_cast<uint8_t>(Event::Ready)).Number(0).Number(0).Frame());
        FrameSplitter splitter;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            splitter.Feed(buffer, static_cast<size_t>(n));
            while (auto payload = splitter.Next()) {
                if (!payload->empty()) Handle(*c, *payload);
            }
        }
        ::shutdown(c->fd, SHUT_RDWR);
    }
};

ScriptedWebHost::ScriptedWebHost() : m_state(std::make_shared<State>()) {
    std::weak_ptr<State> weak = m_state;
    // The starter lives in process-wide storage, so it holds State weakly; once State is gone a
    // start fails and the control's Navigate returns E_FAIL.
    SetHostStarter([weak](const HostLaunch&) -> std::optional<HostChannel> {
        auto state = weak.lock();
        if (!state) return std::nullopt;
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
        auto c = std::make_shared<ScriptedConnection>();
        c->fd = fds[1];
        {
            std::lock_guard<std::mutex> hold(state->lock);
            ++state->started;
            state->connections.push_back(c);
        }
        c->reader = std::thread([state, c] { state->Serve(c); });
        state->changed.notify_all();
        // Process id 0 keeps the control from waiting for or killing a process when it ends the
        // connection.
        return HostChannel{fds[0], 0};
    });
}

ScriptedWebHost::~ScriptedWebHost() {
    // Goes first, so that later navigations start the real program instead of adding connections
    // here.
    SetHostStarter(nullptr);
    std::vector<std::shared_ptr<ScriptedConnection>> connections;
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        // Copied so that the joins run without the lock: a reader still handling a record needs it
        // to finish.
        connections = m_state->connections;
    }
    for (auto& c : connections) {
        ::shutdown(c->fd, SHUT_RDWR);
        if (c->reader.joinable()) c->reader.join();
        ::close(c->fd);
    }
}

void ScriptedWebHost::AddPage(const std::string& url, const std::string& cookie, unsigned errorStatus) {
    std::lock_guard<std::mutex> hold(m_state->lock);
    // Replaces an earlier entry for the URL. A document already loaded keeps its cookie, because
    // Load copied it.
    m_state->pages[url] = Page{cookie, errorStatus};
}

void ScriptedWebHost::AddPageThatNeverAnswers(const std::string& url) {
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->pages[url] = Page{{}, 0, true};
}

void ScriptedWebHost::FollowLink(const std::string& url, const std::string& frameDocument) {
    auto c = m_state->Current();
    if (!c) return;
    std::lock_guard<std::mutex> hold(m_state->lock);
    // A frame's request names the frame's document as the starting one, and the control makes that
    // the LocationURL of the event's browser object.
    if (frameDocument.empty()) m_state->Propose(*c, Pending::TopLevel, url, c->current);
    else m_state->Propose(*c, Pending::Frame, url, frameDocument);
}

void ScriptedWebHost::OpenWindow(const std::string& url) {
    auto c = m_state->Current();
    if (!c) return;
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->Propose(*c, Pending::Window, url, c->current);
}

void ScriptedWebHost::SetCookie(const std::string& cookie) {
    auto c = m_state->Current();
    if (!c) return;
    std::lock_guard<std::mutex> hold(m_state->lock);
    // Lasts until the next successful load.
    c->cookie = cookie;
}

void ScriptedWebHost::Die() {
    auto c = m_state->Current();
    // The control reads the end of the stream and, if busy, fires a navigation error with
    // kStatusHostGone. Its next Navigate starts a new connection.
    if (c) ::shutdown(c->fd, SHUT_RDWR);
}

std::vector<std::string> ScriptedWebHost::Commands() const {
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->commands;
}

bool ScriptedWebHost::WaitForCommand(const std::string& prefix, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_state->lock);
    // Counts from the start of the log, not from this call: if two "navigate" lines are already
    // there, waiting for count 2 returns at once, and a further one needs count 3.
    return m_state->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const std::string& line : m_state->commands)
            if (line.rfind(prefix, 0) == 0) ++seen;
        return seen >= count;
    });
}

int ScriptedWebHost::Started() const {
    std::lock_guard<std::mutex> hold(m_state->lock);
    // Counts every connection made, including those that have ended.
    return m_state->started;
}

}  // namespace zuvo::web
