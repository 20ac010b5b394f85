#include "CCategoryCache.h"

#include <algorithm>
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
constexpr unsigned MSG_REJECTED = 4232;

constexpr DWORD HEADER_BYTES = 24;
constexpr DWORD ENTRY_BYTES = 12;
constexpr DWORD RECORD_BYTES = 7;
constexpr DWORD TRAILER_BYTES = 8;

DWORD Get32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}
UINT64 Get64(const BYTE* p) { return static_cast<UINT64>(Get32(p)) << 32 | Get32(p + 4); }

// The whole file in one read; false when it cannot be opened or read.
bool ReadWhole(const CZuvoString& path, std::vector<BYTE>& data) {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file || !file->Create(path.c_str(), EAccessRead, EOpenExisting, false)) return false;
    DWORD length = file->GetSize();
    try {
        data.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD got = 0;
    while (got < length) {
        DWORD n = file->Read(data.data() + got, length - got);
        if (n == 0) break;
        got += n;
    }
    file->Close();
    data.resize(got);
    return true;
}

// Whether every count and offset of a partition fits the bytes present:
// the header, the index and each record it points at.
bool IsWellFormed(const BYTE* data, DWORD length) {
    if (length < HEADER_BYTES || length < TRAILER_BYTES) return false;
    DWORD entries = Get32(data + 16), indexOffset = Get32(data + 20);
    if (indexOffset >= length || static_cast<UINT64>(indexOffset) + static_cast<UINT64>(entries) * ENTRY_BYTES > length)
        return false;
    const BYTE* entry = data + indexOffset;
    for (DWORD i = 0; i < entries; ++i, entry += ENTRY_BYTES)
        if (static_cast<UINT64>(Get32(entry + 8)) + RECORD_BYTES > length) return false;
    return true;
}

UINT64 MacKey(const CMacAddr& mac) {
    UINT64 key = 0;
    for (unsigned i = 0; i < 6; ++i) key = key << 8 | mac.GetAt(i);
    return key;
}
}  // namespace

CCategoryCache::CCategoryCache() : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CCategoryCache::~CCategoryCache() { delete m_lock; }

bool CCategoryCache::IsWholePartition(const CZuvoString& path) {
    std::vector<BYTE> data;
    return ReadWhole(path, data) && IsWellFormed(data.data(), static_cast<DWORD>(data.size()));
}

void CCategoryCache::Load(const CZuvoString& path) {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file || !file->Create(path.c_str(), EAccessRead, EOpenExisting, false)) return;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) {
        SSysTime now = NTimeMan::GetUtcCurrTime();
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOAD,
                        "%S|%02hu|%02hu|%04hu|%02hu|%02hu|%02hu|", path.c_str(), now.wDay, now.wMonth, now.wYear,
                        now.wHour, now.wMinute, now.wSecond);
    }
    // The whole file in one read: the entries and records are then parsed
    // from memory, each offset checked against the bytes present.
    std::vector<BYTE> data;
    DWORD length = file->GetSize();
    try {
        data.resize(length);
    } catch (const std::bad_alloc&) {
        return;
    }
    DWORD got = 0;
    while (got < length) {
        DWORD n = file->Read(data.data() + got, length - got);
        if (n == 0) break;
        got += n;
    }
    file->Close();
    LoadFromBytes(path, data.data(), got);
}

void CCategoryCache::LoadFromBytes(const CZuvoString& path, const BYTE* data, DWORD got) {
    CLogger& logger = CLogger::GetInstance();
    CAutoLock hold(m_lock);
    m_fileLength = got;
    if (!LoadHeader(data, got)) {
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_REJECTED, "%S|%u|",
                            path.c_str(), m_fileLength);
        return;
    }
    CCategoryCachePartition& partition = m_partitions[m_partitionId];
    partition.m_path = path;
    partition.m_timestamp = m_timestamp;
    partition.m_entryCount = m_entryCount;
    if (!LoadCategories(data, got) && logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_REJECTED, "%S|%u|", path.c_str(),
                        m_fileLength);
}

bool CCategoryCache::LoadHeader(const BYTE* data, DWORD length) {
    CLogger& logger = CLogger::GetInstance();
    if (length < HEADER_BYTES) return false;
    m_firstValue = Get32(data);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_FIRST_VALUE, "%u|", m_firstValue);
    m_timestamp = Get64(data + 4);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_TIMESTAMP, "%I64u|", m_timestamp);
    m_partitionId = Get32(data + 12);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_PARTITION_ID, "%u|", m_partitionId);
    m_entryCount = Get32(data + 16);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_ENTRY_COUNT, "%u|", m_entryCount);
    m_indexOffset = Get32(data + 20);
    if (m_indexOffset >= length || length < TRAILER_BYTES) return false;
    // The index must lie inside the file, so the count cannot ask for more
    // entries than the bytes present.
    return static_cast<UINT64>(m_indexOffset) + static_cast<UINT64>(m_entryCount) * ENTRY_BYTES <= length;
}

bool CCategoryCache::LoadCategories(const BYTE* data, DWORD length) {
    if (m_indexOffset >= length) return false;
    // MAC (low 48 bits of the entry's first word) and record offset, in
    // index order; the last entry of a MAC wins.
    std::vector<std::pair<UINT64, DWORD>> offsets;
    offsets.reserve(m_entryCount);
    const BYTE* entry = data + m_indexOffset;
    for (DWORD i = 0; i < m_entryCount; ++i, entry += ENTRY_BYTES) {
        DWORD recordOffset = Get32(entry + 8);
        if (recordOffset >= length) return false;
        offsets.emplace_back(Get64(entry) & 0xFFFFFFFFFFFFull, recordOffset);
    }
    std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_aps.reserve(m_aps.size() + offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (i + 1 < offsets.size() && offsets[i + 1].first == offsets[i].first) continue;
        const auto [key, recordOffset] = offsets[i];
        if (static_cast<UINT64>(recordOffset) + RECORD_BYTES > length) return false;
        const BYTE* record = data + recordOffset;
        CCategoryCacheItem item;
        CMacAddr mac;
        mac.SetMacAddress(static_cast<BYTE>(key >> 40), static_cast<BYTE>(key >> 32), static_cast<BYTE>(key >> 24),
                          static_cast<BYTE>(key >> 16), static_cast<BYTE>(key >> 8), static_cast<BYTE>(key));
        item.SetMacAddr(mac);
        item.SetCategory(Get32(record));
        item.SetLoginType(record[4]);
        item.SetPayType(record[5]);
        item.SetIsCaptive(record[6]);
        if (item.ValidateCacheItem()) AddAP(item);
    }
    return true;
}

void CCategoryCache::AddAP(const CCategoryCacheItem& item) {
    CAutoLock hold(m_lock);
    m_aps[MacKey(item.GetMacAddr())] = item;
}

bool CCategoryCache::GetAP(const CMacAddr& mac, CCategoryCacheItem* item) {
    CAutoLock hold(m_lock);
    auto found = m_aps.find(MacKey(mac));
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
        if (it->second.m_timestamp > 0 &&
            (chosen == m_partitions.end() || it->second.m_timestamp < chosen->second.m_timestamp))
            chosen = it;
    if (chosen == m_partitions.end()) chosen = m_partitions.begin();
    if (chosen == m_partitions.end()) return;
    NFileOpers::EraseFile(chosen->second.m_path.c_str());
    m_partitions.erase(chosen);
}
