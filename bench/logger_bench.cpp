// Speed goals of the trace logger:
// - LogTrace with tracing on: under 1 microsecond per record on the calling
//   thread (format, heap string, queue);
// - the writer thread keeps up with 500,000 records per second (measured end
//   to end: from the first record queued to the last byte in the log file);
// - a call site with tracing off: under 5 ns, one flag test.
// The logger runs in a temporary machine root of its own with "Diag Mode" 1.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
