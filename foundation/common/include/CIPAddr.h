// An IPv4 address in bytes 0-3, in dotted order (byte 0 is the first number of
// the dotted text). Bytes 4-7 are copied, compared and persisted but carry no
// meaning of their own.
#pragma once

#include "CBufferArray.h"
#include "CZuvoString.h"
#include "DNSResolveErrorCode.h"

class COMMON_API CIPAddr : public CBufferArray<unsigned char[8]> {
public:
    using Base = CBufferArray<unsigned char[8]>;
    using Base::operator=;

    CIPAddr();
    CIPAddr(const unsigned char (&bytes)[8]);
    CIPAddr(UINT64 value);
    CIPAddr(const CIPAddr& other) = default;

    CIPAddr& operator=(const CIPAddr& other);
    // Parses dotted text: the 8 bytes are zeroed, then each part's leading
    // decimal number (0 when there is none), cut to 8 bits, fills the next
    // byte; parsing goes on after the next '.', up to eight parts.
    CIPAddr& operator=(const WCHAR* text);

    // Bytes 0-3 as a little-endian number: the address as the socket layer takes it.
    operator ULONG() const;
    // "192.168.1.1"
    CZuvoString ToString() const;
    void SetIPAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
    // A host-order number: byte 0 takes its most significant byte.
    void SetIPAddress(const unsigned int& value);
    // False for 0.0.0.0 and for any address whose first byte is 255.
    static bool Verify(const unsigned char* fourBytes);
    // True when the text is exactly four dot-separated decimal parts, which
    // are then stored; parts stored before a false result stay stored.
    bool IsHostName(const char* text);
    // Fills the address from a host: dotted text is stored as it stands; a
    // name is taken from the process's resolver cache (looked up again first
    // with refresh) or looked up through the system resolver, each success
    // cached and given to the DNS cache file; when the lookup fails, the
    // file's last address for the name is used. Otherwise the lookup's error,
    // with the address unchanged. Each lookup gives up after timeoutMs (a
    // lookup that does not answer in time has failed; 0 waits as long as the
    // system resolver takes).
    DNSResolveErrorCode ResolveDNS(const char* host, unsigned int timeoutMs, bool refresh);
};
static_assert(sizeof(CIPAddr) == 8);
