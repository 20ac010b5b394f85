#include "hessian_proxy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "CClassFactory.h"
#include "ILock.h"
#include "IZuvoHTTP.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "platform/Text.h"
#include "string_input_stream.h"

namespace hessian {

namespace {

// Size of the request buffer a new proxy starts with: most calls fit it.
constexpr uint32_t kInitialRequestCapacity = 102400;
// The largest reply read; the web client drops what comes beyond it, and
// such a reply then fails to parse.
constexpr uint32_t kReplyCapacity = 204800;
// The service's servers listen on the HTTP port only.
constexpr WORD kServerPort = 80;
// Host and path are handed to the web client cut to this many characters.
constexpr size_t kMaxNameChars = 1023;

// Holds the proxy's lock for a scope; a lock the factory could not make is
// skipped rather than dereferenced.
class ScopedLock {
public:
    explicit ScopedLock(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~ScopedLock() {
        if (m_lock) m_lock->Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    ILock* m_lock;
};

std::u16string WideName(const std::string& text) {
    // Server names and paths are ASCII; bytes above 0x7F keep their value.
    return zuvo::text::Widen(std::string_view(text).substr(0, kMaxNameChars));
}

}  // namespace

hessian_proxy::hessian_proxy(const std::string& host, const std::string& path, int /*port*/)
    : m_host(host),
      m_path(path),
      m_http(dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient))),
      m_request(new (std::nothrow) uint8_t[kInitialRequestCapacity]),
      m_request_capacity(m_request ? kInitialRequestCapacity : 0),
      m_cookie{},
      m_lock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

hessian_proxy::~hessian_proxy() {
    {
        ScopedLock hold(m_lock);
        delete m_http;
        m_http = nullptr;
        delete[] m_request;
        m_request = nullptr;
        m_request_capacity = 0;
    }
    delete m_lock;
}

void hessian_proxy::cancel() {
    ScopedLock hold(m_lock);
    if (m_http) m_http->CloseCurrentPostRequest();
}

void hessian_proxy::clear_cookie() { std::memset(m_cookie, 0, sizeof m_cookie); }

wrappers::Object* hessian_proxy::call(const std::string& method, const wrappers::List* args) {
    IZuvoHTTP* http;
    {
        ScopedLock hold(m_lock);
        http = m_http;
    }
    if (!http) return nullptr;

    // An unknown value class throws from here, before anything is sent.
    hessian_output out;
    std::string request;
    out.begin_call(request, method);
    if (args) {
        for (const wrappers::Object* arg : args->elements()) out.write_object(request, arg);
    }
    out.end_call(request);

    const uint32_t requestLength = static_cast<uint32_t>(request.size());
    {
        ScopedLock hold(m_lock);
        if (requestLength > m_request_capacity || !m_request) {
            delete[] m_request;
            m_request = new (std::nothrow) uint8_t[requestLength];
            m_request_capacity = m_request ? requestLength : 0;
            if (!m_request) return nullptr;
        }
        std::memcpy(m_request, request.data(), requestLength);
    }
    request = std::string();  // the copy in the buffer is what goes out

    const std::u16string host = WideName(m_host);
    const std::u16string path = WideName(m_path);

    std::unique_ptr<uint8_t[]> reply(new (std::nothrow) uint8_t[kReplyCapacity]);
    if (!reply) return nullptr;
    char16_t cookie[cookie_chars] = {};
    DWORD replyLength = kReplyCapacity;

    // The result code adds nothing: a closed, failed or empty post leaves
    // no bytes, and only the bytes count.
    http->PostHTTPReq(host.c_str(), path.c_str(), m_request, requestLength, kServerPort, reply.get(), &replyLength,
                      cookie, 0);
    if (replyLength == 0) return nullptr;

    wrappers::Object* result = nullptr;
    try {
        // Read in place: the reply buffer outlives the reader.
        hessian_input in(
            new string_input_stream(reinterpret_cast<const char*>(reply.get()), std::min(replyLength, kReplyCapacity)));
        in.expect_reply_start();
        result = in.readObject();
        in.expect_reply_end();
        std::memcpy(m_cookie, cookie, sizeof m_cookie);
    } catch (...) {
        // A malformed or cut reply: the reader has freed what it had built.
        // A reply that lacks only its closing byte keeps the value read.
    }
    return result;
}

}  // namespace hessian
