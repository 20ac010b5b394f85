// A real XMPP server (prosody) on 127.0.0.1 for the chat adapter's tests:
// its own configuration, certificates, data and log in a folder of its own,
// its own free port, never the system's service or configuration. prosody
// runs without its "posix" module, so it stays in the foreground, writes no
// pid file, and is tracked and stopped by the pid of the process started
// here. A server of a test process dies with it.
//
// Shared server: CTest's fixture setup (`zuvo-prosody-fixture start DIR`)
// starts one detached server per test binary and describes it in
// DIR/server.txt, beside the binary (`<binary>.prosody`); SharedProsody()
// uses it when it is there and alive, else starts one of the process's own.
// Tests on the shared server name their accounts after themselves so that
// they may run in parallel.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zuvo::test {

class TestCa;

struct ProsodyOptions {
    // false: no certificate, no STARTTLS offered, plain authentication
    // allowed on the unencrypted stream.
    bool offerTls = true;
    // Signs the server's certificate; null: TestCa::Shared().
    TestCa* ca = nullptr;
    // The name the certificate is made for.
    std::string certificateHost = "chat.zuvo.example";
    // Every stanza's head in the log (for tests that read what the server saw).
    bool debugLog = false;
    // Started in its own session, not stopped with this process (the CTest
    // fixture's shared server).
    bool detached = false;
    // The largest stanza the server takes from a client.
    size_t stanzaSizeLimit = 8 << 20;
};

class ProsodyServer {
public:
    static constexpr const char* kDomain = "chat.zuvo.example";

    // Starts a server in a new temporary folder (removed with the object).
    // Throws std::runtime_error when it cannot start.
    explicit ProsodyServer(const ProsodyOptions& options = {});
    // Starts a server in `dir` (made when missing, left in place).
    ProsodyServer(const std::string& dir, const ProsodyOptions& options);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // A running server described by a state file; null when there is none or
    // its process is gone. Never stopped by the object.
    static std::unique_ptr<ProsodyServer> Attach(const std::string& stateFile);

    uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    const std::string& Dir() const { return m_dir; }
    const std::string& CaFile() const { return m_caFile; }
    std::string LogText() const;

    // Creates an account (prosodyctl register). Throws on failure.
    void Register(const std::string& user, const std::string& password) const;
    // Makes two accounts (before either logs in) mutual contacts, so that
    // each receives the other's presence.
    void MakeContacts(const std::string& user1, const std::string& user2) const;

    // Stops the process (SIGTERM, then SIGKILL) and waits for it to end.
    void Stop();
    // Starts it again with the same configuration and port.
    void Start();
    bool Running() const;

    // Writes the state file that Attach reads.
    void WriteState(const std::string& stateFile) const;

private:
    struct Attached {};
    explicit ProsodyServer(Attached) {}
    void Configure(const ProsodyOptions& options);

    std::string m_dir;
    bool m_removeDir = false;
    bool m_owned = true;
    bool m_detached = false;
    std::string m_config;
    std::string m_caFile;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

// The server for the tests of this binary: the CTest fixture's shared one
// when it runs, else one started by this process on first use and stopped
// at its exit.
ProsodyServer& SharedProsody();

// An account name for the running test: role, '-', and the test's own name
// reduced to characters a Jabber id's node holds.
std::string TestAccount(const std::string& role);

}  // namespace zuvo::test
