// The process-wide owner of the partitions the service's servers hand out:
// the Bloom-filter partitions of verified and captive access points and the
// category partitions, all in the data folder's "Partitions" folder. Loads
// them at first use, installs downloaded ones and answers per access point.
#pragma once

#include <map>
#include <vector>

#include "CCategoryCache.h"
#include "CMacAddr.h"
#include "CZuvoString.h"
#include "EZuvo_CC_Errs.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class CZuvoCommCacheMngr;
class ILock;

// The description of one partition.
class RECORDSTORE_API CPartitionData {
public:
    DWORD GetPid() const { return m_pid; }
    void SetPid(const DWORD& value) { m_pid = value; }
    DWORD GetSize() const { return m_size; }
    void SetSize(const DWORD& value) { m_size = value; }
    UINT64 GetTimestamp() const { return m_timestamp; }
    void SetTimestamp(const UINT64& value) { m_timestamp = value; }

private:
    DWORD m_pid = 0;
    DWORD m_size = 0;
    UINT64 m_timestamp = 0;
};

class RECORDSTORE_API CPartitionsDatabase {
public:
    static constexpr unsigned DEFAULT_FILES_PER_KIND = 10;

    static CPartitionsDatabase& GetInstance();
    ~CPartitionsDatabase();

    // Installs the downloaded file folder + name (folder ends in a
    // backslash). name must be a plain file name of a partition kind ("V",
    // "C", "A" or "P_" first): anything else is refused and traced.
    void Load(const CZuvoString& folder, const CZuvoString& name);
    bool IsApVerified(CMacAddr mac);
    bool IsApCaptive(CMacAddr mac);
    bool GetAPCategory(const CMacAddr& mac, CCategoryCacheItem* item);
    void GetPartitionsVector(EZuvoApTypes kind, std::vector<CPartitionData>& out);
    void GetCategoryPartitionsVector(std::vector<CPartitionData>& out);
    DWORD GetLatestPartitionSize();
    // File name -> timestamp of every loaded partition: category files,
    // then captive, then verified.
    void GetPartitionsTimestamp(std::map<CZuvoString, UINT64>* out);
    void Reload(unsigned filesPerKind);
    void Terminate();

    // Whether name is a plain partition file name (no separator, no "..",
    // 8-bit characters only, a kind's first letter or "P_").
    static bool IsPartitionFileName(const CZuvoString& name);

private:
    friend class CPartitionsDatabaseProbe;  // tests make fresh objects per machine root

    CPartitionsDatabase();
    CPartitionsDatabase(const CPartitionsDatabase&);
    CPartitionsDatabase& operator=(const CPartitionsDatabase&);

    void SetPaths();
    void InitCache(unsigned filesPerKind);
    void GetPartitionsTimestamp(EZuvoApTypes kind, std::map<CZuvoString, UINT64>* out);

    CZuvoString m_folder;
    bool m_terminated = false;
    CCategoryCache m_categories;
    ILock* m_lock;
    CZuvoCommCacheMngr* m_manager = nullptr;
};
