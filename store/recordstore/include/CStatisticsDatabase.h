// The usage-statistics records collected between two reports to the
// service, kept in "Statistics.inf" in the data folder, with the offset
// between the local clock and the server's. At most a limit of records are
// held (the last of a full list being the limit event); a full list refuses
// records until a purge after an accepted report makes room.
//
// One re-entrant lock guards the list, the sent count and the offset.
#pragma once

#include <list>

#include "CZuvoString.h"
#include "IBehaviorRecord.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class ILock;
class IClientBehaviorMessage;

RECORDSTORE_API extern const WCHAR* const pszStatisticsFileName;  // "Statistics.inf"

class RECORDSTORE_API CStatisticsDatabase {
public:
    static constexpr DWORD sm_header_start = 0xC3C3C3C3;
    static constexpr DWORD sm_version = 3800;
    static constexpr DWORD sm_header_end = 0x3C3C3C3C;
    static constexpr DWORD max_records = 1000;
    // Machine-hive value (application key): 1 after the installer put a new
    // version in place.
    static const WCHAR* const PROP_UPGRADE;

    static CStatisticsDatabase& GetInstance();
    virtual ~CStatisticsDatabase();

    // Replaces the list with the file's records; true when it was read whole.
    bool Load();
    // Rewrites the file whole (atomically); false when it cannot be written.
    bool Save();
    // Stores a copy of the record; false when terminated, full or null.
    bool AddRecord(const IBehaviorRecord* record);
    bool AddProviderRecord(bool success, INT64 cnr, const CZuvoString& ssid, unsigned error);
    // Hands every record to the report in order; false when there is none,
    // the report is null or it refuses one.
    bool Serialize(IClientBehaviorMessage* message);
    // Drops the records the last successful Serialize handed over, then saves.
    void Purge();
    // serverTime: the server's clock, milliseconds since 1970.
    void SetServerTime(INT64 serverTime);
    INT64 GetServerTimeOffset() const;
    DWORD GetSize() const;
    DWORD GetLimit() const { return m_limit; }
    // Once: records the exit, saves and empties the store.
    void Terminate();
    void Dump() const;

protected:
    CStatisticsDatabase();

    void ClearData();
    bool LoadHeader(IBinaryFile* file, DWORD& count);
    bool LoadData(IBinaryFile* file, DWORD count);
    void SaveHeader(IBinaryFile* file) const;
    void SaveData(IBinaryFile* file) const;
    void AddAnUpdateRecord();
    void AddStartRecord();
    void AddExitRecord();
    void AddFileLimitExceededRecord();
    void AddFileRecoveredRecord();
    // Milliseconds since the 64-bit time in the machine-hive value; 0 when
    // it is absent or 0.
    static INT64 ComputeDuration(const WCHAR* valueName);
    static void SetPropertyTime(const WCHAR* valueName);

private:
    friend class CStatisticsDatabaseProbe;  // tests make fresh objects per machine root

    CStatisticsDatabase(const CStatisticsDatabase&);
    CStatisticsDatabase& operator=(const CStatisticsDatabase&);

    static DWORD ReadLimit();

    ILock* m_lock;
    std::list<IBehaviorRecord*> m_records;
    CZuvoString m_path;
    DWORD m_sentCount = 0;
    DWORD m_limit;
    bool m_terminated = false;
    INT64 m_serverTimeOffset = 0;
};
