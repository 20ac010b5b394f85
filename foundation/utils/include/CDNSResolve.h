// Turns a host name into an IPv4 address through the system resolver, and
// keeps a process-wide cache of the addresses found. Objects are short-lived
// locals, one per resolution.
#pragma once

#include <map>
#include <string>

#include "DNSResolveErrorCode.h"
#include "UtilsApi.h"

class IZuvoSocket;

// One cached host: the address exactly as it was handed to the cache (the
// system's callers store it with the first octet in the most significant byte).
struct SHostInfo {
    unsigned int m_Address = 0;
};

class UTILS_API CDNSResolve {
public:
    CDNSResolve();
    ~CDNSResolve();
    // Copies would share, and delete twice, the socket object.
    CDNSResolve(const CDNSResolve&) = delete;
    CDNSResolve& operator=(const CDNSResolve&) = delete;

    // The host's first IPv4 address record, in network byte order (the first
    // octet in the lowest-addressed byte). DNS_RESOLVE_NOT_FOUND when there is
    // none or it is 0; address is then left as it was. Neither reads nor
    // writes the cache, and waits as long as the system resolver takes.
    DNSResolveErrorCode ResolveAddress(const char* host, unsigned int& address);
    // Reverses the four bytes of address.
    static void InvertIp(unsigned int& address);
    // The cached address of host (exact, case-sensitive name) into *address;
    // false, with *address untouched, when host is not cached.
    bool IsAddressAlreadyResolved(const char* host, unsigned int* address);
    // Caches address for host, replacing an earlier address.
    void AddAddressToDatabase(const char* host, unsigned int address);

private:
    IZuvoSocket* m_pSocket;
    // Host name to address for the whole process; never aged.
    static std::map<std::string, SHostInfo> m_ResolvedAddr;
};
