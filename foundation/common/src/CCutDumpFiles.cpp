#include "CCutDumpFiles.h"

#include <memory>
#include <new>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "platform/Format.h"

namespace {

constexpr unsigned FILE_ID = 273;
// Dump files are numbered 0 to 9.
constexpr unsigned short kMaxFiles = 10;
constexpr DWORD kHeaderBytes = sizeof(SLogReport);
// The content's length travels as a 16-bit count.
constexpr DWORD kMaxContentBytes = 0xFFFF;
// A dump too long for that count was dropped from the index.
constexpr unsigned MSG_DUMP_TOO_LONG = 966;

std::unique_ptr<IBinaryFile> MakeFile() {
    return std::unique_ptr<IBinaryFile>(
        dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
}

}  // namespace

CCutDumpFiles& CCutDumpFiles::GetInstance() {
    static CCutDumpFiles instance;
    return instance;
}

CCutDumpFiles::CCutDumpFiles() { m_lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)); }

CCutDumpFiles::~CCutDumpFiles() {
    ClearIndex();
    Terminate();
}

void CCutDumpFiles::ClearIndex() {
    for (auto& [number, header] : m_index) delete header;
    m_index.clear();
}

void CCutDumpFiles::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    delete m_lock;
    m_lock = nullptr;
}

bool CCutDumpFiles::Config() {
    if (m_terminated) return false;
    CAutoLock hold(m_lock);
    m_folder = NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME);
    ClearIndex();
    for (unsigned short n = 0; n < kMaxFiles; ++n) {
        CZuvoString path = ComposeFileName(n);
        if (!NFileOpers::FileExists(path)) continue;
        if (SLogReport* header = GetHeaderFromFile(path)) m_index[n] = header;
    }
    return true;
}

unsigned char* CCutDumpFiles::SendFileToServer(unsigned char* number, unsigned short* length, SLogReport** header) {
    if (header) *header = nullptr;
    if (length) *length = 0;
    if (!number || !length || !header || m_terminated) return nullptr;
    unsigned short found = 0;
    {
        CAutoLock hold(m_lock);
        *number = 0;
        if (!GetNextFileIndex(&found)) return nullptr;
        *number = static_cast<unsigned char>(found);
        SLogReport* h = m_index[found];
        *header = h;
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 929, "%u|%u|%u|",
                         static_cast<unsigned>(h->Word()), static_cast<unsigned>(h->Dword()),
                         static_cast<unsigned>(h->Byte()));
    }
    // The file is read outside the lock.
    unsigned char* content = GetFileContent(found, length);
    if (!content) {
        // A file too long to send has left the index with its header.
        CAutoLock hold(m_lock);
        if (!m_index.count(found)) *header = nullptr;
    }
    return content;
}

unsigned char* CCutDumpFiles::GetFileContent(unsigned short number, unsigned short* length) {
    *length = 0;
    CLogger& log = CLogger::GetInstance();
    std::unique_ptr<IBinaryFile> file = MakeFile();
    CZuvoString path = ComposeFileName(number);
    if (!file || !file->Create(path, EAccessRead, EOpenExisting, true)) {
        if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, 930, "%u|", number);
        return nullptr;
    }
    DWORD size = file->GetSize();
    if (size < kHeaderBytes) {
        // Shortened since it was indexed: nothing to send.
        if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, 930, "%u|", number);
        return nullptr;
    }
    if (size - kHeaderBytes > kMaxContentBytes) {
        // A 16-bit length would send a cut copy: the file is dropped from the
        // index instead and left on disk for whoever produced it.
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_DUMP_TOO_LONG, "%u|%u|", number,
                         size);
        CAutoLock hold(m_lock);
        auto it = m_index.find(number);
        if (it != m_index.end()) {
            delete it->second;
            m_index.erase(it);
        }
        return nullptr;
    }
    DWORD count = size - kHeaderBytes;
    unsigned char* content = new (std::nothrow) unsigned char[count ? count : 1];
    if (!content) return nullptr;
    file->MoveFilePtr(static_cast<LONG>(kHeaderBytes));
    DWORD read = count ? file->Read(content, count) : 0;
    file->Close();
    if (read != count) {
        delete[] content;
        if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, 930, "%u|", number);
        return nullptr;
    }
    *length = static_cast<unsigned short>(count);
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 931, "%u|%u|", number, count);
    return content;
}

void CCutDumpFiles::HandleTransactionDone(unsigned short number) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 933, "%u|", number);
    if (m_terminated) return;
    CAutoLock hold(m_lock);
    DeleteFileByIndex(number);
    auto it = m_index.find(number);
    if (it == m_index.end()) {
        if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, 934, "%u|", number);
        return;
    }
    delete it->second;
    m_index.erase(it);
}

SLogReport* CCutDumpFiles::LogExists() {
    if (m_terminated) return nullptr;
    CAutoLock hold(m_lock);
    unsigned short n = 0;
    if (!GetNextFileIndex(&n)) return nullptr;
    SLogReport* h = m_index[n];
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 928, "%u|%u|%u|",
                     static_cast<unsigned>(h->Word()), static_cast<unsigned>(h->Dword()),
                     static_cast<unsigned>(h->Byte()));
    return h;
}

SLogReport* CCutDumpFiles::GetHeaderFromFile(const WCHAR* path) {
    std::unique_ptr<IBinaryFile> file = MakeFile();
    if (!file || !file->Create(path, EAccessRead, EOpenExisting, true)) return nullptr;
    auto* header = new (std::nothrow) SLogReport;
    if (!header) return nullptr;
    if (file->Read(header->bytes, kHeaderBytes) != kHeaderBytes) {
        delete header;
        return nullptr;
    }
    return header;
}

void CCutDumpFiles::DeleteFileByIndex(unsigned short number) { NFileOpers::EraseFile(ComposeFileName(number)); }

bool CCutDumpFiles::GetNextFileIndex(unsigned short* number) {
    if (m_index.empty()) return false;
    *number = m_index.begin()->first;  // the map orders the numbers: lowest first
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 932, "%u|", *number);
    return true;
}

CZuvoString CCutDumpFiles::ComposeFileName(unsigned short number) {
    WCHAR name[32];
    ZuvoFormatW(name, 32, u"TraceDump%.3u.dat", static_cast<unsigned>(number));
    return CZuvoString(NFileOpers::CombinePath(m_folder, name));
}
