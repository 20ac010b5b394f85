#include "CSendCaptiveInfo.h"

#include "DumpSenderNames.h"
#include "DumpUpload.h"

CZuvoString CSendCaptiveInfo::m_CaptiveDumpFile;

namespace {

const NDumpUpload::SKind kKind{
    279, 939, 940, 941, 942, 943, u"SendCaptiveInfo Report Sending Thread", u"CSendCaptiveInfo::ReportSendingThread"};
const NDumpUpload::SIniDumpKind kDump{kKind,
                                      938,
                                      u"CaptiveDump_",
                                      u"ZuvoCaptiveDump_",
                                      CAPTIVE_DUMP_FOLDER,
                                      CAPTIVE_DUMP_FILE,
                                      PROP_CLIENT_SAVE_CAPTIVE_DUMP};

// The answers are the shared sender's, value for value.
static_assert(int(CAPTIVE_INFO_READY) == int(NDumpUpload::INI_DUMP_READY) &&
              int(CAPTIVE_INFO_NOTHING) == int(NDumpUpload::INI_DUMP_NOTHING) &&
              int(CAPTIVE_INFO_UPLOADING) == int(NDumpUpload::INI_DUMP_UPLOADING));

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

const WCHAR* CSendCaptiveInfo::GetCaptiveDumpFile() { return NDumpUpload::IniDumpPath(kDump, m_CaptiveDumpFile); }

void CSendCaptiveInfo::SetUser(unsigned clientId, unsigned userId, const WCHAR* userName) {
    m_state.clientId = clientId;
    m_state.userId = userId;
    m_state.userName = userName ? userName : u"";
}

void CSendCaptiveInfo::CreateFileName(const WCHAR* prefix, const WCHAR* extension, CZuvoString& name) {
    NDumpUpload::CreateFileName(kKind, m_state, prefix, extension, name);
}

ECaptiveInfoAvailableResult CSendCaptiveInfo::IsCaptiveInfoAvailable() {
    return static_cast<ECaptiveInfoAvailableResult>(NDumpUpload::PackIniDump(kDump, m_CaptiveDumpFile, m_state));
}

void CSendCaptiveInfo::SendCaptiveInfoToServer() {
    if (m_state.threadId != 0 || !m_state.packetReady) return;
    NDumpUpload::StartUploadThread(m_state, ReportSendingThread, this);
}

void CSendCaptiveInfo::ReportSendingThread(void* sender) {
    auto* self = static_cast<CSendCaptiveInfo*>(sender);
    NDumpUpload::RunUpload(kKind, self->m_state, [self] { self->HandleCaptiveReportSendingOK(); });
}

void CSendCaptiveInfo::HandleCaptiveReportSendingOK() { NDumpUpload::FinishIniDump(kDump, m_CaptiveDumpFile); }
