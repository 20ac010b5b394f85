// A Python fixture of tests/fixtures run as a server: started with its
// arguments, ready once it prints "READY <port>", stopped with SIGTERM (and
// killed when it does not stop within a few seconds).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::test {

class ScriptServer {
public:
    ScriptServer() = default;
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Starts tests/fixtures/<script> with the arguments and waits for its
    // port; throws std::runtime_error naming `what` when it does not start.
    void Start(const std::string& script, const std::vector<std::string>& args, const std::string& what);
    void Stop();
    uint16_t Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

}  // namespace zuvo::test
