// The server's end of out-of-process COM: class objects listening on their
// sockets, one connection per client object, calls on worker threads.
//
// Each connection has up to kMaxThreadsPerConnection threads that take
// turns: one reads the next frame, hands the reading on to an idle thread
// (or starts one), and then handles what it read, so a call's answer leaves
// from the thread that read it and several calls run at once.
//
// Budgets keep one user from denying a class to the others or growing the
// server without bound: connections per user (a quarter of a class's) with a
// reserve that only root and the machine root's owner reach; a connection
// that holds no object and sends nothing is closed after a while; the bytes
// of frames read and not yet handled are bounded per connection and per user
// (the reader waits); a class's frames are bounded by what its operations
// can take; large buffers are given back once their frame is handled. A
// server out of descriptors refuses callers through a spare one and never
// spins on its listener.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ComRemote.h"
#include "platform/ComBudgets.h"
#include "platform/Dispatch.h"
#include "platform/PeerRights.h"
#include "platform/SafeOpen.h"
#include "platform/SocketName.h"

namespace zuvo::com::detail {

namespace {

// Calls of one connection that run at once (the multithreaded apartment's
// share one client may take).
constexpr int kMaxThreadsPerConnection = 16;
// Connections of one class object; more are refused at once.
constexpr int kMaxConnections = 64;
// Of those, the last ones are kept for root and the machine root's owner.
constexpr int kReservedConnections = 8;
// What one other user may hold at once.
constexpr int kMaxConnectionsPerUser = kMaxConnections / 4;
// A connection with no object that sends nothing for this long is closed.
constexpr DWORD kDefaultIdleMs = 30000;
// Bytes of frames read and not yet handled, in frames of the class's limit:
// per connection and per user. The reader waits while either is spent.
constexpr size_t kConnectionFrames = 2;
constexpr size_t kUserFrames = 8;
// A read buffer or frame larger than this is given back once handled.
constexpr size_t kKeepBytes = 256 * 1024;
// How long the acceptor leaves its listener alone when no descriptor is left
// even to refuse a caller.
constexpr int kAcceptPauseMs = 200;
// What a caller over its budget is told.
constexpr HRESULT kServerBusy = HRESULT_FROM_WIN32(RPC_S_SERVER_TOO_BUSY);
// A peer that sends part of a frame, or does not take an answer, is dropped
// after this long; other connections never wait on it.
constexpr uint64_t kStallMs = 10000;
constexpr mode_t kClassSocketMode = 0660;
// How long a new server waits for the hello of one already at its class's
// socket; a live server admits (or refuses) at once.
constexpr uint64_t kHelloWaitMs = 5000;  // members connect; the folder admits no one else

// What one user holds of a class's budgets.
struct UserShare {
    int connections = 0;
    size_t bytes = 0;  // of frames read and not yet handled
};

struct Registration {
    CLSID clsid{};
    IClassFactory* factory = nullptr;
    std::string path;
    ino_t inode = 0;
    int listenFd = -1;
    int stopFd = -1;
    int spareFd = -1;  // given up to accept and refuse a caller when descriptors run out
    std::atomic<size_t> frameLimit{wire::kMaxPayload + 4 + wire::kFixedAfterLength};
    std::thread acceptor;
    // The budgets; taken before a connection's own lock, never inside it.
    std::mutex budgetLock;
    std::condition_variable budgetFreed;
    int connections = 0;
    std::map<uid_t, UserShare> users;
    ~Registration() {
        if (factory) factory->Release();
        if (listenFd >= 0) close(listenFd);
        if (stopFd >= 0) close(stopFd);
        if (spareFd >= 0) close(spareFd);
    }
};

struct ServerObject {
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;  // asked for at the first call
    bool askedDispatch = false;
};

struct Connection {
    std::shared_ptr<Registration> reg;
    int fd = -1;
    Caller caller;
    std::mutex lock;
    std::condition_variable turn;
    bool reading = false;
    bool closed = false;
    int threads = 0;
    int idle = 0;
    int handling = 0;  // frames being handled
    bool handledLarge = false;
    ReadBuffer in;
    uint64_t partialSince = 0;  // when the unfinished frame in `in` began, 0 for none
    size_t bytes = 0;           // of frames read and not yet handled; under the budget lock
    std::mutex sendLock;
    std::map<uint32_t, ServerObject> objects;
    uint32_t nextObject = 1;
};

struct ServerState {
    std::mutex lock;
    std::map<DWORD, std::shared_ptr<Registration>> registrations;
    std::map<std::string, size_t> frameLimits;  // by class id text
    DWORD nextCookie = 1;
    CallerGoneHandler callerGone;
    std::function<void()> objectsGone;
};

// Never destroyed: worker threads may still run while the process exits.
ServerState& State() {
    static auto* state = new ServerState;
    return *state;
}
std::atomic<size_t> g_objects{0};
std::atomic<DWORD> g_idleMs{kDefaultIdleMs};
std::atomic<uint64_t> g_lastTrim{0};

std::string ClassText(REFCLSID clsid) {
    OLECHAR text[39] = {};
    StringFromGUID2(clsid, text, 39);
    return std::string(text, text + 38);
}

// Gives freed memory back to the host; at most every 100 ms unless `now`.
void GiveBackMemory(bool now) {
    uint64_t t = NowMs(), last = g_lastTrim.load();
    if (!now && t - last < 100) return;
    g_lastTrim.store(t);
    malloc_trim(0);
}

bool Trusted(uid_t uid) { return uid == 0 || uid == safeopen::RootOwner(); }

void Refuse(int fd, HRESULT why) {
    std::vector<uint8_t> refusal;
    wire::AppendFrame(refusal, wire::Kind::Refusal, 0, 0, why, nullptr);
    SendAll(fd, refusal.data(), refusal.size(), NowMs() + 1000);
    close(fd);
}
std::atomic<uint64_t> g_nextConnection{1};
thread_local const Caller* t_caller = nullptr;

void ObjectsReleased(size_t count) {
    if (!count) return;
    if (g_objects.fetch_sub(count) != count) return;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(State().lock);
        handler = State().objectsGone;
    }
    if (handler) handler();
}

void CloseConnection(Connection& c) {
    // The reader wakes to the shutdown; the descriptor is closed by the last
    // thread, so no other file can take its number meanwhile.
    c.closed = true;
    shutdown(c.fd, SHUT_RDWR);
    c.turn.notify_all();
}

void Send(Connection& c, const std::vector<uint8_t>& frame) {
    bool sent;
    {
        std::lock_guard<std::mutex> g(c.sendLock);
        sent = SendAll(c.fd, frame.data(), frame.size(), NowMs() + kStallMs);
    }
    if (!sent) {
        std::lock_guard<std::mutex> g(c.lock);
        CloseConnection(c);
    }
}

void Reply(Connection& c, uint32_t call, uint32_t object, HRESULT hr, const VARIANT* result = nullptr) {
    std::vector<uint8_t> frame;
    HRESULT encoded = wire::AppendFrame(frame, wire::Kind::Reply, call, object, hr, result);
    // A result that cannot cross (an interface pointer, beyond the limits)
    // fails the call with the codec's reason.
    if (FAILED(encoded)) wire::AppendFrame(frame, wire::Kind::Reply, call, object, encoded, nullptr);
    Send(c, frame);
}

// The object with a reference of the caller's, or null.
IUnknown* FindObject(Connection& c, uint32_t id, IDispatch** dispatch) {
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.objects.find(id);
    if (it == c.objects.end()) return nullptr;
    ServerObject& o = it->second;
    if (dispatch) {
        if (!o.askedDispatch) {
            o.askedDispatch = true;
            if (FAILED(o.unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&o.dispatch))))
                o.dispatch = nullptr;
        }
        *dispatch = o.dispatch;
        if (o.dispatch) o.dispatch->AddRef();
    }
    o.unknown->AddRef();
    return o.unknown;
}

// Handles one frame; false when the connection is to be closed.
bool Handle(Connection& c, const std::vector<uint8_t>& bytes) {
    wire::Frame f = View(bytes);
    switch (f.kind) {
    case wire::Kind::Create: {
        IID iid;
        if (!wire::InterfaceOf(f, iid)) return false;
        void* made = nullptr;
        HRESULT hr = c.reg->factory->CreateInstance(nullptr, iid, &made);
        uint32_t id = 0;
        if (SUCCEEDED(hr) && made) {
            IUnknown* unknown = nullptr;
            IUnknown* asked = static_cast<IUnknown*>(made);
            hr = asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
            asked->Release();
            if (SUCCEEDED(hr)) {
                std::lock_guard<std::mutex> g(c.lock);
                id = c.nextObject++;
                c.objects[id].unknown = unknown;
                g_objects.fetch_add(1);
            }
        } else if (SUCCEEDED(hr)) {
            hr = E_UNEXPECTED;
        }
        Reply(c, f.call, id, hr);
        return true;
    }
    case wire::Kind::QueryInterface: {
        IID iid;
        if (!wire::InterfaceOf(f, iid)) return false;
        IUnknown* o = FindObject(c, f.object, nullptr);
        HRESULT hr = E_INVALIDARG;
        if (o) {
            void* asked = nullptr;
            hr = o->QueryInterface(iid, &asked);
            if (SUCCEEDED(hr) && asked) static_cast<IUnknown*>(asked)->Release();
            o->Release();
        }
        Reply(c, f.call, f.object, hr);
        return true;
    }
    case wire::Kind::Call: {
        VARIANT arg;
        if (FAILED(wire::DecodePayload(f, &arg))) return false;
        IDispatch* d = nullptr;
        IUnknown* o = FindObject(c, f.object, &d);
        if (!o) {
            VariantClear(&arg);
            Reply(c, f.call, f.object, E_INVALIDARG);
            return true;
        }
        HRESULT hr = E_NOINTERFACE;
        VARIANT result;
        VariantInit(&result);
        if (d) {
            DISPPARAMS params{&arg, nullptr, 1, 0};
            hr = d->Invoke(f.value, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            d->Release();
        }
        o->Release();
        Reply(c, f.call, f.object, hr, d ? &result : nullptr);
        VariantClear(&result);
        VariantClear(&arg);
        return true;
    }
    case wire::Kind::Release: {
        ServerObject gone;
        {
            std::lock_guard<std::mutex> g(c.lock);
            auto it = c.objects.find(f.object);
            if (it == c.objects.end()) return true;  // unknown: ignored
            gone = it->second;
            c.objects.erase(it);
        }
        if (gone.dispatch) gone.dispatch->Release();
        gone.unknown->Release();
        ObjectsReleased(1);
        return true;
    }
    default:
        // Kinds only a server sends.
        return false;
    }
}

// Reads the next whole frame as the connection's reader; false when the
// connection ends (closed, broken, a bad frame, a stalled partial frame).
bool ReadFrame(Connection& c, std::vector<uint8_t>& frame) {
    const size_t limit = c.reg->frameLimit.load();
    for (;;) {
        // Longer than the class takes: dropped before it is read.
        if (c.in.NextFrameSize() > limit) return false;
        wire::ParseResult r = c.in.Take(frame);
        if (r == wire::ParseResult::Complete) {
            c.partialSince = c.in.Empty() ? 0 : NowMs();
            c.in.ReleaseIfLarge(kKeepBytes);
            return true;
        }
        if (r == wire::ParseResult::Bad) return false;
        int timeout = static_cast<int>(g_idleMs.load());
        if (!c.in.Empty()) {
            if (!c.partialSince) c.partialSince = NowMs();
            uint64_t now = NowMs(), end = c.partialSince + kStallMs;
            if (now >= end) return false;
            timeout = static_cast<int>(end - now);
        }
        pollfd p{c.fd, POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            if (!c.in.Empty()) continue;  // the stall check above ends it
            // Silent: closed when it holds nothing and nothing of it runs.
            std::lock_guard<std::mutex> g(c.lock);
            if (c.objects.empty() && c.handling == 0) return false;
            continue;
        }
        if (c.in.Fill(c.fd) < 0) return false;
    }
}

// Waits until the connection and its user may have another frame read;
// false when the connection closed meanwhile.
bool WaitForBudget(Connection& c) {
    Registration& reg = *c.reg;
    const size_t limit = reg.frameLimit.load();
    std::unique_lock<std::mutex> l(reg.budgetLock);
    for (;;) {
        const UserShare& share = reg.users[c.caller.uid];
        if (c.bytes < kConnectionFrames * limit && share.bytes < kUserFrames * limit) return true;
        {
            std::lock_guard<std::mutex> g(c.lock);
            if (c.closed) return false;
        }
        reg.budgetFreed.wait_for(l, std::chrono::milliseconds(200));
    }
}

void Charge(Connection& c, size_t bytes) {
    std::lock_guard<std::mutex> g(c.reg->budgetLock);
    c.bytes += bytes;
    c.reg->users[c.caller.uid].bytes += bytes;
}

void Refund(Connection& c, size_t bytes) {
    {
        std::lock_guard<std::mutex> g(c.reg->budgetLock);
        c.bytes -= bytes;
        c.reg->users[c.caller.uid].bytes -= bytes;
    }
    c.reg->budgetFreed.notify_all();
}

void Finish(const std::shared_ptr<Connection>& c) {
    std::map<uint32_t, ServerObject> objects;
    {
        std::lock_guard<std::mutex> g(c->lock);
        objects.swap(c->objects);
    }
    for (auto& [id, o] : objects) {
        if (o.dispatch) o.dispatch->Release();
        o.unknown->Release();
    }
    close(c->fd);
    {
        Registration& reg = *c->reg;
        std::lock_guard<std::mutex> g(reg.budgetLock);
        --reg.connections;
        auto it = reg.users.find(c->caller.uid);
        if (it != reg.users.end() && --it->second.connections <= 0 && it->second.bytes == 0) reg.users.erase(it);
    }
    c->reg->budgetFreed.notify_all();
    if (c->handledLarge) GiveBackMemory(true);
    CallerGoneHandler gone;
    {
        std::lock_guard<std::mutex> g(State().lock);
        gone = State().callerGone;
    }
    if (gone) gone(c->caller.connection);
    // Last: a plain server may end as soon as its count falls to 0, and the
    // caller's end must have been handled by then.
    ObjectsReleased(objects.size());
}

void Worker(std::shared_ptr<Connection> c) {
    std::vector<uint8_t> frame;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(c->lock);
            while (!c->closed && c->reading) {
                ++c->idle;
                c->turn.wait(l);
                --c->idle;
            }
            if (c->closed) break;
            c->reading = true;
        }
        const bool ok = WaitForBudget(*c) && ReadFrame(*c, frame);
        const size_t size = ok ? frame.size() : 0;
        if (ok) Charge(*c, size);
        bool go = false;
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->reading = false;
            if (!ok || c->closed) {
                CloseConnection(*c);
            } else {
                go = true;
                ++c->handling;
                // Someone else reads the next frame while this one is handled.
                if (c->idle > 0) {
                    c->turn.notify_one();
                } else if (c->threads < kMaxThreadsPerConnection) {
                    // Without a new thread (none to be had), this one reads
                    // again once it has handled its frame.
                    try {
                        std::thread(Worker, c).detach();
                        ++c->threads;
                    } catch (const std::system_error&) {
                    }
                }
            }
        }
        if (!go) {
            if (ok) Refund(*c, size);
            break;
        }
        t_caller = &c->caller;
        bool keep = Handle(*c, frame);
        t_caller = nullptr;
        const bool large = frame.capacity() > kKeepBytes;
        if (large) std::vector<uint8_t>().swap(frame);
        Refund(*c, size);
        if (large) GiveBackMemory(false);
        {
            std::lock_guard<std::mutex> g(c->lock);
            --c->handling;
            c->handledLarge = c->handledLarge || large;
            if (!keep) CloseConnection(*c);
        }
        if (!keep) break;
    }
    bool last;
    {
        std::lock_guard<std::mutex> g(c->lock);
        last = --c->threads == 0;
    }
    if (last) Finish(c);
}

void Admit(const std::shared_ptr<Registration>& reg, int fd) {
    if (safeopen::RightsOfPeer(fd) == safeopen::PeerRights::None) {
        Refuse(fd, E_ACCESSDENIED);
        return;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        close(fd);
        return;
    }
    bool room;
    {
        // Root and the root's owner may take every connection; any other
        // user a quarter, and all of them together leave the reserve.
        std::lock_guard<std::mutex> g(reg->budgetLock);
        auto share = reg->users.find(cred.uid);
        const int mine = share == reg->users.end() ? 0 : share->second.connections;
        room = Trusted(cred.uid)
                   ? reg->connections < kMaxConnections
                   : reg->connections < kMaxConnections - kReservedConnections && mine < kMaxConnectionsPerUser;
        if (room) {
            ++reg->connections;
            ++reg->users[cred.uid].connections;
        }
    }
    if (!room) {
        Refuse(fd, kServerBusy);
        return;
    }
    auto c = std::make_shared<Connection>();
    c->reg = reg;
    c->fd = fd;
    c->caller = {cred.uid, cred.gid, cred.pid, g_nextConnection.fetch_add(1)};
    c->threads = 1;
    std::vector<uint8_t> hello;
    wire::AppendFrame(hello, wire::Kind::Hello, 0, 0, static_cast<int32_t>(wire::kProtocolVersion), nullptr);
    Send(*c, hello);
    try {
        std::thread(Worker, c).detach();
    } catch (const std::system_error&) {
        // No thread to serve it: as if it had ended.
        {
            std::lock_guard<std::mutex> g(c->lock);
            CloseConnection(*c);
        }
        Finish(c);
    }
}

int SpareDescriptor() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

void Accept(std::shared_ptr<Registration> reg) {
    uint64_t pausedUntil = 0;
    for (;;) {
        const uint64_t now = NowMs();
        const bool paused = now < pausedUntil;
        pollfd fds[2] = {{reg->stopFd, POLLIN, 0}, {reg->listenFd, POLLIN, 0}};
        int r = poll(fds, paused ? 1 : 2, paused ? static_cast<int>(pausedUntil - now) : -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || fds[0].revents) return;
        if (paused || !fds[1].revents) continue;
        int fd = accept4(reg->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Admit(reg, fd);
            continue;
        }
        if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) continue;
        // Out of descriptors: the spare one makes room to tell the caller
        // at once; without it the listener is left alone for a while (the
        // caller waits in the queue), never polled in a loop.
        bool refused = false;
        if (reg->spareFd >= 0) {
            close(reg->spareFd);
            reg->spareFd = -1;
            fd = accept4(reg->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                Refuse(fd, kServerBusy);
                refused = true;
            }
            reg->spareFd = SpareDescriptor();
        }
        if (!refused || reg->spareFd < 0) pausedUntil = NowMs() + kAcceptPauseMs;
    }
}

// Whether a live server of ours listens at `path` already: one that speaks
// first. A killed server's socket still accepts until its last thread has
// gone, and then ends the connection unanswered: that one is no server.
bool LiveServerAt(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    zuvo::net::SocketName name(path);
    bool live = name.Ok() && connect(fd, name.Address(), name.Size()) == 0 && safeopen::ListenerTrusted(fd);
    if (live) {
        pollfd p{fd, POLLIN, 0};
        uint8_t first = 0;
        live = false;
        for (uint64_t end = NowMs() + kHelloWaitMs, now; !live && (now = NowMs()) < end;) {
            int n = poll(&p, 1, static_cast<int>(end - now));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            ssize_t got = recv(fd, &first, 1, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // The hello's (or a refusal's) first byte: a live server.
            live = got == 1;
            if (got <= 0) break;
        }
    }
    close(fd);
    return live;
}

}  // namespace

bool ServedHere(REFCLSID clsid, IClassFactory** factory) {
    std::lock_guard<std::mutex> g(State().lock);
    for (auto& [cookie, reg] : State().registrations) {
        if (reg->clsid == clsid) {
            *factory = reg->factory;
            reg->factory->AddRef();
            return true;
        }
    }
    return false;
}

}  // namespace zuvo::com::detail

using namespace zuvo::com::detail;

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD context, DWORD flags, LPDWORD cookie) {
    if (!cookie || !factory) return E_INVALIDARG;
    *cookie = 0;
    if (!(context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) || flags != REGCLS_MULTIPLEUSE) return E_INVALIDARG;
    // Only the users a service runs as make names in the services folder:
    // anyone else could otherwise play the server of a class.
    if (!MayServe()) return E_ACCESSDENIED;
    auto reg = std::make_shared<Registration>();
    reg->clsid = clsid;
    HRESULT hr = factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&reg->factory));
    if (FAILED(hr)) {
        reg->factory = nullptr;
        return hr;
    }
    {
        std::lock_guard<std::mutex> g(State().lock);
        for (auto& [k, r] : State().registrations)
            if (r->clsid == clsid) return CO_E_OBJISREG;
    }
    reg->path = ClassSocketPath(clsid, true);
    if (reg->path.empty()) return E_ACCESSDENIED;
    struct stat st {};
    if (lstat(reg->path.c_str(), &st) == 0) {
        if (S_ISSOCK(st.st_mode) && LiveServerAt(reg->path)) return CO_E_OBJISREG;
        // A stale socket of a server that died, or anything else: removed,
        // never followed.
        if (unlink(reg->path.c_str()) != 0 && errno != ENOENT) return E_ACCESSDENIED;
    }
    reg->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    reg->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    reg->spareFd = SpareDescriptor();
    if (reg->listenFd < 0 || reg->stopFd < 0) return E_OUTOFMEMORY;
    {
        zuvo::net::SocketName name(reg->path);
        if (!name.Ok()) return E_ACCESSDENIED;
        if (bind(reg->listenFd, name.Address(), name.Size()) != 0)
            return errno == EADDRINUSE ? CO_E_OBJISREG : E_ACCESSDENIED;
    }
    if (chmod(reg->path.c_str(), kClassSocketMode) != 0 || lstat(reg->path.c_str(), &st) != 0 ||
        listen(reg->listenFd, 64) != 0) {
        unlink(reg->path.c_str());
        return E_ACCESSDENIED;
    }
    reg->inode = st.st_ino;
    DWORD id;
    {
        std::lock_guard<std::mutex> g(State().lock);
        id = State().nextCookie++;
        State().registrations[id] = reg;
        auto limit = State().frameLimits.find(ClassText(clsid));
        if (limit != State().frameLimits.end()) reg->frameLimit.store(limit->second);
    }
    reg->acceptor = std::thread(Accept, reg);
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    std::shared_ptr<Registration> reg;
    {
        std::lock_guard<std::mutex> g(State().lock);
        auto it = State().registrations.find(cookie);
        if (it == State().registrations.end()) return E_INVALIDARG;
        reg = it->second;
        State().registrations.erase(it);
    }
    uint64_t one = 1;
    if (write(reg->stopFd, &one, sizeof one) != sizeof one) {
        // An eventfd's counter cannot overflow from one write.
    }
    if (reg->acceptor.joinable()) reg->acceptor.join();
    // Only our own socket: a later server of the class may have replaced it.
    struct stat st {};
    if (lstat(reg->path.c_str(), &st) == 0 && st.st_ino == reg->inode) unlink(reg->path.c_str());
    close(reg->listenFd);
    reg->listenFd = -1;
    return S_OK;
}

HRESULT CoInitializeSecurity(PVOID, LONG, PVOID, PVOID, DWORD, DWORD, PVOID, DWORD, PVOID) { return S_OK; }

namespace zuvo::com {

bool CurrentCaller(Caller& caller) {
    if (!t_caller) return false;
    caller = *t_caller;
    return true;
}

void SetCallerGoneHandler(CallerGoneHandler handler) {
    std::lock_guard<std::mutex> g(State().lock);
    State().callerGone = std::move(handler);
}

size_t ServerObjectCount() { return g_objects.load(); }

void SetClassFrameLimit(REFCLSID clsid, size_t bytes) {
    // Never below a frame with no payload, nor above the wire's own limit.
    const size_t most = wire::kMaxPayload + 4 + wire::kFixedAfterLength;
    bytes = std::min(std::max(bytes, wire::kHeaderBytes), most);
    std::lock_guard<std::mutex> g(State().lock);
    State().frameLimits[ClassText(clsid)] = bytes;
    for (auto& [cookie, reg] : State().registrations)
        if (reg->clsid == clsid) reg->frameLimit.store(bytes);
}

void SetIdleConnectionTimeout(DWORD ms) { g_idleMs.store(ms ? ms : kDefaultIdleMs); }

void SetServerObjectsGoneHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> g(State().lock);
    State().objectsGone = std::move(handler);
}

}  // namespace zuvo::com
