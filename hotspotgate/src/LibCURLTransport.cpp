#include "LibCURLTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "HotspotGateSettings.h"
#include "HotspotGateTrace.h"
#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"
#include "platform/TlsTrust.h"
#include "platform/Uplink.h"

namespace {

// The host and port a URL names, as libcurl itself reads them (an IPv6
// host keeps its brackets); false when libcurl cannot read the URL.
bool UrlEndpoint(const std::string& url, std::string& host, uint16_t& port, bool& https) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && (ok = curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK)) host = part;
    curl_free(part);
    part = nullptr;
    if (ok && (ok = curl_url_get(parsed, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK)) {
        long number = std::strtol(part, nullptr, 10);
        ok = number > 0 && number < 65536;
        port = static_cast<uint16_t>(number);
    }
    curl_free(part);
    part = nullptr;
    if (ok && (ok = curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK))
        https = std::strcmp(part, "https") == 0;
    curl_free(part);
    curl_url_cleanup(parsed);
    return ok;
}

// libcurl's progress call, made at least once a second while a transfer
// waits: a set cancel event of the calling thread ends the transfer.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return zuvo::net::CancelRequested() ? 1 : 0; }

}  // namespace

IHTTPTransport::~IHTTPTransport() = default;

bool IHTTPTransport::SetTimeLimit(uint32_t) { return true; }

LibCURLTransport::LibCURLTransport() {
    m_errorBuffer[0] = '\0';
    m_bInitialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    if (!m_bInitialized) HGTRACE(LOG_LEVEL_ERROR, 5001, "libcurl global initialisation failed|");
}

LibCURLTransport::~LibCURLTransport() {
    if (!m_bInitialized) return;
    ClearRequest();
    if (m_handle) curl_easy_cleanup(m_handle);
    curl_global_cleanup();
}

LibCURLTransport& LibCURLTransport::Instance() {
    static LibCURLTransport transport;
    return transport;
}

void LibCURLTransport::ClearRequest() {
    m_headers.clear();
    m_body.clear();
    m_errorBuffer[0] = '\0';
    m_bPrepared = false;
    m_routeError.clear();
    // The body may hold a password: wiped before its memory is let go.
    m_postBody.assign(m_postBody.size(), '\0');
    m_postBody.clear();
    if (m_connectTo) {
        curl_slist_free_all(m_connectTo);
        m_connectTo = nullptr;
    }
    if (m_extraHeaders) {
        curl_slist_free_all(m_extraHeaders);
        m_extraHeaders = nullptr;
    }
}

size_t LibCURLTransport::OnData(char* data, size_t size, size_t count, void* target) {
    size_t n = size * count;
    if (!target || !data) return n;
    auto* text = static_cast<std::string*>(target);
    // Returning less than given makes libcurl fail the transfer.
    if (text->size() + n > MAX_RESPONSE_BYTES) return 0;
    text->append(data, n);
    return n;
}

bool LibCURLTransport::Prepare() {
    if (!m_bInitialized) return false;
    ClearRequest();
    m_lastError.clear();
    // One easy handle serves every request, each starting from libcurl's
    // defaults (a reset): a new handle per request costs far more than the
    // request on a near gateway. What a handle would keep across requests
    // is dropped: the cookies here, the connection after each transfer.
    if (m_handle) {
        // Dropping the cookie engine discards the cookies and frees the
        // cookie-file list, which a reset alone leaves behind (and some
        // libcurl versions then leak).
        curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, nullptr);
        curl_easy_reset(m_handle);
    } else if (!(m_handle = curl_easy_init())) {
        HGTRACE(LOG_LEVEL_ERROR, 5002, "curl_easy_init failed|");
        return false;
    }
    curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &LibCURLTransport::OnData);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &m_body);
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &LibCURLTransport::OnData);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &m_headers);
    curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(m_handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, static_cast<long>(REQUEST_TIMEOUT_MS));
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(REQUEST_TIMEOUT_MS));
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    // Only web schemes: a gateway's Location or NextURL never reaches a file
    // or another protocol.
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    // The checks and the authorities every TLS connection of the product has.
    zuvo::net::RequireVerifiedPeer(m_handle);
    m_bPrepared = true;
    return true;
}

// Where the request's connections really go, as the platform's web
// requests go: the outside-hosts table may point one of the product's
// default hosts elsewhere (loopback in tests); then, on a simulated
// machine, traffic to a host that is not loopback is what lies behind its
// adapters: it fails without a network or an uplink, and otherwise every
// connection of the transfer (redirects followed included) goes to the
// loopback server playing that world, the request itself (host name, TLS
// name check included) unchanged. A route that cannot be taken fails the
// request at Perform, as a name that does not resolve would.
void LibCURLTransport::Route(const std::string& url) {
    std::string host;
    uint16_t port = 0;
    bool https = false;
    if (!UrlEndpoint(url, host, port, https)) return;  // libcurl refuses it at Perform
    const bool bracketed = host.size() > 1 && host.front() == '[';
    const std::string bare = bracketed ? host.substr(1, host.size() - 2) : host;
    zuvo::net::HostPort route;
    std::string error;
    if (!zuvo::net::RouteOutsideEndpoint(bare, port, route, &error)) {
        m_routeError = "the outside-hosts entry of " + bare + " cannot be read: " + error;
        return;
    }
    std::string rule;
    if (route.host != bare || route.port != port) {
        const bool v6 = route.host.find(':') != std::string::npos;
        rule = host + ":" + std::to_string(port) + ":" + (v6 ? "[" + route.host + "]" : route.host) + ":" +
               std::to_string(route.port);
    }
    if (!zuvo::sim::IsLoopbackHost(route.host)) {
        const zuvo::sim::Uplink up = zuvo::sim::CurrentUplink();
        if (up.kind == zuvo::sim::UplinkKind::NoNetwork || up.kind == zuvo::sim::UplinkKind::NoUplink) {
            m_routeError = "no network reaches " + route.host;
            return;
        }
        // The world's server for the first request's scheme takes the
        // whole transfer (a followed redirect to another scheme included).
        if (up.kind == zuvo::sim::UplinkKind::World) rule = zuvo::sim::WorldConnectTo(up, https);
    }
    if (rule.empty()) return;
    m_connectTo = curl_slist_append(nullptr, rule.c_str());
    if (!m_connectTo) {
        m_routeError = "out of memory";
        return;
    }
    curl_easy_setopt(m_handle, CURLOPT_CONNECT_TO, m_connectTo);
}

bool LibCURLTransport::SetGet(const std::string& url) {
    if (!Prepare()) return false;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
    Route(url);
    return true;
}

bool LibCURLTransport::SetPost(const std::string& url, const std::string& body) {
    if (!Prepare()) return false;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    Route(url);
    // A copy of its own, so that a caller's temporary body cannot go away
    // under the transfer.
    m_postBody = body;
    curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, m_postBody.data());
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
    return true;
}

bool LibCURLTransport::SetOption(int option, bool on) {
    if (!m_bInitialized || !m_bPrepared) return false;
    if (option == HTTP_OPTION_VERIFY_TLS) {
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, on ? 1L : 0L);
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, on ? 2L : 0L);
    } else if (option == HTTP_OPTION_FOLLOW_REDIRECTS) {
        curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, on ? 1L : 0L);
        curl_easy_setopt(m_handle, CURLOPT_MAXREDIRS, 10L);
    }
    return true;
}

bool LibCURLTransport::AddHeader(const std::string& line) {
    if (!m_bInitialized || !m_bPrepared) return false;
    curl_slist* list = curl_slist_append(nullptr, line.c_str());
    if (!list) return false;
    curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, list);
    if (m_extraHeaders) curl_slist_free_all(m_extraHeaders);
    m_extraHeaders = list;
    return true;
}

bool LibCURLTransport::Perform(std::string& headers, std::string& body, int32_t* httpStatus) {
    if (!m_bInitialized || !m_bPrepared) return false;
    if (!m_routeError.empty()) {
        m_lastError = m_routeError;
        HGTRACE(LOG_LEVEL_WARNING, 5003, "%s|", m_lastError.c_str());
        ClearRequest();
        return false;
    }
    CURLcode rc = curl_easy_perform(m_handle);
    bool ok = rc == CURLE_OK;
    if (ok) {
        headers = m_headers;
        body = m_body;
        if (httpStatus) {
            long status = 0;
            curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
            *httpStatus = static_cast<int32_t>(status);
        }
    } else {
        m_lastError = m_errorBuffer[0] ? std::string(m_errorBuffer) : std::string(curl_easy_strerror(rc));
    }
    ClearRequest();
    return ok;
}

std::string LibCURLTransport::GetErrorText() const { return m_lastError; }

bool LibCURLTransport::SetTimeLimit(uint32_t milliseconds) {
    if (!m_bInitialized || !m_bPrepared) return false;
    // libcurl reads 0 as "no limit": the shortest limit it keeps is 1 ms.
    long ms = static_cast<long>(std::max<uint32_t>(1, std::min(milliseconds, REQUEST_TIMEOUT_MS)));
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, ms);
    return true;
}
