// The engine's knowledge base of access points: one SAPInfo per BSSID seen
// by the recent scans, merged from every scan and topology answer, aged out
// when the scans stop reporting it, and the ordered list of candidates the
// engine may connect to on its own.
//
// Lock order: the database lock, then the preferred-name lock, then the
// access-point cache's own lock; never the reverse. The stores consulted
// during a merge take only their own locks and never call back.
//
// Records handed out as raw pointers: a record that ages out leaves the map
// and the auto-connect list at once, but its memory is retired, not freed;
// it is freed only after two more scans have been merged (see Retire), and
// never while anybody holds CAPInfoMapLocker. A pointer taken from a lookup
// therefore stays readable for the rest of the current scan period and the
// next, and for as long as its holder keeps the map locked. The record passed
// to StoreScanResults as the connected one never ages out of the map during
// that call, and if it had already left, it is not freed while it is passed.
//
// Beside the map the database keeps two indexes in step with it, so that a
// scan merge costs in proportion to the scan, not to the knowledge base: a
// compact array of slots holding every record's aging fields (the aging walk
// of each scan reads that array, not the records), and the records grouped
// by network name in BSSID order (the walks over a record's siblings). A
// record's network name changes only through the merge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApEnums.h"
#include "CAPCache.h"
#include "CBssidIndex.h"
#include "CRecordArena.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"

class ILock;
class CTopologyBasic;

struct RECORDSTORE_API SPreferedName {
    CZuvoString name;      // the profile's network name
    bool secured = false;  // the profile names a cipher
};

// Connection group of an access point.
enum EConType : int32_t {
    CON_TYPE_NONE = 0,
    CON_TYPE_INTERNET = 1,    // has internet, and preferred or open
    CON_TYPE_TO_MEASURE = 2,  // not measured yet, and preferred or open
};

class RECORDSTORE_API CAPDatabase {
public:
    static CAPDatabase& GetInstance();
    ~CAPDatabase();

    // Loads the access-point cache file; always true.
    bool Config();

    void StoreScanResults(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected,
                          const std::vector<SProfileName>& profiles);

    SAPInfo* GetAPByMacAddr(const CMacAddr& bssid, bool warn);
    SAPInfo* GetAPBySSID(const CSsid& ssid);
    bool GetAPBySSID(const CSsid& ssid, std::vector<SAPInfo*>& out);
    SAPInfo* GetAPByCNRID(UINT64 id);
    unsigned GetApNum();
    // For callers that hold CAPInfoMapLocker.
    const std::map<CMacAddr, SAPInfo*>& GetAPInfoMap_WithoutLock() const { return m_apMap; }
    bool GetAPListChangedFlag() const;
    void ResetAPListChangedFlag();
    void ResetAllAPs();

    // The access-point cache.
    unsigned GetNumOfApCache();
    void DeleteApCache();
    void SetMaxApCacheSize(unsigned size);

    // Auto-connect list and classifications.
    void GetAutoConnectList(std::vector<SAPInfo*>* out) const;
    bool IsAPAutoConnect(SAPInfo* record) const;
    static EConType GetApGroup(const SAPInfo* record);
    static EApInfo GetApInfo(const SAPInfo* record);
    static EApType GetApType(const SAPInfo* record);

    // Topology merge and per-access-point settings.
    void HandleTopologyResults(SAPInfo* connected);
    void UpdateAPWithTopology(SAPInfo* record);
    void SetHotspotGate(SAPInfo* record, EAPCaptiveType type);
    void SetConnectedToStatus(SAPInfo* record, bool value);
    void SetAPConState(SAPInfo* record, NStatusDefs::EAPConState state);
    void ResetAllAPConState();
    void SetRoamConnectTrialFlag(SAPInfo* record, bool value);
    void ClearRoamConnectFailedFlag();
    void SetIsBrowserOpen(SAPInfo* record, const bool& value);
    void SetIsCPBrowserOpen(SAPInfo* record, const bool& value);
    void StoreAccessibilityToReport(SAPInfo* record, unsigned short value);
    void GetPreferedApList(std::vector<SPreferedName>* out);
    void GetApCategory(const SAPInfo* record, EApType* type, EApInfo* info, EApCategory* category, EApLoginType* login,
                       EApCost* cost);
    static void SetProviderCredentialsStatus(const std::u16string& provider, EAPCredentialsStatus status);

    // Take and release the database lock (CAPInfoMapLocker and the engine).
    void LockAPInfoMap() const;
    void UnLockAPInfoMap() const;

private:
    friend class CAPDatabaseProbe;  // tests make fresh databases per machine root

    CAPDatabase();
    CAPDatabase(const CAPDatabase&);
    CAPDatabase& operator=(const CAPDatabase&);

    // StoreScanResults under the database lock.
    void MergeScan(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected, const std::vector<SProfileName>& profiles);
    // The scans from which on the heap's free memory is given back afterwards.
    static constexpr size_t TRIM_AFTER_SCAN_OF = 1000;
    void MergeAPResultsToOurWorkingCopy(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected);
    void RemoveMACFromPriorityList(const CMacAddr& bssid, std::vector<SAPInfo*>* list);
    void ClearAllAPs();
    void Retire(SAPInfo* record, uint32_t slot);
    // Ages the records the scan missed and retires the expired ones, never
    // the connected one; leaves in m_fresh every record of the map whose
    // aging is then 0.
    void AgeRecords(const SAPInfo* connected);

    // Slots and the network index (callers hold the database lock). A chunk
    // keeps its slots' fields in separate arrays, so the aging walk reads
    // three bytes per record and nothing else.
    static constexpr uint32_t SLOT_CHUNK = 1024;
    struct SSlotChunk {
        SAPAgingState state[SLOT_CHUNK];  // the record's aging fields while it has the slot
        bool inMap[SLOT_CHUNK] = {};      // false: free, or the record has been retired
        SAPInfo* record[SLOT_CHUNK] = {};
    };
    SSlotChunk& Chunk(uint32_t index) { return *m_slotChunks[index / SLOT_CHUNK]; }
    bool AddRecord(SAPInfo* record);
    void FreeSlot(uint32_t index);
    struct SNetworkKey {
        std::string name;  // the network name's bytes before its first zero byte
        CMacAddr bssid;
        bool operator<(const SNetworkKey& other) const {
            if (name != other.name) return name < other.name;
            return bssid < other.bssid;
        }
    };
    static SNetworkKey NetworkKey(const SAPInfo* record);
    // The BSSID's six bytes as a number, the first byte highest: numbers
    // order as the map orders the addresses.
    static UINT64 BssidKey(const CMacAddr& bssid) {
        UINT64 key = 0;
        for (unsigned char byte : static_cast<const unsigned char(&)[6]>(bssid)) key = key << 8 | byte;
        return key;
    }
    // The records of the record's network other than itself, in BSSID order.
    std::vector<SAPInfo*> SiblingsOf(const SAPInfo* record) const;
    template <class Change>
    void Propagate(SAPInfo* record, Change change);

    void CreateAutoConnectList();
    // fresh: every record of the map with aging 0.
    void BuildAutoConnectList(const std::vector<SAPInfo*>& fresh);
    static int AutoConnectGroupOrder(const SAPInfo* a, const SAPInfo* b);
    static bool AutoConnectOrder(const SAPInfo* a, const SAPInfo* b);

    void ValidateReservedData(CTopologyBasic& basic);
    void SetConfigurationForNewAP(SAPInfo* record);
    void SetSameSettingForMultipleSsid(SAPInfo* record, const bool& fromServer);
    void UpdatePreferedNameList(const std::vector<SProfileName>& profiles);
    void SetIsPrefered(SAPInfo* record);
    // The same, for callers that hold the preferred-name lock.
    void SetIsPreferedLocked(SAPInfo* record, bool useCategories);

    void UpdateApCache(const SAPInfo* record, const bool& fromServer);
    void ApCacheStoreAp(CAPCacheItem& item, const bool& fromServer);
    void ApCacheResetAp(const CMacAddr& bssid);
    bool GetApFromCache(const CMacAddr& bssid, CAPCacheItem& out);
    void ApCacheLoad();
    void ApCacheSave();

    // Where the records live (declared first: destroyed after everything
    // that points to them).
    CRecordArena<SAPInfo> m_records;
    std::vector<SAPInfo*> m_autoConnectList;
    ILock* m_lock;
    std::map<CMacAddr, SAPInfo*> m_apMap;
    bool m_apListChanged = false;
    ILock* m_preferedLock;
    std::vector<SPreferedName> m_preferedNames;
    CAPCache m_cache;

    // Slots live in chunks that never move: records point into them.
    std::vector<std::unique_ptr<SSlotChunk>> m_slotChunks;
    uint32_t m_slotsUsed = 0;  // slots ever handed out; free ones are listed
    std::vector<uint32_t> m_freeSlots;
    std::map<SNetworkKey, SAPInfo*> m_networks;
    // The map's records by BSSID (see BssidKey), for lookups by address.
    CBssidIndex<SAPInfo> m_byBssid;
    // Records whose auto-connect flag the last list build set.
    std::vector<SAPInfo*> m_flagged;
    std::vector<SAPInfo*> m_fresh;
    // Working arrays of each scan, kept so that a merge of known access
    // points allocates nothing.
    std::vector<std::pair<SAPInfo*, uint32_t>> m_expired;
    struct SKeyed {
        uint32_t lacks;  // one bit per ordering criterion, the first highest; set: lacks it
        SHORT quality;
        UINT64 bssid;  // BssidKey
        SAPInfo* record;
    };
    std::vector<SKeyed> m_keyed;

    // Records that left the map, with the scan count at which they left and
    // the slot they keep until freed.
    struct SRetired {
        SAPInfo* record;
        unsigned long long scan;
        uint32_t slot;
    };
    std::deque<SRetired> m_retired;
    unsigned long long m_scanCount = 0;
};

// Holds the database lock for its lifetime: every walk of the map from
// outside the database holds one.
class RECORDSTORE_API CAPInfoMapLocker {
public:
    CAPInfoMapLocker();
    ~CAPInfoMapLocker();
    CAPInfoMapLocker(const CAPInfoMapLocker&) = delete;
    CAPInfoMapLocker& operator=(const CAPInfoMapLocker&) = delete;
};
