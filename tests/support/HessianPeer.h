// The Java Hessian 1.0 server of tests/fixtures/hessian, started on a
// loopback address for one test and stopped with it. It runs in a JVM that
// the test processes of the build share (JavaPeerHost.h), with state of its
// own. The test target defines ZUVO_JAVA (the java program) and
// ZUVO_HESSIAN_PEER_CLASSPATH.
#pragma once

#include <cstdlib>
#include <utility>
#include <string>

#include "JavaPeerHost.h"
#include "MachineRootFixture.h"
#include "platform/OutsideHosts.h"

namespace zuvo::test {

class HessianPeer {
public:
    static constexpr const char* kPath = "/remoting/HessianService";

    // Port 0: a free port, chosen by the system and reported by the server.
    explicit HessianPeer(std::string address = "127.0.0.1", int port = 0)
        : m_address(std::move(address)),
          m_session(ZUVO_JAVA, ZUVO_HESSIAN_PEER_CLASSPATH, m_address, port),
          m_port(m_session.Port()) {}

    bool Ready() const { return m_port > 0; }

    // Waits for a line of the server's output that starts with the prefix
    // ("HOLDING" when a hold call has come in), skipping other lines.
    bool WaitForLine(const std::string& prefix, int timeoutMs) {
        std::string line;
        while (m_session.ReadLine(line, timeoutMs)) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    const std::string& Address() const { return m_address; }
    int Port() const { return m_port; }

private:
    std::string m_address;
    JavaPeerSession m_session;
    int m_port = 0;
};

// What the peer's get(kind) answers for each kind of value, as the tests
// describe values (HessianValues.h).
inline const std::pair<const char*, const char*> kPeerValueKinds[] = {
    {"binary", "Binary(70000)"},
    // Lengths count UTF-16 units; the surrogate pair of U+1F600 comes as
    // two 3-byte characters, each kept as its low 8 bits.
    {"string", "String(\"caf\\xE9 q =\\x00\")"},
    {"int", "Integer(-1234567)"},
    {"long", "Long(1099511627776)"},
    {"double", "Double(3.25)"},
    {"boolean", "Boolean(true)"},
    {"date", "Date(1234567890123)"},
    {"null", "Null"},
    // The second mention of the same map is a back-reference.
    {"list", "List[Map{\"k\": Integer(1)}, Ref, String(\"end\")]"},
    {"map", "Map{\"a\": Integer(1), \"b\": String(\"two\"), \"c\": List[Long(7), Double(8.5)]}"},
    // With the exception object as detail: a deep map with references.
    {"fault", "Fault([E12|Account is locked)"},
};

// A test suite whose process reaches the service's server (the product's
// default host, port 80) at one Java peer, started for the whole suite.
class ServerPeerTest : public MachineRootTest {
protected:
    static void SetUpTestSuite() {
        s_peer = new HessianPeer();
        zuvo::net::HostPort server;
        zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server);
        s_server = new std::string(server.host);
    }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_peer->Ready()) << "the Java peer did not start";
        setenv("ZUVO_HOST_SERVER", ("127.0.0.1:" + std::to_string(s_peer->Port())).c_str(), 1);
    }
    void TearDown() override { unsetenv("ZUVO_HOST_SERVER"); }

    inline static HessianPeer* s_peer = nullptr;
    inline static std::string* s_server = nullptr;  // the product's server host
};

}  // namespace zuvo::test
