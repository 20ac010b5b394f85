#include "CSendSpotInfo.h"

#include <mutex>

#include "CLogger.h"
#include "CMachineProperty.h"
#include "DumpSenderNames.h"
#include "DumpUpload.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "platform/Format.h"

CZuvoString CSendSpotInfo::m_SpotDumpFile;

namespace {

constexpr unsigned FILE_ID = 282;
constexpr unsigned kMsgPacked = 957;
const NDumpUpload::SKind kKind{FILE_ID, 958, 959, 960, 961, 962, u"SendSpotInfo Report Sending Thread",
                               u"CSendSpotInfo::ReportSendingThread"};
constexpr const WCHAR* kEntryPrefix = u"SpotDump_";
constexpr const WCHAR* kEntryExtension = u".ini";
constexpr const WCHAR* kArchivePrefix = u"ZuvoSpotDump_";
constexpr const WCHAR* kArchiveExtension = u".zip";

std::mutex g_pathLock;

}  // namespace

CSendSpotInfo::CSendSpotInfo() { GetSpotDumpFile(); }

CSendSpotInfo::CSendSpotInfo(const CSendSpotInfo& other) : m_state(other.m_state) {}

CSendSpotInfo& CSendSpotInfo::operator=(const CSendSpotInfo& other) {
    if (this != &other) {
        m_state.WaitForUpload();
        m_state = other.m_state;
    }
    return *this;
}

CSendSpotInfo::~CSendSpotInfo() { m_state.WaitForUpload(); }

const WCHAR* CSendSpotInfo::GetSpotDumpFile() {
    std::lock_guard<std::mutex> hold(g_pathLock);
    // Built at every call: the folder lies in the machine root and is made
    // again when missing.
    CZuvoString folder(NFileOpers::GetFullPath(SPOT_DUMP_FOLDER));
    NFileOpers::CreateFolder(folder);
    folder += SPOT_DUMP_FILE;
    if (m_SpotDumpFile != folder) m_SpotDumpFile = folder;
    return m_SpotDumpFile;
}

void CSendSpotInfo::SetUser(unsigned clientId, unsigned userId, const WCHAR* userName) {
    m_state.clientId = clientId;
    m_state.userId = userId;
    m_state.userName = userName ? userName : u"";
}

void CSendSpotInfo::CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name) {
    name = NDumpUpload::MakeName(m_state, prefix, NDumpUpload::UtcTimeText(), extension);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kKind.msgNameBuilt, "%S|", name.c_str());
}

ESpotInfoAvailableResult CSendSpotInfo::IsSpotInfoAvailable() {
    if (m_state.threadId != 0) return SPOT_INFO_UPLOADING;
    if (m_state.packetReady) return SPOT_INFO_READY;
    CZuvoString path(GetSpotDumpFile());
    if (!NFileOpers::FileExists(path)) return SPOT_INFO_NOTHING;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(path, &data, &length)) return SPOT_INFO_NOTHING;
    bool packed = false;
    if (length <= 0xFFFFFFFFu - NDumpUpload::kArchiveMargin) {
        CZuvoString entry;
        CreateFileName(kEntryPrefix, kEntryExtension, entry);
        packed = NDumpUpload::Pack({{entry, data, length}}, length + NDumpUpload::kArchiveMargin, m_state);
    }
    delete[] data;
    if (!packed) return SPOT_INFO_NOTHING;
    CreateFileName(kArchivePrefix, kArchiveExtension, m_state.remoteName);
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, kMsgPacked, "%u|", m_state.packetLength);
    return SPOT_INFO_READY;
}

void CSendSpotInfo::SendSpotInfoToServer() {
    if (m_state.threadId != 0 || !m_state.packetReady) return;
    NDumpUpload::StartUploadThread(m_state, ReportSendingThread, this);
}

void CSendSpotInfo::ReportSendingThread(void* sender) {
    auto* self = static_cast<CSendSpotInfo*>(sender);
    NDumpUpload::RunUpload(kKind, self->m_state, [self] { self->HandleSpotReportSendingOK(); });
}

void CSendSpotInfo::HandleSpotReportSendingOK() {
    CZuvoString path(GetSpotDumpFile());
    if (static_cast<DWORD>(CMachineProperty(PROP_CLIENT_SAVE_SPOT_DUMP, NRegEntries::APP_PROP_PATH)) == 1) {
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
