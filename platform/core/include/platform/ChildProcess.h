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
    // Lets a program started suspended run; false when it was not waiting
    // (never suspended, already resumed, or gone).
    bool Resume();

private:
    friend std::shared_ptr<ChildProcess> Spawn(const std::string&, const std::vector<std::string>&, const std::string&,
                                               int&, int);
    friend std::shared_ptr<ChildProcess> SpawnSuspended(const std::string&, const std::vector<std::string>&,
                                                        const std::string&, int&, int);
    ChildProcess(pid_t pid, int pidfd);
    pid_t m_pid;
    int m_pidfd;
    struct Exit;
    std::shared_ptr<Exit> m_exit;  // shared with the reaping thread
    // The write end of a suspended child's gate: a byte lets it run its
    // program, closing it without one ends it.
    int m_gate = -1;
    std::mutex m_gateLock;
    // Reaps the child on a thread of its own and records its exit code.
    static void StartReaper(pid_t pid, std::shared_ptr<Exit> exit);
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

// The same, but the child waits before it runs the program until Resume
// (the process exists, with its id and handle, and has done nothing of the
// program yet). A suspended child whose object is destroyed without a
// Resume ends without running it. A program that cannot be run once
// resumed ends with exit code 127.
std::shared_ptr<ChildProcess> SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                                             const std::string& cwd, int& error, int showCommand = -1);

}  // namespace zuvo::process
