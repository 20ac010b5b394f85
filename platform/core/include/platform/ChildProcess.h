// A host program this process started: the kernel object behind its process
// (and thread) handle. It is started with an argument vector (no shell),
// inherits no descriptor beyond standard input, output and error, and is
// reaped by a thread of its own as soon as it ends, so it never lingers as a
// zombie. A wait on its handle ends when it has ended (its pidfd becomes
// readable); its exit code is the program's, or 128 plus the signal that
// ended it, or the code given to Terminate.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/KernelObject.h"

namespace zuvo::process {

class ChildProcess : public zuvo::kernel::Object {
public:
    ~ChildProcess() override;
    int WaitFd() const override { return m_pidfd; }
    DWORD TryAcquire() override;
    bool IsSignalled() override;

    DWORD Pid() const { return static_cast<DWORD>(m_pid); }
    // STILL_ACTIVE while it runs, then its exit code.
    DWORD ExitCode();
    // Ends it (SIGKILL) and records `code` as its exit code; false when it
    // had already ended.
    bool Terminate(DWORD code);

private:
    friend std::shared_ptr<ChildProcess> Spawn(const std::string&, const std::vector<std::string>&, const std::string&,
                                               int&, int);
    ChildProcess(pid_t pid, int pidfd);
    pid_t m_pid;
    int m_pidfd;
    struct Exit;
    std::shared_ptr<Exit> m_exit;  // shared with the reaping thread
};

// The environment variable that hands a started program the show command
// its starter gave (a ShowWindow command in decimal). The window system of
// the started program takes it at load and removes it from its environment,
// so it reaches that program only, never the programs it starts.
inline constexpr char kStartShowVariable[] = "ZUVO_START_SHOW";

// Starts the host program `path` with `argv` (argv[0] included) in folder
// `cwd` (empty: this process's). `showCommand` (a ShowWindow command; -1:
// none) is how the program shows its first top-level window. Null with
// errno-style `error` on failure (ENOENT, EACCES, ...).
std::shared_ptr<ChildProcess> Spawn(const std::string& path, const std::vector<std::string>& argv,
                                    const std::string& cwd, int& error, int showCommand = -1);

}  // namespace zuvo::process
