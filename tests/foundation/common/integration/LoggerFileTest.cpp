#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CClassFactory.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "ChildProcess.h"
#include "IBinaryFile.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

// ---- child roles: each runs one logger in a process of its own ----------

// args: record count, tag, "1" when the previous run crashed.
// Writes count records "<tag>|<i>|", then ends the writer through the global
// exit trigger, which flushes everything queued.
ZUVO_CHILD_ROLE(logger_writer) {
    const unsigned count = static_cast<unsigned>(std::stoul(args.at(0)));
    const bool crashed = args.size() > 2 && args[2] == "1";
    CLogger& logger = CLogger::GetInstance();
    if (!logger.Config(crashed)) return 10;
    if (!logger.IsEnabled()) return 11;
    for (unsigned i = 0; i < count; ++i)
        if (!logger.LogTrace(LOG_MODULE_GENERAL, 278, __LINE__, LOG_LEVEL_TRACE, 1, "%s|%u|", args[1].c_str(), i))
            return 12;
    CThreadsMan::GetInstance().Terminate();
    return 0;
}

// args: record count, payload length. Writes a burst of records (well over
// one batch), then, with no further record and no exit, waits for the writer
// to put every one of them in the log: 0 when it did, 13 when it did not
// within a generous time.
std::string LogText();
ZUVO_CHILD_ROLE(logger_burst) {
    const unsigned count = static_cast<unsigned>(std::stoul(args.at(0)));
    const std::string filler(std::stoul(args.at(1)), 'b');
    CLogger& logger = CLogger::GetInstance();
    if (!logger.Config(false) || !logger.IsEnabled()) return 10;
    for (unsigned i = 0; i < count; ++i)
        if (!logger.LogTrace(LOG_MODULE_GENERAL, 278, __LINE__, LOG_LEVEL_TRACE, 1, "%s|%u|", filler.c_str(), i))
            return 12;
    const std::string last = "|" + std::to_string(count - 1) + "|\xAC";
    bool all = false;
    for (int i = 0; i < 400 && !all; ++i) {
        std::string log = LogText();
        all = log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0;
        if (!all) Sleep(50);
    }
    CThreadsMan::GetInstance().Terminate();
    return all ? 0 : 13;
}

// The log opens, but tracing stays off.
ZUVO_CHILD_ROLE(logger_off) {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.Config(false)) return 10;
    if (logger.IsEnabled()) return 11;
    if (logger.LogTrace(LOG_MODULE_GENERAL, 278, __LINE__, LOG_LEVEL_TRACE, 1, "")) return 12;
    CThreadsMan::GetInstance().Terminate();
    return 0;
}

// args: maximum size, server time offset in ms from now.
ZUVO_CHILD_ROLE(logger_profile) {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.Config(false) || !logger.IsEnabled()) return 10;
    INT64 offset = std::stoll(args.at(1));
    logger.SetLoggerProfile(static_cast<unsigned>(std::stoul(args.at(0))),
                            static_cast<UINT64>(static_cast<INT64>(NTimeMan::GetMilliSecSince1970()) + offset));
    CThreadsMan::GetInstance().Terminate();
    return 0;
}

// ---- helpers ---------------------------------------------------------------

std::u16string LogFile(const WCHAR* name) {
    // The folders above the data folder, in this test's machine root.
    WCHAR common[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common);
    std::u16string path = NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME);
    return NFileOpers::CombinePath(path.c_str(), name);
}

// The current log, read through a shared handle while the logger has it open.
std::string LogText() {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file->Create(LogFile(NCommonExports::DEF_CLIENT_LOG_FILE_NAME).c_str(), EAccessRead, EOpenExisting, true))
        return std::string();
    std::string text(file->GetSize(), '\0');
    text.resize(text.empty() ? 0 : file->Read(text.data(), static_cast<DWORD>(text.size())));
    return text;
}

bool Exists(const WCHAR* name) { return NFileOpers::FileExists(LogFile(name).c_str()); }

std::string ReadLog(const WCHAR* name) {
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(LogFile(name).c_str(), &data, &length)) return "<missing>";
    std::string text(reinterpret_cast<char*>(data), length);
    delete[] data;
    return text;
}

void WriteLog(const WCHAR* name, const std::string& content) {
    std::u16string path = LogFile(name);
    NFileOpers::CreateFolder(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME));
    auto* file = static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    ASSERT_TRUE(file->Create(path.c_str(), EAccessWrite, EOpenCreate, false));
    file->Write(content.data(), static_cast<DWORD>(content.size()));
    delete file;
}

// The records of a log, split on the end mark; false when the log does not
// end with one (a record cut short).
bool SplitRecords(const std::string& log, std::vector<SParsedRecord>& records) {
    size_t start = 0;
    for (size_t end; (end = log.find('\xAC', start)) != std::string::npos; start = end + 1)
        records.push_back(SParsedRecord::Parse(log.substr(start, end + 1 - start)));
    return start == log.size();
}

void SetDiagMode(std::optional<DWORD> value) {
    CMachineProperty diag(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH);
    if (value) diag.Set(*value);
    else diag.Delete();
}

// The DWORD stored under the application key of the machine hive, if any.
std::optional<DWORD> MachineDword(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD type = 0, value = 0, size = sizeof value;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return {};
    return value;
}

int RunChild(const std::string& role, const std::vector<std::string>& args) {
    zuvo::test::ChildProcess child(role, args);
    return child.Wait();
}

using LoggerFile = zuvo::test::MachineRootTest;

// ---- tests -----------------------------------------------------------------

TEST_F(LoggerFile, TracingIsOffUnlessDiagModeIsOne) {
    for (std::optional<DWORD> before : {std::optional<DWORD>{}, std::optional<DWORD>{0}, std::optional<DWORD>{2}}) {
        SetDiagMode(before);
        EXPECT_EQ(RunChild("logger_off", {}), 0);
        EXPECT_EQ(MachineDword(NRegEntries::PROP_DIAG_MODE_VAL), std::optional<DWORD>{0});  // written back as 0
        EXPECT_EQ(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), "");                   // opened, nothing written
    }
}

TEST_F(LoggerFile, RecordsReachTheLogWholeAndInOrder) {
    SetDiagMode(1);
    ASSERT_EQ(RunChild("logger_writer", {"300", "solo"}), 0);
    EXPECT_EQ(MachineDword(NRegEntries::PROP_DIAG_MODE_VAL), std::optional<DWORD>{1});
    std::vector<SParsedRecord> records;
    ASSERT_TRUE(SplitRecords(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 300u);
    for (unsigned i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].header.size(), 8u);
        EXPECT_EQ(records[i].FileId(), 278u);
        EXPECT_EQ(records[i].payload, (std::vector<std::string>{"solo", std::to_string(i)}));
    }
}

TEST_F(LoggerFile, TwoProcessesWritingOneLogKeepEveryRecordIntact) {
    SetDiagMode(1);
    constexpr unsigned kCount = 20000;
    zuvo::test::ChildProcess a("logger_writer", {std::to_string(kCount), "A"});
    zuvo::test::ChildProcess b("logger_writer", {std::to_string(kCount), "B"});
    ASSERT_EQ(a.Wait(), 0);
    ASSERT_EQ(b.Wait(), 0);

    std::vector<SParsedRecord> records;
    ASSERT_TRUE(SplitRecords(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 2 * kCount);
    std::map<std::string, unsigned> next;    // tag -> the sequence number expected next
    std::map<std::string, std::string> pid;  // tag -> the process that wrote it
    for (const SParsedRecord& r : records) {
        ASSERT_EQ(r.header.size(), 8u);
        ASSERT_EQ(r.payload.size(), 2u);
        const std::string& tag = r.payload[0];
        ASSERT_TRUE(tag == "A" || tag == "B") << tag;
        ASSERT_EQ(r.payload[1], std::to_string(next[tag]++)) << tag;
        if (pid.count(tag)) {
            ASSERT_EQ(pid[tag], r.header[1]);
        }
        pid[tag] = r.header[1];
    }
    EXPECT_EQ(next["A"], kCount);
    EXPECT_EQ(next["B"], kCount);
    EXPECT_NE(pid["A"], pid["B"]);
}

// A burst of more than a batch reaches the log without another record to
// wake the writer: everything it took is written before it waits again.
TEST_F(LoggerFile, BurstLargerThanABatchIsWrittenWithoutFurtherRecords) {
    SetDiagMode(1);
    ASSERT_EQ(RunChild("logger_burst", {"4000", "600"}), 0);
    std::vector<SParsedRecord> records;
    ASSERT_TRUE(SplitRecords(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 4000u);
    for (unsigned i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].payload.at(1), std::to_string(i));
}

// A writer killed in the middle of its write leaves the start of a record
// at the end of the log. The next writer cuts it off before it appends, so
// that no record is glued to it; whole records before it stay.
TEST_F(LoggerFile, PartialRecordOfAKilledWriterIsCutBeforeTheNextAppend) {
    const std::string whole = "18c0000000a|10|20|0|116|13|3|1|old|7|\xAC";
    const std::string batch = whole + whole;
    const std::string longRecord = "18c0000000c|10|20|0|116|13|3|1|" + std::string(9990, 'r') + "|\xAC";
    std::string longBatch;
    for (int i = 0; i < 30; ++i) longBatch += longRecord;
    struct Case {
        const char* name;
        std::string log;
        size_t kept;          // bytes of the old log that stay
        bool closed = false;  // followed by an end mark of the next writer
    } cases[] = {
        {"cut in the payload", batch + "18c0000000b|10|20|0|116|13|3|1|ol", batch.size()},
        {"cut in the header", batch + "18c0000000b|10|2", batch.size()},
        {"cut after the payload, before the end mark", whole + "18c0000000b|10|20|0|116|13|3|1|old|8|", whole.size()},
        {"only a partial record", "18c0000000b|10|20|0|1", 0},
        {"a long record cut, after a batch of long records", batch + longBatch + longRecord.substr(0, 9000),
         batch.size() + longBatch.size()},
        {"whole records only", batch, batch.size()},
        // Text that no writer of ours began is kept, and closed with an end mark.
        {"text that is not a record", batch + "not a record", batch.size() + 12, true},
    };
    SetDiagMode(1);
    for (const Case& c : cases) {
        WriteLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME, c.log);
        ASSERT_EQ(RunChild("logger_writer", {"2", "new"}), 0) << c.name;
        const std::string log = ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME);
        ASSERT_GE(log.size(), c.kept) << c.name;
        EXPECT_EQ(log.substr(0, c.kept), c.log.substr(0, c.kept)) << c.name;
        size_t next = c.kept;
        if (c.closed) {
            ASSERT_GT(log.size(), next) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(log[next++]), 0xAC) << c.name;
        }
        std::vector<SParsedRecord> records;
        ASSERT_TRUE(SplitRecords(log.substr(next), records)) << c.name;
        ASSERT_EQ(records.size(), 2u) << c.name;
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_EQ(records[i].header.size(), 8u) << c.name;
            EXPECT_EQ(records[i].payload, (std::vector<std::string>{"new", std::to_string(i)})) << c.name;
        }
    }
}

TEST_F(LoggerFile, LogOverTheLimitIsRotatedBeforeTheNextBatch) {
    struct Case {
        size_t size;
        bool rotated;
    } cases[] = {{10485761, true}, {10485760, false}};
    for (const Case& c : cases) {
        NFileOpers::EraseFile(LogFile(NCommonExports::BAK_CLIENT_LOG_FILE_NAME).c_str());
        const std::string old(c.size, 'x');
        WriteLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME, old);
        SetDiagMode(1);
        ASSERT_EQ(RunChild("logger_writer", {"1", "after"}), 0);
        std::string log = ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME);
        if (c.rotated) {
            EXPECT_EQ(ReadLog(NCommonExports::BAK_CLIENT_LOG_FILE_NAME), old);
            std::vector<SParsedRecord> records;
            ASSERT_TRUE(SplitRecords(log, records));
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].payload, (std::vector<std::string>{"after", "0"}));
        } else {
            EXPECT_FALSE(Exists(NCommonExports::BAK_CLIENT_LOG_FILE_NAME));
            ASSERT_GT(log.size(), old.size());
            EXPECT_EQ(log.compare(0, old.size(), old), 0);
        }
    }
}

TEST_F(LoggerFile, CrashedRunKeepsTheLogsUnderTheCrashNames) {
    WriteLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME, "old log");
    WriteLog(NCommonExports::BAK_CLIENT_LOG_FILE_NAME, "old backup");
    WriteLog(NCommonExports::LOG_CLIENT_FILE_CRASH_NAME, "older crash");
    SetDiagMode(1);
    ASSERT_EQ(RunChild("logger_writer", {"1", "new", "1"}), 0);
    EXPECT_EQ(ReadLog(NCommonExports::LOG_CLIENT_FILE_CRASH_NAME), "old log");
    EXPECT_EQ(ReadLog(NCommonExports::BAK_LOG_CLIENT_FILE_CRASH_NAME), "old backup");
    EXPECT_FALSE(Exists(NCommonExports::BAK_CLIENT_LOG_FILE_NAME));
    std::vector<SParsedRecord> records;
    ASSERT_TRUE(SplitRecords(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 1u);

    // A clean start drops the crash logs and appends to the current log.
    ASSERT_EQ(RunChild("logger_writer", {"1", "again", "0"}), 0);
    EXPECT_FALSE(Exists(NCommonExports::LOG_CLIENT_FILE_CRASH_NAME));
    EXPECT_FALSE(Exists(NCommonExports::BAK_LOG_CLIENT_FILE_CRASH_NAME));
    records.clear();
    ASSERT_TRUE(SplitRecords(ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].payload, (std::vector<std::string>{"again", "0"}));
}

TEST_F(LoggerFile, ServerProfileStoresTheOffsetAndRotatesAtOnce) {
    const std::string old(5000, 'o');
    WriteLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME, old);
    SetDiagMode(1);
    ASSERT_EQ(RunChild("logger_profile", {"1000", "3600000"}), 0);
    // The old log went to the backup. The profile's own record may reach
    // the log before the rotation (then it is in the backup, after the old
    // log) or after it (then it is the new log's first).
    const std::string backup = ReadLog(NCommonExports::BAK_CLIENT_LOG_FILE_NAME);
    ASSERT_GE(backup.size(), old.size());
    EXPECT_EQ(backup.substr(0, old.size()), old);
    INT64 stored = static_cast<INT64>(CMachineProperty(CLogger::REG_LAST_TOD, NRegEntries::APP_PROP_PATH).Get64());
    EXPECT_NEAR(static_cast<double>(stored), 3600000.0, 60000.0);

    std::vector<SParsedRecord> records;
    std::string tail = backup.substr(old.size());
    if (!tail.empty() && static_cast<unsigned char>(tail[0]) == 0xAC) tail.erase(0, 1);  // the old log's closing mark
    ASSERT_TRUE(SplitRecords(tail + ReadLog(NCommonExports::DEF_CLIENT_LOG_FILE_NAME), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].MessageId(), 937u);
    ASSERT_EQ(records[0].payload.size(), 3u);
    UINT64 server = std::stoull(records[0].payload[0], nullptr, 16);
    UINT64 local = std::stoull(records[0].payload[1], nullptr, 16);
    EXPECT_EQ(server - local, std::stoull(records[0].payload[2], nullptr, 16));
    EXPECT_EQ(static_cast<INT64>(server - local), stored);
}

TEST_F(LoggerFile, EnableLogsWritesTheSwitchOnlyWhenPersisting) {
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(true, false);
    EXPECT_EQ(MachineDword(NRegEntries::PROP_DIAG_MODE_VAL), std::nullopt);
    logger.EnableLogs(true, true);
    EXPECT_EQ(MachineDword(NRegEntries::PROP_DIAG_MODE_VAL), std::optional<DWORD>{1});
    logger.EnableLogs(false, true);
    EXPECT_EQ(MachineDword(NRegEntries::PROP_DIAG_MODE_VAL), std::optional<DWORD>{0});
}

}  // namespace
