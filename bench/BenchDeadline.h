// Every poll of a benchmark for a result has a deadline: a result that never
// comes fails the run (an error row with the reason, a line on stderr and a
// non-zero exit status) instead of leaving it running for ever.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "BenchMain.h"

namespace zuvo::bench {

// Marks the run failed with the reason.
inline void FailRun(benchmark::State& state, const std::string& why) {
    std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
    RunFailed() = true;
    state.SkipWithError(why.c_str());
}

// Polls `done` every `pause` until it holds; past `limit`, fails the run with
// `what` and returns false.
template <class Done>
bool PollUntil(benchmark::State& state, Done&& done, std::chrono::milliseconds limit, const std::string& what,
               std::chrono::microseconds pause = std::chrono::microseconds(200)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            FailRun(state, what + " (no result within " + std::to_string(limit.count()) + " ms)");
            return false;
        }
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        else std::this_thread::yield();
    }
    return true;
}

// The main of a benchmark program whose polls have deadlines: the report and
// its ratios as every program's, and an exit status that says whether one of
// the polls failed.
inline int RunAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool measured = RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}

}  // namespace zuvo::bench
