// The persistent per-BSSID cache of what the engine learnt about access
// points (portal kind, accessibility, the server's category, login and pay
// type), kept in memory and in the binary file "APCache.inf" in the data
// folder:
//
//   offset 0   4 bytes  0x55555555
//          4   4 bytes  version 3700
//          8   4 bytes  0xAAAAAAAA
//         12   13 x N   N items (CAPCacheItem), ascending BSSID, N <= 100,000
//
// little-endian, no checksum, no padding. A file of any other shape is
// rejected whole; items whose classification is unknown are dropped one by
// one. Saves replace the file atomically.
#pragma once

#include <string>
#include <vector>

#include "CAPCacheItem.h"
#include "CMacAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class ILock;

class RECORDSTORE_API CAPCache {
public:
    static constexpr const WCHAR* AP_CACHE_FILE_NAME = u"APCache.inf";
    static constexpr DWORD sm_header_start = 0x55555555;
    static constexpr DWORD sm_version = 3700;
    static constexpr DWORD sm_header_end = 0xAAAAAAAA;
    static constexpr DWORD HEADER_BYTES = 12;
    // Items written at most.
    static constexpr DWORD sm_MaxCacheSize = 100000;

    CAPCache();
    // Empties the cache and deletes the lock; does not save.
    ~CAPCache();

    // Replaces the cache with the file's valid items; a missing or damaged
    // file leaves it empty. True when the file was read.
    bool Load();
    // Rewrites the file from the cache (at most sm_MaxCacheSize items, the
    // lowest BSSIDs). True when the file was replaced.
    bool Save();
    void Clear();
    // Inserts or replaces the item of its BSSID. A from-server mark already
    // held for the BSSID stays; item's flag is set to what was stored.
    void StoreAP(CAPCacheItem& item, const bool& fromServer);
    void DeleteAP(const CMacAddr& bssid);
    bool GetAP(const CMacAddr& bssid, CAPCacheItem& out);
    unsigned GetNumOfAps() const;
    // Accepted and ignored: the limit is sm_MaxCacheSize.
    void SetMaxApCacheSize(unsigned) {}

private:
    CAPCache(const CAPCache&);
    CAPCache& operator=(const CAPCache&) { return *this; }

    // The checks of a file's bytes; false rejects the whole file.
    bool LoadHeader(const BYTE* data, DWORD size);
    // Keeps the valid items of m_items in BSSID order, one per BSSID;
    // clean: they already are.
    void LoadAccessPoints(bool clean);
    void SaveHeader(std::string& out) const;
    void SaveAccessPoints(std::string& out);

    // An item as the file holds it.
    struct SRawItem {
        SRawItem() {}  // left unset: a load fills it from the file
        BYTE bytes[13];
    };
    static_assert(sizeof(SRawItem) == sizeof(CAPCacheItem));

    // The item of the BSSID, or the place where it would go.
    std::vector<SRawItem>::iterator Find(const CMacAddr& bssid, bool& found);

    DWORD m_headerBytesRead = 0;
    DWORD m_versionRead = 0;
    std::u16string m_path;
    // The cache in ascending BSSID order (unsigned bytes), one item per
    // BSSID, in the file's item format: a sorted array rather than a tree,
    // so a load reads the file's items in place and a save writes one block.
    std::vector<SRawItem> m_items;
    // Where a load reads the file's items before they replace the cache;
    // keeps its memory between loads.
    std::vector<SRawItem> m_readBuffer;
    ILock* m_lock;
};
