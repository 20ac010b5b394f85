// CIPAddr::ResolveDNS honours its time-out: a resolver that does not answer
// in time counts as failed, and the caller is back by then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CIPAddr.h"
#include "MachineRootFixture.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

// Answers "slow.test" only when released (or after half a minute), every
// other name at once.
class SlowResolver : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_previous = zuvo::net::SetDnsResolver(
            [this](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                if (name == "slow.test") {
                    std::unique_lock<std::mutex> hold(m_lock);
                    m_released.wait_for(hold, std::chrono::seconds(30), [this] { return m_release; });
                }
                answers.push_back({name, DNS_TYPE_A, htonl(0x0A000007), {}});
                return 0;
            });
    }
    void TearDown() override {
        Release();
        zuvo::net::SetDnsResolver(m_previous);
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_release = true;
        m_released.notify_all();
    }
    bool Released() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_release;
    }

    zuvo::net::DnsResolver m_previous;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_release = false;
};

TEST_F(SlowResolver, LookupThatOutlastsTheTimeOutFailsAndLeavesTheAddress) {
    struct Case {
        const char* host;
        unsigned timeoutMs;
        DNSResolveErrorCode expected;
        unsigned char first;  // of the address afterwards
    } cases[] = {
        {"slow.test", 200, DNS_RESOLVE_NOT_FOUND, 1},
        {"fast.test", 200, DNS_RESOLVE_OK, 10},
        {"other-fast.test", 0, DNS_RESOLVE_OK, 10},  // no time-out: the resolver's own rules
    };
    for (const Case& c : cases) {
        CIPAddr address;
        address.SetIPAddress(1, 2, 3, 4);
        EXPECT_EQ(address.ResolveDNS(c.host, c.timeoutMs, false), c.expected) << c.host;
        const unsigned char(&bytes)[8] = address;
        EXPECT_EQ(bytes[0], c.first) << c.host;
        // Back before the slow answer came.
        EXPECT_FALSE(Released()) << c.host;
    }
    // The lookup left behind ends on its own once the resolver answers.
    Release();
}

}  // namespace
