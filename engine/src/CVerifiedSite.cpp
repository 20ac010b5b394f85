#include "CVerifiedSite.h"

#include <cstring>

#include "IZuvoHttpResponse.h"

namespace {

// Each wide character taken as its low byte, as the pages are matched byte
// for byte.
std::string LowBytes(const std::u16string& wide) {
    std::string out(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<char>(wide[i] & 0xFF);
    return out;
}

bool Equal(const WCHAR* text, const std::u16string& expected) { return text && expected == text; }

}  // namespace

CVerifiedSite::CVerifiedSite(const std::u16string& name, const std::u16string& host, const std::u16string& path)
    : m_name(name), m_host(host), m_path(path) {}

CVerifiedSite::CVerifiedSite(const CVerifiedSite& other) = default;

CVerifiedSite::~CVerifiedSite() = default;

bool CVerifiedSite::IsVerified(const char*, const char*, size_t) const { return false; }

bool CVerifiedSite::IsVerifiedResponse(IZuvoHttpResponse*) const { return false; }

bool CVerifiedSite::IsHomeSite() const { return false; }

CVerifiedSiteByBody::CVerifiedSiteByBody(const std::u16string& name, const std::u16string& host,
                                         const std::u16string& path, const std::u16string& body)
    : CVerifiedSite(name, host, path), m_body(body) {}

CVerifiedSiteByBody::CVerifiedSiteByBody(const CVerifiedSiteByBody& other) = default;

CVerifiedSiteByBody::~CVerifiedSiteByBody() = default;

bool CVerifiedSiteByBody::IsVerified(const char*, const char* body, size_t bodyLength) const {
    if (!body) return false;
    const std::string expected = LowBytes(m_body);
    return memmem(body, bodyLength, expected.data(), expected.size()) != nullptr;
}

bool CVerifiedSiteByBody::IsVerifiedResponse(IZuvoHttpResponse* response) const {
    return response && Equal(response->GetBody(), m_body);
}

bool CVerifiedSiteByBody::IsHomeSite() const { return true; }

CVerifiedSiteByHeader::CVerifiedSiteByHeader(const std::u16string& name, const std::u16string& host,
                                             const std::u16string& path, const std::u16string& headerName,
                                             const std::u16string& headerValue)
    : CVerifiedSite(name, host, path), m_headerName(headerName), m_headerValue(headerValue) {}

CVerifiedSiteByHeader::CVerifiedSiteByHeader(const CVerifiedSiteByHeader& other) = default;

CVerifiedSiteByHeader::~CVerifiedSiteByHeader() = default;

bool CVerifiedSiteByHeader::IsVerified(const char* headers, const char*, size_t) const {
    // A site without a header name never verifies.
    if (!headers || m_headerName.empty()) return false;
    const std::string name = LowBytes(m_headerName);
    const std::string value = LowBytes(m_headerValue);
    const char* at = strstr(headers, name.c_str());
    if (!at) return false;
    at += name.size();
    if (at[0] != ':' || at[1] != ' ') return false;
    at += 2;
    // strncmp stops at the text's end, so a value cut short does not match.
    return strncmp(at, value.c_str(), value.size()) == 0;
}

bool CVerifiedSiteByHeader::IsVerifiedResponse(IZuvoHttpResponse* response) const {
    if (!response || m_headerName.empty()) return false;
    return Equal(response->GetHeader(m_headerName.c_str()), m_headerValue);
}
