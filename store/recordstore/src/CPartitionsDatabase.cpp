#include "CPartitionsDatabase.h"

#include <string>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "CZuvoCommCacheMngr.h"
#include "CZuvoPCClientFileHandler.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_PARTITIONS_DATABASE;
constexpr unsigned MSG_NAME_REFUSED = 4121;
constexpr unsigned MSG_PATH_REFUSED = 4122;
constexpr unsigned MSG_DOWNLOAD_DAMAGED = 4123;

bool IsCategoryName(const WCHAR* name) { return name[0] == u'P' && name[1] == u'_'; }

// The path as the partition cache manager takes it; false when a character
// has no 8-bit form.
bool Narrow(const CZuvoString& path, std::string& out) {
    out.clear();
    for (const WCHAR* p = path.c_str(); *p; ++p) {
        if (*p > 255) return false;
        out += static_cast<char>(*p);
    }
    return true;
}

void TraceRefused(unsigned messageId, const CZuvoString& text) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, messageId, "%S|", text.c_str());
}
}  // namespace

CPartitionsDatabase& CPartitionsDatabase::GetInstance() {
    static CPartitionsDatabase instance;
    return instance;
}

CPartitionsDatabase::CPartitionsDatabase()
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {
    SetPaths();
    InitCache(DEFAULT_FILES_PER_KIND);
}

CPartitionsDatabase::~CPartitionsDatabase() { Terminate(); }

void CPartitionsDatabase::SetPaths() {
    m_folder = NFileOpers::GetFullPath(u"Partitions\\");
    if (m_folder.Length() > 0 && m_folder.c_str()[m_folder.Length() - 1] != u'\\') m_folder += u"\\";
    NFileOpers::CreateFolder(m_folder.c_str());
}

void CPartitionsDatabase::InitCache(unsigned filesPerKind) {
    m_manager = CZuvoCommCacheMngr::Create(static_cast<int>(filesPerKind), true, CZuvoPCClientFileHandler::NewML,
                                           CZuvoPCClientFileHandler::DeleteFileHandler, CZuvoPCClientMD5::NewML,
                                           CZuvoPCClientMD5::DeleteFileHandler);
    NFileOpers::SFileNameList files;
    NFileOpers::GetFolderFiles(m_folder.c_str(), &files);
    for (int i = 0; i < files.count; ++i) {
        CZuvoString path = m_folder;
        path += files.names[i];
        if (IsCategoryName(files.names[i])) {
            m_categories.Load(path);
            continue;
        }
        std::string narrow;
        if (!m_manager || !Narrow(path, narrow)) continue;
        m_manager->AddOrSetFileAsCurrent(narrow.c_str(), true);
    }
}

bool CPartitionsDatabase::IsPartitionFileName(const CZuvoString& name) {
    const WCHAR* text = name.c_str();
    if (!text || !*text || name == CZuvoString(u".") || name == CZuvoString(u"..")) return false;
    for (const WCHAR* p = text; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':' || *p > 255 || *p < 32) return false;
    if (std::u16string(text).find(u"..") != std::u16string::npos) return false;
    if (IsCategoryName(text)) return true;
    switch (text[0]) {
    case u'V':
    case u'v':
    case u'C':
    case u'c':
    case u'A':
    case u'a': return true;
    default: return false;
    }
}

void CPartitionsDatabase::Load(const CZuvoString& folder, const CZuvoString& name) {
    // The name comes from the server: it becomes a path only when it is a
    // plain partition file name inside the partitions folder.
    if (!IsPartitionFileName(name)) {
        TraceRefused(MSG_NAME_REFUSED, name);
        return;
    }
    CAutoLock hold(m_lock);
    CZuvoString source = folder;
    source += name.c_str();
    CZuvoString target = m_folder;
    target += name.c_str();
    if (IsCategoryName(name.c_str())) {
        // Checked first: a damaged download is dropped and the partition in
        // place keeps answering. A good one is copied and renamed over the
        // target, then the download removed: the folder never holds half a
        // file.
        if (!CCategoryCache::IsWholePartition(source)) {
            TraceRefused(MSG_DOWNLOAD_DAMAGED, source);
            NFileOpers::EraseFile(source.c_str());
            return;
        }
        if (NFileOpers::CloneFile(source.c_str(), target.c_str())) {
            NFileOpers::EraseFile(source.c_str());
            m_categories.Load(target);
        }
        return;
    }
    std::string narrowSource, narrowTarget;
    if (!Narrow(source, narrowSource) || !Narrow(target, narrowTarget)) {
        TraceRefused(MSG_PATH_REFUSED, source);
        return;
    }
    // The manager checks the download before it replaces anything.
    if (m_manager &&
        m_manager->AddDownloadedFileAndRename(narrowSource.c_str(), narrowTarget.c_str()) != EZuvo_CC_Success)
        TraceRefused(MSG_DOWNLOAD_DAMAGED, source);
}

bool CPartitionsDatabase::IsApVerified(CMacAddr mac) {
    CAutoLock hold(m_lock);
    return m_manager && m_manager->IsExists(static_cast<const unsigned char*>(mac), EZuvoApVerified);
}

bool CPartitionsDatabase::IsApCaptive(CMacAddr mac) {
    CAutoLock hold(m_lock);
    return m_manager && m_manager->IsExists(static_cast<const unsigned char*>(mac), EZuvoApCaptive);
}

bool CPartitionsDatabase::GetAPCategory(const CMacAddr& mac, CCategoryCacheItem* item) {
    return m_categories.GetAP(mac, item);
}

void CPartitionsDatabase::GetPartitionsVector(EZuvoApTypes kind, std::vector<CPartitionData>& out) {
    CAutoLock hold(m_lock);
    out.clear();
    if (!m_manager) return;
    for (int i = 0; i < m_manager->Count(kind); ++i) {
        const CZuvoBloomFilter* filter = m_manager->GetAt(kind, i);
        if (!filter || !filter->GetHeader()) continue;
        const CZuvoBloomFilterHeader* header = filter->GetHeader();
        CPartitionData data;
        data.SetPid(static_cast<DWORD>(header->m_partitionId));
        data.SetSize(static_cast<DWORD>(header->m_size));
        data.SetTimestamp(static_cast<UINT64>(header->m_timestamp));
        out.push_back(data);
    }
}

void CPartitionsDatabase::GetCategoryPartitionsVector(std::vector<CPartitionData>& out) {
    std::map<DWORD, CCategoryCachePartition> partitions;
    m_categories.GetPartitions(&partitions);
    for (const auto& [id, partition] : partitions) {
        CPartitionData data;
        data.SetPid(id);
        data.SetSize(partition.m_entryCount);
        data.SetTimestamp(partition.m_timestamp);
        out.push_back(data);
    }
}

DWORD CPartitionsDatabase::GetLatestPartitionSize() {
    CAutoLock hold(m_lock);
    if (!m_manager) return 0;
    INT64 latest = 0;
    DWORD size = 0;
    for (int i = 0; i < m_manager->Count(EZuvoApVerified); ++i) {
        const CZuvoBloomFilter* filter = m_manager->GetAt(EZuvoApVerified, i);
        if (!filter || !filter->GetHeader()) continue;
        // Only positive timestamps count; the first of equal ones wins.
        if (filter->GetHeader()->m_timestamp > latest) {
            latest = filter->GetHeader()->m_timestamp;
            size = static_cast<DWORD>(filter->GetHeader()->m_size);
        }
    }
    return size;
}

void CPartitionsDatabase::GetPartitionsTimestamp(std::map<CZuvoString, UINT64>* out) {
    if (!out) return;
    std::map<CZuvoString, UINT64> categories;
    m_categories.GetPartitionsTimestamp(&categories);
    std::u16string folder = m_folder.c_str();
    for (const auto& [path, timestamp] : categories) {
        std::u16string full = path.c_str();
        if (full.compare(0, folder.size(), folder) == 0)
            (*out)[CZuvoString(full.substr(folder.size()).c_str())] = timestamp;
    }
    GetPartitionsTimestamp(EZuvoApCaptive, out);
    GetPartitionsTimestamp(EZuvoApVerified, out);
}

void CPartitionsDatabase::GetPartitionsTimestamp(EZuvoApTypes kind, std::map<CZuvoString, UINT64>* out) {
    CAutoLock hold(m_lock);
    if (!m_manager) return;
    for (int i = 0; i < m_manager->Count(kind); ++i) {
        CZuvoBloomFilter* filter = (*m_manager)[kind][i];
        if (!filter || !filter->GetHeader()) continue;
        char name[MAX_PATH];
        int length = MAX_PATH;
        if (filter->GetFileNameOnly(name, length) != EZuvo_CC_Success) continue;
        (*out)[CZuvoString(name)] = static_cast<UINT64>(filter->GetHeader()->m_timestamp);
    }
}

void CPartitionsDatabase::Reload(unsigned filesPerKind) {
    delete m_manager;
    m_manager = nullptr;
    m_categories.Clear(filesPerKind);
    InitCache(filesPerKind);
}

void CPartitionsDatabase::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    {
        CAutoLock hold(m_lock);
        delete m_manager;
        m_manager = nullptr;
    }
    delete m_lock;
    m_lock = nullptr;
}
