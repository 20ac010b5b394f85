#include "LibCURLTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "HotspotGateSettings.h"
#include "HotspotGateTrace.h"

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
    // Only web schemes: a gateway's Location or NextURL never reaches a file
    // or another protocol.
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L);
    m_caFile = NHotspotGateSettings::CaFile();
    if (!m_caFile.empty()) curl_easy_setopt(m_handle, CURLOPT_CAINFO, m_caFile.c_str());
    m_bPrepared = true;
    return true;
}

bool LibCURLTransport::SetGet(const std::string& url) {
    if (!Prepare()) return false;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
    return true;
}

bool LibCURLTransport::SetPost(const std::string& url, const std::string& body) {
    if (!Prepare()) return false;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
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
