// The client's end of out-of-process COM: one connection per object, its
// proxies, and calls that many threads share on it.
//
// No thread reads a connection of its own: a caller waiting for its answer
// reads the socket while no other caller does, and hands every answer it
// reads to the caller waiting for it.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ComClient.h"
#include "platform/Dispatch.h"

namespace zuvo::com::detail {

namespace {

constexpr DWORD kDefaultCallMs = 120000;
// The answers a client may wait for at once on one connection, as many as
// the server runs at once.
constexpr int kMaxInFlight = 16;

// Read when a deadline is computed, so a change leaves calls already waiting as they are.
std::atomic<DWORD> g_callMs{kDefaultCallMs};

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// The lock and the table are never destroyed, so threads still running while the process exits can
// use them.
std::mutex& ProxyLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<IID, InterfaceProxyFactory, GuidLess>& Proxies() {
    static auto* proxies = new std::map<IID, InterfaceProxyFactory, GuidLess>;
    return *proxies;
}

}  // namespace

uint64_t CallDeadline() { return NowMs() + g_callMs.load(); }

// Runs when the last owner lets go, so the descriptor number cannot be reused while a caller still
// polls it.
ClientConnection::~ClientConnection() {
    if (fd >= 0) close(fd);
}

// The first failure wins, and later ones leave its code in place. The socket is only shut down
// here, which wakes a caller blocked in poll; closing is left to the destructor.
void ClientConnection::Break(HRESULT why) {
    if (FAILED(broken)) return;
    broken = why;
    for (auto& [id, p] : pending) {
        p->done = true;
        p->failure = why;
    }
    pending.clear();
    shutdown(fd, SHUT_RDWR);
    answered.notify_all();
}

// Takes a slot and an id under `lock`, sends under `sendLock`, then waits for the answer.
// `pending` points at `p` on this stack, so every way out after registration must have removed the
// entry first.
HRESULT ClientConnection::Request(wire::Kind kind, uint32_t object, int32_t value, const VARIANT* arg, const IID* iid,
                                  uint64_t deadline, Answer& answer) {
    Pending p;
    uint32_t id;
    {
        std::unique_lock<std::mutex> l(lock);
        // With 16 calls in flight the seventeenth waits here until one ends. That wait uses up the
        // same deadline as the call itself.
        while (SUCCEEDED(broken) && inFlight >= kMaxInFlight) {
            if (answered.wait_until(l, std::chrono::steady_clock::now() +
                                           std::chrono::milliseconds(deadline > NowMs() ? deadline - NowMs() : 0)) ==
                    std::cv_status::timeout &&
                NowMs() >= deadline)
                return RPC_E_TIMEOUT;
        }
        if (FAILED(broken)) return broken;
        // Id 0 is left out because the Release frame, which expects no reply, carries it. After
        // the counter wraps, ids of calls still waiting are passed over.
        do {
            id = nextCall++;
        } while (id == 0 || pending.count(id));
        // Registered before sending: another caller may read the reply before this one gets back
        // to `lock`.
        pending[id] = &p;
        ++inFlight;
    }
    std::vector<uint8_t> frame;
    HRESULT hr = S_OK;
    if (iid) wire::AppendInterfaceFrame(frame, kind, id, object, *iid);
    else hr = wire::AppendFrame(frame, kind, id, object, value, arg);
    bool sent = false;
    if (SUCCEEDED(hr)) {
        // Frames of different callers must not mix on the stream. `lock` stays free meanwhile, so
        // a slow send does not keep answers from being handed out.
        std::lock_guard<std::mutex> g(sendLock);
        sent = SendAll(fd, frame.data(), frame.size(), deadline);
    }
    std::unique_lock<std::mutex> l(lock);
    if (FAILED(hr)) {
        // The argument cannot cross: nothing was sent.
        pending.erase(id);
    } else if (!sent) {
        // A frame sent in part leaves the stream unreadable for the server.
        if (!p.done) Break(RPC_E_DISCONNECTED);
        hr = p.failure;
    } else {
        hr = Wait(l, p, id, deadline);
    }
    // Frees the slot on success and failure alike, and wakes callers queued for one.
    --inFlight;
    answered.notify_all();
    if (SUCCEEDED(hr)) answer = std::move(p.answer);
    return hr;
}

// The first caller to find `reading` false becomes the reader; the others sleep until it has
// handed out what arrived. Entered and left with `l` held. Returns S_OK if a reply came, otherwise
// the code Break stored or the timeout.
HRESULT ClientConnection::Wait(std::unique_lock<std::mutex>& l, Pending& p, uint32_t id, uint64_t deadline) {
    std::vector<std::vector<uint8_t>> frames;
    while (!p.done) {
        uint64_t now = NowMs();
        // Giving up affects this call alone and the connection stays usable. Erasing the entry
        // also stops a reader from writing to `p` after Request has returned.
        if (now >= deadline) {
            // The late answer is dropped by its id.
            pending.erase(id);
            return RPC_E_TIMEOUT;
        }
        if (reading) {
            answered.wait_for(l, std::chrono::milliseconds(deadline - now));
            continue;
        }
        // The flag, not the lock, protects `in` from here on. Polling and receiving without the
        // lock lets others send, register calls and time out.
        reading = true;
        l.unlock();
        int got = 0;
        frames.clear();
        pollfd pfd{fd, POLLIN, 0};
        // The cap keeps the 64-bit remainder within poll's int; a longer wait just goes round the
        // loop again.
        int r = poll(&pfd, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30)));
        if (r > 0) {
            got = in.Fill(fd);
            std::vector<uint8_t> frame;
            // One read can bring several frames or part of one. A partial frame stays in `in` for
            // whichever caller reads next.
            for (;;) {
                wire::ParseResult pr = in.Take(frame);
                if (pr == wire::ParseResult::Complete) frames.push_back(std::move(frame));
                else {
                    if (pr == wire::ParseResult::Bad) got = -1;
                    break;
                }
            }
        } else if (r < 0 && errno != EINTR) {
            got = -1;
        }
        l.lock();
        reading = false;
        for (auto& bytes : frames) {
            wire::Frame f = View(bytes);
            if (f.kind == wire::Kind::Refusal) {
                // A refusal ends the connection for all callers, so the frames behind it are
                // dropped.
                Break(E_ACCESSDENIED);
                break;
            }
            if (f.kind != wire::Kind::Reply) continue;
            auto it = pending.find(f.call);
            if (it == pending.end()) continue;  // an answer nobody waits for any more
            Pending* q = it->second;
            pending.erase(it);
            q->done = true;
            q->answer.value = f.value;
            q->answer.object = f.object;
            q->answer.payload.assign(f.payload, f.payload + f.payloadSize);
        }
        // Comes after the hand-out, so replies that arrived just before the connection ended still
        // reach their callers.
        if (got < 0) Break(RPC_E_DISCONNECTED);
        // Also lets a waiting caller take over the reading if this one has its answer and leaves.
        answered.notify_all();
    }
    return p.failure;
}

namespace {

// The object a client holds: its IUnknown and IDispatch, and the owner of
// the connection.
class RemoteObject final : public IDispatch {
public:
    RemoteObject(std::shared_ptr<ClientConnection> connection, uint32_t object)
        : m_connection(std::move(connection)), m_object(object) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Answered without asking the server, and with the same pointer each time, which is how
        // COM clients compare object identity.
        if (iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IUnknown*>(this);
            return S_OK;
        }
        // The server object decides what it answers.
        Answer answer;
        // Two results come back: `hr` tells whether the exchange worked, `answer.value` what the
        // server object said.
        HRESULT hr = m_connection->Request(wire::Kind::QueryInterface, m_object, 0, nullptr, &iid, CallDeadline(),
                                           answer);
        if (FAILED(hr)) return hr;
        if (FAILED(answer.value)) return answer.value;
        return LocalInterface(iid, out);
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        // The connection serves this object alone, so the last reference ends both. The send may
        // hold up Release for about a second at most.
        if (left == 0) {
            std::vector<uint8_t> frame;
            wire::AppendFrame(frame, wire::Kind::Release, 0, m_object, 0, nullptr);
            {
                std::lock_guard<std::mutex> g(m_connection->sendLock);
                // Best effort: the server releases the object with the
                // connection anyway.
                SendAll(m_connection->fd, frame.data(), frame.size(), NowMs() + 1000);
            }
            {
                std::lock_guard<std::mutex> g(m_connection->lock);
                m_connection->Break(RPC_E_DISCONNECTED);
            }
            delete this;
        }
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The DISPID travels in the frame's value field. The returned HRESULT is the transport's or
    // decoder's failure, or else the server's own.
    HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        // The one call shape: one VARIANT in, one out.
        if (params && (params->cArgs > 1 || params->cNamedArgs > 0)) return E_INVALIDARG;
        VARIANT empty;
        VariantInit(&empty);
        // A call without an argument sends an empty VARIANT.
        const VARIANT* arg = params && params->cArgs == 1 && params->rgvarg ? &params->rgvarg[0] : &empty;
        Answer answer;
        HRESULT hr = m_connection->Request(wire::Kind::Call, m_object, dispid, arg, nullptr, CallDeadline(), answer);
        if (FAILED(hr)) return hr;
        if (result && !answer.payload.empty()) {
            VARIANT out;
            VariantInit(&out);
            // Decoded into a local first, so a bad payload leaves `result` as it was. `result`
            // must be an initialised VARIANT, since its old content is cleared before it takes
            // over the new one.
            HRESULT decoded = DecodeVariant(answer.payload.data(), answer.payload.size(), &out);
            if (FAILED(decoded)) return decoded;
            VariantClear(result);
            *result = out;
        }
        return answer.value;
    }

    // The proxy for an interface the server object has.
    HRESULT LocalInterface(REFIID iid, void** out) {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            AddRef();
            *out = iid == IID_IUnknown ? static_cast<void*>(static_cast<IUnknown*>(this))
                                       : static_cast<void*>(static_cast<IDispatch*>(this));
            return S_OK;
        }
        // Copied under the lock and called outside it, so a factory may register proxies itself.
        InterfaceProxyFactory factory;
        {
            std::lock_guard<std::mutex> g(ProxyLock());
            auto it = Proxies().find(iid);
            if (it != Proxies().end()) factory = it->second;
        }
        if (!factory) return E_NOINTERFACE;
        return factory(this, out);
    }

private:
    ~RemoteObject() = default;

    std::shared_ptr<ClientConnection> m_connection;
    uint32_t m_object;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT CreateOnConnection(std::shared_ptr<ClientConnection> connection, REFIID iid, void** object) {
    Answer answer;
    // Object 0 stands in the request because none exists yet; the reply brings the number later
    // calls use.
    HRESULT hr = connection->Request(wire::Kind::Create, 0, 0, nullptr, &iid, CallDeadline(), answer);
    // The server went away before it made the object.
    if (hr == RPC_E_DISCONNECTED) return HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
    if (FAILED(hr)) return hr;
    if (FAILED(answer.value)) return answer.value;
    auto* remote = new RemoteObject(std::move(connection), answer.object);
    hr = remote->LocalInterface(iid, object);
    // Drops the creator's reference. A proxy factory must have taken its own by now; if
    // LocalInterface failed, this is the last one and closes the connection.
    remote->Release();
    return hr;
}

}  // namespace zuvo::com::detail

namespace zuvo::com {

void SetCallTimeout(DWORD ms) { detail::g_callMs.store(ms ? ms : detail::kDefaultCallMs); }

// The last registration for an interface wins. Without one, a client gets E_NOINTERFACE even if
// the server object has the interface.
void RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory) {
    std::lock_guard<std::mutex> g(detail::ProxyLock());
    detail::Proxies()[iid] = std::move(factory);
}

}  // namespace zuvo::com
