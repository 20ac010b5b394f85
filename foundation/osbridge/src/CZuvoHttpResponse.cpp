#include "CZuvoHttpResponse.h"

#include "platform/Internet.h"

namespace {
// Lines are read in pieces of up to this many characters.
constexpr UINT kLineChars = 1024;
// A header's value is read into 1024 bytes: 511 characters and a terminator.
constexpr DWORD kHeaderBytes = 1024;
}  // namespace

IZuvoHttpResponse::~IZuvoHttpResponse() = default;

CZuvoHttpResponse::CZuvoHttpResponse(CHttpFile* file) : m_file(file) {}

CZuvoHttpResponse::~CZuvoHttpResponse() = default;

const WCHAR* CZuvoHttpResponse::GetHeaders() {
    if (!m_file) return nullptr;
    m_header.clear();
    if (!m_file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, m_header)) m_header.clear();
    return m_header.c_str();
}

const WCHAR* CZuvoHttpResponse::GetBody() {
    if (!m_file) return nullptr;
    m_body.clear();
    WCHAR line[kLineChars];
    try {
        while (m_file->ReadString(line, kLineChars)) m_body += line;
    } catch (const CInternetException&) {
        // What arrived before the failure is the body.
    }
    return m_body.c_str();
}

const WCHAR* CZuvoHttpResponse::GetHeader(const WCHAR* name) {
    if (!m_file || !name) return nullptr;
    WCHAR buffer[kHeaderBytes / sizeof(WCHAR)] = {};
    size_t n = 0;
    while (name[n] && n + 1 < kHeaderBytes / sizeof(WCHAR)) {
        buffer[n] = name[n];
        ++n;
    }
    if (name[n]) return nullptr;  // a name longer than the buffer names no header
    DWORD bytes = kHeaderBytes;
    if (!m_file->QueryInfo(HTTP_QUERY_CUSTOM, buffer, &bytes)) return nullptr;
    m_header.assign(buffer, bytes / sizeof(WCHAR));
    return m_header.c_str();
}
