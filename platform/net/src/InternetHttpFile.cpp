// The request file over one curl easy handle driven by its own multi handle,
// so that the caller's thread runs the transfer step by step (send, then
// headers, then body pieces) and another thread can wake it to abort.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "OutsideRoutes.h"
#include "platform/Internet.h"
#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"
#include "platform/TlsTrust.h"
#include "platform/Uplink.h"
#include "platform/WinError.h"

namespace {

// Body bytes held ahead of the reader. The transfer only runs while the
// reader waits with nothing buffered, so what is held is at most what one
// transfer step brings (curl reads a bounded number of pieces per step);
// this is what the buffer is made for up front, so it does not grow by
// doubling. The transfer is never paused: resuming a paused transfer cost
// more than the copy it saved.
// Longest single wait in the transfer loop, so time-outs are checked often enough.
constexpr int kMaxPollMs = 1000;
// The low-speed limit: once a response has begun (or while a request body
// goes out), the transfer must move at least this many bytes a second,
// measured over windows of the receive time-out (the time spent waiting for
// the server, not the caller's own time between reads). A server that drips
// a byte at a time keeps the idle time-out from ever running out; this ends it.
constexpr uint64_t kLowSpeedBytesPerSecond = 1024;
constexpr uint64_t kMinSpeedWindowMs = 1000;
// Receive buffer of a transfer: with curl's default of 16 KiB a large body
// costs a receive call, a write callback and a poll per 16 KiB; a larger
// buffer takes what the socket holds in one go. Allocated by curl once per
// request, so its size is paid per request, not per byte. Under the address
// checks (the sanitizer tests and fuzz targets) a block this large is a
// mapping of its own, made and unmade per request, which costs more than
// the whole request: there it stays below their largest pooled size.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVO_NET_ADDRESS_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZUVO_NET_ADDRESS_CHECKS)
constexpr long kReceiveBufferBytes = 64 * 1024;
#else
constexpr long kReceiveBufferBytes = 512 * 1024;
#endif
// Piece of body the transfer buffer is made for up front, so that it does
// not grow by doubling: curl hands over at most this much at once.
constexpr size_t kBodyPiece = CURL_MAX_WRITE_SIZE;
constexpr size_t kBodyReserve = 16 * kBodyPiece;

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD ErrorFromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_INVALID_URL;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Why a server's certificate failed its check, from the verification
// result libcurl kept (OpenSSL's codes). When the chain itself was fine,
// libcurl's own check of the host name failed: the result is then 0, or the
// "unspecified" code libcurl sets for that failure.
DWORD CertificateError(CURL* easy) {
    constexpr long kUnspecified = 1;       // X509_V_ERR_UNSPECIFIED
    constexpr long kNotYetValid = 9;       // X509_V_ERR_CERT_NOT_YET_VALID
    constexpr long kExpired = 10;          // X509_V_ERR_CERT_HAS_EXPIRED
    constexpr long kRevoked = 23;          // X509_V_ERR_CERT_REVOKED
    constexpr long kHostMismatch = 62;     // X509_V_ERR_HOSTNAME_MISMATCH
    constexpr long kAddressMismatch = 64;  // X509_V_ERR_IP_ADDRESS_MISMATCH
    long verify = 0;
    if (curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify) != CURLE_OK) verify = -1;
    switch (verify) {
    case 0:
    case kUnspecified:
    case kHostMismatch:
    case kAddressMismatch: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case kNotYetValid:
    case kExpired: return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case kRevoked: return ERROR_INTERNET_SEC_CERT_REVOKED;
    default: return ERROR_INTERNET_INVALID_CA;
    }
}

bool NoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return zuvo::text::FoldLower(x) == zuvo::text::FoldLower(y);
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Splits CRLF- (or LF-) separated header text into lines without line ends.
std::vector<std::string> HeaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Caller-given header text holds lines ended by CRLF; a CR or LF on its own
// would start a header (or the body) the caller never meant to send.
bool LineEndsAreCrLf(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) return false;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return false;
    }
    return true;
}

std::string HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    return std::string(Trim(line.substr(0, colon == std::string_view::npos ? 0 : colon)));
}

// Body buffers of ended requests, kept for the next ones: a body arrives in
// fresh memory otherwise, and touching fresh pages costs more than the copy.
// A few are kept, none larger than a transfer step brings.
class BodyPool {
public:
    std::string Take() {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_free.empty()) return {};
        std::string s = std::move(m_free.back());
        m_free.pop_back();
        return s;
    }
    void Give(std::string&& s) {
        if (s.capacity() > kMaxPooled || s.capacity() < kBodyReserve) return;
        s.clear();
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_free.size() < kMaxFree) m_free.push_back(std::move(s));
    }

private:
    static constexpr size_t kMaxFree = 4;
    static constexpr size_t kMaxPooled = 4u << 20;
    std::mutex m_lock;
    std::vector<std::string> m_free;
};

BodyPool& Pool() {
    // Never destroyed: requests may end on threads that outlive main.
    static auto* pool = new BodyPool;
    return *pool;
}

}  // namespace

struct CHttpFile::Impl {
    CHttpConnection::Target target;
    int verb;
    std::string object;
    DWORD flags;
    std::string accept;
    DWORD connectTimeout, sendTimeout, receiveTimeout;
    std::vector<std::string> addedHeaders;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    bool attached = false;
    bool sent = false;
    std::atomic<bool> closed{false};

    // The response: the last status line and the header lines after it.
    std::string rawHeaders;
    std::vector<std::pair<std::string, std::string>> fields;
    DWORD status = 0;
    bool headersDone = false;
    std::string body;
    size_t bodyPos = 0;
    uint64_t bodyRead = 0;  // body bytes handed to the caller
    bool done = false;
    CURLcode result = CURLE_OK;

    // Progress, for the send and receive time-outs.
    uint64_t lastActivity = 0;
    bool connected = false;
    bool uploadDone = true;
    curl_off_t lastUp = 0, lastDown = 0;
    // The whole request's deadline (monotonic ms): the connect, send and
    // receive time-outs one after the other, extended by the time a body of
    // known length takes at the lowest speed allowed.
    uint64_t deadline = 0;
    // The latest end the caller's wait limits allow (their requestMs): no
    // length counted moves the deadline past it.
    uint64_t latestEnd = UINT64_MAX;
    bool lengthCounted = false;
    // The low-speed limit: bytes received (headers and body), and the window
    // being measured: its waiting time so far and the bytes at its start.
    uint64_t received = 0;
    bool responseBegun = false;
    uint64_t windowWaitedMs = 0;
    uint64_t windowStartBytes = 0;
    // A reader's buffer that body bytes go to directly while it waits.
    char* direct = nullptr;
    size_t directLeft = 0;
    // The transfer waits (curl keeps its piece) while a quarter MiB of body
    // lies unread: a fast server never makes the whole body pile up here.
    bool paused = false;

    size_t Buffered() const { return body.size() - bodyPos; }
    uint64_t Moved() const { return received + static_cast<uint64_t>(lastUp); }
    DWORD SpeedWindowMs() const { return static_cast<DWORD>(std::max<uint64_t>(receiveTimeout, kMinSpeedWindowMs)); }
    void RestartSpeedWindow() {
        windowWaitedMs = 0;
        windowStartBytes = Moved();
    }

    static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
        Impl* self = static_cast<Impl*>(user);
        size_t bytes = size * n;
        self->lastActivity = NowMs();
        self->received += bytes;
        if (!self->responseBegun) {
            self->responseBegun = true;
            self->RestartSpeedWindow();
        }
        std::string_view line = Trim(std::string_view(data, bytes));
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            // A new response (after an interim one or a followed redirect).
            self->rawHeaders.assign(line);
            self->rawHeaders += "\r\n";
            self->fields.clear();
            self->status = 0;
            size_t sp = line.find(' ');
            if (sp != std::string_view::npos) {
                DWORD s = 0;
                size_t i = sp + 1;
                for (; i < line.size() && i < sp + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
                    s = s * 10 + (line[i] - '0');
                if (i == sp + 4) self->status = s;
            }
        } else if (line.empty()) {
            self->rawHeaders += "\r\n";
            bool interim = self->status >= 100 && self->status < 200;
            bool followed = !(self->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) && self->status >= 300 &&
                            self->status < 400 && self->Field("Location");
            if (!interim && !followed) self->headersDone = true;
        } else if ((data[0] == ' ' || data[0] == '\t') && !self->fields.empty()) {
            // A folded continuation of the previous header.
            // Inserted in two steps: GCC 12 at -O3 reports a false -Wrestrict
            // inside the standard library for a concatenated temporary.
            size_t at = self->rawHeaders.size() - 2;
            self->rawHeaders.insert(at, line);
            self->rawHeaders.insert(at, 1, ' ');
            self->fields.back().second += " ";
            self->fields.back().second += line;
        } else {
            self->rawHeaders.append(line);
            self->rawHeaders += "\r\n";
            size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                self->fields.emplace_back(std::string(Trim(line.substr(0, colon))),
                                          std::string(Trim(line.substr(colon + 1))));
        }
        return bytes;
    }

    static size_t OnBody(char* data, size_t size, size_t n, void* user) {
        Impl* self = static_cast<Impl*>(user);
        size_t bytes = size * n;
        self->lastActivity = NowMs();
        self->received += bytes;
        if (self->bodyPos > 0 && self->bodyPos == self->body.size()) {
            self->body.clear();
            self->bodyPos = 0;
        }
        if (!self->direct && self->headersDone && self->Buffered() >= kBodyReserve) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // A reader waiting with nothing buffered takes the bytes straight
        // into its own buffer; only what it has no room for is kept.
        if (self->direct && self->Buffered() == 0) {
            size_t take = std::min(bytes, self->directLeft);
            std::memcpy(self->direct, data, take);
            self->direct += take;
            self->directLeft -= take;
            if (self->directLeft == 0) self->direct = nullptr;
            data += take;
            bytes -= take;
            if (bytes == 0) return size * n;
        }
        if (self->bodyPos > 0 && self->body.size() + bytes > self->body.capacity()) {
            // Room at the front first: what was read is dropped.
            self->body.erase(0, self->bodyPos);
            self->bodyPos = 0;
        }
        if (self->body.capacity() < kBodyReserve) {
            if (self->body.empty()) self->body = Pool().Take();
            if (self->body.capacity() < kBodyReserve) self->body.reserve(kBodyReserve);
        }
        self->body.append(data, bytes);
        return size * n;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
        Impl* self = static_cast<Impl*>(user);
        if (ulNow != self->lastUp || dlNow != self->lastDown) {
            self->lastUp = ulNow;
            self->lastDown = dlNow;
            self->lastActivity = NowMs();
        }
        if (!self->uploadDone && ulTotal > 0 && ulNow >= ulTotal) self->uploadDone = true;
        return self->closed ? 1 : 0;
    }

    const std::string* Field(std::string_view name, DWORD occurrence = 0) const {
        for (const auto& [k, v] : fields)
            if (NoCase(k, name) && occurrence-- == 0) return &v;
        return nullptr;
    }

    void ThrowIfClosed() const {
        if (closed) throw CInternetException(ERROR_INTERNET_OPERATION_CANCELLED);
    }

    // Once the length of the body is known, the deadline makes room for it
    // at the lowest speed allowed.
    void CountLength() {
        if (lengthCounted || !headersDone) return;
        lengthCounted = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            deadline = std::min(deadline + static_cast<uint64_t>(length) * 1000 / kLowSpeedBytesPerSecond, latestEnd);
    }

    // Runs the transfer until ready() holds or the transfer has ended. Each
    // call is a new wait for the server: its idle time starts now.
    template <typename Ready>
    void Pump(Ready ready) {
        const int cancelFd = zuvo::net::CurrentCancelFd();
        lastActivity = NowMs();
        while (!ready() && !done) {
            ThrowIfClosed();
            // Checked first: a body that keeps coming fast must still end.
            if (NowMs() >= deadline) throw CInternetException(ERROR_INTERNET_TIMEOUT);
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                throw CInternetException(ERROR_INTERNET_INTERNAL_ERROR);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    result = msg->data.result;
                }
            }
            ThrowIfClosed();
            CountLength();
            if (ready() || done) break;
            uint64_t now = NowMs();
            if (now >= deadline) throw CInternetException(ERROR_INTERNET_TIMEOUT);
            if (!connected) {
                // curl enforces the connect time-out itself.
                curl_off_t connectUs = 0;
                curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectUs);
                if (connectUs > 0) {
                    connected = true;
                    lastActivity = now;
                }
            }
            int waitMs = kMaxPollMs;
            if (connected) {
                DWORD limit = uploadDone ? receiveTimeout : sendTimeout;
                if (limit > 0) {
                    uint64_t idle = now - lastActivity;
                    if (idle >= limit) throw CInternetException(ERROR_INTERNET_TIMEOUT);
                    waitMs = static_cast<int>(std::min<uint64_t>(limit - idle, kMaxPollMs));
                }
            }
            waitMs = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(waitMs), deadline - now));
            // The low-speed limit counts only while bytes are due from
            // either side: a request body going out, or a response begun.
            bool measuring = connected && (!uploadDone || responseBegun);
            if (measuring) {
                const uint64_t window = SpeedWindowMs();
                if (windowWaitedMs >= window) {
                    if (Moved() - windowStartBytes < kLowSpeedBytesPerSecond * window / 1000)
                        throw CInternetException(ERROR_INTERNET_TIMEOUT);
                    RestartSpeedWindow();
                }
                waitMs = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(waitMs), window - windowWaitedMs));
            }
            curl_waitfd cancel{cancelFd, CURL_WAIT_POLLIN, 0};
            curl_multi_poll(multi, cancelFd >= 0 ? &cancel : nullptr, cancelFd >= 0 ? 1u : 0u, std::max(waitMs, 0),
                            nullptr);
            if (cancelFd >= 0 && (cancel.revents & CURL_WAIT_POLLIN))
                throw CInternetException(ERROR_INTERNET_OPERATION_CANCELLED);
            uint64_t after = NowMs();
            if (measuring) windowWaitedMs += after - now;
        }
        if (closed && !ready()) ThrowIfClosed();
    }

    // A body that ended before its length (or its last chunk) was cut short:
    // that is a failure, never the end of the body.
    void ThrowIfFailed() const {
        if (result == CURLE_PARTIAL_FILE) throw CInternetException(ERROR_INTERNET_CONNECTION_ABORTED);
        if (result == CURLE_PEER_FAILED_VERIFICATION) throw CInternetException(CertificateError(easy));
        if (result != CURLE_OK) throw CInternetException(ErrorFromCurl(result));
    }

    bool Answer(DWORD level, DWORD index, const void* buffer, std::string& out) const {
        switch (level) {
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            if (index) return false;
            out = rawHeaders;
            return true;
        case HTTP_QUERY_RAW_HEADERS: {
            if (index) return false;
            // Lines separated by NULs; the caller's text ends in a double NUL.
            out.clear();
            for (const std::string& line : HeaderLines(rawHeaders)) {
                out += line;
                out.push_back('\0');
            }
            return true;
        }
        case HTTP_QUERY_STATUS_CODE:
            if (index || status == 0) return false;
            out = std::to_string(status);
            return true;
        case HTTP_QUERY_CONTENT_LENGTH: return Copy(Field("Content-Length", index), out);
        case HTTP_QUERY_LOCATION: return Copy(Field("Location", index), out);
        case HTTP_QUERY_SET_COOKIE: return Copy(Field("Set-Cookie", index), out);
        case HTTP_QUERY_CUSTOM: {
            if (!buffer) return false;
            std::string name = zuvo::text::NarrowLossy(static_cast<const WCHAR*>(buffer));
            return Copy(Field(name, index), out);
        }
        default: return false;
        }
    }

    static bool Copy(const std::string* value, std::string& out) {
        if (!value) return false;
        out = *value;
        return true;
    }
};

CHttpFile::CHttpFile(const CHttpConnection::Target& target, int verb, std::string object, DWORD flags,
                     std::string accept)
    : m_impl(std::make_unique<Impl>()) {
    GlobalInit();
    Impl& m = *m_impl;
    m.target = target;
    m.verb = verb;
    m.object = std::move(object);
    m.flags = flags;
    m.accept = std::move(accept);
    m.connectTimeout = target.session.connectTimeout;
    m.sendTimeout = target.session.sendTimeout;
    m.receiveTimeout = target.session.receiveTimeout;
    m.easy = curl_easy_init();
    m.multi = curl_multi_init();
    if (!m.easy || !m.multi) {
        if (m.easy) curl_easy_cleanup(m.easy);
        if (m.multi) curl_multi_cleanup(m.multi);
        throw CInternetException(ERROR_NOT_ENOUGH_MEMORY);
    }
}

CHttpFile::~CHttpFile() {
    Impl& m = *m_impl;
    Pool().Give(std::move(m.body));
    if (m.attached) curl_multi_remove_handle(m.multi, m.easy);
    curl_easy_cleanup(m.easy);
    curl_multi_cleanup(m.multi);
    curl_slist_free_all(m.headerList);
    curl_slist_free_all(m.connectTo);
}

void CHttpFile::Close() {
    m_impl->closed = true;
    curl_multi_wakeup(m_impl->multi);
}

BOOL CHttpFile::SetOption(DWORD option, DWORD value) {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: m_impl->connectTimeout = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: m_impl->sendTimeout = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: m_impl->receiveTimeout = value; return TRUE;
    default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
    }
}

BOOL CHttpFile::AddRequestHeaders(const WCHAR* headers, DWORD flags, int length) {
    if (!headers) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_impl->sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    size_t n = length < 0 ? zuvo::text::WLen(headers) : static_cast<size_t>(length);
    if (!LineEndsAreCrLf(std::u16string_view(headers, n))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (std::string& line : HeaderLines(zuvo::text::NarrowLossy(std::u16string_view(headers, n)))) {
        std::string name = HeaderName(line);
        if (name.empty()) continue;
        auto& list = m_impl->addedHeaders;
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const std::string& h) { return NoCase(HeaderName(h), name); });
        if (same != list.end()) {
            if (flags & HTTP_ADDREQ_FLAG_REPLACE) *same = line;
            else if (flags & HTTP_ADDREQ_FLAG_ADD) list.push_back(line);
            // ADD_IF_NEW: the first one stays.
        } else {
            list.push_back(line);
        }
    }
    return TRUE;
}

BOOL CHttpFile::SendRequest(const WCHAR* headers, DWORD headersLength, const void* optional, DWORD optionalLength) {
    Impl& m = *m_impl;
    m.ThrowIfClosed();
    if (m.sent) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    size_t headerChars = 0;
    if (headers)
        headerChars = headersLength == static_cast<DWORD>(-1) || headersLength == 0 ? zuvo::text::WLen(headers)
                                                                                    : headersLength;
    if (headers && !LineEndsAreCrLf(std::u16string_view(headers, headerChars))) {
        // Refused before anything goes out; the request may be sent again.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    m.sent = true;
    const CHttpConnection::Target& t = m.target;
    const bool secure = (m.flags & INTERNET_FLAG_SECURE) != 0;

    // Where the connection really goes: the outside-hosts table may point
    // the product's default host elsewhere (loopback in tests).
    std::string host = t.host;
    bool bracketed = host.size() > 1 && host.front() == '[';
    zuvo::net::HostPort route;
    std::string routeHost = bracketed ? host.substr(1, host.size() - 2) : host;
    if (!zuvo::net::RouteOutsideEndpoint(routeHost, t.port, route))
        throw CInternetException(ERROR_INTERNET_NAME_NOT_RESOLVED);
    // An entry's overriding IPv4 address at the entry's default port goes to
    // the override's port, as socket connections do (the product posts to
    // the dotted addresses its servers hand out).
    sockaddr_in literal{};
    if (route.host == routeHost && route.port == t.port &&
        inet_pton(AF_INET, routeHost.c_str(), &literal.sin_addr) == 1) {
        literal.sin_family = AF_INET;
        literal.sin_port = htons(t.port);
        zuvo::net::RouteOutsideAddress(literal);
        route.port = ntohs(literal.sin_port);
    }
    if (route.host != routeHost || route.port != t.port) {
        std::string rule = routeHost + ":" + std::to_string(t.port) + ":" + route.host + ":" +
                           std::to_string(route.port);
        m.connectTo = curl_slist_append(nullptr, rule.c_str());
    }
    // On a simulated machine the outside world is what lies behind its
    // adapters: without a network or an uplink the request fails as it
    // would there; otherwise every connection of the transfer (redirects
    // too) goes to the loopback server playing that world, with the request
    // itself (host header included) unchanged.
    if (!zuvo::sim::IsLoopbackHost(route.host)) {
        zuvo::sim::Uplink up = zuvo::sim::CurrentUplink();
        if (up.kind == zuvo::sim::UplinkKind::NoNetwork || up.kind == zuvo::sim::UplinkKind::NoUplink) {
            in_addr literal{};
            throw CInternetException(inet_pton(AF_INET, route.host.c_str(), &literal) == 1 || bracketed
                                         ? ERROR_INTERNET_CANNOT_CONNECT
                                         : ERROR_INTERNET_NAME_NOT_RESOLVED);
        }
        if (up.kind == zuvo::sim::UplinkKind::World) {
            if (m.connectTo) curl_slist_free_all(m.connectTo);
            // A request keeps its scheme through redirects, so the world's
            // server for that scheme takes the whole transfer.
            m.connectTo = curl_slist_append(nullptr, zuvo::sim::WorldConnectTo(up, secure).c_str());
        }
    }

    std::string url = (secure ? "https://" : "http://") + host + ":" + std::to_string(t.port) + m.object;
    CURL* e = m.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // A request and its followed redirects keep one scheme: an https
    // request never goes on in the clear.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http");
    if (secure) zuvo::net::RequireVerifiedPeer(e);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (m.connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, m.connectTo);
    if (t.session.direct) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (!t.session.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, t.session.agent.c_str());
    if (!t.user.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, t.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, t.password.c_str());
    }
    bool follow = !(m.flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (follow) curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m.connectTimeout));

    // Only the headers WinINet would send: no default Accept or form
    // content type, no 100-continue hand-shake.
    std::vector<std::string> lines = m.addedHeaders;
    if (headers) {
        for (std::string& line : HeaderLines(zuvo::text::NarrowLossy(std::u16string_view(headers, headerChars))))
            lines.push_back(std::move(line));
    }
    auto has = [&](std::string_view name) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return NoCase(HeaderName(l), name); });
    };
    if (!m.accept.empty() && !has("Accept")) lines.push_back("Accept: " + m.accept);
    if (!has("Accept")) lines.push_back("Accept:");
    if (!has("Content-Type")) lines.push_back("Content-Type:");
    lines.push_back("Expect:");
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(m.headerList, line.c_str());
        if (!grown) throw CInternetException(ERROR_NOT_ENOUGH_MEMORY);
        m.headerList = grown;
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m.headerList);

    if (m.verb == CHttpConnection::HTTP_VERB_POST) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(optional ? optionalLength : 0));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, optional ? static_cast<const char*>(optional) : "");
        m.uploadDone = !optional || optionalLength == 0;
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &m);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &m);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &m);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    if (curl_multi_add_handle(m.multi, e) != CURLM_OK) throw CInternetException(ERROR_INTERNET_INTERNAL_ERROR);
    m.attached = true;
    m.lastActivity = NowMs();
    auto phase = [](DWORD ms, DWORD fallback) { return static_cast<uint64_t>(ms ? ms : fallback); };
    const CInternetSession::Settings defaults;
    m.deadline = m.lastActivity + phase(m.connectTimeout, defaults.connectTimeout) +
                 phase(m.sendTimeout, defaults.sendTimeout) + phase(m.receiveTimeout, defaults.receiveTimeout);
    if (m.verb == CHttpConnection::HTTP_VERB_POST && optional)
        m.deadline += static_cast<uint64_t>(optionalLength) * 1000 / kLowSpeedBytesPerSecond;
    if (const zuvo::net::WaitLimits* limits = zuvo::net::CurrentWaitLimits(); limits && limits->requestMs) {
        m.latestEnd = m.lastActivity + limits->requestMs;
        m.deadline = std::min(m.deadline, m.latestEnd);
    }
    m.Pump([&] { return m.headersDone; });
    if (!m.headersDone) {
        m.ThrowIfFailed();
        throw CInternetException(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    }
    return TRUE;
}

UINT CHttpFile::Read(void* buffer, UINT count) {
    Impl& m = *m_impl;
    m.ThrowIfClosed();
    if (!m.sent || !m.headersDone) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!buffer && count > 0) throw CInternetException(ERROR_INVALID_PARAMETER);
    char* out = static_cast<char*>(buffer);
    UINT got = 0;
    while (got < count) {
        size_t take = std::min<size_t>(m.Buffered(), count - got);
        std::memcpy(out + got, m.body.data() + m.bodyPos, take);
        m.bodyPos += take;
        got += static_cast<UINT>(take);
        if (got == count) break;
        if (m.done) {
            if (got == 0) m.ThrowIfFailed();
            break;
        }
        // The bytes that arrive now go straight to the caller's buffer.
        const size_t want = count - got;
        m.direct = out + got;
        m.directLeft = want;
        try {
            if (m.paused) {
                m.paused = false;
                curl_easy_pause(m.easy, CURLPAUSE_CONT);
            }
            m.Pump([&] { return m.directLeft < want || m.Buffered() > 0; });
        } catch (...) {
            m.direct = nullptr;
            throw;
        }
        got += static_cast<UINT>(want - m.directLeft);
        m.direct = nullptr;
        m.directLeft = 0;
    }
    m.bodyRead += got;
    return got;
}

ULONGLONG CHttpFile::Seek(LONGLONG offset, UINT from) {
    Impl& m = *m_impl;
    m.ThrowIfClosed();
    if (!m.sent || !m.headersDone) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (offset == 0 && from == end) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(m.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
            throw CInternetException(ERROR_INTERNET_INVALID_OPERATION);
        return static_cast<ULONGLONG>(length);
    }
    if (offset == 0 && from == begin && m.bodyRead == 0) return 0;
    throw CInternetException(ERROR_INTERNET_INVALID_OPERATION);
}

ULONGLONG CHttpFile::GetLength() {
    Impl& m = *m_impl;
    m.ThrowIfClosed();
    if (!m.sent || !m.headersDone) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (m.Buffered() == 0 && !m.done) {
        if (m.paused) {
            m.paused = false;
            curl_easy_pause(m.easy, CURLPAUSE_CONT);
        }
        m.Pump([&] { return m.Buffered() > 0 || m.done; });
    }
    if (m.Buffered() == 0) m.ThrowIfFailed();
    return m.Buffered();
}

WCHAR* CHttpFile::ReadString(WCHAR* buffer, UINT maxChars) {
    if (!buffer || maxChars == 0) return nullptr;
    UINT n = 0;
    while (n + 1 < maxChars) {
        char c;
        if (Read(&c, 1) == 0) break;
        buffer[n++] = static_cast<unsigned char>(c);
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return n > 0 ? buffer : nullptr;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) const {
    if (!m_impl->headersDone || m_impl->status == 0) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    status = m_impl->status;
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD level, void* buffer, DWORD* bufferLength, DWORD* index) const {
    const Impl& m = *m_impl;
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!m.headersDone) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    DWORD which = index ? *index : 0;
    std::string value;
    if (!m.Answer(level & ~HTTP_QUERY_FLAG_NUMBER, which, buffer, value)) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (level & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD) || !buffer) {
            *bufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DWORD number = 0;
        for (char c : value) {
            if (c < '0' || c > '9') break;
            number = number * 10 + static_cast<DWORD>(c - '0');
        }
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof number;
    } else {
        std::u16string wide = zuvo::text::Widen(value);
        DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
        if (!buffer || *bufferLength < needed) {
            *bufferLength = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer, wide.c_str(), needed);
        *bufferLength = needed - sizeof(WCHAR);
    }
    if (index) ++*index;
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD level, std::u16string& value, DWORD* index) const {
    // For HTTP_QUERY_CUSTOM the caller's value names the header.
    std::u16string name = value;
    // A first query with no room asks for the size (every answer needs at
    // least its terminator).
    DWORD bytes = 0;
    if (QueryInfo(level, name.data(), &bytes, index) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
    std::u16string out(std::max<size_t>(bytes / sizeof(WCHAR), name.size() + 1), u'\0');
    std::copy(name.begin(), name.end(), out.begin());
    bytes = static_cast<DWORD>(out.size() * sizeof(WCHAR));
    if (!QueryInfo(level, out.data(), &bytes, index)) return FALSE;
    out.resize(bytes / sizeof(WCHAR));
    value = std::move(out);
    return TRUE;
}
