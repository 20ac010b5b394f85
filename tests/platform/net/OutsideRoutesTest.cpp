// Lookups and raw connections to the outside world follow the outside-hosts
// table: a lookup of an entry's default host answers for its override, and a
// connection or datagram to an overriding address at the entry's default
// port reaches the override's port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/OutsideHosts.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

class OutsideRoutes : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_previous = zuvo::net::SetDnsResolver(
            [this](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                m_asked.push_back(name);
                answers.push_back({name, DNS_TYPE_A, htonl(0xC0000207), {}});
                return 0;
            });
    }
    void TearDown() override {
        zuvo::net::SetDnsResolver(m_previous);
        for (const std::string& name : zuvo::net::OutsideHostNames()) unsetenv(("ZUVO_HOST_" + name).c_str());
    }
    // The records of a lookup as "A name address" and "CNAME name target" lines.
    static std::vector<std::string> Lookup(const char* name, DNS_STATUS& status) {
        std::vector<std::string> lines;
        DNS_RECORDA* list = nullptr;
        status = DnsQuery_A(name, DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &list, nullptr);
        for (DNS_RECORDA* r = list; r; r = r->pNext) {
            if (r->wType == DNS_TYPE_CNAME) {
                lines.push_back(std::string("CNAME ") + r->pName + " " + r->Data.CNAME.pNameHost);
            } else {
                in_addr a{r->Data.A.IpAddress};
                lines.push_back(std::string("A ") + r->pName + " " + inet_ntoa(a));
            }
        }
        DnsRecordListFree(list, DnsFreeRecordList);
        return lines;
    }

    zuvo::net::DnsResolver m_previous;
    std::vector<std::string> m_asked;
};

TEST_F(OutsideRoutes, ALookupOfAnOutsideHostAnswersWhereTheTableSays) {
    setenv("ZUVO_HOST_SERVER", "127.0.0.9:8080", 1);
    setenv("ZUVO_HOST_WEB", "peer.test", 1);
    setenv("ZUVO_HOST_SITE", "not a host", 1);
    setenv("ZUVO_HOST_DOWNLOAD", "[::1]:8000", 1);
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        DNS_STATUS status;
        V records;
        V asked;  // what the resolver was asked
    } cases[] = {
        {"gk.zuvo.example", 0, V{"A gk.zuvo.example 127.0.0.9"}, V{}},
        {"GK.Zuvo.Example", 0, V{"A GK.Zuvo.Example 127.0.0.9"}, V{}},
        {"www.zuvo.example", 0, V{"CNAME www.zuvo.example peer.test", "A peer.test 192.0.2.7"}, V{"peer.test"}},
        {"site.zuvo.example", DNS_ERROR_RCODE_NAME_ERROR, V{}, V{}},  // never the public default
        {"download.zuvo.example", DNS_INFO_NO_RECORDS, V{}, V{}},
        {"ftp.zuvo.example", 0, V{"A ftp.zuvo.example 192.0.2.7"}, V{"ftp.zuvo.example"}},  // not pointed elsewhere
        {"gk.zuvo.example.test", 0, V{"A gk.zuvo.example.test 192.0.2.7"}, V{"gk.zuvo.example.test"}},
    };
    for (const auto& c : cases) {
        m_asked.clear();
        DNS_STATUS status = -1;
        EXPECT_EQ(Lookup(c.name, status), c.records) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(m_asked, c.asked) << c.name;
    }
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

TEST_F(OutsideRoutes, ConnectionsAndDatagramsToAnOverridingAddressReachItsPort) {
    zuvo::net::HostPort ftp;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kFtp, ftp));
    const sockaddr_in atDefaultPort = Loopback(ftp.port);

    // TCP: a listener on a port of its own receives the connection to the default port.
    SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    sockaddr_in bound = Loopback(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&bound), static_cast<int>(sizeof bound)), 0);
    socklen_t len = sizeof bound;
    ASSERT_EQ(::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&bound), &len), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    setenv("ZUVO_HOST_FTP", ("127.0.0.1:" + std::to_string(ntohs(bound.sin_port))).c_str(), 1);
    SOCKET client = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ASSERT_EQ(
        connect(client, reinterpret_cast<const sockaddr*>(&atDefaultPort), static_cast<int>(sizeof atDefaultPort)), 0)
        << WSAGetLastError();
    SOCKET served = accept(listener, nullptr, nullptr);
    EXPECT_NE(served, INVALID_SOCKET);
    closesocket(served);
    closesocket(client);
    closesocket(listener);

    // UDP: the same for a datagram.
    SOCKET receiver = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
    bound = Loopback(0);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&bound), static_cast<int>(sizeof bound)), 0);
    len = sizeof bound;
    ASSERT_EQ(::getsockname(static_cast<int>(receiver), reinterpret_cast<sockaddr*>(&bound), &len), 0);
    setenv("ZUVO_HOST_FTP", ("127.0.0.1:" + std::to_string(ntohs(bound.sin_port))).c_str(), 1);
    SOCKET sender = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
    ASSERT_EQ(sendto(sender, "ping", 4, 0, reinterpret_cast<const sockaddr*>(&atDefaultPort),
                     static_cast<int>(sizeof atDefaultPort)),
              4);
    WSAPOLLFD ready{receiver, POLLIN, 0};
    ASSERT_EQ(WSAPoll(&ready, 1, 5000), 1);
    char buf[8] = {};
    EXPECT_EQ(recv(receiver, buf, static_cast<int>(sizeof buf), 0), 4);
    EXPECT_STREQ(buf, "ping");
    closesocket(sender);
    closesocket(receiver);
}

TEST_F(OutsideRoutes, AnotherAddressAtTheDefaultPortIsLeftAlone) {
    zuvo::net::HostPort ftp;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kFtp, ftp));
    // Listening on every address: a route taken in error would be accepted.
    SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    sockaddr_in bound = Loopback(0);
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&bound), static_cast<int>(sizeof bound)), 0);
    socklen_t len = sizeof bound;
    ASSERT_EQ(::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&bound), &len), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    setenv("ZUVO_HOST_FTP", ("127.0.0.1:" + std::to_string(ntohs(bound.sin_port))).c_str(), 1);
    sockaddr_in other = Loopback(ftp.port);
    other.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2, not the override
    SOCKET client = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&other), static_cast<int>(sizeof other)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(client);
    closesocket(listener);
}

// A listener on a loopback port of its own.
struct RouteListener {
    RouteListener() {
        sock = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        sockaddr_in bound = Loopback(0);
        ok = bind(sock, reinterpret_cast<sockaddr*>(&bound), static_cast<int>(sizeof bound)) == 0;
        socklen_t len = sizeof bound;
        ok = ok && ::getsockname(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&bound), &len) == 0 &&
             listen(sock, 4) == 0;
        port = ntohs(bound.sin_port);
    }
    ~RouteListener() { closesocket(sock); }
    // Whether a connection waits to be accepted (taken if so).
    bool Took() {
        WSAPOLLFD ready{sock, POLLIN, 0};
        if (WSAPoll(&ready, 1, 0) != 1) return false;
        closesocket(accept(sock, nullptr, nullptr));
        return true;
    }
    SOCKET sock = INVALID_SOCKET;
    uint16_t port = 0;
    bool ok = false;
};

// The hosts file that routes connections is the one of the machine root in
// use: a process that changes its root (tests do; tools may) is routed by
// the new root's file from its next connection on, and by the first one's
// again when it changes back.
TEST_F(OutsideRoutes, ConnectionsFollowTheHostsFileOfTheMachineRootInUse) {
    zuvo::net::HostPort ftp;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kFtp, ftp));
    RouteListener first, second;
    ASSERT_TRUE(first.ok && second.ok);
    auto writeHosts = [](const std::string& root, uint16_t port) {
        std::filesystem::create_directories(root + "/machine");
        std::ofstream(root + "/machine/hosts.ini") << "[hosts]\nFTP=127.0.0.1:" << port << "\n";
    };
    auto connectToDefault = [&] {
        const sockaddr_in atDefaultPort = Loopback(ftp.port);
        SOCKET client = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        const int result = connect(client, reinterpret_cast<const sockaddr*>(&atDefaultPort),
                                   static_cast<int>(sizeof atDefaultPort));
        closesocket(client);
        return result == 0;
    };
    writeHosts(m_root.Path(), first.port);
    ASSERT_TRUE(connectToDefault());
    EXPECT_TRUE(first.Took());
    {
        zuvo::test::MachineRoot other;
        writeHosts(other.Path(), second.port);
        ASSERT_TRUE(connectToDefault());
        EXPECT_TRUE(second.Took());
        EXPECT_FALSE(first.Took());
    }
    ASSERT_TRUE(connectToDefault());
    EXPECT_TRUE(first.Took());
    EXPECT_FALSE(second.Took());
}

}  // namespace
