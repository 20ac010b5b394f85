#include "CZuvoHTTP.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "CSendHttpReq.h"
#include "CSystemInformation.h"
#include "platform/Internet.h"
#include "platform/Text.h"

namespace {

constexpr const WCHAR* kAgent = u"Zuvo";
// A Content-Length above this is refused rather than allocated: no answer
// the system expects comes near it.
constexpr uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;
// POST bodies are read in pieces of this size.
constexpr UINT kPostPiece = 1024;
// The identity header line is built into a buffer of this many characters.
constexpr DWORD kIdentityChars = 512;
// The cookie buffer holds 128 wide characters: 127 and a terminator.
constexpr size_t kCookieChars = 127;

// The Content-Length text as the runtime's decimal reader takes it: leading
// blanks, a sign, then digits up to the first other character; 0 without
// digits. Values beyond the cap stay just above it.
int64_t ParseLength(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        n = n * 10 + (text[i] - u'0');
        if (n > static_cast<int64_t>(kMaxBodyBytes)) {
            n = static_cast<int64_t>(kMaxBodyBytes) + 1;
            break;
        }
    }
    return negative ? -n : n;
}

EZuvoHTTPReturnCode FromStatus(DWORD status) {
    switch (status) {
    case 200: return eHTTPSuccess;
    case 302:
    case 307: return eHTTPRedirect;
    case 401: return eHTTPUnauthorized;
    case 404: return eHTTPNotFound;
    default: return eHTTPOtherFailure;
    }
}

}  // namespace

IZuvoHTTP::~IZuvoHTTP() = default;

CSendHttpReq::CSendHttpReq(IHTTPCallback* callback, DWORD mask, bool identity)
    : m_session(kAgent, 1, PRE_CONFIG_INTERNET_ACCESS),
      m_callback(callback),
      m_body(mask & eHTTPReqBody),
      m_extraHeaders(mask & eHTTPReqExtraHeaders),
      m_rawHeaders(mask & eHTTPReqRawHeaders),
      m_stream(mask & eHTTPReqStream),
      m_identity(identity) {
    m_headers[0] = 0;
}

CSendHttpReq::~CSendHttpReq() {
    if (m_request) {
        m_request->Close();
        delete m_request;
    }
    if (m_connection) {
        m_connection->Close();
        delete m_connection;
    }
    m_session.Close();
}

CZuvoHTTP::CZuvoHTTP() = default;

CZuvoHTTP::~CZuvoHTTP() = default;

bool CZuvoHTTP::AddIdentityHeader(CHttpFile* request) {
    // The line is built by the system-information record; its User-Agent
    // takes the place of the session's plain agent name.
    WCHAR line[kIdentityChars];
    DWORD length = 0;
    if (!request || !CSystemInformation::GetIdentityHeader(length, line)) return false;
    return request->AddRequestHeaders(line, HTTP_ADDREQ_FLAG_ADD_IF_NEW, static_cast<int>(length)) != FALSE;
}

EZuvoHTTPReturnCode CZuvoHTTP::SendHTTPReq(IHTTPCallback* callback, DWORD mask, const WCHAR* server,
                                           const WCHAR* object, const WCHAR* extraHeaders, WORD port, const WCHAR* user,
                                           const WCHAR* password, DWORD timeoutMs, WCHAR** rawHeaders, BYTE** body,
                                           DWORD* length, bool identity) {
    std::unique_ptr<CSendHttpReq> req;
    try {
        req.reset(new (std::nothrow) CSendHttpReq(callback, mask, identity));
    } catch (...) {
    }
    if (!req) return eHTTPOtherFailure;

    try {
        req->m_connection = req->m_session.GetHttpConnection(server, port, user, password);
        if (req->m_connection)
            req->m_request = req->m_connection->OpenRequest(
                CHttpConnection::HTTP_VERB_GET, object, nullptr, 1, nullptr, nullptr,
                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_EXISTING_CONNECT |
                    INTERNET_FLAG_NO_AUTO_REDIRECT);
    } catch (...) {
        return eHTTPNotSent;
    }
    if (!req->m_connection || !req->m_request) return eHTTPNotSent;
    req->m_valid = true;
    CHttpFile* file = req->m_request;

    try {
        if (timeoutMs > 0) {
            file->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
            file->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, timeoutMs);
            file->SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeoutMs);
        }
        if (req->m_identity) AddIdentityHeader(file);

        BOOL sent = (req->m_extraHeaders && extraHeaders)
                        ? file->SendRequest(extraHeaders, static_cast<DWORD>(zuvo::text::WLen(extraHeaders)))
                        : file->SendRequest();
        if (!sent) return eHTTPNotSent;

        DWORD status = 0;
        if (!file->QueryInfoStatusCode(status)) return eHTTPNoStatus;

        if (req->m_rawHeaders) {
            DWORD bytes = sizeof req->m_headers;
            if (!file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, req->m_headers, &bytes)) return eHTTPHeadersTooLong;
            if (rawHeaders) {
                size_t chars = bytes / sizeof(WCHAR);
                WCHAR* copy = new WCHAR[chars + 1];
                std::copy(req->m_headers, req->m_headers + chars, copy);
                copy[chars] = 0;
                *rawHeaders = copy;
            }
        }

        EZuvoHTTPReturnCode result = FromStatus(status);
        if ((result == eHTTPSuccess || result == eHTTPRedirect) && req->m_body) {
            if (req->m_stream) {
                // Nothing to stream to, or no piece size: the body stays unread.
                if (req->m_callback && length && *length > 0) {
                    std::unique_ptr<BYTE[]> piece(new BYTE[*length]);
                    for (;;) {
                        UINT n = file->Read(piece.get(), *length);
                        if (n == 0 || !req->m_callback->OnReceivedData(piece.get(), n)) break;
                    }
                }
            } else if (body) {
                std::u16string text;
                int64_t n = file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text) ? ParseLength(text) : 0;
                if (n > static_cast<int64_t>(kMaxBodyBytes)) {
                    if (length) *length = 0;
                    return eHTTPOtherFailure;
                }
                if (n > 0) {
                    std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<size_t>(n) + 1]);
                    UINT got = 0;
                    while (got < static_cast<UINT>(n)) {
                        UINT r = file->Read(buffer.get() + got, static_cast<UINT>(n) - got);
                        if (r == 0) break;
                        got += r;
                    }
                    // Fewer bytes than announced: the body was cut short,
                    // and a part of it is no answer.
                    if (got < static_cast<UINT>(n)) {
                        if (length) *length = 0;
                        return eHTTPOtherFailure;
                    }
                    buffer[got] = 0;
                    *body = buffer.release();
                    if (length) *length = got + 1;
                } else {
                    *body = nullptr;
                }
            }
        }
        return result;
    } catch (const CInternetException& e) {
        if (length) *length = 0;
        if (e.m_dwError == ERROR_INTERNET_TIMEOUT) return eHTTPTimeout;
        if (e.m_dwError == ERROR_FILE_NOT_FOUND) return eHTTPFileNotFound;
        return eHTTPOtherFailure;
    } catch (...) {
        return eHTTPOtherFailure;
    }
}

EZuvoHTTPReturnCode CZuvoHTTP::PostHTTPReq(const WCHAR* server, const WCHAR* object, const BYTE* data, DWORD dataLength,
                                           WORD port, BYTE* result, DWORD* length, WCHAR* cookie, DWORD timeoutMs) {
    if (!result) return eHTTPNotSent;
    DWORD size = length ? *length : 0;
    if (length) *length = 0;
    DWORD got = 0;
    bool opened = false;
    bool locked = false;
    try {
        CInternetSession session(kAgent);
        try {
            m_lock.Lock();
            locked = true;
            m_postConnection = session.GetHttpConnection(server, port);
            if (m_postConnection)
                m_postRequest = m_postConnection->OpenRequest(CHttpConnection::HTTP_VERB_POST, object, nullptr, 1,
                                                              nullptr, nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT);
            opened = m_postConnection && m_postRequest;
            CHttpFile* request = m_postRequest;
            locked = false;
            m_lock.Unlock();

            if (request) {
                if (timeoutMs > 0) request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
                if (request->SendRequest(nullptr, 0, data, data ? dataLength : 0)) {
                    std::u16string text;
                    if (cookie && request->QueryInfo(HTTP_QUERY_SET_COOKIE, text)) {
                        size_t n = std::min(text.size(), kCookieChars);
                        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), cookie);
                        cookie[n] = 0;
                    }
                    // A zero-sized buffer has no room even for the leading 0.
                    if (size > 0) result[0] = 0;
                    BYTE piece[kPostPiece];
                    uint64_t total = 0;
                    try {
                        for (;;) {
                            UINT n = request->Read(piece, kPostPiece);
                            if (n == 0) break;
                            // Bytes beyond the buffer are read and dropped,
                            // but not without end: a reply that never ends is
                            // no reply.
                            total += n;
                            if (total > kMaxBodyBytes) throw CInternetException(ERROR_INTERNET_CONNECTION_ABORTED);
                            DWORD take = std::min<DWORD>(n, size - got);
                            std::copy(piece, piece + take, result + got);
                            got += take;
                        }
                    } catch (...) {
                        // A reply cut short (or given up on) is no reply: none
                        // of it is handed over.
                        got = 0;
                        throw;
                    }
                }
            }
        } catch (const CInternetException& e) {
            WCHAR message[256];
            e.GetErrorMessage(message, 256);  // fetched, and dropped: nothing is reported
        } catch (...) {
            // Out of memory: ends the POST like a failure of the internet classes.
        }
        if (locked) {
            locked = false;
            m_lock.Unlock();
        }

        m_lock.Lock();
        CHttpFile* request = m_postRequest;
        CHttpConnection* connection = m_postConnection;
        m_postRequest = nullptr;
        m_postConnection = nullptr;
        if (request) request->Close();
        delete request;
        if (connection) connection->Close();
        delete connection;
        m_lock.Unlock();
        session.Close();
    } catch (...) {
        if (locked) m_lock.Unlock();
    }

    if (length) *length = got;
    if (got > 0) return eHTTPSuccess;
    return opened ? eHTTPNotSent : eHTTPNotFound;
}

void CZuvoHTTP::CloseCurrentPostRequest() {
    m_lock.Lock();
    try {
        if (m_postRequest) m_postRequest->Close();
        if (m_postConnection) m_postConnection->Close();
    } catch (...) {
    }
    m_lock.Unlock();
}
