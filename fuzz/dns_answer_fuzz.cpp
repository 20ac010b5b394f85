// Name lookups answer with records the resolver was given by name servers:
// whatever records come back (aliases, addresses, names of any length, in
// any order, or an error), the walk to the first address, the process's
// resolver cache and the address class must keep to them. The input encodes
// the resolver's status, the looked-up name and the answer records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CDNSResolve.h"
#include "CIPAddr.h"
#include "platform/WinsockDns.h"
#include "support/FuzzRoot.h"

namespace {

// The bytes of one input, taken from the front.
struct Reader {
    const uint8_t* p;
    size_t left;
    uint8_t Byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    std::string Text() {
        size_t n = Byte() % 48;
        if (n > left) n = left;
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
};

thread_local std::vector<zuvo::net::DnsAnswer> t_answers;
thread_local DNS_STATUS t_status = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The DNS cache file lives in the process's machine root.
    zuvo::fuzz::FuzzRoot::Path();
    zuvo::net::SetDnsResolver([](const std::string&, WORD, std::vector<zuvo::net::DnsAnswer>& answers) {
        answers = t_answers;
        return t_status;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t flags = in.Byte();
    t_status = (flags & 1) ? DNS_ERROR_RCODE_NAME_ERROR : 0;
    std::string host = in.Text();
    t_answers.clear();
    while (in.left > 0 && t_answers.size() < 16) {
        zuvo::net::DnsAnswer a;
        a.type = (in.Byte() & 1) ? DNS_TYPE_CNAME : DNS_TYPE_A;
        a.name = in.Text();
        if (a.type == DNS_TYPE_A) {
            for (int i = 0; i < 4; ++i) a.ipv4 = (a.ipv4 << 8) | in.Byte();
        } else {
            a.target = in.Text();
        }
        t_answers.push_back(a);
    }
    CDNSResolve resolver;
    unsigned int address = 0;
    resolver.ResolveAddress(host.c_str(), address);
    CIPAddr ip;
    // Without a time-out the resolver runs on this thread, where the answers
    // of this input were set.
    ip.ResolveDNS(host.c_str(), 0, (flags & 2) != 0);
    return 0;
}
