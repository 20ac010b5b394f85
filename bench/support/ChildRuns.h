// Benchmarks whose cases are whole programs: a program run from an argument
// vector (no shell) with extra environment and its output discarded, and a
// case's loop that reports the children's CPU time beside the wall time.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zuvo::bench {

// The CPU time of every child waited for so far, in seconds.
inline double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a program with this process's environment and `extraEnv` over it, in
// `folder` when one is given, its standard output to `output` when one is
// given (else nowhere); its exit code, or -1 when it could not start or did
// not exit.
inline int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                      const std::string& folder = {}, const std::string& output = {}) {
    if (args.empty()) return -1;
    // The extra entries replace this process's entries of the same names.
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extraEnv) replaced |= x.compare(0, name.size(), name) == 0;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output.empty()) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The case's loop: `once` runs the measured programs and says whether they
// succeeded; `prepare` and `clean` (not timed) make its world and end what
// it left running. The children's CPU time is the counter child_cpu_s.
template <typename Once, typename Prepare = void (*)(), typename Clean = void (*)()>
void MeasurePrograms(
    benchmark::State& state, Once&& once, Prepare&& prepare = [] {}, Clean&& clean = [] {}) {
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const double before = ChildCpuSeconds();
        const bool ok = once();
        cpu += ChildCpuSeconds() - before;
        state.PauseTiming();
        clean();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

}  // namespace zuvo::bench
