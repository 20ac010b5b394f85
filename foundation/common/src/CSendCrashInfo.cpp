#include "CSendCrashInfo.h"

#include "CLogger.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "DumpSenderNames.h"
#include "DumpUpload.h"
#include "NFileOpers.h"
#include "NRegEntries.h"

namespace {

constexpr unsigned FILE_ID = 280;
const NDumpUpload::SKind kKind{
    FILE_ID, 951, 953, 954, 955, 956, u"SendCrashInfo Report Sending Thread", u"CSendCrashInfo::ReportSendingThread"};
constexpr unsigned kMsgUploading = 945;
constexpr unsigned kMsgReady = 946;
constexpr unsigned kMsgDates = 947;
constexpr unsigned kMsgPacked = 948;
constexpr unsigned kMsgReadFailed = 949;
constexpr unsigned kMsgNoNewDump = 950;
constexpr unsigned kMsgDateStored = 952;
constexpr const WCHAR* kEntryPrefix = u"ClientDumpFile_";
constexpr const WCHAR* kEntryExtension = u".dmp";
constexpr const WCHAR* kArchivePrefix = u"ZuvoDump_Client_";
constexpr const WCHAR* kArchiveExtension = u".zip";
// Date stamps are read into buffers of this many characters.
constexpr UINT kDateChars = 257;

void Trace(LogTraceDebugLevel level, unsigned line, unsigned message) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, line, level, message, "");
}

}  // namespace

CSendCrashInfo::CSendCrashInfo() = default;

CSendCrashInfo::CSendCrashInfo(const CSendCrashInfo& other)
    : m_state(other.m_state),
      m_finished(other.m_finished.load()),
      m_dumpDate(other.m_dumpDate),
      m_userFolder(other.m_userFolder) {}

CSendCrashInfo& CSendCrashInfo::operator=(const CSendCrashInfo& other) {
    if (this != &other) {
        m_state.WaitForUpload();
        m_state = other.m_state;
        m_finished = other.m_finished.load();
        m_dumpDate = other.m_dumpDate;
        m_userFolder = other.m_userFolder;
    }
    return *this;
}

CSendCrashInfo::~CSendCrashInfo() { m_state.WaitForUpload(); }

void CSendCrashInfo::SetUser(unsigned clientId, unsigned userId, const WCHAR* userName) {
    m_state.clientId = clientId;
    m_state.userId = userId;
    m_state.userName = userName ? userName : u"";
}

void CSendCrashInfo::CreateFileName(const WCHAR* prefix, const CZuvoString& timeText, const WCHAR* extension,
                                    CZuvoString& name) {
    name = NDumpUpload::MakeName(m_state, prefix, timeText, extension);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kKind.msgNameBuilt, "%S|", name.c_str());
}

ECrashInfoAvailableResult CSendCrashInfo::IsCrashInfoAvailable() {
    if (m_finished) return CRASH_INFO_FINISHED;
    if (m_state.threadId != 0) {
        Trace(LOG_LEVEL_TRACE, __LINE__, kMsgUploading);
        return CRASH_INFO_UPLOADING;
    }
    if (m_state.packetReady) {
        Trace(LOG_LEVEL_TRACE, __LINE__, kMsgReady);
        return CRASH_INFO_READY;
    }

    WCHAR lastSent[kDateChars] = {};
    if (m_userFolder) CProperty(PROP_CLIENT_CRASH_FILE_DATE, NRegEntries::APP_PROP_PATH).GetStr(lastSent, kDateChars);
    else CMachineProperty(PROP_CLIENT_CRASH_FILE_DATE, NRegEntries::APP_PROP_PATH).GetStr(lastSent, kDateChars);

    // The user's folder may be refused: then there is no dump to send.
    CZuvoString dump(m_userFolder ? NFileOpers::GetUserFullPath(CLIENT_MINI_DUMP_FILE)
                                  : NFileOpers::GetFullPath(CLIENT_MINI_DUMP_FILE));
    if (!NFileOpers::FileExists(dump)) {
        m_finished = true;
        Trace(LOG_LEVEL_TRACE, __LINE__, kMsgNoNewDump);
        return CRASH_INFO_NO_NEW;
    }
    WCHAR date[kDateChars] = {};
    if (!NFileOpers::GetFileDate(dump, date)) {
        Trace(LOG_LEVEL_ERROR, __LINE__, kMsgReadFailed);
        return CRASH_INFO_FAILED;
    }
    m_dumpDate = date;
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kMsgDates, "%S|%S|", date, lastSent);
    if (m_dumpDate == CZuvoString(lastSent)) {
        m_finished = true;
        Trace(LOG_LEVEL_TRACE, __LINE__, kMsgNoNewDump);
        return CRASH_INFO_NO_NEW;
    }

    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(dump, &data, &length)) {
        Trace(LOG_LEVEL_ERROR, __LINE__, kMsgReadFailed);
        return CRASH_INFO_FAILED;
    }
    BYTE* errorLog = nullptr;
    DWORD errorLength = 0;
    CZuvoString errorPath(m_userFolder ? NFileOpers::GetUserFullPath(CLIENT_ERROR_LOG_FILE)
                                       : NFileOpers::GetFullPath(CLIENT_ERROR_LOG_FILE));
    if (!NFileOpers::FileExists(errorPath) || !NFileOpers::GetFileData(errorPath, &errorLog, &errorLength)) {
        errorLog = nullptr;
        errorLength = 0;
    }
    // Room for both files: an error log beyond the margin alone would keep
    // every such crash dump from ever being packed.
    UINT64 capacity = UINT64{length} + errorLength + NDumpUpload::kArchiveMargin;
    bool packed = false;
    if (capacity <= 0xFFFFFFFFu) {
        CZuvoString entry;
        CreateFileName(kEntryPrefix, m_dumpDate, kEntryExtension, entry);
        if (errorLog && errorLength)
            packed = NDumpUpload::Pack({{entry, data, length}, {CLIENT_ERROR_LOG_FILE, errorLog, errorLength}},
                                       static_cast<DWORD>(capacity), m_state);
        else packed = NDumpUpload::Pack({{entry, data, length}}, static_cast<DWORD>(capacity), m_state);
    }
    delete[] data;
    delete[] errorLog;
    if (!packed) return CRASH_INFO_FAILED;
    Trace(LOG_LEVEL_TRACE, __LINE__, kMsgPacked);
    CreateFileName(kArchivePrefix, NDumpUpload::UtcTimeText(), kArchiveExtension, m_state.remoteName);
    return CRASH_INFO_READY;
}

void CSendCrashInfo::SendCrashInfoToServer() {
    if (m_state.threadId != 0 || !m_state.packetReady) return;
    NDumpUpload::StartUploadThread(m_state, ReportSendingThread, this);
}

void CSendCrashInfo::ReportSendingThread(void* sender) {
    auto* self = static_cast<CSendCrashInfo*>(sender);
    NDumpUpload::RunUpload(kKind, self->m_state, [self] { self->HandleCrashReportSendingOK(); });
}

void CSendCrashInfo::HandleCrashReportSendingOK() {
    // The date first: whoever sees the sender finished may end the process.
    if (!m_dumpDate.IsEmpty()) {
        if (m_userFolder) CProperty(PROP_CLIENT_CRASH_FILE_DATE, NRegEntries::APP_PROP_PATH).Set(m_dumpDate.c_str());
        else CMachineProperty(PROP_CLIENT_CRASH_FILE_DATE, NRegEntries::APP_PROP_PATH).Set(m_dumpDate.c_str());
        Trace(LOG_LEVEL_TRACE, __LINE__, kMsgDateStored);
    }
    m_finished = true;
}
