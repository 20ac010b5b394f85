// WinINet-style HTTP and HTTPS over libcurl, shaped as the framework's internet-session
// classes the product uses: a session (agent, proxy choice, default
// time-outs), a connection (server, port, credentials) and an HTTP request
// file (headers, send, status and header queries, reading the body in
// pieces). WinINet's behaviour is kept where the product relies on it:
// redirects are reported, not followed, when asked; nothing is cached; the
// connect, send and receive time-outs are separate; raw headers come back as
// CRLF text; a request can be closed from another thread, which makes its
// pending send or read fail with ERROR_INTERNET_OPERATION_CANCELLED.
// Failures are thrown as CInternetException (by value), carrying the WinINet
// error code. Connections to an outside host's default host and port go to
// wherever the outside-hosts table points that host. An https request
// (INTERNET_FLAG_SECURE) checks the server's certificate and host name
// against the system's authorities and the machine's extra authority file
// (platform/TlsTrust.h); no flag switches the checks off.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

using INTERNET_PORT = WORD;
#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_OPEN_TYPE_PRECONFIG 0u  // the machine's proxy settings (the environment's)
#define INTERNET_OPEN_TYPE_DIRECT 1u     // no proxy
#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG

// Request flags. Nothing is ever cached here, so the cache flags need no work.
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
// The request goes over TLS (https); a followed redirect stays on https.
#define INTERNET_FLAG_SECURE 0x00800000u
// How the body is to be transferred: bytes arrive as they are either way.
#define INTERNET_FLAG_TRANSFER_ASCII 0x00000001u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u

// Options (values in milliseconds).
#define INTERNET_OPTION_CONNECT_TIMEOUT 2u
#define INTERNET_OPTION_SEND_TIMEOUT 5u
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6u

// QueryInfo levels.
#define HTTP_QUERY_CONTENT_LENGTH 5u
#define HTTP_QUERY_STATUS_CODE 19u
#define HTTP_QUERY_RAW_HEADERS 21u
#define HTTP_QUERY_RAW_HEADERS_CRLF 22u
#define HTTP_QUERY_LOCATION 33u
#define HTTP_QUERY_SET_COOKIE 43u
#define HTTP_QUERY_CUSTOM 65535u
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000u
#define HTTP_ADDREQ_FLAG_ADD 0x20000000u
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000u

// WinINet error codes.
#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_INTERNAL_ERROR 12004u
#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_INVALID_OPTION 12009u
#define ERROR_INTERNET_INVALID_OPERATION 12016u
#define ERROR_INTERNET_OPERATION_CANCELLED 12017u
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_INTERNET_CONNECTION_RESET 12031u
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037u   // the certificate has expired or is not valid yet
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038u     // the certificate names another host
#define ERROR_INTERNET_INVALID_CA 12045u              // no trusted authority signed the certificate
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157u  // the TLS hand-shake failed otherwise
#define ERROR_INTERNET_SEC_CERT_REVOKED 12170u
#define ERROR_HTTP_HEADER_NOT_FOUND 12150u
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152u

class CInternetException {
public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 1) : m_dwError(error), m_dwContext(context) {}
    // Writes a description of the error (cut to fit, always terminated).
    BOOL GetErrorMessage(WCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const;

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

class CHttpConnection;
class CHttpFile;

class CInternetSession {
public:
    // The agent is sent as the User-Agent of every request.
    explicit CInternetSession(const WCHAR* agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS, const WCHAR* proxyName = nullptr,
                              const WCHAR* proxyBypass = nullptr, DWORD flags = 0);
    virtual ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // A connection to server:port (0: the HTTP port), which the caller
    // deletes. Throws ERROR_INTERNET_INVALID_URL for a server name that is
    // not a host name or address. Nothing is sent before a request is.
    CHttpConnection* GetHttpConnection(const WCHAR* server, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       const WCHAR* user = nullptr, const WCHAR* password = nullptr);
    // Sends a GET for an http or https URL ("http[s]://host[:port][/path]
    // [?query]"; a fragment is dropped) with the session's agent and
    // time-outs and the extra header lines, and returns the request once the
    // response's status and headers have arrived (any status), for the
    // caller to read and delete. Throws CInternetException:
    // ERROR_INTERNET_UNRECOGNIZED_SCHEME for another scheme (ftp too),
    // ERROR_INTERNET_INVALID_URL for a URL without a host, with a bad port or
    // with characters a request line cannot carry, and whatever SendRequest
    // fails with (time-outs, a refused connection, the cancel, a certificate
    // that fails its checks). Nothing waits without end: the deadlines are
    // SendRequest's, the calling thread's wait limits included.
    CHttpFile* OpenURL(const WCHAR* url, DWORD_PTR context = 1, DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                       const WCHAR* headers = nullptr, DWORD headersLength = static_cast<DWORD>(-1));
    // The time-outs that new connections start with.
    BOOL SetOption(DWORD option, DWORD value);
    void Close();

    struct Settings {
        std::string agent;
        bool direct = false;
        DWORD connectTimeout = 60000;  // WinINet's defaults
        DWORD sendTimeout = 30000;
        DWORD receiveTimeout = 30000;
    };

private:
    Settings m_settings;
};

class CHttpConnection {
public:
    enum { HTTP_VERB_POST = 0, HTTP_VERB_GET = 1 };

    virtual ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // A request for the object path (a '/' is put in front when missing),
    // which the caller deletes. Throws ERROR_INTERNET_INVALID_URL for a path
    // with spaces, control or non-ASCII characters, and
    // ERROR_INTERNET_INCORRECT_HANDLE_STATE after Close.
    CHttpFile* OpenRequest(int verb, const WCHAR* objectName, const WCHAR* referer = nullptr, DWORD_PTR context = 1,
                           const WCHAR** acceptTypes = nullptr, const WCHAR* version = nullptr,
                           DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
    // Requests already open are not affected; close those themselves.
    void Close();

    struct Target {
        CInternetSession::Settings session;
        std::string host;
        INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
        std::string user;
        std::string password;
    };

private:
    friend class CInternetSession;
    explicit CHttpConnection(Target target);
    Target m_target;
    std::atomic<bool> m_closed{false};
};

class CHttpFile {
public:
    virtual ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Adds CRLF-separated header lines (length -1: up to the terminator).
    // Text with a CR or LF that is not part of a CRLF is refused
    // (ERROR_INVALID_PARAMETER) and nothing of it is added.
    BOOL AddRequestHeaders(const WCHAR* headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int length = -1);
    BOOL SetOption(DWORD option, DWORD value);

    // Connects, sends the request with the extra headers and the optional
    // body, and waits for the response's status and headers. Throws
    // CInternetException on failure (time-out, refused connection, close
    // from another thread, a reply that is no HTTP response). Over https a
    // certificate that no trusted authority signed gives
    // ERROR_INTERNET_INVALID_CA, one that names another host
    // ERROR_INTERNET_SEC_CERT_CN_INVALID, one out of its dates
    // ERROR_INTERNET_SEC_CERT_DATE_INVALID, a failed hand-shake
    // ERROR_INTERNET_SECURITY_CHANNEL_ERROR; nothing is sent then. Extra header
    // text with a bare CR or LF is refused before anything is sent: FALSE,
    // ERROR_INVALID_PARAMETER.
    //
    // No wait is without end: beside the connect, send and receive (idle)
    // time-outs, the whole request must end within the three one after the
    // other, plus the time a body of known length takes at 1 KiB/s; once a
    // response has begun it must move at 1 KiB/s at least, measured over
    // windows of the receive time-out; the calling thread's wait limits
    // (platform/NetWaits.h) may shorten the whole request (requestMs), and
    // their cancel event ends it at once. Each ends it with
    // ERROR_INTERNET_TIMEOUT (the cancel: ERROR_INTERNET_OPERATION_CANCELLED).
    BOOL SendRequest(const WCHAR* headers = nullptr, DWORD headersLength = 0, const void* optional = nullptr,
                     DWORD optionalLength = 0);

    BOOL QueryInfoStatusCode(DWORD& status) const;
    // WinINet's header query: wide text (or, with HTTP_QUERY_FLAG_NUMBER, a
    // DWORD) into buffer; *bufferLength is its size in bytes on entry and
    // the text's length in bytes without terminator on return. When it does
    // not fit: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed. For
    // HTTP_QUERY_CUSTOM the buffer holds the header's name on entry. index
    // picks among repeated headers and is advanced.
    BOOL QueryInfo(DWORD level, void* buffer, DWORD* bufferLength, DWORD* index = nullptr) const;
    BOOL QueryInfo(DWORD level, std::u16string& value, DWORD* index = nullptr) const;

    // Reads up to count body bytes, blocking until that many arrived or the
    // body ended; 0 at the end. Throws CInternetException on failure, also
    // when the body ends before its length or last chunk
    // (ERROR_INTERNET_CONNECTION_ABORTED): a body cut short never ends quietly.
    UINT Read(void* buffer, UINT count);
    // The body bytes that can be read now without waiting: when none are
    // buffered it waits (within the request's deadlines) until some arrive
    // or the body ends (0). Throws as Read does.
    ULONGLONG GetLength();
    // The framework's file positions, for Seek.
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    // The body as a file of the announced length: moving to its end answers
    // that length (the Content-Length) and moving back to its start answers
    // 0; neither moves what Read reads next. Throws CInternetException:
    // ERROR_INTERNET_INVALID_OPERATION for an answer that announces no
    // length, for a move back once body bytes were read, and for any other
    // move; ERROR_INTERNET_INCORRECT_HANDLE_STATE before the response came.
    ULONGLONG Seek(LONGLONG offset, UINT from);
    // One line of the body, its '\n' kept, at most maxChars-1 characters
    // (bytes widened one for one); null at the end.
    WCHAR* ReadString(WCHAR* buffer, UINT maxChars);

    // Ends the request. Safe from any thread while another thread is inside
    // SendRequest or Read, which then fail; resources go with the object.
    void Close();

private:
    friend class CHttpConnection;
    struct Impl;
    CHttpFile(const CHttpConnection::Target& target, int verb, std::string object, DWORD flags, std::string accept);
    std::unique_ptr<Impl> m_impl;
};
