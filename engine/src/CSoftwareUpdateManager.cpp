#include "CSoftwareUpdateManager.h"

#include <algorithm>

#include <new>
#include <string>

#include "CAutoLock.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "CClassFactory.h"
#include "CEventsManager.h"
#include "CMachineProperty.h"
#include "CModuleInformation.h"
#include "CSoftwareUpdateParams.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CTrigger.h"
#include "DownloadFileUrl.h"
#include "DownloadPieces.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NDigitalSignature.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NSystemFunc.h"
#include "NTriggers.h"
#include "platform/FileApi.h"
#include "platform/NetWaits.h"
#include "platform/ProgramStart.h"
#include "platform/VersionRecord.h"

using namespace NDownloadPieces;

namespace {

// The download target's name, and the name an installer keeps in Update
// when the notice's own is not of the searched form.
constexpr const WCHAR* INSTALLER_NAME = u"ZuvoSetup.exe";
// The detached signature lies beside the file it signs, under its name with
// this appended (what the trust check reads).
constexpr const WCHAR* SIGNATURE_SUFFIX = u".sig";

// Pieces of body received by the installer downloads; only the download
// thread touches it.
DWORD g_updatePieces = 0;

CZuvoString SignatureOf(const CZuvoString& path) {
    CZuvoString sig = path;
    sig += SIGNATURE_SUFFIX;
    return sig;
}

// The text after the last "/" or "\" of the notice's path.
std::u16string LastPart(const std::u16string& path) {
    const size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// What the installer is called in Update: the notice's name when it is a
// plain "ZuvoSetup*.exe", which the readiness search finds; else the
// download's own name.
std::u16string InstallerNameOf(const std::u16string& noticePath) {
    const std::u16string name = LastPart(noticePath);
    return NDownloadFileUrl::IsInstallerFileName(name) ? name : std::u16string(INSTALLER_NAME);
}

bool IsSigned(const CZuvoString& path) {
    return !path.IsEmpty() && NFileOpers::FileExists(path.c_str()) &&
           NDigitalSignature::VerifyEmbeddedSignature(path.c_str()) == 0;
}

// The description the one-file set-up program's version record gives.
constexpr const WCHAR* SETUP_PROGRAM_DESCRIPTION = u"Zuvo Setup";

UINT64 Version64(const WORD v[4]) {
    return (static_cast<UINT64>(v[0]) << 48) | (static_cast<UINT64>(v[1]) << 32) | (static_cast<UINT64>(v[2]) << 16) |
           v[3];
}

// The installed version: the record of the program the engine runs in.
// Unknown, it is taken as the highest, so that nothing is newer.
UINT64 InstalledVersion() {
    WCHAR own[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
    CModuleInformation info;
    WORD v[4] = {};
    if (n == 0 || n >= MAX_PATH || !info.Init(own) || !info.GetFileVersion(v)) return ~UINT64{0};
    return Version64(v);
}

// Whether the signed file at `path` is what the update runs: its own
// version record (inside the signed bytes) names the set-up program, of a
// version newer than the installed one. Another program the publisher
// signed, or an older set-up program, is no installer; `why` tells which.
bool IsNewerSetupProgram(const CZuvoString& path, std::u16string& why) {
    CModuleInformation info;
    WORD v[4] = {};
    DWORD type = 0;
    WCHAR description[CModuleInformation::kTextChars] = {};
    if (!info.Init(path.c_str()) || !info.GetFileVersion(v) || !info.GetFileType(type)) {
        why = u"it carries no version record";
        return false;
    }
    if (!info.GetFileDescription(description, CModuleInformation::kTextChars)) description[0] = 0;
    if (type != VFT_APP || std::u16string(description) != SETUP_PROGRAM_DESCRIPTION) {
        why = u"it is [" + std::u16string(description) + u"], not the set-up program";
        return false;
    }
    if (Version64(v) <= InstalledVersion()) {
        why = u"it is not newer than the installed version";
        return false;
    }
    return true;
}

// A signed installer that is the newer set-up program.
bool IsTrustedInstaller(const CZuvoString& path) {
    std::u16string why;
    return IsSigned(path) && IsNewerSetupProgram(path, why);
}

// The installer at its place becomes a program the desktop application may
// start (0750: the product's group runs it), and only once its signature
// verifies there: a file that fails the check is never made executable.
bool MakeRunnable(const CZuvoString& path) {
    return IsTrustedInstaller(path) && zuvo::fs::MakeProgramFile(path.c_str());
}

UINT64 PendingVersion() {
    return CMachineProperty(NRegEntries::PROP_PENDING_VERSION, NRegEntries::APP_PROP_PATH).Get64();
}

}  // namespace

CSoftwareUpdateManager& CSoftwareUpdateManager::GetInstance() {
    static CSoftwareUpdateManager instance;
    return instance;
}

CSoftwareUpdateManager::CSoftwareUpdateManager()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))),
      m_pStarted(dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger))),
      m_maxBytes(LARGEST_INSTALLER_BYTES),
      m_totalMs(DOWNLOAD_TOTAL_MS) {
    if (m_pStarted) m_pStarted->Create(true, false);
    SetPaths();
}

CSoftwareUpdateManager::~CSoftwareUpdateManager() { Terminate(); }

void CSoftwareUpdateManager::Terminate() {
    if (m_bReleased) return;
    m_bReleased = true;
    delete m_pLock;
    m_pLock = nullptr;
}

void CSoftwareUpdateManager::SetPaths() {
    m_updateFolder = NFileOpers::GetFullPath(u"Update");
    m_downloadFile = NFileOpers::GetFullPath(u"Download");
    NFileOpers::CreateFolder(m_updateFolder.c_str());
    NFileOpers::CreateFolder(m_downloadFile.c_str());
    m_updateFolder += u"\\";
    m_downloadFile += u"\\";
    m_downloadFile += INSTALLER_NAME;
}

void CSoftwareUpdateManager::SoftwareUpdateParametersReady() {
    {
        CAutoLock hold(m_pLock);
        if (m_bParamsHandled) return;
        m_bParamsHandled = true;
    }
    CSoftwareUpdateParams& notice = CSoftwareUpdateParams::GetInstance();
    if (!notice.IsUpdateAvailable()) return;
    notice.GetData(m_params);
    if (LastPart(m_params.path).empty() || m_params.host.empty()) {
        ReportDownload(u"SW: The update notice names no installer: host [%s], path [%s]", m_params.host.c_str(),
                       m_params.path.c_str());
        return;
    }
    if (isZuvoInstallerReady()) {
        NotifyDownloadComplete(true);
        return;
    }
    const uintptr_t handle = NSystemFunc::BeginThread(SoftwareUpdateThread, this);
    if (handle == static_cast<uintptr_t>(-1)) return;
    m_thread = static_cast<DWORD>(handle);
    if (m_pStarted) m_pStarted->Set();
}

bool CSoftwareUpdateManager::isZuvoInstallerReady() {
    CZuvoString path = m_updateFolder;
    path += InstallerNameOf(m_params.path).c_str();
    {
        CAutoLock hold(m_pLock);
        m_installerPath = path;
    }
    return NFileOpers::FileExists(path.c_str()) && PendingVersion() >= m_params.version && MakeRunnable(path);
}

bool CSoftwareUpdateManager::isInstallerReady() {
    NFileOpers::SFileNameList names;
    if (!NFileOpers::GetFolderFiles(m_updateFolder.c_str(), &names)) return false;
    for (int i = 0; i < names.count; ++i) {
        if (!names.names[i] || !NDownloadFileUrl::IsInstallerFileName(names.names[i])) continue;
        CZuvoString path = m_updateFolder;
        path += names.names[i];
        if (!IsTrustedInstaller(path)) continue;
        CAutoLock hold(m_pLock);
        m_installerPath = path;
        return true;
    }
    return false;
}

void CSoftwareUpdateManager::GetInstallerPath(CZuvoString& out) {
    CZuvoString path;
    {
        CAutoLock hold(m_pLock);
        path = m_installerPath;
    }
    out = IsTrustedInstaller(path) ? path : CZuvoString();
}

void CSoftwareUpdateManager::SoftwareUpdateThread(void* self) {
    static_cast<CSoftwareUpdateManager*>(self)->RunDownload();
}

void CSoftwareUpdateManager::SetDownloadLimits(uint64_t maxBytes, DWORD totalMs) {
    m_maxBytes = maxBytes;
    m_totalMs = totalMs;
}

uint64_t CSoftwareUpdateManager::InstallerLimit() const {
    uint64_t limit = m_maxBytes;
    // An offer that names a size of its own (not the default) bounds its
    // installer by it.
    if (m_params.sizeKb > 0 && m_params.sizeKb != zuvo_data_layer::SVerUpdateParams::min_size)
        limit = std::min<uint64_t>(limit, (static_cast<uint64_t>(m_params.sizeKb) + 1) * 1024);
    return limit;
}

EZuvoHTTPReturnCode CSoftwareUpdateManager::Fetch(IZuvoHTTP* http, const CZuvoString& object, const CZuvoString& path,
                                                  bool& opened, uint64_t maxBytes) {
    opened = false;
    m_file = dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    if (!m_file || !m_file->Create(path.c_str(), EAccessWrite, EOpenCreate, true)) {
        delete m_file;
        m_file = nullptr;
        return eHTTPOtherFailure;
    }
    opened = true;
    m_writeFailed = false;
    m_received = 0;
    m_fileLimit = maxBytes;
    m_tooLarge = false;
    m_overdue = false;
    EZuvoHTTPReturnCode result = eHTTPOtherFailure;
    if (http) {
        // The engine's stop, and the file's whole time, end a request that
        // waits on the network.
        CDownloadWatch watch(ExitEvent(CThreadsMan::GetInstance().GetExitTrigger()), m_totalMs);
        zuvo::net::WaitLimits limits;
        limits.cancel = watch.Cancel();
        zuvo::net::ScopedWaitLimits bounded(limits);
        DWORD piece = PIECE_BYTES;
        result = http->SendHTTPReq(this, STREAM_BODY_MASK, m_params.host.c_str(), object.c_str(), nullptr,
                                   m_params.port, nullptr, nullptr, REQUEST_TIMEOUT_MS, nullptr, nullptr, &piece,
                                   false);
        m_overdue = watch.Overdue();
    }
    m_file->Close();
    delete m_file;
    m_file = nullptr;
    // A piece that could not be written leaves the file short; one past the
    // limit or the time makes it no installer.
    if (result == eHTTPSuccess && (m_writeFailed || m_tooLarge || m_overdue)) result = eHTTPOtherFailure;
    return result;
}

void CSoftwareUpdateManager::EraseDownload() {
    NFileOpers::EraseFile(m_downloadFile.c_str());
    NFileOpers::EraseFile(SignatureOf(m_downloadFile).c_str());
}

void CSoftwareUpdateManager::RunDownload() {
    constexpr const WCHAR* THREAD_NAME = u"Software Update Download Thread";
    CThreadNamer::SetCurrentThreadName(THREAD_NAME);
    // The starter stores the handle after BeginThread returns; the thread
    // registers under it.
    NTriggers::WaitForTrigger(m_pStarted, INFINITE);
    const DWORD key = m_thread;
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.AddThread(key, THREAD_NAME);
    ITrigger* exitTrigger = threads.GetExitTrigger();
    const CZuvoString object = m_params.path.c_str();
    const CZuvoString sigObject = SignatureOf(object);
    const CZuvoString sigFile = SignatureOf(m_downloadFile);
    CZuvoString installerPath;
    {
        CAutoLock hold(m_pLock);
        installerPath = m_installerPath;
    }
    bool ok = false;
    m_stopped = false;

    for (int attempt = 1, wait = FIRST_WAIT_S;; ++attempt, wait += WAIT_STEP_S) {
        IBinaryFile* probe = dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
        const bool canOpen = probe && probe->Create(m_downloadFile.c_str(), EAccessWrite, EOpenCreate, true);
        delete probe;
        if (!canOpen) {
            threads.ThreadExitting(key);
            return;
        }
        // An earlier installer goes with its signature.
        NFileOpers::DeleteFilesByMatch(m_updateFolder.c_str(), u"*.exe");
        NFileOpers::DeleteFilesByMatch(m_updateFolder.c_str(), u"*.exe.sig");
        ReportDownload(u"SW: Download started. attempt [%d]", attempt);
        IZuvoHTTP* http = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
        bool opened = false;
        EZuvoHTTPReturnCode result = Fetch(http, object, m_downloadFile, opened, InstallerLimit());
        if (!opened) {
            delete http;
            EraseDownload();
            threads.ThreadExitting(key);
            return;
        }
        // The signature comes from the same host; one that cannot be fetched
        // fails the attempt.
        if (result == eHTTPSuccess && !m_stopped) {
            result = Fetch(http, sigObject, sigFile, opened, LARGEST_SIGNATURE_BYTES);
            if (!opened) {
                delete http;
                EraseDownload();
                threads.ThreadExitting(key);
                return;
            }
        }
        if (m_stopped || IsSet(exitTrigger, 0)) {
            delete http;
            EraseDownload();
            break;
        }
        if (m_tooLarge) {
            // Larger than any installer offered: not tried again.
            delete http;
            EraseDownload();
            ReportDownload(u"SW: The download is larger than [%lu] bytes; dropped", static_cast<DWORD>(m_fileLimit));
            break;
        }
        if (m_overdue) ReportDownload(u"SW: The download took longer than [%lu] seconds", m_totalMs.load() / 1000);
        if (result == eHTTPSuccess) {
            const LONG code = NDigitalSignature::VerifyEmbeddedSignature(m_downloadFile.c_str());
            ReportDownload(u"SW: Verified digital signature of [%s]. Error code [%ld]", m_downloadFile.c_str(), code);
            std::u16string refused;
            if (code == 0 && !IsNewerSetupProgram(m_downloadFile, refused)) {
                // Signed, but not what the update runs: handled as a file
                // that fails its check.
                ReportDownload(u"SW: The download is not run: %s", refused.c_str());
            } else if (code == 0) {
                ReportDownload(u"SW: Download completed successfully");
                delete http;
                CMachineProperty(NRegEntries::PROP_PENDING_VERSION, NRegEntries::APP_PROP_PATH).Set64(m_params.version);
                const CZuvoString installerSig = SignatureOf(installerPath);
                NFileOpers::EraseFile(installerPath.c_str());
                NFileOpers::EraseFile(installerSig.c_str());
                ok = NFileOpers::CopyFileAndDelete(sigFile.c_str(), installerSig.c_str()) &&
                     NFileOpers::CopyFileAndDelete(m_downloadFile.c_str(), installerPath.c_str());
                if (!ok) {
                    ReportDownload(u"SW: The installer cannot be moved to [%s]", installerPath.c_str());
                    EraseDownload();
                } else if (!(ok = MakeRunnable(installerPath))) {
                    ReportDownload(u"SW: The installer at [%s] cannot be made executable", installerPath.c_str());
                }
                break;
            }
            // A file that fails the check is nobody's installer: it goes at
            // once, not after the pauses.
            EraseDownload();
        }
        if (wait > LONGEST_WAIT_S) {
            delete http;
            EraseDownload();
            ReportDownload(u"SW: Download failed with error code [%lu]; giving up after [%d] attempts",
                           static_cast<DWORD>(result), attempt);
            break;
        }
        ReportDownload(u"SW: Download failed with error code [%lu]; retrying to download in [%d] seconds",
                       static_cast<DWORD>(result), wait);
        const bool stopped = IsSet(exitTrigger, static_cast<DWORD>(wait) * 1000);
        delete http;
        if (stopped) {
            EraseDownload();
            break;
        }
    }
    threads.ThreadExitting(key);
    NotifyDownloadComplete(ok && IsTrustedInstaller(installerPath));
}

void CSoftwareUpdateManager::NotifyDownloadComplete(bool ok) {
    if (!ok) return;
    CAutoLock hold(m_pLock);
    RaiseC2AMsg(new (std::nothrow) CC2AVersionUpdateReqMsg(static_cast<unsigned>(m_params.updateKind)));
}

bool CSoftwareUpdateManager::OnReceivedData(const BYTE* data, DWORD length) {
    m_received += length;
    if (m_received > m_fileLimit) {
        m_tooLarge = true;
        return false;
    }
    if (++g_updatePieces % PIECES_PER_PROGRESS_LINE == 0)
        ReportDownload(u"SW: Download progress ... 1024 kilobytes download");
    if (!WritePiece(m_file, data, length)) {
        m_writeFailed = true;
        return false;
    }
    if (IsSet(CThreadsMan::GetInstance().GetExitTrigger(), 0)) {
        m_stopped = true;
        return false;
    }
    return true;
}
