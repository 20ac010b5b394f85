#include "CSendCaptiveInfo.h"

#include <mutex>

#include "CLogger.h"
#include "CMachineProperty.h"
#include "DumpSenderNames.h"
#include "DumpUpload.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "platform/Format.h"

CZuvoString CSendCaptiveInfo::m_CaptiveDumpFile;

namespace {

constexpr unsigned FILE_ID = 279;
constexpr unsigned kMsgPacked = 938;
const NDumpUpload::SKind kKind{FILE_ID, 939, 940, 941, 942, 943, u"SendCaptiveInfo Report Sending Thread",
                               u"CSendCaptiveInfo::ReportSendingThread"};
constexpr const WCHAR* kEntryPrefix = u"CaptiveDump_";
constexpr const WCHAR* kEntryExtension = u".ini";
constexpr const WCHAR* kArchivePrefix = u"ZuvoCaptiveDump_";
constexpr const WCHAR* kArchiveExtension = u".zip";

std::mutex g_pathLock;

}  // namespace

CSendCaptiveInfo::CSendCaptiveInfo() { GetCaptiveDumpFile(); }

CSendCaptiveInfo::CSendCaptiveInfo(const CSendCaptiveInfo& other) : m_state(other.m_state) {}

CSendCaptiveInfo& CSendCaptiveInfo::operator=(const CSendCaptiveInfo& other) {
    if (this != &other) {
        m_state.WaitForUpload();
        m_state = other.m_state;
    }
    return *this;
}

CSendCaptiveInfo::~CSendCaptiveInfo() { m_state.WaitForUpload(); }

const WCHAR* CSendCaptiveInfo::GetCaptiveDumpFile() {
    std::lock_guard<std::mutex> hold(g_pathLock);
    // Built at every call: the folder lies in the machine root and is made
    // again when missing.
    CZuvoString folder(NFileOpers::GetFullPath(CAPTIVE_DUMP_FOLDER));
    NFileOpers::CreateFolder(folder);
    folder += CAPTIVE_DUMP_FILE;
    if (m_CaptiveDumpFile != folder) m_CaptiveDumpFile = folder;
    return m_CaptiveDumpFile;
}

void CSendCaptiveInfo::SetUser(unsigned clientId, unsigned userId, const WCHAR* userName) {
    m_state.clientId = clientId;
    m_state.userId = userId;
    m_state.userName = userName ? userName : u"";
}

void CSendCaptiveInfo::CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name) {
    name = NDumpUpload::MakeName(m_state, prefix, NDumpUpload::UtcTimeText(), extension);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kKind.msgNameBuilt, "%S|", name.c_str());
}

ECaptiveInfoAvailableResult CSendCaptiveInfo::IsCaptiveInfoAvailable() {
    if (m_state.threadId != 0) return CAPTIVE_INFO_UPLOADING;
    if (m_state.packetReady) return CAPTIVE_INFO_READY;
    CZuvoString path(GetCaptiveDumpFile());
    if (!NFileOpers::FileExists(path)) return CAPTIVE_INFO_NOTHING;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(path, &data, &length)) return CAPTIVE_INFO_NOTHING;
    bool packed = false;
    if (length <= 0xFFFFFFFFu - NDumpUpload::kArchiveMargin) {
        CZuvoString entry;
        CreateFileName(kEntryPrefix, kEntryExtension, entry);
        packed = NDumpUpload::Pack({{entry, data, length}}, length + NDumpUpload::kArchiveMargin, m_state);
    }
    delete[] data;
    if (!packed) return CAPTIVE_INFO_NOTHING;
    CreateFileName(kArchivePrefix, kArchiveExtension, m_state.remoteName);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kMsgPacked, "%u|", m_state.packetLength);
    return CAPTIVE_INFO_READY;
}

void CSendCaptiveInfo::SendCaptiveInfoToServer() {
    if (m_state.threadId != 0 || !m_state.packetReady) return;
    NDumpUpload::StartUploadThread(m_state, ReportSendingThread, this);
}

void CSendCaptiveInfo::ReportSendingThread(void* sender) {
    auto* self = static_cast<CSendCaptiveInfo*>(sender);
    NDumpUpload::RunUpload(kKind, self->m_state, [self] { self->HandleCaptiveReportSendingOK(); });
}

void CSendCaptiveInfo::HandleCaptiveReportSendingOK() {
    CZuvoString path(GetCaptiveDumpFile());
    if (static_cast<DWORD>(CMachineProperty(PROP_CLIENT_SAVE_CAPTIVE_DUMP, NRegEntries::APP_PROP_PATH)) == 1) {
        SSysTime now = NTimeMan::GetUtcCurrTime();
        CZuvoString kept(path);
        kept.AppendFormat(u"%u%u%u%u%u%u.ini", static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wMonth),
                          static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wHour),
                          static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
        NFileOpers::RenameFile(path, kept);
    } else {
        NFileOpers::EraseFile(path);
    }
}
