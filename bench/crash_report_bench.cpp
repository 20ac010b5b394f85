// Speed goal of the crash handler's report: writing "ERRORLOG.TXT" for an
// access violation in a process with at least 60 modules loaded (the header,
// the registers, the code bytes, the stack read through the system and every
// module with its version lines) against writing the same number of bytes to
// the same kind of file with WriteFile in pieces of the handler's own flush
// size (goal: at most 3x). The report is what the handler adds to the bytes:
// finding the modules, reading the stack and formatting.
// Run with --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "NCrashHandler.h"
#include "platform/FileApi.h"
#include "platform/Memory.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace {

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

// The handler writes its buffer when it holds about 7,168 characters.
constexpr size_t kFlushBytes = 7168 * 2;

struct ModuleCount {
    int count = 0;
    std::string last;
};

bool CountModule(const zuvo::memory::Mapping& m, void* context) {
    auto* seen = static_cast<ModuleCount*>(context);
    if (m.path[0] == '/' && seen->last != m.path) {
        ++seen->count;
        seen->last = m.path;
    }
    return true;
}

int CountModules() {
    ModuleCount seen;
    zuvo::memory::ForEachMapping(0, CountModule, &seen);
    return seen.count;
}

// An access violation at a function of this program, its stack a block of
// the calling thread's own.
struct Crash {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    explicit Crash(const volatile char* stack) {
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record.NumberParameters = 2;
        context.Esp = reinterpret_cast<ULONG_PTR>(stack);
        context.Ebp = context.Esp;
        context.Eip = reinterpret_cast<ULONG_PTR>(&CountModules);
        record.ExceptionAddress = reinterpret_cast<PVOID>(context.Eip);
    }
};

std::string ReportPath() { return Root().path().string() + "/ERRORLOG.TXT"; }

void WriteReport(Crash& crash) {
    const int fd = ::open(ReportPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    NCrashHandler::WriteErrorLog(&crash.pointers, fd);
    ::close(fd);
}

// The handler prepared and one report written: its size in bytes.
off_t ReportBytes() {
    static const off_t bytes = [] {
        NCrashHandler::Install();
        volatile char stack[256] = {};
        Crash crash(stack);
        WriteReport(crash);
        struct stat st {};
        return ::stat(ReportPath().c_str(), &st) == 0 ? st.st_size : off_t{0};
    }();
    return bytes;
}

void BM_CrashReport60Modules(benchmark::State& state) {
    if (ReportBytes() == 0 || CountModules() < 60) {
        state.SkipWithError("no report, or fewer than 60 modules loaded");
        return;
    }
    volatile char stack[256] = {};
    Crash crash(stack);
    for (auto _ : state) WriteReport(crash);
    state.counters["bytes"] = static_cast<double>(ReportBytes());
    state.counters["modules"] = CountModules();
}

void BM_Baseline_WriteFileSameBytes(benchmark::State& state) {
    const std::vector<char> bytes(static_cast<size_t>(ReportBytes()), 'x');
    const std::u16string path = zuvo::text::FromUtf8(Root().path().string() + "/PLAIN.TXT");
    for (auto _ : state) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        size_t done = 0;
        while (done < bytes.size()) {
            const DWORD piece = static_cast<DWORD>(std::min(kFlushBytes, bytes.size() - done));
            DWORD written = 0;
            if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0) break;
            done += written;
        }
        CloseHandle(file);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

BENCHMARK(BM_CrashReport60Modules);
BENCHMARK(BM_Baseline_WriteFileSameBytes);

ZUVO_BENCH_MAIN();
