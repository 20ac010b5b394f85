#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDNSResolve.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

// Answers lookups from a small table instead of the host's resolver.
class CDNSResolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = zuvo::net::SetDnsResolver(
            [](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                if (name == "gk.service.test") {
                    answers.push_back({name, DNS_TYPE_CNAME, 0, "edge.service.test"});
                    answers.push_back({"edge.service.test", DNS_TYPE_A, htonl(0x0A000005), {}});
                    return 0;
                }
                if (name == "alias-only.test") {
                    answers.push_back({name, DNS_TYPE_CNAME, 0, "gone.test"});
                    return 0;
                }
                if (name == "zero.test") {
                    answers.push_back({name, DNS_TYPE_A, 0, {}});
                    return 0;
                }
                return DNS_ERROR_RCODE_NAME_ERROR;
            });
    }
    void TearDown() override { zuvo::net::SetDnsResolver(m_previous); }
    zuvo::net::DnsResolver m_previous;
};

TEST_F(CDNSResolveTest, ResolvesToTheFirstAddressInNetworkOrder) {
    CDNSResolve resolver;
    unsigned int address = 0;
    ASSERT_EQ(resolver.ResolveAddress("gk.service.test", address), DNS_RESOLVE_OK);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 5);
    // Host order, as the system's callers keep it.
    CDNSResolve::InvertIp(address);
    EXPECT_EQ(address, 0x0A000005u);
    // Resolving does not fill the cache.
    EXPECT_FALSE(resolver.IsAddressAlreadyResolved("gk.service.test", &address));
}

TEST_F(CDNSResolveTest, FailuresGiveNotFoundAndLeaveTheAddress) {
    CDNSResolve resolver;
    for (const char* host : {"missing.test", "alias-only.test", "zero.test"}) {
        unsigned int address = 77;
        EXPECT_EQ(resolver.ResolveAddress(host, address), DNS_RESOLVE_NOT_FOUND) << host;
        EXPECT_EQ(address, 77u) << host;
    }
    unsigned int address = 77;
    EXPECT_EQ(resolver.ResolveAddress(nullptr, address), DNS_RESOLVE_NOT_FOUND);
}

TEST_F(CDNSResolveTest, CacheIsExactAndKeepsTheLastAddress) {
    CDNSResolve writer;
    writer.AddAddressToDatabase("Cache.Test", 1);
    writer.AddAddressToDatabase("Cache.Test", 2);
    CDNSResolve reader;  // the cache belongs to the process, not the object
    unsigned int address = 99;
    EXPECT_FALSE(reader.IsAddressAlreadyResolved("cache.test", &address));
    EXPECT_EQ(address, 99u);
    ASSERT_TRUE(reader.IsAddressAlreadyResolved("Cache.Test", &address));
    EXPECT_EQ(address, 2u);
}

TEST(CDNSResolve, InvertingTwiceGivesTheStartingValue) {
    for (unsigned int v : {0u, 0x0A000005u, 0x7F000001u, 0xFFFFFFFFu, 0x12345678u}) {
        unsigned int x = v;
        CDNSResolve::InvertIp(x);
        if (v == 0x12345678u) {
            EXPECT_EQ(x, 0x78563412u);
        }
        CDNSResolve::InvertIp(x);
        EXPECT_EQ(x, v);
    }
}

}  // namespace
