/*
 * Checks the Winsock calls and the DNS lookup against real loopback sockets and the host's own
 * errors. The socket tests pass values that the layer must turn into Winsock results: versions,
 * errno codes, closed handles and a port used again. The lookup tests put a scripted resolver
 * behind DnsQuery_A, so they need no network, while the last test calls the host's resolver
 * directly. The start-up count and the installed resolver outlive a single call, so each test that
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

TEST(Winsock, StartUpGrantsAtMostTwoTwoAndCountsCleanUps) {
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    // Three starts succeeded and the refused 0.9 request added nothing, so three clean-ups balance
    // them and a fourth has none left to undo. A start left open by earlier code in the process
    // would make that fourth one succeed.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

// Several host errors may share one code: a write to a broken pipe reads as a reset, and a closed
// descriptor (EBADF) as not a socket. EINPROGRESS becomes WSAEWOULDBLOCK, which is what Winsock
// reports for a non-blocking connect under way.
TEST(Winsock, HostErrorsMapToTheirWsaCodes) {
    struct Case {
        int err;
        int wsa;
    } cases[] = {
        {0, 0},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ETIMEDOUT, WSAETIMEDOUT},
        {EBADF, WSAENOTSOCK},
        {ENOTSOCK, WSAENOTSOCK},
        {EADDRINUSE, WSAEADDRINUSE},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {ENOSPC, WSASYSCALLFAILURE},
    };
    for (const auto& c : cases) EXPECT_EQ(ZuvoWsaErrorFromErrno(c.err), c.wsa) << std::strerror(c.err);
}

TEST(Winsock, CallsOnAClosedOrInvalidSocketReportNotASocket) {
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(closesocket(s), 0);
    char buf[4] = {};
    // The closed handle keeps its old number, so nothing may open a descriptor before these calls,
    // or the number could name something live.
    for (SOCKET bad : {s, INVALID_SOCKET}) {
        EXPECT_EQ(send(bad, buf, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        EXPECT_EQ(recv(bad, buf, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
    // The host's poll() skips negative descriptors and counts nothing for them; here the invalid
    // entry has to count as one with an event.
    WSAPOLLFD p{INVALID_SOCKET, POLLIN, 0};
    EXPECT_EQ(WSAPoll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLNVAL);
}

TEST(Winsock, PortOfAClosedListenerCanBeBoundAgainAfterAConnection) {
    SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), static_cast<int>(sizeof a)), 0);
    // The bind asked for port 0, so the system chose one; reading it back into the address lets
    // the connect and the later bind use the same port.
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&a), &len), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    SOCKET client = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), static_cast<int>(sizeof a)), 0);
    SOCKET served = accept(listener, nullptr, nullptr);
    ASSERT_NE(served, INVALID_SOCKET);
    // The server closes first, so its side of the connection waits out the close.
    closesocket(served);
    closesocket(listener);
    closesocket(client);
    SOCKET again = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    // No socket option is set here, so the layer itself has to let the bind past the connection
    // still waiting out its close.
    EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&a), static_cast<int>(sizeof a)), 0) << WSAGetLastError();
    closesocket(again);
}

class DnsQuery : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = zuvo::net::SetDnsResolver(
            [](const std::string& name, WORD type, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                if (type != DNS_TYPE_A) return DNS_ERROR_RCODE_NOT_IMPLEMENTED;
                if (name != "www.example.test") return DNS_ERROR_RCODE_NAME_ERROR;
                answers.push_back({name, DNS_TYPE_CNAME, 0, "edge.example.test"});
                answers.push_back({"edge.example.test", DNS_TYPE_A, htonl(0xC0000201), {}});
                return 0;
            });
    }
    void TearDown() override { zuvo::net::SetDnsResolver(m_previous); }
    zuvo::net::DnsResolver m_previous;
};

TEST_F(DnsQuery, AnswersComeInTheResolversOrder) {
    DNS_RECORDA* list = nullptr;
    ASSERT_EQ(DnsQuery_A("www.example.test", DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &list, nullptr), 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->wType, DNS_TYPE_CNAME);
    EXPECT_STREQ(list->pName, "www.example.test");
    EXPECT_STREQ(list->Data.CNAME.pNameHost, "edge.example.test");
    ASSERT_TRUE(list->pNext);
    EXPECT_EQ(list->pNext->wType, DNS_TYPE_A);
    EXPECT_STREQ(list->pNext->pName, "edge.example.test");
    EXPECT_EQ(list->pNext->Data.A.IpAddress, htonl(0xC0000201));
    EXPECT_EQ(list->pNext->pNext, nullptr);
    DnsRecordListFree(list, DnsFreeRecordList);
}

TEST_F(DnsQuery, FailuresAreReportedWithoutAList) {
    // Starts as a non-null dummy, so the null check below proves that a failed query overwrites
    // the pointer.
    DNS_RECORDA* list = reinterpret_cast<DNS_RECORDA*>(1);
    EXPECT_EQ(DnsQuery_A("nothing.test", DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &list, nullptr),
              DNS_ERROR_RCODE_NAME_ERROR);
    EXPECT_EQ(list, nullptr);
    // The scripted resolver would answer a name error for an empty name, so this different code
    // shows that DnsQuery_A's own answer wins.
    EXPECT_EQ(DnsQuery_A("", DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &list, nullptr),
              static_cast<DNS_STATUS>(ERROR_INVALID_PARAMETER));
}

TEST(HostDnsResolver, FindsLocalhostAndReportsUnknownNames) {
    std::vector<zuvo::net::DnsAnswer> answers;
    ASSERT_EQ(zuvo::net::HostDnsResolver("localhost", DNS_TYPE_A, answers), 0);
    bool loopback = false;
    for (const auto& a : answers) loopback = loopback || (a.type == DNS_TYPE_A && a.ipv4 == htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(loopback);
    // Without this the localhost answers would still be there and the final emptiness check would
    // fail.
    answers.clear();
    // The reserved top-level name never resolves.
    EXPECT_NE(zuvo::net::HostDnsResolver("no-such-host.invalid", DNS_TYPE_A, answers), 0);
    EXPECT_TRUE(answers.empty());
}

}  // namespace
