#include "platform/Internet.h"

#include <memory>
#include <string>

#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

struct Message {
    DWORD code;
    const char16_t* text;
};
constexpr Message kMessages[] = {
    {ERROR_INTERNET_TIMEOUT, u"The operation timed out"},
    {ERROR_INTERNET_INTERNAL_ERROR, u"An internal error occurred in the internet layer"},
    {ERROR_INTERNET_INVALID_URL, u"The URL is invalid"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"The server name or address could not be resolved"},
    {ERROR_INTERNET_INVALID_OPTION, u"The option is invalid"},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"The operation was canceled"},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE, u"The operation is not valid in the request's current state"},
    {ERROR_INTERNET_CANNOT_CONNECT, u"A connection with the server could not be established"},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"The connection with the server was terminated abnormally"},
    {ERROR_INTERNET_CONNECTION_RESET, u"The connection with the server was reset"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, u"The server's certificate has expired or is not yet valid"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, u"The server's certificate was issued for another host name"},
    {ERROR_INTERNET_INVALID_CA, u"The server's certificate was not issued by a trusted authority"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, u"A secure connection with the server could not be made"},
    {ERROR_INTERNET_SEC_CERT_REVOKED, u"The server's certificate has been revoked"},
    {ERROR_HTTP_HEADER_NOT_FOUND, u"The requested header was not found"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, u"The server returned an invalid or unrecognized response"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory"},
};

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c == '[' || c == ']';
}

}  // namespace

BOOL CInternetException::GetErrorMessage(WCHAR* buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    if (!buffer || maxChars == 0) return FALSE;
    for (const Message& m : kMessages) {
        if (m.code == m_dwError) {
            ZuvoFormatW(buffer, maxChars, u"%s", m.text);
            return TRUE;
        }
    }
    ZuvoFormatW(buffer, maxChars, u"Internet error %u", static_cast<unsigned>(m_dwError));
    return TRUE;
}

CInternetSession::CInternetSession(const WCHAR* agent, DWORD_PTR, DWORD accessType, const WCHAR*, const WCHAR*, DWORD) {
    m_settings.agent = zuvo::text::NarrowLossy(agent ? agent : u"");
    m_settings.direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
}

CInternetSession::~CInternetSession() = default;

void CInternetSession::Close() {}

BOOL CInternetSession::SetOption(DWORD option, DWORD value) {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: m_settings.connectTimeout = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: m_settings.sendTimeout = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: m_settings.receiveTimeout = value; return TRUE;
    default: SetLastError(ERROR_INTERNET_INVALID_OPTION); return FALSE;
    }
}

CHttpConnection* CInternetSession::GetHttpConnection(const WCHAR* server, INTERNET_PORT port, const WCHAR* user,
                                                     const WCHAR* password) {
    std::string host;
    if (!server || !*server || !zuvo::text::Narrow(server, host)) throw CInternetException(ERROR_INTERNET_INVALID_URL);
    for (char c : host)
        if (!IsHostChar(c)) throw CInternetException(ERROR_INTERNET_INVALID_URL);
    // An IPv6 address is written in brackets in a URL.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    CHttpConnection::Target target;
    target.session = m_settings;
    target.host = host;
    target.port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
    if (user) target.user = zuvo::text::NarrowLossy(user);
    if (password) target.password = zuvo::text::NarrowLossy(password);
    return new CHttpConnection(std::move(target));
}

CHttpFile* CInternetSession::OpenURL(const WCHAR* url, DWORD_PTR context, DWORD flags, const WCHAR* headers,
                                     DWORD headersLength) {
    const std::u16string text = url ? url : u"";
    const auto hasScheme = [&](std::u16string_view scheme) {
        return text.size() >= scheme.size() &&
               zuvo::text::EqualsNoCase(std::u16string_view(text).substr(0, scheme.size()), scheme);
    };
    const bool secure = hasScheme(u"https://");
    if (!secure && !hasScheme(u"http://"))
        throw CInternetException(text.find(u':') == std::u16string::npos ? ERROR_INTERNET_INVALID_URL
                                                                         : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    std::u16string rest = text.substr(secure ? 8 : 7);
    if (size_t hash = rest.find(u'#'); hash != std::u16string::npos) rest.resize(hash);
    size_t end = rest.find_first_of(u"/?");
    std::u16string authority = rest.substr(0, end);
    std::u16string object = end == std::u16string::npos ? u"/" : rest.substr(end);
    if (!object.empty() && object.front() == u'?') object.insert(object.begin(), u'/');
    // No user names in the URL: a request to a host must not carry them.
    if (authority.empty() || authority.find(u'@') != std::u16string::npos)
        throw CInternetException(ERROR_INTERNET_INVALID_URL);
    INTERNET_PORT port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    const size_t colon = authority.rfind(u':');
    if (colon != std::u16string::npos && authority.find(u']', colon) == std::u16string::npos) {
        const std::u16string digits = authority.substr(colon + 1);
        authority.resize(colon);
        unsigned value = 0;
        if (digits.empty() || digits.size() > 5) throw CInternetException(ERROR_INTERNET_INVALID_URL);
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') throw CInternetException(ERROR_INTERNET_INVALID_URL);
            value = value * 10 + (c - u'0');
        }
        if (value == 0 || value > 65535) throw CInternetException(ERROR_INTERNET_INVALID_URL);
        port = static_cast<INTERNET_PORT>(value);
    }
    if (authority.size() > 2 && authority.front() == u'[' && authority.back() == u']')
        authority = authority.substr(1, authority.size() - 2);
    std::unique_ptr<CHttpConnection> connection(GetHttpConnection(authority.c_str(), port));
    std::unique_ptr<CHttpFile> file(connection->OpenRequest(
        CHttpConnection::HTTP_VERB_GET, object.c_str(), nullptr, context, nullptr, nullptr,
        (flags & ~INTERNET_FLAG_SECURE) | INTERNET_FLAG_EXISTING_CONNECT | (secure ? INTERNET_FLAG_SECURE : 0u)));
    const DWORD length = headers ? headersLength : 0;
    if (!file->SendRequest(headers, length == static_cast<DWORD>(-1) ? zuvo::text::WLen(headers) : length))
        throw CInternetException(GetLastError());
    return file.release();
}

CHttpConnection::CHttpConnection(Target target) : m_target(std::move(target)) {}

CHttpConnection::~CHttpConnection() = default;

void CHttpConnection::Close() { m_closed = true; }

CHttpFile* CHttpConnection::OpenRequest(int verb, const WCHAR* objectName, const WCHAR*, DWORD_PTR,
                                        const WCHAR** acceptTypes, const WCHAR*, DWORD flags) {
    if (m_closed) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (verb != HTTP_VERB_GET && verb != HTTP_VERB_POST) throw CInternetException(ERROR_INTERNET_INVALID_OPTION);
    std::string object;
    for (const WCHAR* p = objectName ? objectName : u""; *p; ++p) {
        // A request line must not carry spaces or line ends: refuse rather
        // than let a caller's text change what is sent.
        if (*p <= 0x20 || *p >= 0x7F) throw CInternetException(ERROR_INTERNET_INVALID_URL);
        object.push_back(static_cast<char>(*p));
    }
    if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
    std::string accept;
    for (const WCHAR** a = acceptTypes; a && *a; ++a) {
        if (!accept.empty()) accept += ", ";
        accept += zuvo::text::NarrowLossy(*a);
    }
    return new CHttpFile(m_target, verb, std::move(object), flags, std::move(accept));
}
