#include "CIPAddr.h"

#include <climits>

#include "CDNSFile.h"
#include "CDNSResolve.h"
#include "platform/NetWaits.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The runtime's decimal conversion (atoi/_wtoi): leading white space, an
// optional sign, then digits; a value beyond the int range saturates.
template <class TChar>
int DecimalPrefix(const TChar* p, const TChar* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    long long v = 0;
    for (; p < end && IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return v > INT_MAX ? INT_MIN : static_cast<int>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

CIPAddr::CIPAddr() = default;
CIPAddr::CIPAddr(const unsigned char (&bytes)[8]) : Base(bytes) {}
CIPAddr::CIPAddr(UINT64 value) : Base(value) {}

CIPAddr& CIPAddr::operator=(const CIPAddr& other) {
    Base::operator=(other.m_buffer);
    return *this;
}

CIPAddr& CIPAddr::operator=(const WCHAR* text) {
    Empty();
    if (!text) return *this;
    const WCHAR* end = text;
    while (*end) ++end;
    const WCHAR* p = text;
    for (unsigned part = 0; part < BUFFER_SIZE; ++part) {
        m_buffer[part] = static_cast<unsigned char>(DecimalPrefix(p, end));
        const WCHAR* dot = p;
        while (dot < end && *dot != u'.') ++dot;
        if (dot == end) break;
        p = dot + 1;
    }
    return *this;
}

CIPAddr::operator ULONG() const { return GetAsUINT(); }

CZuvoString CIPAddr::ToString() const {
    CZuvoString text;
    text.Format(u"%d.%d.%d.%d", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3]);
    return text;
}

void CIPAddr::SetIPAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    m_buffer[0] = a;
    m_buffer[1] = b;
    m_buffer[2] = c;
    m_buffer[3] = d;
}

void CIPAddr::SetIPAddress(const unsigned int& value) {
    SetIPAddress(static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                 static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value));
}

bool CIPAddr::Verify(const unsigned char* fourBytes) {
    if (!fourBytes) return false;
    if (fourBytes[0] == 255) return false;
    return fourBytes[0] || fourBytes[1] || fourBytes[2] || fourBytes[3];
}

bool CIPAddr::IsHostName(const char* text) {
    if (!text || !*text) return false;
    unsigned dots = 0;
    const char* part = text;
    const char* p = text;
    for (; *p; ++p) {
        if (*p == '.') {
            if (dots == 3) return false;
            m_buffer[dots++] = static_cast<unsigned char>(DecimalPrefix(part, p));
            part = p + 1;
        } else if (!IsDigit(*p)) {
            return false;
        }
    }
    if (dots != 3) return false;
    m_buffer[3] = static_cast<unsigned char>(DecimalPrefix(part, p));
    return true;
}

DNSResolveErrorCode CIPAddr::ResolveDNS(const char* host, unsigned int timeoutMs, bool refresh) {
    if (!host) return DNS_RESOLVE_NOT_FOUND;
    // Every lookup below gives up after the time-out (0: the resolver's own
    // rules); a lookup that does not answer in time counts as failed.
    zuvo::net::WaitLimits limits;
    limits.lookupMs = timeoutMs;
    zuvo::net::ScopedWaitLimits bounded(limits);
    // A dotted address needs no lookup. Checked on a copy: a text that is
    // not one must leave this address as it was.
    CIPAddr dotted(*this);
    if (dotted.IsHostName(host)) {
        *this = dotted;
        return DNS_RESOLVE_OK;
    }
    CDNSResolve resolver;
    unsigned int address = 0;
    if (resolver.IsAddressAlreadyResolved(host, &address)) {
        SetIPAddress(address);
        unsigned int fresh = 0;
        if (refresh && resolver.ResolveAddress(host, fresh) == DNS_RESOLVE_OK) {
            CDNSResolve::InvertIp(fresh);
            resolver.AddAddressToDatabase(host, fresh);
            SetIPAddress(fresh);
            CDNSFile::GetInstance().UpdateDnsFile(host, fresh);
        }
        // The cached address stands when the refresh fails.
        return DNS_RESOLVE_OK;
    }
    DNSResolveErrorCode result = resolver.ResolveAddress(host, address);
    if (result == DNS_RESOLVE_OK) {
        CDNSResolve::InvertIp(address);
        resolver.AddAddressToDatabase(host, address);
        SetIPAddress(address);
        CDNSFile::GetInstance().UpdateDnsFile(host, address);
        return DNS_RESOLVE_OK;
    }
    unsigned int known = CDNSFile::GetInstance().GetIp(host);
    if (known == 0) return result;
    SetIPAddress(known);
    return DNS_RESOLVE_OK;
}
