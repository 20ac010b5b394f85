// The loaded partition filters of every kind: which slot a new or
// downloaded file takes, which file gives way when a kind is full, whether a
// MAC is in a partition of a kind, and a short black list of MACs that are
// never reported. Not locked: its owner serialises every call.
#pragma once

#include "BloomApi.h"
#include "CZuvoBloomFilter.h"
#include "EZuvo_CC_Errs.h"
#include "MZuvoFileHandler.h"

class BLOOM_API CZuvoCommCacheMngr {
public:
    static constexpr int BLACK_LIST_SIZE = 50;

    // N slots per kind; null when the slot table cannot be allocated.
    static CZuvoCommCacheMngr* Create(int filesPerKind, bool multiFile, CZuvoCommCacheFactory::NewHandler newHandler,
                                      CZuvoCommCacheFactory::DeleteHandler deleteHandler,
                                      CZuvoCommCacheFactory::NewMD5 newMD5, CZuvoCommCacheFactory::DeleteMD5 deleteMD5);
    // Deletes every filter; the files stay on disk.
    virtual ~CZuvoCommCacheMngr();

    // Loads the file into its kind (reload: read again when loaded), or
    // makes a loaded file current. An unrecognised name is ignored (0).
    EZuvo_CC_Errs AddOrSetFileAsCurrent(const char* path, bool reload);
    // Puts a downloaded file in place of target and loads it. The download
    // is checked first: one that does not load (its error is returned) is
    // removed and the file at target stays as it was; a good one replaces
    // it only as a complete copy.
    EZuvo_CC_Errs AddDownloadedFileAndRename(const char* downloaded, const char* target);
    bool IsExists(const unsigned char* mac, EZuvoApTypes kind);
    // The first free slot of the kind, N when none is free.
    int Count(EZuvoApTypes kind) const;
    const CZuvoBloomFilter* GetAt(EZuvoApTypes kind, int index) const;
    CZuvoBloomFilter* const* operator[](EZuvoApTypes kind) const { return m_slots + kind * m_filesPerKind; }
    void AddToBlackList(const unsigned char* mac);
    // Returns the last error and clears it.
    EZuvo_CC_Errs GetLastErr();

    static EZuvoApTypes DetermineApTypeByFileName(const char* path);

protected:
    CZuvoCommCacheMngr(int filesPerKind, bool multiFile, const CZuvoCommCacheFactory& factory);

private:
    CZuvoCommCacheMngr(const CZuvoCommCacheMngr&) = delete;
    CZuvoCommCacheMngr& operator=(const CZuvoCommCacheMngr&) = delete;

    CZuvoBloomFilter*& Slot(EZuvoApTypes kind, int index) { return m_slots[kind * m_filesPerKind + index]; }
    int GetFileIndex(const char* path, EZuvoApTypes kind);
    int GetLastIndex(EZuvoApTypes kind) const;
    void SetCurrent(int index, EZuvoApTypes kind);
    int RemoveOldestFile(EZuvoApTypes kind);
    bool IsInBlackList(const unsigned char* mac) const;
    void ResetBlackList();
    static bool CompareMacs(const unsigned char* a, const unsigned char* b);
    bool CreateFiltersArray();
    void DeleteBloomFilters();

    EZuvo_CC_Errs m_lastError = EZuvo_CC_Success;
    int m_filesPerKind;
    bool m_multiFile;
    CZuvoCommCacheFactory m_factory;
    CZuvoBloomFilter** m_slots = nullptr;
    unsigned char m_blackList[BLACK_LIST_SIZE][6] = {};
    int m_blackListNext = 0;
    int m_blackListCount = 0;
};
