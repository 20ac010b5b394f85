#include "CSendSpotInfo.h"

#include "DumpSenderNames.h"
#include "DumpUpload.h"

CZuvoString CSendSpotInfo::m_SpotDumpFile;

namespace {

const NDumpUpload::SKind kKind{
    282, 958, 959, 960, 961, 962, u"SendSpotInfo Report Sending Thread", u"CSendSpotInfo::ReportSendingThread"};
const NDumpUpload::SIniDumpKind kDump{
    kKind, 957, u"SpotDump_", u"ZuvoSpotDump_", SPOT_DUMP_FOLDER, SPOT_DUMP_FILE, PROP_CLIENT_SAVE_SPOT_DUMP};

// The answers are the shared sender's, value for value.
static_assert(int(SPOT_INFO_READY) == int(NDumpUpload::INI_DUMP_READY) &&
              int(SPOT_INFO_NOTHING) == int(NDumpUpload::INI_DUMP_NOTHING) &&
              int(SPOT_INFO_UPLOADING) == int(NDumpUpload::INI_DUMP_UPLOADING));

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

const WCHAR* CSendSpotInfo::GetSpotDumpFile() { return NDumpUpload::IniDumpPath(kDump, m_SpotDumpFile); }

void CSendSpotInfo::SetUser(unsigned clientId, unsigned userId, const WCHAR* userName) {
    m_state.clientId = clientId;
    m_state.userId = userId;
    m_state.userName = userName ? userName : u"";
}

void CSendSpotInfo::CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name) {
    NDumpUpload::CreateFileName(kKind, m_state, prefix, extension, name);
}

ESpotInfoAvailableResult CSendSpotInfo::IsSpotInfoAvailable() {
    return static_cast<ESpotInfoAvailableResult>(NDumpUpload::PackIniDump(kDump, m_SpotDumpFile, m_state));
}

void CSendSpotInfo::SendSpotInfoToServer() {
    if (m_state.threadId != 0 || !m_state.packetReady) return;
    NDumpUpload::StartUploadThread(m_state, ReportSendingThread, this);
}

void CSendSpotInfo::ReportSendingThread(void* sender) {
    auto* self = static_cast<CSendSpotInfo*>(sender);
    NDumpUpload::RunUpload(kKind, self->m_state, [self] { self->HandleSpotReportSendingOK(); });
}

void CSendSpotInfo::HandleSpotReportSendingOK() { NDumpUpload::FinishIniDump(kDump, m_SpotDumpFile); }
