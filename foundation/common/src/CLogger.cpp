#include "CLogger.h"

#include <cstdarg>
#include <new>

#include "CClassFactory.h"
#include "CLogRecordQueue.h"
#include "CZuvoString.h"
#include "ITrigger.h"
#include "NTimeMan.h"
#include "platform/Format.h"
#include "platform/Threads.h"

namespace {
// Ends every record in the file; a reader splits the log on it.
constexpr WCHAR RECORD_END = 0xAC;
}  // namespace

const WCHAR* const CLogger::REG_LAST_TOD = u"Last TOD";

CLogger& CLogger::GetInstance() {
    static CLogger instance;
    return instance;
}

CLogger::CLogger()
    : m_queueTrigger(static_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger))),
      m_queue(new CLogRecordQueue) {
    if (m_queueTrigger) m_queueTrigger->Create(true, false);
}

CLogger::~CLogger() {
    delete m_queue;
    delete m_queueTrigger;
}

size_t CLogger::BuildLogHeader(WCHAR* out, UINT64 msSince1970, DWORD processId, DWORD threadId,
                               LogTraceModules module, unsigned fileId, unsigned line, LogTraceDebugLevel level,
                               unsigned messageId) {
    int n = ZuvoFormatW(out, MAX_HEADER_CHARS + 1, u"%I64x|%x|%x|%x|%x|%x|%x|%x|", msSince1970, processId, threadId,
                        static_cast<unsigned>(static_cast<WORD>(module)), fileId, line,
                        static_cast<unsigned>(static_cast<WORD>(level)), messageId);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

bool CLogger::LogTrace(LogTraceModules module, unsigned fileId, unsigned line, LogTraceDebugLevel level,
                       unsigned messageId, const char* format, ...) {
    if (!IsEnabled()) return false;

    // Header, payload and end mark in one buffer, so the record is one string.
    WCHAR text[MAX_HEADER_CHARS + MAX_PAYLOAD_CHARS + 2];
    size_t length = BuildLogHeader(text, NTimeMan::GetMilliSecSince1970(), GetCurrentProcessId(),
                                   GetCurrentThreadId(), module, fileId, line, level, messageId);
    if (format && *format) {
        char payload[MAX_PAYLOAD_CHARS + 1];
        va_list args;
        va_start(args, format);
        int n = ZuvoVFormatA(payload, sizeof payload, format, args);
        va_end(args);
        size_t kept = n < 0 ? 0 : static_cast<size_t>(n) > MAX_PAYLOAD_CHARS ? MAX_PAYLOAD_CHARS : static_cast<size_t>(n);
        for (size_t i = 0; i < kept; ++i) text[length++] = static_cast<unsigned char>(payload[i]);
    }
    text[length++] = RECORD_END;

    CZuvoString* record = new (std::nothrow) CZuvoString(text, length);
    if (!record) return false;
    m_queue->AddMsg(record);
    return true;
}

void CLogger::EnableLogs(bool enable, bool persist) {
    m_enabled.store(enable, std::memory_order_relaxed);
    (void)persist;
}

void CLogger::PrepareToClose() {
    m_configured.store(false, std::memory_order_relaxed);
    while (CZuvoString* record = NextRecord()) delete record;
}

CZuvoString* CLogger::NextRecord() { return m_queue->GetMsg(); }

void CLogger::AppendToBatch(std::string& batch, const CZuvoString& record) {
    // Per character, so that one character without an 8-bit form costs that
    // character only, never the batch.
    const WCHAR* text = record.c_str();
    size_t length = static_cast<size_t>(record.Length());
    size_t start = batch.size();
    batch.resize(start + length);
    for (size_t i = 0; i < length; ++i) batch[start + i] = text[i] > 0xFF ? '?' : static_cast<char>(text[i]);
}
