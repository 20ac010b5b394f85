#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CLogger.h"
#include "ChildProcess.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "NTimeMan.h"
#include "platform/Threads.h"

namespace {

class LoggerRecord : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST(LoggerHeader, MatchesTheRecordFormatByteForByte) {
    struct Case {
        UINT64 ms;
        DWORD pid, tid;
        unsigned module, fileId, line, level, messageId;
        const char* header;
    } cases[] = {
        {1000000000000ull, 16, 32, 0, 267, 19, 3, 891, "e8d4a51000|10|20|0|10b|13|3|37b|"},
        {0, 0, 0, 0, 0, 0, 0, 0, "0|0|0|0|0|0|0|0|"},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF, 0xFFFFFFFF, 9, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF,
         "ffffffffffffffff|ffffffff|ffffffff|9|ffffffff|ffffffff|1|ffffffff|"},
        // module and level are taken as 16-bit values
        {1, 2, 3, 0x12345, 4, 5, 0x10002, 6, "1|2|3|2345|4|5|2|6|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLoggerProbe::Header(c.ms, c.pid, c.tid, static_cast<LogTraceModules>(c.module), c.fileId, c.line,
                                       static_cast<LogTraceDebugLevel>(c.level), c.messageId),
                  c.header);
}

TEST_F(LoggerRecord, RecordIsHeaderPayloadAndEndMark) {
    UINT64 before = NTimeMan::GetMilliSecSince1970();
    ASSERT_TRUE(
        CLogger::GetInstance().LogTrace(LOG_MODULE_AP_DATABASE, 267, 19, LOG_LEVEL_WARNING, 891, "%u|%u|", 5u, 10u));
    UINT64 after = NTimeMan::GetMilliSecSince1970();
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    const std::string& record = records[0];
    EXPECT_EQ(static_cast<unsigned char>(record.back()), 0xAC);
    EXPECT_EQ(record.find('\xAC'), record.size() - 1);
    SParsedRecord r = SParsedRecord::Parse(record);
    ASSERT_EQ(r.header.size(), 8u);
    UINT64 ms = std::stoull(r.header[0], nullptr, 16);
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
    char expected[80];
    std::snprintf(expected, sizeof expected, "%x|%x|9|10b|13|2|37b|5|10|", GetCurrentProcessId(), GetCurrentThreadId());
    EXPECT_EQ(record.substr(record.find('|') + 1), std::string(expected) + "\xAC");
}

TEST_F(LoggerRecord, WideArgumentsBecomeEightBitTextAndPayloadIsCut) {
    CLogger& logger = CLogger::GetInstance();
    // Each wide character without an 8-bit form costs only itself.
    ASSERT_TRUE(logger.LogTrace(LOG_MODULE_GENERAL, 278, 1, LOG_LEVEL_TRACE, 1, "%S|%s|", u"caf\u00E9\u4E2Dz", "x"));
    ASSERT_TRUE(logger.LogTrace(LOG_MODULE_GENERAL, 278, 2, LOG_LEVEL_TRACE, 2, "%s", std::string(20000, 'p').c_str()));
    ASSERT_TRUE(logger.LogTrace(LOG_MODULE_GENERAL, 278, 3, LOG_LEVEL_TRACE, 3, nullptr));
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(SParsedRecord::Parse(records[0]).payload, (std::vector<std::string>{"caf\xE9?z", "x"}));
    SParsedRecord cut = SParsedRecord::Parse(records[1]);
    ASSERT_EQ(cut.payload.size(), 1u);
    EXPECT_EQ(cut.payload[0], std::string(9999, 'p'));
    EXPECT_TRUE(cut.ended);
    EXPECT_TRUE(SParsedRecord::Parse(records[2]).payload.empty());
}

// Short records travel in recycled blocks of a fixed size and longer ones in
// blocks of their own: records of every length around that size, written
// by several threads at once and read back, come out whole and in each
// thread's order, again and again as the blocks are reused.
TEST_F(LoggerRecord, RecordsOfEveryLengthComeOutWholeAsBlocksAreReused) {
    constexpr int kThreads = 4;
    constexpr size_t kLongest = 300;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t] {
                for (size_t n = 0; n <= kLongest; ++n)
                    CLogger::GetInstance().LogTrace(LOG_MODULE_GENERAL, 278, static_cast<unsigned>(n), LOG_LEVEL_TRACE,
                                                    static_cast<unsigned>(t), "%s|",
                                                    std::string(n, static_cast<char>('a' + t)).c_str());
            });
        }
        for (std::thread& w : writers) w.join();
        std::vector<size_t> next(kThreads, 0);  // per thread, the length expected next
        auto records = CLoggerProbe::TakeRecords();
        ASSERT_EQ(records.size(), kThreads * (kLongest + 1));
        for (const std::string& record : records) {
            SParsedRecord r = SParsedRecord::Parse(record);
            ASSERT_TRUE(r.ended);
            const unsigned t = r.MessageId();
            ASSERT_LT(t, static_cast<unsigned>(kThreads));
            ASSERT_EQ(r.payload, (std::vector<std::string>{std::string(next[t]++, static_cast<char>('a' + t))}));
        }
    }
}

TEST_F(LoggerRecord, NothingIsQueuedUnlessConfiguredAndEnabled) {
    CLogger& logger = CLogger::GetInstance();
    for (auto [configured, enabled] : {std::pair{false, false}, {false, true}, {true, false}}) {
        CLoggerProbe::SetFlags(configured, enabled);
        EXPECT_FALSE(logger.IsEnabled());
        EXPECT_FALSE(logger.LogTrace(LOG_MODULE_GENERAL, 278, 1, LOG_LEVEL_TRACE, 1, "%u|", 1u));
    }
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
    CLoggerProbe::StopCapture();
}

TEST_F(LoggerRecord, PrepareToCloseDropsQueuedRecordsAndEndsTracing) {
    CLogger& logger = CLogger::GetInstance();
    for (unsigned i = 0; i < 5; ++i) logger.LogTrace(LOG_MODULE_GENERAL, 278, 1, LOG_LEVEL_TRACE, i, "");
    logger.PrepareToClose();
    EXPECT_FALSE(logger.IsEnabled());
    EXPECT_FALSE(logger.LogTrace(LOG_MODULE_GENERAL, 278, 1, LOG_LEVEL_TRACE, 9, ""));
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
}

TEST_F(LoggerRecord, EnableLogsSwitchesTracingWhileConfigured) {
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(false, false);
    EXPECT_FALSE(logger.IsEnabled());
    logger.EnableLogs(true, false);
    EXPECT_TRUE(logger.IsEnabled());
}

}  // namespace

namespace {

// A process-wide object whose destructor traces, as a store's does at exit:
// static destructors run after the main thread's thread-local objects.
struct TracesAtExit {
    ~TracesAtExit() { CLogger::GetInstance().LogTrace(LOG_MODULE_GENERAL, 278, 4, LOG_LEVEL_TRACE, 4, "%s|", "bye"); }
};

ZUVO_CHILD_ROLE(trace_at_exit) {
    CLoggerProbe::StartCapture();
    static TracesAtExit tracer;
    // Records made and emptied twice: this thread's cache has held blocks,
    // and the shared list holds one for the next refill.
    for (int i = 0; i < 2; ++i) {
        CLogger::GetInstance().LogTrace(LOG_MODULE_GENERAL, 278, 5, LOG_LEVEL_TRACE, 5, "%s|", "hello");
        CLoggerProbe::TakeRecords();
    }
    std::exit(0);
}

TEST(LoggerAtExit, ATraceFromAStaticDestructorAtExitIsSafe) {
    zuvo::test::MachineRoot root;
    zuvo::test::ChildProcess child("trace_at_exit", {});
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
