// The DNS query call of Windows over the host's resolver, and the seam that
// lets tests (and the simulated machine) answer lookups themselves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

using DNS_STATUS = LONG;
using IP4_ADDRESS = DWORD;  // network byte order

#define DNS_TYPE_A 0x0001
#define DNS_TYPE_CNAME 0x0005

#define DNS_QUERY_STANDARD 0x00000000u

#define DNS_ERROR_RCODE_FORMAT_ERROR 9001L
#define DNS_ERROR_RCODE_SERVER_FAILURE 9002L
#define DNS_ERROR_RCODE_NAME_ERROR 9003L  // the name does not exist
#define DNS_ERROR_RCODE_NOT_IMPLEMENTED 9004L
#define DNS_ERROR_RCODE_REFUSED 9005L
#define DNS_INFO_NO_RECORDS 9501L  // the name exists without records of the type

enum DNS_FREE_TYPE { DnsFreeFlat = 0, DnsFreeRecordList = 1 };

struct DNS_A_DATA {
    IP4_ADDRESS IpAddress;
};
struct DNS_PTR_DATAA {
    char* pNameHost;
};

// One answer record; the list is freed with DnsRecordListFree.
struct DNS_RECORDA {
    DNS_RECORDA* pNext;
    char* pName;
    WORD wType;
    WORD wDataLength;
    DWORD Flags;
    DWORD dwTtl;
    DWORD dwReserved;
    union {
        DNS_A_DATA A;
        DNS_PTR_DATAA CNAME;
    } Data;
};

// Looks name up and returns its answer records in the order the resolver
// gave them (an alias record of the name before the address records of its
// target). 0 with *results set on success; a DNS_* or Win32 error otherwise.
// Within the calling thread's wait limits (platform/NetWaits.h) the lookup
// gives up after their lookup time (ERROR_TIMEOUT) or when their cancel event
// is set (ERROR_CANCELLED); the lookup itself then ends on its own thread.
DNS_STATUS DnsQuery_A(const char* name, WORD type, DWORD options, void* extra, DNS_RECORDA** results, void* reserved);
void DnsRecordListFree(DNS_RECORDA* list, DNS_FREE_TYPE freeType);

namespace zuvo::net {

// One answer of a resolver: an address record (ipv4 in network byte order)
// or an alias record (target).
struct DnsAnswer {
    std::string name;
    WORD type = DNS_TYPE_A;
    IP4_ADDRESS ipv4 = 0;
    std::string target;
};

// Fills answers for (name, type) and returns 0, or returns a DNS_STATUS error.
using DnsResolver = std::function<DNS_STATUS(const std::string& name, WORD type, std::vector<DnsAnswer>& answers)>;

// Replaces the resolver behind DnsQuery_A for the whole process; an empty
// function restores the host's own. Returns the previous replacement.
DnsResolver SetDnsResolver(DnsResolver resolver);

// The host's resolver (files, then name servers, as the host is set up):
// the name's canonical form first as an alias when it differs, then its
// IPv4 addresses. Only type A is answered.
DNS_STATUS HostDnsResolver(const std::string& name, WORD type, std::vector<DnsAnswer>& answers);

}  // namespace zuvo::net
