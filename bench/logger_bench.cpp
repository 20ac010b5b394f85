// Speed goals of the trace logger:
// - LogTrace with tracing on: under 1 microsecond per record on the calling
//   thread (format, heap string, queue);
// - the writer thread keeps up with 500,000 records per second (measured end
//   to end: from the first record queued to the last byte in the log file);
// - a call site with tracing off: under 5 ns, one flag test.
// The logger runs in a temporary machine root of its own with "Diag Mode" 1.
// BM_LogTraceBaseline does the caller's same work the plainest fast way the
// platform offers (glibc snprintf, one malloc'd block, a locked queue, a
// writer thread that appends to a file and frees): run both with
// --benchmark_enable_random_interleaving=true and repetitions to compare.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "IBinaryFile.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NTimeMan.h"

namespace {

class LoggerEnvironment {
public:
    LoggerEnvironment() {
        char pattern[] = "/tmp/zuvo-logger-bench-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("ZUVO_ROOT", m_root.c_str(), 1);
        CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH).Set(1u);
        CLogger& logger = CLogger::GetInstance();
        m_ok = logger.Config(false) && logger.IsEnabled();
        std::u16string folder = NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME);
        m_log = NFileOpers::CombinePath(folder.c_str(), NCommonExports::DEF_CLIENT_LOG_FILE_NAME);
    }
    ~LoggerEnvironment() {
        CThreadsMan::GetInstance().Terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    bool Ok() const { return m_ok; }
    const std::string& Root() const { return m_root; }
    DWORD LogSize() const {
        auto* file = static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
        DWORD size = file && file->Create(m_log.c_str(), EAccessRead, EOpenExisting, true) ? file->GetSize() : 0;
        delete file;
        return size;
    }
    // Waits until the log holds `size` bytes; false after 30 s.
    bool WaitForLogSize(DWORD size) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (LogSize() < size) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    std::string m_root;
    std::u16string m_log;
    bool m_ok = false;
};

LoggerEnvironment& Environment() {
    static LoggerEnvironment environment;
    return environment;
}

void BM_LogTraceEnabled(benchmark::State& state) {
    if (!Environment().Ok()) return state.SkipWithError("logger not configured");
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(true, false);
    unsigned i = 0;
    for (auto _ : state)
        logger.LogTrace(LOG_MODULE_CONNECTION_MGR, 278, __LINE__, LOG_LEVEL_TRACE, 937, "%u|%S|%d|", ++i,
                        u"Connection Manager", -12);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogTraceEnabled);

// A minimal logger doing the same per-record work: the same header and
// payload text, one heap block per record, a locked queue, and a writer
// thread that appends the records to a file and frees them.
class MinimalLogger {
public:
    explicit MinimalLogger(const std::string& path)
        : m_fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)), m_writer([this] { Write(); }) {}
    ~MinimalLogger() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_writer.join();
        if (m_fd >= 0) close(m_fd);
    }
    void Log(unsigned module, unsigned fileId, unsigned line, unsigned level, unsigned messageId, unsigned value,
             const char16_t* wide, int number) {
        char narrow[256];
        size_t n = 0;
        for (; wide[n] && n < sizeof narrow - 1; ++n) narrow[n] = wide[n] < 256 ? static_cast<char>(wide[n]) : '?';
        narrow[n] = 0;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000u + now.tv_nsec / 1000000;
        static thread_local unsigned tid = static_cast<unsigned>(syscall(SYS_gettid));
        char text[10100];
        int length = std::snprintf(text, sizeof text, "%llx|%x|%x|%x|%x|%x|%x|%x|%u|%s|%d|\xAC", ms, m_pid, tid, module,
                                   fileId, line, level, messageId, value, narrow, number);
        char* record = static_cast<char*>(std::malloc(sizeof(int) + static_cast<size_t>(length)));
        std::memcpy(record, &length, sizeof length);
        std::memcpy(record + sizeof length, text, static_cast<size_t>(length));
        bool wasEmpty;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            wasEmpty = m_queue.empty();
            m_queue.push_back(record);
        }
        if (wasEmpty) m_wake.notify_one();
    }

private:
    void Write() {
        std::vector<char*> taken;
        std::string batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty() && m_stop) return;
                taken.swap(m_queue);
            }
            batch.clear();
            for (char* record : taken) {
                int length;
                std::memcpy(&length, record, sizeof length);
                batch.append(record + sizeof length, static_cast<size_t>(length));
                std::free(record);
            }
            taken.clear();
            if (m_fd >= 0 && write(m_fd, batch.data(), batch.size()) < 0) continue;
        }
    }

    const unsigned m_pid = static_cast<unsigned>(getpid());
    int m_fd;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<char*> m_queue;
    bool m_stop = false;
    std::thread m_writer;
};

void BM_LogTraceBaseline(benchmark::State& state) {
    if (!Environment().Ok()) return state.SkipWithError("logger not configured");
    MinimalLogger minimal(Environment().Root() + "/minimal.log");
    unsigned i = 0;
    for (auto _ : state) minimal.Log(4, 278, __LINE__, 3, 937, ++i, u"Connection Manager", -12);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogTraceBaseline);

void BM_LogTraceDisabled(benchmark::State& state) {
    if (!Environment().Ok()) return state.SkipWithError("logger not configured");
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(false, false);
    unsigned i = 0;
    for (auto _ : state) {
        // A call site as every component writes it.
        if (CLogger::GetInstance().IsEnabled())
            logger.LogTrace(LOG_MODULE_CONNECTION_MGR, 278, __LINE__, LOG_LEVEL_TRACE, 937, "%u|", ++i);
        benchmark::ClobberMemory();
    }
    logger.EnableLogs(true, false);
}
BENCHMARK(BM_LogTraceDisabled);

// 500,000 records of one length, queued as fast as one thread can, until the
// last of them is in the file. items_per_second is the end-to-end rate: the
// writer keeps up with 500,000 records per second when it stays above that.
void BM_WriterThroughput(benchmark::State& state) {
    LoggerEnvironment& env = Environment();
    if (!env.Ok()) return state.SkipWithError("logger not configured");
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(true, false);
    // No rotation while measuring, so that the log only grows.
    logger.SetLoggerProfile(0xFFFFFFFFu, NTimeMan::GetMilliSecSince1970());
    constexpr unsigned kRecords = 500000;
    auto logOne = [&](unsigned i) {
        logger.LogTrace(LOG_MODULE_GENERAL, 278, 1, LOG_LEVEL_TRACE, 1, "%08x|%S|", i, u"throughput");
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the profile's own record lands first
    // Every record has the same length: measure it once.
    DWORD before = env.LogSize();
    logOne(0);
    if (!env.WaitForLogSize(before + 1)) return state.SkipWithError("writer did not write");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const DWORD recordSize = env.LogSize() - before;
    double producerSeconds = 0;
    for (auto _ : state) {
        DWORD start = env.LogSize();
        auto t0 = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < kRecords; ++i) logOne(i);
        producerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!env.WaitForLogSize(start + kRecords * recordSize)) return state.SkipWithError("writer fell behind");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["producer_ns_per_record"] = producerSeconds * 1e9 / (state.iterations() * kRecords);
}
BENCHMARK(BM_WriterThroughput)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
