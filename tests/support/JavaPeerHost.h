// A fresh Java Hessian peer for one test, served by a JVM that the test
// processes of one build share (tests/fixtures/hessian-host/PeerHost.java):
// a JVM's start costs more than most tests that use the peer, and CTest runs
// every test in a process of its own.
//
// The first test that finds no host starts one (holding a lock file so that
// tests starting together start one host); the host leaves by itself when
// idle. Each session is a peer of its own, its classes loaded anew (nothing
// one test changed reaches the next), and it stops when the session is
// closed, also when its test crashes. ZUVO_JAVA_PEER=private gives each
// session a JVM of its own, as does a host that cannot be started.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zuvo::test {

class ServerProcess;

// The command that starts a JVM for the peer or its host, without the main
// class: the peer's fixture program starts it the same way.
inline std::vector<std::string> JavaCommand(const std::string& java, const std::string& classpath) {
    return {java, "-Xmx256m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Xss512k",
            // The library reads and writes private fields of the JDK's classes.
            "--add-opens", "java.base/java.lang=ALL-UNNAMED", "--add-opens", "java.base/java.util=ALL-UNNAMED", "-cp",
            classpath};
}

class JavaPeerSession {
public:
    // classpath: the peer's classes folder, then the Hessian jar; the host's
    // class lies in the "peer-host-classes" folder beside the peer's.
    JavaPeerSession(const std::string& java, const std::string& classpath, const std::string& address, int port);
    ~JavaPeerSession();
    JavaPeerSession(const JavaPeerSession&) = delete;
    JavaPeerSession& operator=(const JavaPeerSession&) = delete;

    // The peer's port, 0 when it did not start.
    int Port() const { return m_port; }
    // The peer's next line ("HOLDING") without its end, or false when none
    // came within the time.
    bool ReadLine(std::string& line, int timeoutMs);

private:
    bool OpenHosted(const std::string& java, const std::string& classpath, const std::string& address, int port);
    void OpenPrivate(const std::string& java, const std::string& classpath, const std::string& address, int port);

    int m_fd = -1;
    std::string m_pending;
    std::unique_ptr<ServerProcess> m_private;
    int m_port = 0;
};

}  // namespace zuvo::test
