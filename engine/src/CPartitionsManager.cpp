#include "CPartitionsManager.h"

#include <new>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CEventsManager.h"
#include "CPartitionsDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CTrigger.h"
#include "DownloadFileUrl.h"
#include "DownloadPieces.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "NSystemFunc.h"
#include "NTriggers.h"
#include "platform/NetWaits.h"

using namespace NDownloadPieces;

namespace {

// Pieces of body received by the partition downloads; only the download
// thread touches it.
DWORD g_partitionPieces = 0;

}  // namespace

CPartitionsManager& CPartitionsManager::GetInstance() {
    static CPartitionsManager instance;
    return instance;
}

CPartitionsManager::CPartitionsManager()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))),
      m_maxBytes(LARGEST_PARTITION_BYTES),
      m_totalMs(DOWNLOAD_TOTAL_MS) {
    SetPaths();
}

CPartitionsManager::~CPartitionsManager() { Terminate(); }

void CPartitionsManager::Terminate() {
    if (m_bReleased) return;
    m_bReleased = true;
    delete m_pLock;
    m_pLock = nullptr;
}

void CPartitionsManager::SetPaths() {
    m_downloadFolder = NFileOpers::GetFullPath(u"Download\\");
    NFileOpers::CreateFolder(m_downloadFolder.c_str());
}

void CPartitionsManager::DownloadPartitionFile(const CZuvoString& url) {
    CAutoLock hold(m_pLock);
    m_queue.push_back(url);
    if (m_thread != 0) return;
    // The thread reads its handle under this lock, so it sees it stored.
    const uintptr_t handle = NSystemFunc::BeginThread(DownloadThread, this);
    if (handle == static_cast<uintptr_t>(-1)) return;  // the next URL tries again
    m_thread = static_cast<DWORD>(handle);
}

bool CPartitionsManager::GetDownloadFileVecForThread(std::vector<CZuvoString>& out) {
    CAutoLock hold(m_pLock);
    out.insert(out.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
    if (out.empty()) m_thread = 0;
    return !out.empty();
}

void CPartitionsManager::DownloadThread(void* self) { static_cast<CPartitionsManager*>(self)->RunDownloads(); }

void CPartitionsManager::RunDownloads() {
    constexpr const WCHAR* THREAD_NAME = u"Partition Download Thread";
    CThreadNamer::SetCurrentThreadName(THREAD_NAME);
    DWORD key = 0;
    {
        CAutoLock hold(m_pLock);
        key = m_thread;
    }
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.AddThread(key, THREAD_NAME);
    ITrigger* exitTrigger = threads.GetExitTrigger();
    for (bool leaving = false; !leaving;) {
        std::vector<CZuvoString> urls;
        if (!GetDownloadFileVecForThread(urls)) break;
        for (const CZuvoString& url : urls) {
            if (IsSet(exitTrigger, 1)) {
                // The engine stops: what is still queued is dropped with the
                // thread, and a URL queued later starts a new one.
                CAutoLock hold(m_pLock);
                m_queue.clear();
                m_thread = 0;
                leaving = true;
                break;
            }
            DownloadFileForThread(url);
        }
    }
    threads.ThreadExitting(key);
}

bool CPartitionsManager::ParseDownloadFileURL(const CZuvoString& url, CZuvoString& host, CZuvoString& path,
                                              CZuvoString& fileName, WORD& port) {
    NDownloadFileUrl::SUrlParts parts;
    const NDownloadFileUrl::EUrlRefusal why = NDownloadFileUrl::Parse(url.c_str(), parts);
    if (why != NDownloadFileUrl::URL_OK) {
        ReportDownload(u"Download of [%s] dropped: %s", url.c_str(), NDownloadFileUrl::RefusalText(why));
        return false;
    }
    // The name becomes a file of the Download folder: only a plain partition
    // file name may.
    if (!NDownloadFileUrl::IsPartitionDownloadName(parts.fileName)) {
        ReportDownload(u"Download of [%s] dropped: the file name is not a partition's", url.c_str());
        return false;
    }
    host = parts.host.c_str();
    path = parts.path.c_str();
    fileName = parts.fileName.c_str();
    port = parts.port;
    return true;
}

void CPartitionsManager::DownloadFileForThread(const CZuvoString& url) {
    CZuvoString host, path, fileName;
    WORD port = 0;
    if (!ParseDownloadFileURL(url, host, path, fileName, port)) return;
    CZuvoString local = m_downloadFolder;
    local += fileName.c_str();
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();

    for (int attempt = 1, wait = FIRST_WAIT_S;; ++attempt, wait += WAIT_STEP_S) {
        IZuvoHTTP* http = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
        bool opened = false;
        EZuvoHTTPReturnCode result = FetchToFile(http, host, path, port, local, opened, &url, attempt);
        if (!opened) {
            delete http;
            return;
        }
        if (m_stopped || IsSet(exitTrigger, 0)) {
            // Stopped in the middle: what arrived is no partition.
            delete http;
            NFileOpers::EraseFile(local.c_str());
            return;
        }
        if (m_tooLarge) {
            // No partition is that large: the server's file is not tried again.
            delete http;
            NFileOpers::EraseFile(local.c_str());
            ReportDownload(u"Download of [%s] dropped: larger than [%lu] bytes", url.c_str(),
                           static_cast<DWORD>(m_maxBytes.load()));
            return;
        }
        if (m_overdue)
            ReportDownload(u"Download of [%s] ended: it took longer than [%lu] seconds", url.c_str(),
                           m_totalMs.load() / 1000);
        if (result == eHTTPSuccess) {
            ReportDownload(u"Download of [%s] completed successfully", url.c_str());
            delete http;
            CPartitionsDatabase::GetInstance().Load(m_downloadFolder, fileName);
            return;
        }
        if (wait > LONGEST_WAIT_S) {
            delete http;
            NFileOpers::EraseFile(local.c_str());
            ReportDownload(u"Download of [%s] failed. Error code [%lu]; giving up after [%d] attempts", url.c_str(),
                           static_cast<DWORD>(result), attempt);
            return;
        }
        ReportDownload(u"Download of [%s] failed. Error code [%lu]; retrying to download in [%d] seconds", url.c_str(),
                       static_cast<DWORD>(result), wait);
        const bool stopped = IsSet(exitTrigger, static_cast<DWORD>(wait) * 1000);
        delete http;
        if (stopped) {
            NFileOpers::EraseFile(local.c_str());
            return;
        }
    }
}

EZuvoHTTPReturnCode CPartitionsManager::FetchToFile(IZuvoHTTP* http, const CZuvoString& host, const CZuvoString& path,
                                                    WORD port, const CZuvoString& local, bool& opened,
                                                    const CZuvoString* url, int attempt) {
    opened = false;
    m_file = dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    if (!m_file || !m_file->Create(local.c_str(), EAccessWrite, EOpenCreate, true)) {
        delete m_file;
        m_file = nullptr;
        return eHTTPOtherFailure;
    }
    opened = true;
    if (url) ReportDownload(u"Download of [%s] started. attempt [%d]", url->c_str(), attempt);
    m_writeFailed = false;
    m_stopped = false;
    m_received = 0;
    m_tooLarge = false;
    m_overdue = false;
    EZuvoHTTPReturnCode result = eHTTPOtherFailure;
    if (http) {
        // The engine's stop, and the download's whole time, end a request
        // that waits on the network.
        CDownloadWatch watch(ExitEvent(CThreadsMan::GetInstance().GetExitTrigger()), m_totalMs);
        zuvo::net::WaitLimits limits;
        limits.cancel = watch.Cancel();
        zuvo::net::ScopedWaitLimits bounded(limits);
        DWORD piece = PIECE_BYTES;
        result = http->SendHTTPReq(this, STREAM_BODY_MASK, host.c_str(), path.c_str(), nullptr, port, nullptr, nullptr,
                                   REQUEST_TIMEOUT_MS, nullptr, nullptr, &piece, false);
        m_overdue = watch.Overdue();
    }
    m_file->Close();
    delete m_file;
    m_file = nullptr;
    // A piece that could not be written leaves the file short; one past the
    // limit or the time makes it no partition.
    if (result == eHTTPSuccess && (m_writeFailed || m_tooLarge || m_overdue)) result = eHTTPOtherFailure;
    return result;
}

void CPartitionsManager::SetDownloadLimits(uint64_t maxBytes, DWORD totalMs) {
    m_maxBytes = maxBytes;
    m_totalMs = totalMs;
}

bool CPartitionsManager::OnReceivedData(const BYTE* data, DWORD length) {
    m_received += length;
    if (m_received > m_maxBytes) {
        m_tooLarge = true;
        return false;
    }
    if (++g_partitionPieces % PIECES_PER_PROGRESS_LINE == 0)
        ReportDownload(u"Partition download progress ... 1024 kilobytes download");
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
