// Runs a peer server (a program of the test fixtures) as a child process:
// started with an argument vector (no shell), its standard input and output
// on pipes. A server reports that it is ready with a line on its standard
// output and stops when its standard input closes, so it never outlives the
// test, even one that crashes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zuvo::test {

class ServerProcess {
public:
    // argv[0] is the program's path; standard error is inherited.
    explicit ServerProcess(const std::vector<std::string>& argv);
    // Stops the server (closes its input, waits a few seconds, then kills it).
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line of its output without the line end, or false when none
    // came within the time or the output closed.
    bool ReadLine(std::string& line, int timeoutMs);
    // Closes its input and waits for its exit; true when it exited within the time.
    bool Stop(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_pending;
};

}  // namespace zuvo::test
