#include "CCategoryCache.h"

#include <memory>
#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "IBinaryFile.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "NTimeMan.h"

namespace {
constexpr unsigned FILE_ID = 295;
constexpr unsigned MSG_LOAD = 1131;
constexpr unsigned MSG_FIRST_VALUE = 1132;
constexpr unsigned MSG_TIMESTAMP = 1133;
constexpr unsigned MSG_PARTITION_ID = 1134;
constexpr unsigned MSG_ENTRY_COUNT = 1135;
constexpr unsigned MSG_REJECTED = 1136;

constexpr DWORD HEADER_BYTES = 24;
constexpr DWORD ENTRY_BYTES = 12;
constexpr DWORD RECORD_BYTES = 7;
constexpr DWORD TRAILER_BYTES = 8;


bool ReadU32(IBinaryFile* file, DWORD& value) { return file->ReadAndSwap32(&value) == 4; }
bool ReadU64(IBinaryFile* file, UINT64& value) { return file->ReadAndSwap64(&value) == 8; }
bool ReadU8(IBinaryFile* file, BYTE& value) { return file->Read(&value, 1) == 1; }
}  // namespace

CCategoryCache::CCategoryCache()
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CCategoryCache::~CCategoryCache() { delete m_lock; }

void CCategoryCache::Load(const CZuvoString& path) {
    std::unique_ptr<IBinaryFile> file(static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file || !file->Create(path.c_str(), EAccessRead, EOpenExisting, false)) return;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) {
        SSysTime now = NTimeMan::GetUtcCurrTime();
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOAD,
                        "%S|%02hu|%02hu|%04hu|%02hu|%02hu|%02hu|", path.c_str(), now.wDay, now.wMonth, now.wYear,
                        now.wHour, now.wMinute, now.wSecond);
    }
    CAutoLock hold(m_lock);
    if (!LoadHeader(file.get())) {
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_REJECTED, "%S|%u|",
                            path.c_str(), m_fileLength);
        return;
    }
    CCategoryCachePartition& partition = m_partitions[m_partitionId];
    partition.m_path = path;
    partition.m_timestamp = m_timestamp;
    partition.m_entryCount = m_entryCount;
    if (!LoadCategories(file.get()) && logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_REJECTED, "%S|%u|", path.c_str(),
                        m_fileLength);
}

bool CCategoryCache::LoadHeader(IBinaryFile* file) {
    CLogger& logger = CLogger::GetInstance();
    m_fileLength = file->GetSize();
    if (!ReadU32(file, m_firstValue)) return false;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_FIRST_VALUE, "%u|", m_firstValue);
    if (!ReadU64(file, m_timestamp)) return false;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_TIMESTAMP, "%I64u|", m_timestamp);
    if (!ReadU32(file, m_partitionId)) return false;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_PARTITION_ID, "%u|", m_partitionId);
    if (!ReadU32(file, m_entryCount)) return false;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_ENTRY_COUNT, "%u|", m_entryCount);
    if (!ReadU32(file, m_indexOffset)) return false;
    if (m_indexOffset >= m_fileLength || m_fileLength < TRAILER_BYTES) return false;
    // The index must lie inside the file, so the count cannot ask for more
    // entries than the bytes present.
    if (static_cast<UINT64>(m_indexOffset) + static_cast<UINT64>(m_entryCount) * ENTRY_BYTES > m_fileLength)
        return false;
    file->MoveFilePtr(static_cast<LONG>(m_fileLength - TRAILER_BYTES));
    UINT64 trailer;
    return ReadU64(file, trailer);
}

bool CCategoryCache::LoadCategories(IBinaryFile* file) {
    if (m_indexOffset >= m_fileLength) return false;
    file->MoveFilePtr(static_cast<LONG>(m_indexOffset));
    // The last entry of a MAC wins.
    std::map<CMacAddr, DWORD> offsets;
    for (DWORD i = 0; i < m_entryCount; ++i) {
        UINT64 macWord;
        DWORD recordOffset;
        if (!ReadU64(file, macWord) || !ReadU32(file, recordOffset)) return false;
        if (static_cast<UINT64>(recordOffset) + RECORD_BYTES > m_fileLength) return false;
        CMacAddr mac;
        mac.SetMacAddress(static_cast<unsigned char>(macWord >> 40), static_cast<unsigned char>(macWord >> 32),
                          static_cast<unsigned char>(macWord >> 24), static_cast<unsigned char>(macWord >> 16),
                          static_cast<unsigned char>(macWord >> 8), static_cast<unsigned char>(macWord));
        offsets[mac] = recordOffset;
    }
    for (const auto& [mac, recordOffset] : offsets) {
        file->MoveFilePtr(static_cast<LONG>(recordOffset));
        DWORD category;
        BYTE login, pay, captive;
        if (!ReadU32(file, category) || !ReadU8(file, login) || !ReadU8(file, pay) || !ReadU8(file, captive))
            return false;
        CCategoryCacheItem item;
        item.SetMacAddr(mac);
        item.SetCategory(category);
        item.SetLoginType(login);
        item.SetPayType(pay);
        item.SetIsCaptive(captive);
        if (item.ValidateCacheItem()) AddAP(item);
    }
    return true;
}

void CCategoryCache::AddAP(const CCategoryCacheItem& item) {
    CAutoLock hold(m_lock);
    m_aps[item.GetMacAddr()] = item;
}

bool CCategoryCache::GetAP(const CMacAddr& mac, CCategoryCacheItem* item) {
    CAutoLock hold(m_lock);
    auto found = m_aps.find(mac);
    if (found == m_aps.end()) return false;
    if (item) *item = found->second;
    return true;
}

DWORD CCategoryCache::GetNumOfAps() {
    CAutoLock hold(m_lock);
    return static_cast<DWORD>(m_aps.size());
}

void CCategoryCache::GetPartitionsTimestamp(std::map<CZuvoString, UINT64>* out) {
    if (!out) return;
    CAutoLock hold(m_lock);
    for (const auto& [id, partition] : m_partitions) (*out)[partition.m_path] = partition.m_timestamp;
}

void CCategoryCache::GetPartitions(std::map<DWORD, CCategoryCachePartition>* out) {
    if (!out) return;
    CAutoLock hold(m_lock);
    for (const auto& [id, partition] : m_partitions) (*out)[id] = partition;
}

void CCategoryCache::Clear(unsigned limit) {
    CAutoLock hold(m_lock);
    DeletePartitions(limit);
    m_aps.clear();
    m_partitions.clear();
    m_firstValue = m_partitionId = m_entryCount = m_indexOffset = 0;
    m_timestamp = 0;
}

void CCategoryCache::DeletePartitions(unsigned limit) {
    while (m_partitions.size() > limit) DeleteOldestPartition();
}

void CCategoryCache::DeleteOldestPartition() {
    // The oldest partition gives way: the smallest timestamp above 0 (on
    // equal timestamps the lowest id); with none above 0, the lowest id, so
    // trimming always ends.
    auto chosen = m_partitions.end();
    for (auto it = m_partitions.begin(); it != m_partitions.end(); ++it)
        if (it->second.m_timestamp > 0 && (chosen == m_partitions.end() || it->second.m_timestamp < chosen->second.m_timestamp))
            chosen = it;
    if (chosen == m_partitions.end()) chosen = m_partitions.begin();
    if (chosen == m_partitions.end()) return;
    NFileOpers::EraseFile(chosen->second.m_path.c_str());
    m_partitions.erase(chosen);
}
