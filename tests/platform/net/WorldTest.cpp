// The product's traffic to the outside on a simulated machine: it reaches
// the loopback server that plays the world behind the joined access point,
// and fails as a client there would without a network or an uplink.
// Loopback traffic is never touched.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "platform/Internet.h"
#include "platform/MachineModel.h"
#include "platform/Uplink.h"
#include "platform/WinError.h"
#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

using zuvo::test::HttpFixture;

namespace {

using namespace zuvo::sim;

class World : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        std::string scenario = R"({
          "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30"}],
          "accessPoints": [
            {"ssid": "Open", "bssid": "02:00:00:00:01:01", "world": "internet"},
            {"ssid": "Portal", "bssid": "02:00:00:00:02:01", "world": "captive"},
            {"ssid": "Dead", "bssid": "02:00:00:00:03:01", "world": "none"}],
          "worlds": {"internet": "127.0.0.1:)" +
                               std::to_string(m_internet.Port()) + R"(", "captive": "127.0.0.1:)" +
                               std::to_string(m_captive.Port()) + R"("}
        })";
        std::string path = m_root.Path() + "/scenario.json";
        std::ofstream(path) << scenario;
        std::string error;
        ASSERT_TRUE(LoadScenario(path, error)) << error;
    }

    // Joins the access point (empty: leaves every network), with a lease.
    static void Join(const std::string& bssid) {
        ASSERT_TRUE(Update([&](Model& m) {
            Adapter& a = m.adapters[0];
            a.state = 0;
            a.haveLease = false;
            if (bssid.empty()) return true;
            a.state = 3;
            ParseMac(bssid, a.bssid);
            a.haveLease = true;
            a.lease = {"10.1.0.100", "255.255.255.0", "10.1.0.1", "10.1.0.1", 1, 2};
            return true;
        }));
    }

    // GETs http://host/path; the status code, or the WinINet error.
    DWORD Get(const char16_t* host, uint16_t port, const char16_t* path) {
        try {
            std::unique_ptr<CHttpConnection> c(m_session.GetHttpConnection(host, port));
            std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, path, nullptr, 1, nullptr,
                                                        nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
            f->SendRequest();
            DWORD status = 0;
            f->QueryInfoStatusCode(status);
            return status;
        } catch (const CInternetException& e) {
            return e.m_dwError;
        }
    }

    HttpFixture m_internet, m_captive;
    CInternetSession m_session{u"Zuvo"};
};

TEST_F(World, WebRequestsReachTheWorldBehindTheJoinedAccessPointOrFailAsThereWouldBe) {
    struct Case {
        const char* bssid;  // empty: not joined
        DWORD result;       // HTTP status or WinINet error
        HttpFixture* server;
    };
    Case cases[] = {
        {"02:00:00:00:01:01", 204, &m_internet},
        {"02:00:00:00:02:01", 204, &m_captive},
        {"02:00:00:00:03:01", ERROR_INTERNET_NAME_NOT_RESOLVED, nullptr},
        {"", ERROR_INTERNET_NAME_NOT_RESOLVED, nullptr},
    };
    for (const Case& c : cases) {
        Join(c.bssid);
        size_t before[2] = {m_internet.Requests().size(), m_captive.Requests().size()};
        EXPECT_EQ(Get(u"www.probe.example", 80, u"/status/204"), c.result) << c.bssid;
        size_t after[2] = {m_internet.Requests().size(), m_captive.Requests().size()};
        EXPECT_EQ(after[0] - before[0], c.server == &m_internet ? 1u : 0u) << c.bssid;
        EXPECT_EQ(after[1] - before[1], c.server == &m_captive ? 1u : 0u) << c.bssid;
        // The world sees the request as sent to the outside host.
        if (c.server) {
            EXPECT_EQ(c.server->Requests().back().Header("Host"), "www.probe.example") << c.bssid;
        }
    }
    // Not joined: an address fails to connect, and loopback still works.
    EXPECT_EQ(Get(u"203.0.113.9", 80, u"/status/204"), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(Get(m_internet.WideHost().c_str(), m_internet.Port(), u"/status/200"), 200u);
}

TEST_F(World, SocketsAndLookupsGoThroughTheUplink) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    auto connectTo = [](const char* ip) {
        SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(80);
        inet_pton(AF_INET, ip, &to.sin_addr);
        int r = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
        int error = r == 0 ? 0 : WSAGetLastError();
        closesocket(s);
        return error;
    };
    auto lookup = [](const char* name, IP4_ADDRESS* ip) {
        DNS_RECORDA* records = nullptr;
        DNS_STATUS status = DnsQuery_A(name, DNS_TYPE_A, 0, nullptr, &records, nullptr);
        if (status == 0) {
            *ip = records->Data.A.IpAddress;
            DnsRecordListFree(records, DnsFreeRecordList);
        }
        return status;
    };
    struct Case {
        const char* bssid;
        int connectError;
        DNS_STATUS lookupStatus;
    };
    Case cases[] = {
        {"02:00:00:00:02:01", 0, 0},
        {"02:00:00:00:03:01", WSAEHOSTUNREACH, static_cast<DNS_STATUS>(ERROR_TIMEOUT)},
        {"", WSAENETUNREACH, static_cast<DNS_STATUS>(ERROR_TIMEOUT)},
    };
    for (const Case& c : cases) {
        Join(c.bssid);
        EXPECT_EQ(connectTo("203.0.113.9"), c.connectError) << c.bssid;
        IP4_ADDRESS ip = 0;
        EXPECT_EQ(lookup("www.probe.example", &ip), c.lookupStatus) << c.bssid;
        // The name's stand-in address leads to the world as well.
        if (c.lookupStatus == 0) {
            char text[INET_ADDRSTRLEN];
            in_addr a{ip};
            EXPECT_EQ(connectTo(inet_ntop(AF_INET, &a, text, sizeof text)), 0);
        }
        // Loopback is never the machine's business.
        IP4_ADDRESS local = 0;
        EXPECT_EQ(lookup("localhost", &local), 0) << c.bssid;
    }
    EXPECT_EQ(WSACleanup(), 0);
}

// A world whose https connections have a server of their own: raw
// connections to the https port reach it, everything else the world's
// server; a world with one server takes both.
TEST_F(World, HttpsConnectionsReachTheWorldsHttpsServerWhenItHasOne) {
    HttpFixture secure;
    ASSERT_TRUE(Update([&](Model& m) {
        m.worlds["captive"] = {"127.0.0.1:" + std::to_string(m_captive.Port()),
                               "127.0.0.1:" + std::to_string(secure.Port())};
        return true;
    }));
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    // Sends one request to 203.0.113.9:port through the machine; whether it
    // was answered.
    auto exchange = [](uint16_t port) {
        SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "203.0.113.9", &to.sin_addr);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        const char request[] = "GET /status/204 HTTP/1.0\r\nHost: www.probe.example\r\n\r\n";
        const int length = static_cast<int>(sizeof request - 1);
        ok = ok && send(s, request, length, 0) == length;
        char answer[64] = {};
        ok = ok && recv(s, answer, static_cast<int>(sizeof answer - 1), 0) > 0 &&
             std::string(answer).find(" 204 ") != std::string::npos;
        closesocket(s);
        return ok;
    };
    struct Case {
        const char* bssid;
        uint16_t port;
        HttpFixture* server;
    };
    const Case cases[] = {
        {"02:00:00:00:02:01", 443, &secure},
        {"02:00:00:00:02:01", 80, &m_captive},
        {"02:00:00:00:02:01", 8443, &m_captive},
        {"02:00:00:00:01:01", 443, &m_internet},  // one server takes every connection
    };
    for (const Case& c : cases) {
        Join(c.bssid);
        size_t before[3] = {m_internet.Requests().size(), m_captive.Requests().size(), secure.Requests().size()};
        EXPECT_TRUE(exchange(c.port)) << c.bssid << " port " << c.port;
        size_t after[3] = {m_internet.Requests().size(), m_captive.Requests().size(), secure.Requests().size()};
        EXPECT_EQ(after[0] - before[0], c.server == &m_internet ? 1u : 0u) << c.bssid << " port " << c.port;
        EXPECT_EQ(after[1] - before[1], c.server == &m_captive ? 1u : 0u) << c.bssid << " port " << c.port;
        EXPECT_EQ(after[2] - before[2], c.server == &secure ? 1u : 0u) << c.bssid << " port " << c.port;
    }
    EXPECT_EQ(WSACleanup(), 0);

    // WinINet requests are plain http, so the world's own server takes them,
    // whatever their port.
    Join("02:00:00:00:02:01");
    size_t before = m_captive.Requests().size();
    EXPECT_EQ(Get(u"www.probe.example", 443, u"/status/204"), 204u);
    EXPECT_EQ(m_captive.Requests().size(), before + 1);

    // The connect-to rules of libcurl transfers, by scheme.
    Uplink up = CurrentUplink();
    ASSERT_EQ(up.kind, UplinkKind::World);
    EXPECT_EQ(WorldConnectTo(up, false), "::127.0.0.1:" + std::to_string(m_captive.Port()));
    EXPECT_EQ(WorldConnectTo(up, true), "::127.0.0.1:" + std::to_string(secure.Port()));
    ASSERT_TRUE(Update([&](Model& m) {
        m.worlds["captive"] = {"[::1]:" + std::to_string(m_captive.Port()), ""};
        return true;
    }));
    up = CurrentUplink();
    EXPECT_EQ(WorldConnectTo(up, true), "::[::1]:" + std::to_string(m_captive.Port()));
    Join("02:00:00:00:03:01");
    EXPECT_EQ(WorldConnectTo(CurrentUplink(), true), "");
}

}  // namespace
