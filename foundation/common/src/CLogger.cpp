#include "CLogger.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "CClassFactory.h"
#include "CLogFileWriter.h"
#include "CLogRecordPool.h"
#include "CMachineProperty.h"
#include "CMsgQue.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "ITrigger.h"
#include "NCommonExports.h"
#include "NRegEntries.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "platform/Format.h"
#include "platform/Threads.h"

namespace {

constexpr unsigned FILE_ID = 278;
// Ends every record in the file; a reader splits the log on it.
constexpr char RECORD_END = static_cast<char>(0xAC);
// A queued record is one heap block: its length (a DWORD), whether the
// block is one of the record pool's (a DWORD, 1 or 0), then its text.
constexpr size_t RECORD_POOLED_OFFSET = sizeof(DWORD);
constexpr size_t RECORD_TEXT_OFFSET = 2 * sizeof(DWORD);
// How long the writer lets records gather after the first one wakes it.
constexpr DWORD BATCH_GATHER_MS = 5;
// Bytes of 8-bit text the writer gathers for one write at most.
constexpr size_t MAX_BATCH_BYTES = CLogFileWriter::MAX_BATCH_BYTES;
// How long Config waits for the writer to start, and the logger's own end at
// process exit for the writer's last flush.
constexpr DWORD WRITER_STOP_WAIT_MS = 5000;

ITrigger* NewTrigger(bool manualReset) {
    auto* trigger = static_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (trigger) trigger->Create(manualReset, false);
    return trigger;
}

}  // namespace

const WCHAR* const CLogger::REG_LAST_TOD = u"Last TOD";

CLogger& CLogger::GetInstance() {
    static CLogger instance;
    return instance;
}

CLogger::CLogger()
    : m_processId(GetCurrentProcessId()),
      m_queueTrigger(NewTrigger(true)),
      m_queue(new CMsgQue),
      m_fileWriter(new CLogFileWriter),
      m_writerStarted(NewTrigger(true)),
      m_writerDone(NewTrigger(true)) {}

CLogger::~CLogger() {
    m_configured = false;
    if (m_threadId) {
        // The writer normally leaves on the global exit trigger; when the
        // process ends without it, ask it here and wait for its last flush.
        m_stopWriter = true;
        if (m_queueTrigger) m_queueTrigger->Set();
        if (!NTriggers::WaitForTrigger(m_writerDone, WRITER_STOP_WAIT_MS)) return;  // still inside: keep its objects
    }
    std::string dropped;
    while (TakeRecord(dropped)) dropped.clear();
    delete m_queue;
    delete m_fileWriter;
    delete m_queueTrigger;
    delete m_writerStarted;
    delete m_writerDone;
}

bool CLogger::Config(bool previousRunCrashed) {
    // Once per process: a logger that is already set up (its file open, or
    // its records taken from the queue by a reader of its own) stays as it is.
    if (m_fileWriter->IsOpen() || m_configured.load()) return true;
    CMachineProperty diagMode(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH);
    EnableLogs(static_cast<DWORD>(diagMode) == 1, true);
    m_serverTimeOffset = static_cast<INT64>(CMachineProperty(REG_LAST_TOD, NRegEntries::APP_PROP_PATH).Get64());
    m_queue->SetMsgTrigger(m_queueTrigger, 0);
    bool configured = ConfigureLogFile(previousRunCrashed);
    m_configured = configured;
    if (!m_threadId) {
        uintptr_t thread = NSystemFunc::BeginThread(SysLogThread, this);
        if (thread != static_cast<uintptr_t>(-1)) {
            m_threadId = thread;
            // Until the writer is registered, a stop of the process would not
            // wait for it, and the records of a short run would be lost.
            NTriggers::WaitForTrigger(m_writerStarted, WRITER_STOP_WAIT_MS);
        }
    }
    return configured;
}

bool CLogger::ConfigureLogFile(bool previousRunCrashed) { return m_fileWriter->Open(previousRunCrashed); }

namespace {

// Lower-case hexadecimal without leading zeros, then '|'.
char* PutHexField(char* out, UINT64 value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    while (n) *out++ = digits[--n];
    *out++ = '|';
    return out;
}

}  // namespace

size_t CLogger::BuildLogHeader(char* out, UINT64 msSince1970, DWORD processId, DWORD threadId, LogTraceModules module,
                               unsigned fileId, unsigned line, LogTraceDebugLevel level, unsigned messageId) {
    // "%I64x|%x|%x|%x|%x|%x|%x|%x|", written directly: every record has
    // one, and the general formatter's parsing would be most of its cost.
    char* p = out;
    p = PutHexField(p, msSince1970);
    p = PutHexField(p, processId);
    p = PutHexField(p, threadId);
    p = PutHexField(p, static_cast<WORD>(module));
    p = PutHexField(p, fileId);
    p = PutHexField(p, line);
    p = PutHexField(p, static_cast<WORD>(level));
    p = PutHexField(p, messageId);
    *p = 0;
    return static_cast<size_t>(p - out);
}

bool CLogger::LogTrace(LogTraceModules module, unsigned fileId, unsigned line, LogTraceDebugLevel level,
                       unsigned messageId, const char* format, ...) {
    if (!IsEnabled()) return false;

    // The record is built as the file holds it, 8-bit text (the formatter
    // turns each wide character without an 8-bit form into '?'), and queued
    // as one heap block: its length, whether it is a pool block, its text.
    char text[RECORD_TEXT_OFFSET + MAX_HEADER_CHARS + MAX_PAYLOAD_CHARS + 2];
    char* const start = text + RECORD_TEXT_OFFSET;
    size_t length = BuildLogHeader(start, NTimeMan::GetMilliSecSince1970(), m_processId, GetCurrentThreadId(), module,
                                   fileId, line, level, messageId);
    if (format && *format) {
        va_list args;
        va_start(args, format);
        int n = ZuvoVFormatA(start + length, MAX_PAYLOAD_CHARS + 1, format, args);
        va_end(args);
        length += n < 0 ? 0 : static_cast<size_t>(n) > MAX_PAYLOAD_CHARS ? MAX_PAYLOAD_CHARS : static_cast<size_t>(n);
    }
    start[length++] = RECORD_END;

    const DWORD stored = static_cast<DWORD>(length);
    const DWORD pooled = RECORD_TEXT_OFFSET + length <= CLogRecordPool::BLOCK_BYTES ? 1 : 0;
    std::memcpy(text, &stored, sizeof stored);
    std::memcpy(text + RECORD_POOLED_OFFSET, &pooled, sizeof pooled);
    char* record = pooled ? CLogRecordPool::Instance().Take() : new (std::nothrow) char[RECORD_TEXT_OFFSET + length];
    if (!record) return false;
    std::memcpy(record, text, RECORD_TEXT_OFFSET + length);
    m_queue->AddMsg(NCommonExports::SYSLOG_CLIENT_MESSAGE, record);
    return true;
}

void CLogger::EnableLogs(bool enable, bool persist) {
    m_enabled = enable;
    if (persist) CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH).Set(enable ? 1u : 0u);
}

void CLogger::SetLoggerProfile(unsigned maxFileSize, UINT64 serverTimeMs) {
    CalcServerTimeDiff(serverTimeMs);
    CMachineProperty(REG_LAST_TOD, NRegEntries::APP_PROP_PATH).Set64(static_cast<UINT64>(m_serverTimeOffset));
    m_fileWriter->SetMaxSize(maxFileSize);
}

void CLogger::CalcServerTimeDiff(UINT64 serverTimeMs) {
    UINT64 local = NTimeMan::GetMilliSecSince1970();
    m_serverTimeOffset = static_cast<INT64>(serverTimeMs - local);
    if (IsEnabled())
        LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 937, "%I64x|%I64x|%I64x|", serverTimeMs, local,
                 m_serverTimeOffset);
}

void CLogger::PrepareToClose() {
    m_configured = false;
    std::string dropped;
    while (TakeRecord(dropped)) dropped.clear();
}

bool CLogger::TakeRecord(std::string& text, std::vector<char*>& emptied) {
    char* record;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        if (m_pending.empty()) m_queue->TakeAll(m_pending);
        if (m_pending.empty()) return false;
        record = static_cast<char*>(m_pending.front().m_data);
        m_pending.pop_front();
    }
    if (!record) return true;
    DWORD length, pooled;
    std::memcpy(&length, record, sizeof length);
    std::memcpy(&pooled, record + RECORD_POOLED_OFFSET, sizeof pooled);
    text.append(record + RECORD_TEXT_OFFSET, length);
    if (pooled) emptied.push_back(record);
    else delete[] record;
    return true;
}

bool CLogger::TakeRecord(std::string& text) {
    std::vector<char*> emptied;
    bool taken = TakeRecord(text, emptied);
    CLogRecordPool::Instance().GiveBack(emptied);
    return taken;
}

bool CLogger::FlushMessages() {
    // The batch buffer is kept from one flush to the next, so that a busy log
    // is not paid for with an allocation per wake-up. A batch ends at its
    // size bound even while records keep coming, so that it stays bounded
    // and records reach the file while callers outpace the writer.
    m_batch.clear();
    bool emptied = false;
    while (m_batch.size() < MAX_BATCH_BYTES) {
        if (!TakeRecord(m_batch, m_emptiedBlocks)) {
            emptied = true;
            break;
        }
    }
    CLogRecordPool::Instance().GiveBack(m_emptiedBlocks);
    m_fileWriter->Append(m_batch);
    return emptied;
}

void CLogger::SysLogThread(void* argument) {
    auto* self = static_cast<CLogger*>(argument);
    CThreadNamer::SetCurrentThreadName(u"Sys Log thread");
    const unsigned key = GetCurrentThreadId();
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.AddThread(key, u"CLogger::SysLogThread");
    self->m_writerStarted->Set();
    ITrigger* triggers[2] = {self->m_queueTrigger, threads.GetExitTrigger()};
    for (;;) {
        ITrigger* fired = NTriggers::WaitForSomeTriggers(triggers, 2, INFINITE);
        // Let the records of a busy moment gather before the flush: while
        // they wait, the queue's trigger stays set and a caller's record
        // costs no system call. The exit trigger cuts the pause short.
        if (fired == self->m_queueTrigger && !self->m_stopWriter &&
            NTriggers::WaitForTrigger(triggers[1], BATCH_GATHER_MS) == triggers[1])
            fired = triggers[1];
        // Everything taken from the queue is written before the writer waits
        // again: the queue's trigger was reset when the records were taken,
        // so a record left pending would wait for the next one to arrive (and
        // be lost if the process died meanwhile). On the exit trigger, the
        // logger's own end, or a wait that cannot work, the writer leaves
        // after that.
        const bool leaving = fired != self->m_queueTrigger || self->m_stopWriter;
        while (!self->FlushMessages()) {
        }
        if (leaving) break;
    }
    threads.ThreadExitting(key);
    self->m_writerDone->Set();
}
