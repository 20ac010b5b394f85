// The trace logger: one per process. A record carries numbers instead of
// prose (module, source-file id, line, level, message id) and a few values,
// each field ended by '|'. Records are formatted on the calling thread,
// queued, and appended in batches to the shared log file by the logger's
// own "Sys Log thread"; the service and the desktop application write the
// same file, serialised by the named mutex "ZuvoLogFileSync".
//
// Record layout (8-bit text, one byte per character, nothing between records;
// a wide argument's character without an 8-bit form becomes '?'):
//   "%I64x|%x|%x|%x|%x|%x|%x|%x|"  ms since 1970 (UTC), process id, thread id,
//                                   module, source-file id, line, level, message id
//   payload                          the caller's format expanded, fields ended by '|'
//   0xAC                             end of record
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "CommonApi.h"
#include "SMessage.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class IMutex;
class ITrigger;
class CLogFileWriter;
class CMsgQue;

// Who writes a record.
enum LogTraceModules : uint16_t {
    LOG_MODULE_GENERAL = 0,         // most files of every deliverable, Common included
    LOG_MODULE_CAPTIVE_CLIENT = 1,  // the captive-portal client
    LOG_MODULE_WIFI_ADAPTERS = 2,   // the Wi-Fi adapter libraries
    LOG_MODULE_DRV_RESOURCE = 3,    // the engine's driver resource
    LOG_MODULE_CONNECTION_MGR = 4,  // the engine's connection manager
    LOG_MODULE_WEB_CHECK = 5,       // the engine's web-check handler thread
    LOG_MODULE_ENGINE_OTHER = 6,    // one further engine source file
    LOG_MODULE_DETECTION = 7,       // the engine's detection
    LOG_MODULE_DATABASE_MGR = 8,    // the engine's database manager
    LOG_MODULE_AP_DATABASE = 9,     // the data store's access-point database
};

// How important a record is.
enum LogTraceDebugLevel : uint16_t {
    LOG_LEVEL_ERROR = 1,    // an error path
    LOG_LEVEL_WARNING = 2,  // an unexpected but handled result
    LOG_LEVEL_TRACE = 3,    // normal trace
};

class COMMON_API CLogger {
public:
    // Registry value (machine hive, application key): server time minus local
    // time in ms, as last learnt.
    static const WCHAR* const REG_LAST_TOD;
    // A record's payload is cut at this many characters.
    static constexpr size_t MAX_PAYLOAD_CHARS = 9999;
    // Longest header: 16 + 7 x 8 hexadecimal digits and 8 separators.
    static constexpr size_t MAX_HEADER_CHARS = 80;

    static CLogger& GetInstance();

    // Prepares the log file and starts the writer; once per process (a later
    // call returns true at once when the file is open). previousRunCrashed
    // keeps the current log and its backup under the crash names.
    bool Config(bool previousRunCrashed);
    // Callers test this before building a record's arguments.
    bool IsEnabled() const {
        return m_configured.load(std::memory_order_relaxed) && m_enabled.load(std::memory_order_relaxed);
    }
    // Builds and queues one record; false, doing nothing, when not enabled.
    // The format follows the product's printf rules (platform formatter).
    bool LogTrace(LogTraceModules module, unsigned fileId, unsigned line, LogTraceDebugLevel level, unsigned messageId,
                  const char* format, ...);
    // Switches tracing; with persist also writes "Diag Mode" as 1 or 0.
    void EnableLogs(bool enable, bool persist);
    // The server's log limit and clock, from its connect response.
    void SetLoggerProfile(unsigned maxFileSize, UINT64 serverTimeMs);
    // Ends tracing for the rest of the process and drops every queued record.
    void PrepareToClose();

    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

private:
    friend class CLoggerProbe;  // test access to the record path

    CLogger();
    ~CLogger();

    // Writes the header text of a record into out (at least MAX_HEADER_CHARS
    // + 1 characters) and returns its length.
    static size_t BuildLogHeader(char* out, UINT64 msSince1970, DWORD processId, DWORD threadId, LogTraceModules module,
                                 unsigned fileId, unsigned line, LogTraceDebugLevel level, unsigned messageId);
    // Appends the oldest queued record's text to text and frees the record
    // (a block of the record pool goes to emptied, for the pool); false when
    // none waits.
    bool TakeRecord(std::string& text, std::vector<char*>& emptied);
    // The same, handing a pool block back at once.
    bool TakeRecord(std::string& text);
    bool ConfigureLogFile(bool previousRunCrashed);
    static void SysLogThread(void* logger);
    // Takes the queued records, up to a batch's size bound, and appends them
    // to the log in one write; true when that emptied the queue.
    bool FlushMessages();
    void CalcServerTimeDiff(UINT64 serverTimeMs);

    // Read once: the process id is in every record's header.
    const DWORD m_processId;
    ITrigger* m_queueTrigger;
    CMsgQue* m_queue;
    INT64 m_serverTimeOffset = 0;
    uintptr_t m_threadId = 0;
    std::atomic<bool> m_configured{false};
    std::atomic<bool> m_enabled{false};
    CLogFileWriter* m_fileWriter;
    // The writer thread's batch of 8-bit text, and the pool blocks it has
    // emptied for the batch.
    std::string m_batch;
    std::vector<char*> m_emptiedBlocks;
    // Records taken from the queue in one move and not yet written; guarded
    // by m_pendingLock, which only PrepareToClose ever contends for.
    std::deque<SMessage> m_pending;
    std::mutex m_pendingLock;
    // The writer tells that it has registered with the thread registry (from
    // then on a stop of the process waits for its last flush) and that it
    // has left; the logger's own end at exit asks it to leave.
    ITrigger* m_writerStarted;
    ITrigger* m_writerDone;
    std::atomic<bool> m_stopWriter{false};
};
