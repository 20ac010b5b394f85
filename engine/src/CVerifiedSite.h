// A verified site: a web resource whose expected answer proves that the
// connection reaches the internet. The home site (the service's own test
// page) is recognised by a text its body contains, the others by a header
// carrying a given value. Sites are immutable once built, so copies are
// used without a lock.
#pragma once

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

class IZuvoHttpResponse;

class CVerifiedSite {
public:
    CVerifiedSite(const std::u16string& name, const std::u16string& host, const std::u16string& path);
    CVerifiedSite(const CVerifiedSite& other);
    virtual ~CVerifiedSite();

    // headers: the raw header text (NUL-terminated), body: the received
    // bytes. A plain site verifies nothing.
    virtual bool IsVerified(const char* headers, const char* body, size_t bodyLength) const;
    virtual bool IsVerifiedResponse(IZuvoHttpResponse* response) const;
    virtual bool IsHomeSite() const;

    std::u16string GetName() const { return m_name; }
    std::u16string GetHost() const { return m_host; }
    std::u16string GetPath() const { return m_path; }

private:
    CVerifiedSite& operator=(const CVerifiedSite&);

    std::u16string m_name;
    std::u16string m_host;
    std::u16string m_path;
};

// Verified when the body contains the expected text (case-sensitive, the
// text taken as 8-bit characters).
class CVerifiedSiteByBody : public CVerifiedSite {
public:
    CVerifiedSiteByBody(const std::u16string& name, const std::u16string& host, const std::u16string& path,
                        const std::u16string& body);
    CVerifiedSiteByBody(const CVerifiedSiteByBody& other);
    ~CVerifiedSiteByBody() override;

    bool IsVerified(const char* headers, const char* body, size_t bodyLength) const override;
    // The whole body equals the expected text.
    bool IsVerifiedResponse(IZuvoHttpResponse* response) const override;
    bool IsHomeSite() const override;

    std::u16string GetBody() const { return m_body; }

private:
    std::u16string m_body;
};

// Verified when the raw headers carry "<name>: <value>" (the first
// occurrence of the name, case-sensitive, one space after the colon; what
// follows the value is not looked at).
class CVerifiedSiteByHeader : public CVerifiedSite {
public:
    CVerifiedSiteByHeader(const std::u16string& name, const std::u16string& host, const std::u16string& path,
                          const std::u16string& headerName, const std::u16string& headerValue);
    CVerifiedSiteByHeader(const CVerifiedSiteByHeader& other);
    ~CVerifiedSiteByHeader() override;

    bool IsVerified(const char* headers, const char* body, size_t bodyLength) const override;
    // The response's header of that name equals the value.
    bool IsVerifiedResponse(IZuvoHttpResponse* response) const override;

    std::u16string GetHeaderName() const { return m_headerName; }
    std::u16string GetHeaderValue() const { return m_headerValue; }

private:
    std::u16string m_headerName;
    std::u16string m_headerValue;
};
