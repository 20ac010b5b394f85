#include "platform/WinsockDns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "OutsideRoutes.h"
#include "platform/Uplink.h"
#include "platform/NetWaits.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

std::mutex g_resolverLock;
zuvo::net::DnsResolver& Replacement() {
    // Never destroyed: a lookup may still run on a detached thread at exit.
    static auto* r = new zuvo::net::DnsResolver;
    return *r;
}

// Lookups given up on by their caller may still run on their threads; no
// more than this many at once, so that a resolver that never answers cannot
// gather threads without end (further bounded lookups fail at once).
constexpr int kMaxStrandedLookups = 8;
std::atomic<int> g_lookupsRunning{0};

// One lookup run on a thread of its own, shared by the thread and the
// caller, so that a caller who stops waiting leaves nothing dangling.
struct Lookup {
    std::string name;
    WORD type = DNS_TYPE_A;
    zuvo::net::DnsResolver resolver;
    std::vector<zuvo::net::DnsAnswer> answers;
    DNS_STATUS status = 0;
    int doneFd = -1;
    ~Lookup() {
        if (doneFd >= 0) close(doneFd);
    }
};

DNS_STATUS RunResolver(const zuvo::net::DnsResolver& resolver, const std::string& name, WORD type,
                       std::vector<zuvo::net::DnsAnswer>& answers) {
    return resolver ? resolver(name, type, answers) : zuvo::net::HostDnsResolver(name, type, answers);
}

// Runs the resolver within the thread's lookup limit and cancel event.
DNS_STATUS BoundedResolve(const zuvo::net::DnsResolver& resolver, const std::string& name, WORD type,
                          std::vector<zuvo::net::DnsAnswer>& answers) {
    const zuvo::net::WaitLimits& limits = *zuvo::net::CurrentWaitLimits();
    const int cancelFd = zuvo::net::CurrentCancelFd();
    if (zuvo::net::CancelRequested()) return static_cast<DNS_STATUS>(ERROR_CANCELLED);
    auto lookup = std::make_shared<Lookup>();
    lookup->name = name;
    lookup->type = type;
    lookup->resolver = resolver;
    lookup->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (lookup->doneFd < 0) return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
    if (g_lookupsRunning.fetch_add(1) >= kMaxStrandedLookups) {
        --g_lookupsRunning;
        return static_cast<DNS_STATUS>(ERROR_TIMEOUT);
    }
    try {
        std::thread([lookup] {
            lookup->status = RunResolver(lookup->resolver, lookup->name, lookup->type, lookup->answers);
            --g_lookupsRunning;
            uint64_t one = 1;
            ssize_t r = write(lookup->doneFd, &one, sizeof one);
            (void)r;
        }).detach();
    } catch (...) {
        --g_lookupsRunning;
        return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
    }
    const uint64_t deadline = limits.lookupMs ? zuvo::net::NetNowMs() + limits.lookupMs : 0;
    for (;;) {
        int timeout = -1;
        if (deadline) {
            uint64_t now = zuvo::net::NetNowMs();
            if (now >= deadline) return static_cast<DNS_STATUS>(ERROR_TIMEOUT);
            timeout = static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX));
        }
        pollfd p[2] = {{lookup->doneFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        int r = ::poll(p, cancelFd >= 0 ? 2 : 1, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
        if (p[0].revents & POLLIN) break;
        if (cancelFd >= 0 && (p[1].revents & POLLIN)) return static_cast<DNS_STATUS>(ERROR_CANCELLED);
    }
    // The thread wrote its results before it signalled; reading the signal
    // (not only seeing it) orders them for ThreadSanitizer too.
    uint64_t signalled = 0;
    [[maybe_unused]] ssize_t n = read(lookup->doneFd, &signalled, sizeof signalled);
    for (auto& a : lookup->answers) answers.push_back(std::move(a));
    return lookup->status;
}

char* CopyText(const std::string& s) {
    char* p = new (std::nothrow) char[s.size() + 1];
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace

namespace zuvo::net {

DnsResolver SetDnsResolver(DnsResolver resolver) {
    std::lock_guard<std::mutex> g(g_resolverLock);
    DnsResolver previous = std::move(Replacement());
    Replacement() = std::move(resolver);
    return previous;
}

DNS_STATUS HostDnsResolver(const std::string& name, WORD type, std::vector<DnsAnswer>& answers) {
    if (type != DNS_TYPE_A) return DNS_ERROR_RCODE_NOT_IMPLEMENTED;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        switch (rc) {
        case EAI_NONAME: return DNS_ERROR_RCODE_NAME_ERROR;
#ifdef EAI_NODATA
        case EAI_NODATA: return DNS_INFO_NO_RECORDS;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return DNS_INFO_NO_RECORDS;
#endif
        case EAI_AGAIN: return static_cast<DNS_STATUS>(ERROR_TIMEOUT);
        case EAI_MEMORY: return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
        default: return DNS_ERROR_RCODE_SERVER_FAILURE;
        }
    }
    std::string owner = name;
    if (list && list->ai_canonname &&
        !zuvo::text::EqualsNoCase(zuvo::text::Widen(list->ai_canonname), zuvo::text::Widen(name))) {
        answers.push_back(DnsAnswer{name, DNS_TYPE_CNAME, 0, list->ai_canonname});
        owner = list->ai_canonname;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        IP4_ADDRESS ip = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (const auto& known : answers) seen = seen || (known.type == DNS_TYPE_A && known.ipv4 == ip);
        if (!seen) answers.push_back(DnsAnswer{owner, DNS_TYPE_A, ip, {}});
    }
    freeaddrinfo(list);
    return answers.empty() ? DNS_INFO_NO_RECORDS : 0;
}

}  // namespace zuvo::net

// The address every outside name has behind a simulated world: from the
// block kept for network tests, so it never reaches a real host.
constexpr const char* kWorldStandIn = "198.18.0.1";

DNS_STATUS DnsQuery_A(const char* name, WORD type, DWORD, void*, DNS_RECORDA** results, void*) {
    if (!name || !*name || !results) return static_cast<DNS_STATUS>(ERROR_INVALID_PARAMETER);
    *results = nullptr;
    zuvo::net::DnsResolver resolver;
    {
        std::lock_guard<std::mutex> g(g_resolverLock);
        resolver = Replacement();
    }
    std::vector<zuvo::net::DnsAnswer> answers;
    // The outside world's hosts answer where the outside-hosts table points
    // them: an address stands for itself, a name is looked up in their place
    // and shown as the queried name's alias.
    std::string lookup = name;
    switch (zuvo::net::RouteOutsideName(name, lookup)) {
    case zuvo::net::NameRoute::Unusable: return DNS_ERROR_RCODE_NAME_ERROR;
    case zuvo::net::NameRoute::Unchanged: break;
    case zuvo::net::NameRoute::Routed: {
        in_addr literal;
        if (!lookup.empty() && lookup.front() == '[') return DNS_INFO_NO_RECORDS;  // IPv6 only
        if (inet_pton(AF_INET, lookup.c_str(), &literal) == 1) {
            if (type != DNS_TYPE_A) return DNS_INFO_NO_RECORDS;
            answers.push_back(zuvo::net::DnsAnswer{name, DNS_TYPE_A, literal.s_addr, {}});
        } else {
            answers.push_back(zuvo::net::DnsAnswer{name, DNS_TYPE_CNAME, 0, lookup});
        }
        break;
    }
    }
    // On a simulated machine names of the outside are asked of the DNS
    // server behind its adapters: none answers without a network or an
    // uplink; behind a world every name stands for the world's one server,
    // reached through a stand-in address that connections take there.
    if ((answers.empty() || answers.front().type == DNS_TYPE_CNAME) && !zuvo::sim::IsLoopbackHost(lookup)) {
        zuvo::sim::Uplink up = zuvo::sim::CurrentUplink();
        if (up.kind == zuvo::sim::UplinkKind::NoNetwork || up.kind == zuvo::sim::UplinkKind::NoUplink)
            return static_cast<DNS_STATUS>(ERROR_TIMEOUT);
        if (up.kind == zuvo::sim::UplinkKind::World) {
            if (type != DNS_TYPE_A) return DNS_INFO_NO_RECORDS;
            in_addr standIn{};
            inet_pton(AF_INET, kWorldStandIn, &standIn);
            answers.push_back(zuvo::net::DnsAnswer{lookup, DNS_TYPE_A, standIn.s_addr, {}});
        }
    }
    if (answers.empty() || answers.front().type == DNS_TYPE_CNAME) {
        const zuvo::net::WaitLimits* limits = zuvo::net::CurrentWaitLimits();
        DNS_STATUS status = limits && (limits->lookupMs || limits->cancel)
                                ? BoundedResolve(resolver, lookup, type, answers)
                                : RunResolver(resolver, lookup, type, answers);
        if (status != 0) return status;
    }
    if (answers.empty()) return DNS_INFO_NO_RECORDS;

    DNS_RECORDA* head = nullptr;
    DNS_RECORDA** tail = &head;
    for (const auto& a : answers) {
        auto* r = new (std::nothrow) DNS_RECORDA{};
        if (!r) {
            DnsRecordListFree(head, DnsFreeRecordList);
            return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
        }
        *tail = r;
        tail = &r->pNext;
        r->pName = CopyText(a.name);
        r->wType = a.type;
        if (a.type == DNS_TYPE_CNAME) {
            r->Data.CNAME.pNameHost = CopyText(a.target);
            r->wDataLength = sizeof(DNS_PTR_DATAA);
        } else {
            r->Data.A.IpAddress = a.ipv4;
            r->wDataLength = sizeof(DNS_A_DATA);
        }
        if (!r->pName || (a.type == DNS_TYPE_CNAME && !r->Data.CNAME.pNameHost)) {
            DnsRecordListFree(head, DnsFreeRecordList);
            return static_cast<DNS_STATUS>(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    *results = head;
    return 0;
}

void DnsRecordListFree(DNS_RECORDA* list, DNS_FREE_TYPE) {
    while (list) {
        DNS_RECORDA* next = list->pNext;
        delete[] list->pName;
        if (list->wType == DNS_TYPE_CNAME) delete[] list->Data.CNAME.pNameHost;
        delete list;
        list = next;
    }
}
