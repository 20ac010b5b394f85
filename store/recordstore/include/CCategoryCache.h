// The category partitions: files named "P_..." that list access points by
// MAC with a venue category, login type, pay type and captive mark.
//
// Big-endian, unsigned:
//   0  u32 first value (traced)   4  u64 timestamp   12 u32 partition id
//   16 u32 entry count            20 u32 index offset
//   index offset: entry count x (8 bytes, MAC in the low 48 bits; u32 record offset)
//   record: u32 category, u8 login type, u8 pay type, u8 captive mark
//   the last 8 bytes: a trailer, not interpreted
// Counts and offsets are checked against the file's length before anything
// is allocated or read.
#pragma once

#include <map>
#include <unordered_map>

#include "CMacAddr.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class ILock;

class RECORDSTORE_API CCategoryCacheItem {
public:
    CCategoryCacheItem() = default;

    void SetMacAddr(const CMacAddr& value) { m_mac = value; }
    const CMacAddr& GetMacAddr() const { return m_mac; }
    void SetCategory(const DWORD& value) { m_category = value; }
    DWORD GetCategory() const { return m_category; }
    void SetLoginType(const BYTE& value) { m_loginType = value; }
    BYTE GetLoginType() const { return m_loginType; }
    void SetPayType(const BYTE& value) { m_payType = value; }
    BYTE GetPayType() const { return m_payType; }
    void SetIsCaptive(const BYTE& value) { m_captive = value; }
    BYTE GetIsCaptive() const { return m_captive; }
    // Category below 30, login type at most 3, pay type free or paid.
    bool ValidateCacheItem() const { return m_category < 30 && m_loginType <= 3 && m_payType <= 1; }

private:
    CMacAddr m_mac;
    DWORD m_category = 0;
    BYTE m_loginType = 0;
    BYTE m_payType = 2;
    BYTE m_captive = 0;
};

class RECORDSTORE_API CCategoryCachePartition {
public:
    CZuvoString m_path;
    UINT64 m_timestamp = 0;
    DWORD m_entryCount = 0;
};

class RECORDSTORE_API CCategoryCache {
public:
    CCategoryCache();
    ~CCategoryCache();

    void Load(const CZuvoString& path);
    // Whether the file is a partition whose counts and offsets all fit its
    // length (a download is checked so before it is installed).
    static bool IsWholePartition(const CZuvoString& path);
    // Load's parsing of a file's whole content, here given in memory (the
    // partition is recorded under path).
    void LoadFromBytes(const CZuvoString& path, const BYTE* data, DWORD length);
    bool GetAP(const CMacAddr& mac, CCategoryCacheItem* item);
    DWORD GetNumOfAps();
    void GetPartitionsTimestamp(std::map<CZuvoString, UINT64>* out);
    void GetPartitions(std::map<DWORD, CCategoryCachePartition>* out);
    // Trims to N partitions (the oldest files are erased from disk), then
    // empties the cache.
    void Clear(unsigned limit);

private:
    CCategoryCache(const CCategoryCache&);
    CCategoryCache& operator=(const CCategoryCache&);

    // Over the whole file, read into memory in one read.
    bool LoadHeader(const BYTE* data, DWORD length);
    bool LoadCategories(const BYTE* data, DWORD length);
    void AddAP(const CCategoryCacheItem& item);
    void DeletePartitions(unsigned limit);
    void DeleteOldestPartition();

    // Keyed by the MAC as a 48-bit number (first byte most significant).
    std::unordered_map<UINT64, CCategoryCacheItem> m_aps;
    std::map<DWORD, CCategoryCachePartition> m_partitions;
    ILock* m_lock;
    DWORD m_firstValue = 0;
    DWORD m_partitionId = 0;
    UINT64 m_timestamp = 0;
    DWORD m_entryCount = 0;
    DWORD m_indexOffset = 0;
    DWORD m_fileLength = 0;
};
