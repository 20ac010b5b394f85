// CIPAddr::ResolveDNS honours its time-out: a resolver that does not answer
// in time counts as failed, and the caller is back by then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CIPAddr.h"
#include "MachineRootFixture.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

// Answers "slow.test" only when released (or after half a minute), every
// other name at once. The lookup that outlasts its time-out goes on in a
// thread the caller no longer waits for: the state that thread uses is
// shared with it, not the fixture's, and the fixture ends only after that
// thread has left the resolver, so nothing of the test outlives it.
class SlowResolver : public zuvo::test::MachineRootTest {
protected:
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        int inside = 0;  // lookups waiting in the resolver
    };

    void SetUp() override {
        m_previous = zuvo::net::SetDnsResolver(
            [gate = m_gate](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                if (name == "slow.test") {
                    std::unique_lock<std::mutex> hold(gate->lock);
                    ++gate->inside;
                    gate->changed.wait_for(hold, std::chrono::seconds(30), [&] { return gate->released; });
                    --gate->inside;
                    gate->changed.notify_all();
                }
                answers.push_back({name, DNS_TYPE_A, htonl(0x0A000007), {}});
                return 0;
            });
    }
    void TearDown() override {
        Release();
        {
            std::unique_lock<std::mutex> hold(m_gate->lock);
            EXPECT_TRUE(m_gate->changed.wait_for(hold, std::chrono::seconds(30), [&] { return m_gate->inside == 0; }));
        }
        zuvo::net::SetDnsResolver(m_previous);
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_gate->lock);
        m_gate->released = true;
        m_gate->changed.notify_all();
    }
    bool Released() {
        std::lock_guard<std::mutex> hold(m_gate->lock);
        return m_gate->released;
    }

    zuvo::net::DnsResolver m_previous;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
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
