#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "CClassFactory.h"
#include "FreePort.h"
#include "IZuvoSocket.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

namespace {

using namespace std::chrono_literals;

const DWORD kLoopbackHostOrder = 0x7F000001;  // 127.0.0.1 as a number
const DWORD kLoopbackNetOrder = htonl(kLoopbackHostOrder);

std::unique_ptr<IZuvoSocket> MakeSocket() {
    return std::unique_ptr<IZuvoSocket>(
        dynamic_cast<IZuvoSocket*>(CClassFactory::GetInterface(EInterfaceType::Socket)));
}

// Connects a fresh TCP socket to the loopback port, retrying until the
// server listens (its Listen binds and accepts in one call).
std::unique_ptr<IZuvoSocket> ConnectWhenListening(WORD port) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto s = MakeSocket();
        s->InitializeSocket(SOCKET_TYPE_TCP);
        if (s->Connect(kLoopbackNetOrder, port)) return s;
        std::this_thread::sleep_for(5ms);
    }
    return nullptr;
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// The server side of a test: accepts one connection through IZuvoSocket.
struct OneShotServer {
    WORD port = zuvo::test::FreePort();
    std::unique_ptr<IZuvoSocket> socket = MakeSocket();
    std::future<bool> accepted;

    OneShotServer() {
        socket->InitializeSocket(SOCKET_TYPE_TCP);
        EXPECT_TRUE(socket->PrepareForListen(port));
        accepted = std::async(std::launch::async, [this] { return socket->Listen(); });
    }
};

TEST(CZuvoSocket, TcpExchangeOnLoopbackWithASingleConnectionListen) {
    OneShotServer server;
    auto client = ConnectWhenListening(server.port);
    ASSERT_TRUE(client);
    ASSERT_EQ(server.accepted.wait_for(5s), std::future_status::ready);
    ASSERT_TRUE(server.accepted.get());
    // The listening socket is gone: nobody else gets in.
    auto late = MakeSocket();
    late->InitializeSocket(SOCKET_TYPE_TCP);
    EXPECT_FALSE(late->Connect(kLoopbackNetOrder, server.port));
    EXPECT_EQ(late->GetLastError(), SOCKET_ERR_CONN_REFUSED);

    EXPECT_EQ(client->Send("hello", 5), 5);
    char buf[16] = {};
    EXPECT_EQ(server.socket->Read(buf, sizeof buf, 2000), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(server.socket->Send("ok", 2), 2);
    EXPECT_EQ(client->Read(buf, sizeof buf, 2000), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    // The peer's close reads as 0 bytes.
    server.socket->Close();
    EXPECT_EQ(client->Read(buf, sizeof buf, 2000), 0);
}

TEST(CZuvoSocket, UdpDatagramToTheLoopbackAddressInHostOrder) {
    WORD port = zuvo::test::FreePort(SOCK_DGRAM);
    auto receiver = MakeSocket();
    receiver->InitializeSocket(SOCKET_TYPE_UDP);
    ASSERT_TRUE(receiver->PrepareForListen(port));
    auto sender = MakeSocket();
    sender->InitializeSocket(SOCKET_TYPE_UDP);
    EXPECT_EQ(sender->SendTo("datagram", 8, kLoopbackHostOrder, port), 8);
    char buf[32] = {};
    EXPECT_EQ(receiver->Read(buf, sizeof buf, 2000), 8);
    EXPECT_EQ(std::string(buf, 8), "datagram");
}

TEST(CZuvoSocket, TimedReadAndWaitEndWithTimeOutWhenNothingArrives) {
    WORD port = zuvo::test::FreePort(SOCK_DGRAM);
    auto s = MakeSocket();
    s->InitializeSocket(SOCKET_TYPE_UDP);
    ASSERT_TRUE(s->PrepareForListen(port));
    char buf[8];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s->Read(buf, sizeof buf, 200), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(s->GetLastError(), SOCKET_ERR_TIMEOUT);
    EXPECT_EQ(s->WaitForData(50), SOCKET_ERR_TIMEOUT);

    // With data pending the wait ends at once.
    auto sender = MakeSocket();
    sender->InitializeSocket(SOCKET_TYPE_UDP);
    ASSERT_EQ(sender->SendTo("x", 1, kLoopbackHostOrder, port), 1);
    EXPECT_EQ(s->WaitForData(5000), SOCKET_ERR_SUCCESS);
    EXPECT_EQ(s->WaitForData(0), SOCKET_ERR_SUCCESS);
}

TEST(CZuvoSocket, OperationsWithoutASocketFailAtOnce) {
    auto s = MakeSocket();
    char buf[4];
    EXPECT_FALSE(s->IsSocketValid());
    EXPECT_EQ(s->Send("x", 1), -1);
    EXPECT_EQ(s->SendTo("x", 1, kLoopbackHostOrder, 9), -1);
    EXPECT_EQ(s->Read(buf, sizeof buf, 1000), -1);
    EXPECT_FALSE(s->Connect(kLoopbackNetOrder, 9));
    EXPECT_EQ(s->WaitForData(1000), SOCKET_ERR_GENERAL);
    EXPECT_FALSE(s->PrepareForListen(0));
    EXPECT_TRUE(s->Listen());
    s->Close();  // closing nothing is harmless
}

TEST(CZuvoSocket, InitializingAgainClosesTheEarlierSocket) {
    auto s = MakeSocket();
    int before = OpenDescriptors();
    s->InitializeSocket(SOCKET_TYPE_TCP);
    s->InitializeSocket(SOCKET_TYPE_UDP);
    EXPECT_TRUE(s->IsSocketValid());
    EXPECT_EQ(OpenDescriptors(), before + 1);
    s->Close();
    EXPECT_FALSE(s->IsSocketValid());
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CZuvoSocket, RefusedConnectionMapsToRefused) {
    WORD port = zuvo::test::FreePort();
    auto s = MakeSocket();
    s->InitializeSocket(SOCKET_TYPE_TCP);
    EXPECT_FALSE(s->Connect(kLoopbackNetOrder, port));
    EXPECT_EQ(s->GetLastError(), SOCKET_ERR_CONN_REFUSED);
}

TEST(CZuvoSocket, ResetConnectionMapsToReset) {
    // A plain host listener, so that the server can abort its side.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = kLoopbackNetOrder;
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    auto client = MakeSocket();
    client->InitializeSocket(SOCKET_TYPE_TCP);
    ASSERT_TRUE(client->Connect(kLoopbackNetOrder, ntohs(a.sin_port)));
    int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // A linger time of 0 makes the close send a reset.
    linger abort{1, 0};
    ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    ::close(peer);
    ::close(listener);

    char buf[4];
    EXPECT_EQ(client->Read(buf, sizeof buf, 2000), -1);
    EXPECT_EQ(client->GetLastError(), SOCKET_ERR_CONN_RESET);
}

TEST(CZuvoSocket, CloseFromAnotherThreadEndsABlockedRead) {
    OneShotServer server;
    auto client = ConnectWhenListening(server.port);
    ASSERT_TRUE(client);
    ASSERT_TRUE(server.accepted.get());
    auto reading = std::async(std::launch::async, [&] {
        char buf[4];
        return client->Read(buf, sizeof buf, 0);
    });
    EXPECT_EQ(reading.wait_for(100ms), std::future_status::timeout);
    client->Close();
    ASSERT_EQ(reading.wait_for(5s), std::future_status::ready);
    EXPECT_LE(reading.get(), 0);
}

TEST(CZuvoSocket, GetDnsTakesTheFirstAddressRecordAfterAnAlias) {
    zuvo::net::DnsResolver previous = zuvo::net::SetDnsResolver(
        [](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
            if (name == "alias.test") {
                answers.push_back({name, DNS_TYPE_CNAME, 0, "target.test"});
                answers.push_back({"target.test", DNS_TYPE_A, htonl(0x0A000005), {}});
                answers.push_back({"target.test", DNS_TYPE_A, htonl(0x0A000006), {}});
                return 0;
            }
            if (name == "only-alias.test") {
                answers.push_back({name, DNS_TYPE_CNAME, 0, "nowhere.test"});
                return 0;
            }
            return DNS_ERROR_RCODE_NAME_ERROR;
        });
    auto s = MakeSocket();
    DWORD address = 0;
    EXPECT_TRUE(s->GetDns("alias.test", address));
    EXPECT_EQ(address, htonl(0x0A000005));
    address = 123;
    EXPECT_FALSE(s->GetDns("only-alias.test", address));
    EXPECT_FALSE(s->GetDns("missing.test", address));
    EXPECT_FALSE(s->GetDns(nullptr, address));
    EXPECT_EQ(address, 123u);
    zuvo::net::SetDnsResolver(previous);
}

TEST(CZuvoSocket, GetDnsAsksTheHostResolver) {
    auto s = MakeSocket();
    DWORD address = 0;
    ASSERT_TRUE(s->GetDns("localhost", address));
    EXPECT_EQ(address, kLoopbackNetOrder);
}

}  // namespace
