#include "CAPDatabase.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CAutoLoginData.h"
#include "CClassFactory.h"
#include "CConfiguration.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CMeasurementParams.h"
#include "CPartitionsDatabase.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CWhiteList.h"
#include "CZuvoIni.h"
#include "CZuvoWiFiProvider.h"
#include "FixedText.h"
#include "ILock.h"
#include "NRegEntries.h"
#include "RecordStoreUtils.h"

namespace {
constexpr unsigned FILE_ID = 340;  // the access-point database's trace records
enum EMessage : unsigned {
    MSG_STORE_SCAN = 1,
    MSG_DELETE_AP = 2,
    MSG_NULL_RECORD = 3,
    MSG_SKIP_ENTRY = 4,
    MSG_NEW_RECORDS = 5,
    MSG_NOT_FOUND = 6,
    MSG_NO_MEMORY = 7,
    MSG_REPEATED_RSSI = 8,
    MSG_AUTO_CONNECT = 9,
    MSG_LIST_ENTRY = 10,
    MSG_CLASSIFY = 11,
    MSG_TOPOLOGY = 12,
    MSG_RANGE = 13,
    MSG_CACHE = 14,
    MSG_CATEGORY = 15,
    MSG_NULL_ARGUMENT = 16,
};

// Scans a retired record outlives before its memory is freed.
constexpr unsigned long long RETIRE_SCANS = 2;

template <class... Args>
void Trace(LogTraceDebugLevel level, unsigned message, unsigned line, const char* format, Args... args) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_AP_DATABASE, FILE_ID, line, level, message, format, args...);
}

#define TRACE_ERROR(message) Trace(LOG_LEVEL_ERROR, message, __LINE__, "%d|", 0)

class CHold {
public:
    explicit CHold(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~CHold() {
        if (m_lock) m_lock->Unlock();
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    ILock* m_lock;
};

// The SSID's bytes up to the first zero (at most 32), widened.
std::u16string WideSsid(const CSsid& ssid) {
    const unsigned char* bytes = static_cast<const unsigned char(&)[32]>(ssid);
    std::u16string out;
    for (unsigned i = 0; i < 32 && bytes[i]; ++i) out += static_cast<WCHAR>(bytes[i]);
    return out;
}

bool SameSsid(const SAPInfo* a, const SAPInfo* b) { return a->m_topology.GetCNRSSID() == b->m_topology.GetCNRSSID(); }

// Records of the record's network other than itself.
bool IsSibling(const SAPInfo* record, const SAPInfo* other) {
    return other && other != record && other->MacAddress() != record->MacAddress() && SameSsid(record, other);
}

// Asks the processor to fetch the record's first cache lines, which hold
// what a merge and a list build touch (see SAPInfo), before they are read.
void PrefetchRecord(const SAPInfo* record) {
    const char* bytes = reinterpret_cast<const char*>(record);
    for (size_t line = 0; line < 4; ++line) __builtin_prefetch(bytes + 64 * line, 1);
}

std::string BssidDigits(const CMacAddr& bssid) {
    std::string out;
    bssid.ToStdString(out);
    return out;
}

bool HasValidAutoLogin(const SAPInfo* record) {
    return CAutoLoginData::GetInstance().AreCredentialsValid(BssidDigits(record->MacAddress()));
}

ILock* NewLock() { return static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)); }
}  // namespace

CAPInfoMapLocker::CAPInfoMapLocker() { CAPDatabase::GetInstance().LockAPInfoMap(); }
CAPInfoMapLocker::~CAPInfoMapLocker() { CAPDatabase::GetInstance().UnLockAPInfoMap(); }

CAPDatabase& CAPDatabase::GetInstance() {
    static CAPDatabase instance;
    return instance;
}

CAPDatabase::CAPDatabase() : m_lock(NewLock()), m_preferedLock(NewLock()) {}

CAPDatabase::~CAPDatabase() {
    Trace(LOG_LEVEL_TRACE, MSG_STORE_SCAN, __LINE__, "%s|", "terminate");
    ApCacheSave();
    ClearAllAPs();
    delete m_preferedLock;
    delete m_lock;
}

bool CAPDatabase::Config() {
    ApCacheLoad();
    return true;
}

void CAPDatabase::LockAPInfoMap() const {
    if (m_lock) m_lock->Lock();
}
void CAPDatabase::UnLockAPInfoMap() const {
    if (m_lock) m_lock->Unlock();
}

void CAPDatabase::ResetAllAPs() {
    CHold hold(m_lock);
    m_autoConnectList.clear();
}

bool CAPDatabase::GetAPListChangedFlag() const {
    CHold hold(m_lock);
    return m_apListChanged;
}

void CAPDatabase::ResetAPListChangedFlag() {
    CHold hold(m_lock);
    m_apListChanged = false;
}

unsigned CAPDatabase::GetApNum() {
    CHold hold(m_lock);
    return static_cast<unsigned>(m_apMap.size());
}

void CAPDatabase::StoreScanResults(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected,
                                   const std::vector<SProfileName>& profiles) {
    {
        CHold hold(m_lock);
        MergeScan(scan, connected, profiles);
    }
    // A large scan leaves the heap with the freed memory of its reading and
    // merging (the lists, the driver's buffers, the names): give it back to
    // the system rather than keeping it at the scan's peak until the next.
    if (scan.size() >= TRIM_AFTER_SCAN_OF) malloc_trim(0);
}

void CAPDatabase::MergeScan(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected,
                            const std::vector<SProfileName>& profiles) {
    Trace(LOG_LEVEL_TRACE, MSG_STORE_SCAN, __LINE__, "%u|%u|", static_cast<unsigned>(scan.size()),
          static_cast<unsigned>(profiles.size()));
    ++m_scanCount;
    // Records retired two scans ago are no longer reachable through any
    // lookup a caller could still be using; the one the caller passes as
    // connected is, so it waits for a later scan.
    while (!m_retired.empty() && m_scanCount - m_retired.front().scan > RETIRE_SCANS) {
        SRetired retired = m_retired.front();
        m_retired.pop_front();
        if (retired.record == connected) {
            retired.scan = m_scanCount;
            m_retired.push_back(retired);
            continue;
        }
        m_records.Delete(retired.record);
        FreeSlot(retired.slot);
    }
    ResetAllAPs();
    UpdatePreferedNameList(profiles);
    MergeAPResultsToOurWorkingCopy(scan, connected);
    AgeRecords(connected);
    BuildAutoConnectList(m_fresh);
}

void CAPDatabase::AgeRecords(const SAPInfo* connected) {
    const CMeasurementParams* params = CRuntimeDatabase::GetInstance().GetMeasurementParams();
    const SHORT maxAging = params ? params->GetNMaxAging() : 50;
    // Compared as unsigned numbers: a negative maximum never deletes.
    const uint32_t limit = static_cast<uint32_t>(static_cast<int32_t>(maxAging));
    m_expired.clear();
    m_fresh.clear();
    // The engine is using the connected record: it ages, but never out of
    // the map (the caller goes on reading it), and stops one past the
    // maximum so the count never wraps to "fresh". Marked seen, the walk
    // below leaves its count alone.
    if (connected && m_byBssid.Find(BssidKey(connected->MacAddress())) == connected) {
        SAPRuntimeParams& runtime = const_cast<SAPInfo*>(connected)->m_runtime;
        if (!runtime.GetSeenInLastScan() && runtime.GetAging() > limit) runtime.SetSeenInLastScan(true);
    }
    // Counts above 255 never pass the maximum.
    const unsigned most = limit < 255 ? limit : 255;
    uint32_t base = 0;
    for (auto& chunk : m_slotChunks) {
        const uint32_t end = std::min(SLOT_CHUNK, m_slotsUsed - base);
        SAPAgingState* state = chunk->state;
        const bool* inMap = chunk->inMap;
        // A slot needs a look of its own when it is in the map and either
        // fresh (the scan saw it) or past the maximum: few per scan.
        auto visit = [&](uint32_t i) {
            const unsigned aging = state[i].aging;
            if (!inMap[i] || (aging != 0 && aging <= most)) return;
            SAPInfo* record = chunk->record[i];
            if (aging == 0) m_fresh.push_back(record);
            else if (record != connected) m_expired.push_back({record, base + i});
        };
        uint32_t i = 0;
#if defined(__SSE2__)
        static_assert(sizeof(SAPAgingState) == 2 && offsetof(SAPAgingState, seenInLastScan) == 1);
        // Sixteen slots at a time, without a branch: a record of the map
        // that the scan missed ages by one (modulo 256), and every record of
        // the map is made ready for the next scan.
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        const __m128i one = _mm_set1_epi8(1);
        const __m128i zero = _mm_setzero_si128();
        const __m128i past = _mm_set1_epi8(static_cast<char>(most + 1));  // unused when most is 255
        for (; i + 16 <= end; i += 16) {
            __m128i* at = reinterpret_cast<__m128i*>(state + i);
            const __m128i lo = _mm_loadu_si128(at), hi = _mm_loadu_si128(at + 1);
            const __m128i aging = _mm_packus_epi16(_mm_and_si128(lo, lowBytes), _mm_and_si128(hi, lowBytes));
            const __m128i seen = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
            const __m128i in = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inMap + i)), one);
            const __m128i aged = _mm_add_epi8(aging, _mm_andnot_si128(seen, in));
            const __m128i kept = _mm_andnot_si128(in, seen);
            _mm_storeu_si128(at, _mm_unpacklo_epi8(aged, kept));
            _mm_storeu_si128(at + 1, _mm_unpackhi_epi8(aged, kept));
            __m128i look = _mm_cmpeq_epi8(aged, zero);
            if (most < 255) look = _mm_or_si128(look, _mm_cmpeq_epi8(_mm_max_epu8(aged, past), aged));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(look, _mm_cmpeq_epi8(in, one))));
            while (mask) {
                visit(i + static_cast<uint32_t>(__builtin_ctz(mask)));
                mask &= mask - 1;
            }
        }
#endif
        for (; i < end; ++i) {
            SAPAgingState& st = state[i];
            if (inMap[i]) {
                if (!st.seenInLastScan) st.aging = static_cast<BYTE>(st.aging + 1);
                st.seenInLastScan = false;
            }
            visit(i);
        }
        base += SLOT_CHUNK;
    }
    if (m_expired.empty()) return;
    // In BSSID order, as a walk of the map meets them.
    std::sort(m_expired.begin(), m_expired.end(),
              [](const auto& a, const auto& b) { return a.first->MacAddress() < b.first->MacAddress(); });
    for (const auto& [record, slot] : m_expired) {
        NFixedText::SSsidText ssid(record->m_topology.GetCNRSSID());
        Trace(LOG_LEVEL_TRACE, MSG_DELETE_AP, __LINE__, "Delete the AP [%s] from the database|", ssid.text);
        m_apListChanged = true;
        const CMacAddr bssid = record->MacAddress();
        RemoveMACFromPriorityList(bssid, &m_autoConnectList);
        m_networks.erase(NetworkKey(record));
        m_apMap.erase(bssid);
        m_byBssid.Erase(BssidKey(bssid));
        Retire(record, slot);
    }
}

void CAPDatabase::Retire(SAPInfo* record, uint32_t slot) {
    record->m_runtime.SetIsAutoConnect(false);
    // The record keeps reading its aging fields from the slot until freed.
    Chunk(slot).inMap[slot % SLOT_CHUNK] = false;
    m_retired.push_back({record, m_scanCount, slot});
}

bool CAPDatabase::AddRecord(SAPInfo* record) {
    const UINT64 key = BssidKey(record->MacAddress());
    if (!m_byBssid.Put(key, record)) return false;
    uint32_t index;
    if (!m_freeSlots.empty()) {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        if (m_slotsUsed % SLOT_CHUNK == 0) {
            SSlotChunk* chunk = new (std::nothrow) SSlotChunk;
            if (!chunk) {
                m_byBssid.Erase(key);
                return false;
            }
            m_slotChunks.emplace_back(chunk);
        }
        index = m_slotsUsed++;
    }
    SSlotChunk& chunk = Chunk(index);
    chunk.inMap[index % SLOT_CHUNK] = true;
    chunk.record[index % SLOT_CHUNK] = record;
    record->m_runtime.AgingField().MoveTo(&chunk.state[index % SLOT_CHUNK]);
    m_apMap[record->MacAddress()] = record;
    m_networks[NetworkKey(record)] = record;
    return true;
}

void CAPDatabase::FreeSlot(uint32_t index) {
    SSlotChunk& chunk = Chunk(index);
    chunk.state[index % SLOT_CHUNK] = SAPAgingState();
    chunk.inMap[index % SLOT_CHUNK] = false;
    chunk.record[index % SLOT_CHUNK] = nullptr;
    m_freeSlots.push_back(index);
}

CAPDatabase::SNetworkKey CAPDatabase::NetworkKey(const SAPInfo* record) {
    return {record->m_topology.GetCNRSSID().GetAsStdString(), record->MacAddress()};
}

std::vector<SAPInfo*> CAPDatabase::SiblingsOf(const SAPInfo* record) const {
    std::vector<SAPInfo*> out;
    const std::string name = record->m_topology.GetCNRSSID().GetAsStdString();
    for (auto it = m_networks.lower_bound({name, CMacAddr()}); it != m_networks.end() && it->first.name == name; ++it)
        if (IsSibling(record, it->second)) out.push_back(it->second);
    return out;
}

void CAPDatabase::MergeAPResultsToOurWorkingCopy(const std::vector<SWiFiApInfo>& scan, SAPInfo* connected) {
    const CMeasurementParams* params = CRuntimeDatabase::GetInstance().GetMeasurementParams();
    const int32_t alpha = params ? params->GetAlphaRssi() : 75;
    const int32_t constRssi = params ? params->GetNConstRSSI() : 5;
    const CMacAddr connectedBssid = connected ? connected->MacAddress() : CMacAddr();
    const bool useCategories = CConfiguration::GetUseCategories();
    // Taken once for the whole merge rather than once per entry (the lock
    // order is the database lock, then this one).
    CHold preferHold(m_preferedLock);
    unsigned added = 0;
    // Records of a large knowledge base are rarely in the processor's cache
    // when their access point is reported again: the records of the entries
    // a few places ahead are fetched while this one is merged.
    constexpr size_t AHEAD = 6;
    auto prefetch = [this, &scan](size_t at) {
        if (at >= scan.size()) return;
        UINT64 key = 0;
        for (unsigned char byte : scan[at].m_bssid) key = key << 8 | byte;
        if (const SAPInfo* r = m_byBssid.Find(key)) PrefetchRecord(r);
    };
    for (size_t at = 0; at < AHEAD; ++at) prefetch(at);
    for (size_t index = 0; index < scan.size(); ++index) {
        prefetch(index + AHEAD);
        const SWiFiApInfo& entry = scan[index];
        if ((entry.m_routerType != ROUTER_TYPE_INFRASTRUCTURE && entry.m_routerType != ROUTER_TYPE_ADHOC) ||
            entry.m_ssid[0] == 0) {
            Trace(LOG_LEVEL_TRACE, MSG_SKIP_ENTRY, __LINE__, "%d|%d|", static_cast<int>(entry.m_routerType),
                  static_cast<int>(entry.m_ssid[0]));
            continue;
        }
        // The scan record is packed: its wider fields are copied out before
        // anything binds a reference to them.
        const LONG rssi = entry.m_rssi;
        const EAuthMode authMode = entry.m_authMode;
        const CMacAddr bssid(entry.m_bssid);
        const CSsid ssid(entry.m_ssid);
        SAPInfo* record = m_byBssid.Find(BssidKey(bssid));
        if (record) {
            SetIsPreferedLocked(record, useCategories);
            LONG average = record->m_measure.GetRSSIAverage();
            record->m_measure.SetRSSIAverage((average * alpha + (100 - alpha) * rssi) / 100);
            record->m_topology.SetAPEncryptType(entry.m_encType);
            // An encrypted network is nobody's premium spot. The provider is
            // empty whenever the premium flag is clear, so its line of the
            // record is only touched when there is one to drop.
            if (entry.m_encType != ENC_TYPE_NONE && record->m_runtime.IsPremiumSpot())
                record->m_runtime.SetProvider(std::u16string());
            if (static_cast<const CSsid::Base&>(record->m_topology.GetCNRSSID()) !=
                static_cast<const CSsid::Base&>(ssid))
                m_apListChanged = true;
            if (!(record->m_topology.GetCNRSSID() == ssid)) {
                // Another network name: the record moves to that network.
                m_networks.erase(NetworkKey(record));
                record->m_topology.SetCNRSSID(ssid);
                m_networks[NetworkKey(record)] = record;
            }
            record->m_topology.SetCNRSSID(ssid);
            record->m_topology.SetNetworkBand(entry.m_routerType);
            record->m_runtime.SetAuthMode(authMode);
            record->m_runtime.SetSeenInLastScan(true);
            const bool isConnected = connected && connectedBssid == bssid;
            if (rssi == record->m_runtime.GetLastRSSIMeasure() && rssi < -75 && !isConnected) {
                // A weak reading that repeats exactly is taken as stale: the
                // record ages as if this scan had not seen it.
                record->m_runtime.SetNumOfSameRSSI(record->m_runtime.GetNumOfSameRSSI() + 1);
                record->m_runtime.SetLastRSSIMeasure(rssi);
                record->m_runtime.SetSeenInLastScan(false);
                Trace(LOG_LEVEL_TRACE, MSG_REPEATED_RSSI, __LINE__, "%d|%u|%d|", rssi,
                      record->m_runtime.GetNumOfSameRSSI(), constRssi);
            } else {
                record->m_runtime.SetAging(0);
                record->m_runtime.SetNumOfSameRSSI(0);
                record->m_runtime.SetLastRSSIMeasure(rssi);
            }
        } else {
            m_apListChanged = true;
            CZuvoIni& ini = CZuvoIni::GetInstance();
            if (ini.GetDebugAPSize() > 0 && !ini.IsDebugAP(WideSsid(ssid).c_str())) continue;
            record = m_records.New();
            if (!record) {
                TRACE_ERROR(MSG_NO_MEMORY);
                continue;
            }
            record->m_topology.SetAPEncryptType(entry.m_encType);
            record->m_topology.SetNetworkBand(entry.m_routerType);
            record->m_topology.SetMacAddress(bssid);
            record->m_topology.SetCNRSSID(ssid);
            record->SetNotHotspotGate();
            record->m_runtime.SetAuthMode(authMode);
            WORD accessibility = 0;
            EAPCaptiveType captive = AP_CAPTIVE_NONE;
            bool learnt = false;
            SetIsPreferedLocked(record, useCategories);

            CCategoryCacheItem category;
            const bool hasCategory = CPartitionsDatabase::GetInstance().GetAPCategory(bssid, &category);
            CAPCacheItem cached;
            const bool hasCached = GetApFromCache(bssid, cached);
            if (hasCached && cached.GetIsFromServer()) {
                if (cached.GetCategory() != 0) {
                    record->m_topology.SetAPCategory(static_cast<EApCategory>(cached.GetCategory()));
                    record->m_topology.SetAPLoginType(static_cast<EApLoginType>(cached.GetLoginType()));
                    record->m_topology.SetAPPayType(static_cast<EApCost>(cached.GetPayType()));
                }
            } else if (hasCategory) {
                if (category.GetCategory() != 0) {
                    record->m_topology.SetAPCategory(static_cast<EApCategory>(category.GetCategory()));
                    record->m_topology.SetAPLoginType(static_cast<EApLoginType>(category.GetLoginType()));
                    record->m_topology.SetAPPayType(static_cast<EApCost>(category.GetPayType()));
                    learnt = true;
                }
                if (category.GetIsCaptive()) {
                    captive = AP_CAPTIVE_PORTAL;
                    learnt = true;
                }
            }
            if (hasCached) {
                record->m_topology.SetAPEncryptType(static_cast<EEncType>(cached.GetEncType()));
                accessibility = cached.GetAccessbility();
                captive = static_cast<EAPCaptiveType>(cached.GetCaptiveType());
            } else {
                CPartitionsDatabase& partitions = CPartitionsDatabase::GetInstance();
                if (partitions.IsApVerified(bssid)) {
                    accessibility = ACCESSIBILITY_INTERNET;
                    learnt = true;
                }
                if (partitions.IsApCaptive(bssid)) {
                    captive = AP_CAPTIVE_PORTAL;
                    learnt = true;
                }
            }
            if (captive != AP_CAPTIVE_NONE) record->SAPInfo::SetHotspotGate(captive);
            record->m_topology.SetAccessability(accessibility);
            record->m_runtime.SetAccessabilityToReport(static_cast<SHORT>(accessibility));
            if (record->IsHotspotGate() && record->m_topology.IsEncrypted()) record->SetNotHotspotGate();

            if (learnt) UpdateApCache(record, false);
            SetConfigurationForNewAP(record);

            if (!record->m_topology.IsEncrypted()) {
                const std::u16string wide = WideSsid(ssid);
                if (CWhiteList::GetInstance().InWhiteList(wide)) record->m_runtime.SetInWhiteList(true);
                std::u16string provider;
                if (CZuvoWiFiProvider::GetInstance().GetProvider(wide, provider))
                    record->m_runtime.SetProvider(provider);
            }
            record->m_measure.SetRSSIAverage(rssi);
            record->m_runtime.SetF1Status(0);
            record->m_runtime.SetF3Status(0);
            record->m_topology.Print();
            if (!AddRecord(record)) {
                TRACE_ERROR(MSG_NO_MEMORY);
                m_records.Delete(record);
                continue;
            }
            record->m_runtime.SetSeenInLastScan(true);
            ++added;
        }
        const WORD quality = static_cast<WORD>(record->m_measure.GetNormalRssi() * 10);
        record->m_connectivity.SetSystemQuality(quality);
        record->m_runtime.SetUpdatedSystemQuality(static_cast<SHORT>(quality));
    }
    Trace(LOG_LEVEL_TRACE, MSG_NEW_RECORDS, __LINE__, "%u|", added);
}

void CAPDatabase::RemoveMACFromPriorityList(const CMacAddr& bssid, std::vector<SAPInfo*>* list) {
    SAPInfo* record = GetAPByMacAddr(bssid, true);
    if (!list || !record) {
        TRACE_ERROR(MSG_NULL_ARGUMENT);
        return;
    }
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (!*it) {
            TRACE_ERROR(MSG_NULL_RECORD);
            continue;
        }
        if (*it == record) {
            list->erase(it);
            return;
        }
    }
}

void CAPDatabase::ClearAllAPs() {
    CHold hold(m_lock);
    ResetAllAPs();
    for (auto& [bssid, record] : m_apMap) m_records.Delete(record);
    m_apMap.clear();
    for (auto& retired : m_retired) m_records.Delete(retired.record);
    m_retired.clear();
    m_networks.clear();
    m_byBssid.Clear();
    m_flagged.clear();
    m_slotChunks.clear();
    m_freeSlots.clear();
    m_slotsUsed = 0;
}

SAPInfo* CAPDatabase::GetAPByMacAddr(const CMacAddr& bssid, bool warn) {
    CHold hold(m_lock);
    if (SAPInfo* found = m_byBssid.Find(BssidKey(bssid))) return found;
    if (warn) Trace(LOG_LEVEL_WARNING, MSG_NOT_FOUND, __LINE__, "%S|", bssid.ToString().c_str());
    return nullptr;
}

SAPInfo* CAPDatabase::GetAPBySSID(const CSsid& ssid) {
    CHold hold(m_lock);
    for (auto& [bssid, record] : m_apMap)
        if (record && record->m_topology.GetCNRSSID() == ssid) return record;
    NFixedText::SSsidText text(ssid);
    Trace(LOG_LEVEL_WARNING, MSG_NOT_FOUND, __LINE__, "%s|", text.text);
    return nullptr;
}

bool CAPDatabase::GetAPBySSID(const CSsid& ssid, std::vector<SAPInfo*>& out) {
    CHold hold(m_lock);
    bool any = false;
    for (auto& [bssid, record] : m_apMap) {
        if (record && record->m_topology.GetCNRSSID() == ssid) {
            out.push_back(record);
            any = true;
        }
    }
    return any;
}

SAPInfo* CAPDatabase::GetAPByCNRID(UINT64 id) {
    CHold hold(m_lock);
    for (auto& [bssid, record] : m_apMap)
        if (record && record->m_topology.GetCNRID() == id) return record;
    Trace(LOG_LEVEL_WARNING, MSG_NOT_FOUND, __LINE__, "%llu|", static_cast<unsigned long long>(id));
    return nullptr;
}

// ---- The access-point cache ----

unsigned CAPDatabase::GetNumOfApCache() {
    unsigned n = m_cache.GetNumOfAps();
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%u|", n);
    return n;
}

void CAPDatabase::DeleteApCache() { m_cache.Clear(); }

void CAPDatabase::SetMaxApCacheSize(unsigned size) { Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%u|", size); }

void CAPDatabase::UpdateApCache(const SAPInfo* record, const bool& fromServer) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    const SHORT a = record->m_runtime.GetAccessabilityToReport();
    BYTE accessibility;
    if (record->m_topology.GetAPCategory() != AP_CATEGORY_NONE || record->IsHotspotGate())
        accessibility = record->IsHotspotGate() ? static_cast<BYTE>(ACCESSIBILITY_NO_INTERNET) : static_cast<BYTE>(a);
    else if (a == ACCESSIBILITY_INTERNET) accessibility = ACCESSIBILITY_INTERNET;
    else {
        if (a == ACCESSIBILITY_NO_INTERNET) ApCacheResetAp(record->MacAddress());
        return;
    }
    CAPCacheItem item;
    item.SetMacAddr(record->MacAddress());
    item.SetCaptiveType(static_cast<BYTE>(record->m_runtime.GetCaptiveType()));
    item.SetAccessbility(accessibility);
    item.SetCategory(static_cast<BYTE>(record->m_topology.GetAPCategory() & 0xFF));
    item.SetLoginType(record->m_topology.GetAPLoginType());
    item.SetPayType(record->m_topology.GetAPPayType());
    item.SetEncType(record->m_topology.GetAPEncryptType());
    const bool serverFact = fromServer && record->m_topology.GetAPCategory() != AP_CATEGORY_NONE;
    item.SetIsFromServer(serverFact);
    ApCacheStoreAp(item, serverFact);
}

void CAPDatabase::ApCacheStoreAp(CAPCacheItem& item, const bool& fromServer) {
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%S|%d|", item.GetMacAddr().ToString().c_str(), fromServer ? 1 : 0);
    m_cache.StoreAP(item, fromServer);
}

void CAPDatabase::ApCacheResetAp(const CMacAddr& bssid) {
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%S|", bssid.ToString().c_str());
    m_cache.DeleteAP(bssid);
}

bool CAPDatabase::GetApFromCache(const CMacAddr& bssid, CAPCacheItem& out) {
    bool found = m_cache.GetAP(bssid, out);
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%S|%d|", bssid.ToString().c_str(), found ? 1 : 0);
    return found;
}

void CAPDatabase::ApCacheLoad() {
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%s|", "load");
    m_cache.Load();
}

void CAPDatabase::ApCacheSave() {
    Trace(LOG_LEVEL_TRACE, MSG_CACHE, __LINE__, "%s|", "save");
    m_cache.Save();
}

// ---- Auto-connect list and ordering ----

EConType CAPDatabase::GetApGroup(const SAPInfo* record) {
    if (!record) return CON_TYPE_NONE;
    const bool eligible = record->m_runtime.GetIsPrefered() || !record->m_topology.IsEncrypted();
    const SHORT a = record->m_runtime.GetAccessabilityToReport();
    EConType group = CON_TYPE_NONE;
    if (eligible && a == ACCESSIBILITY_INTERNET) group = CON_TYPE_INTERNET;
    else if (eligible && a == ACCESSIBILITY_NOT_MEASURED) group = CON_TYPE_TO_MEASURE;
    Trace(LOG_LEVEL_TRACE, MSG_CLASSIFY, __LINE__, "group|%d|%d|%d|", static_cast<int>(a), eligible ? 1 : 0,
          static_cast<int>(group));
    return group;
}

EApInfo CAPDatabase::GetApInfo(const SAPInfo* record) {
    if (!record) return AP_INFO_NONE;
    const bool available = record->m_runtime.GetAccessabilityToReport() == ACCESSIBILITY_INTERNET;
    const bool encrypted = record->m_topology.IsEncrypted();
    EApInfo info;
    if (record->IsHotspotGate()) info = available ? AP_INFO_AVAILABLE_PORTAL : AP_INFO_PORTAL;
    else if (GetApGroup(record) == CON_TYPE_INTERNET) info = encrypted ? AP_INFO_AVAILABLE_SECURED : AP_INFO_AVAILABLE;
    else if (!encrypted) info = AP_INFO_NOT_AVAILABLE;
    else
        info = record->m_runtime.GetIsPrefered() ? AP_INFO_NOT_AVAILABLE_SECURED_PREFERRED
                                                 : AP_INFO_NOT_AVAILABLE_SECURED;
    Trace(LOG_LEVEL_TRACE, MSG_CLASSIFY, __LINE__, "info|%d|", static_cast<int>(info));
    return info;
}

EApType CAPDatabase::GetApType(const SAPInfo* record) {
    if (!record) return AP_TYPE_NONE;
    EApType type;
    if (CConfiguration::GetUseCategories()) {
        if (record->IsAdHoc()) type = AP_TYPE_OTHER;
        else if (record->IsCategorySpot() || record->IsHotspotGate() || record->IsPremiumSpot()) type = AP_TYPE_PUBLIC;
        else if (record->m_runtime.GetIsPrefered()) type = AP_TYPE_PREFERRED;
        else type = AP_TYPE_OTHER;
    } else {
        switch (GetApInfo(record)) {
        case AP_INFO_NOT_AVAILABLE: type = AP_TYPE_MAY_BE_OPEN; break;
        case AP_INFO_NOT_AVAILABLE_SECURED:
        case AP_INFO_NOT_AVAILABLE_SECURED_PREFERRED:
            type = record->m_runtime.GetIsPrefered() ? AP_TYPE_MAY_BE_OPEN : AP_TYPE_INACCESSIBLE;
            break;
        case AP_INFO_PORTAL: type = AP_TYPE_REQUIRES_SIGN_IN; break;
        default: type = AP_TYPE_ACCESSIBLE; break;
        }
        if (record->IsPremiumSpot()) type = AP_TYPE_REQUIRES_SIGN_IN;
        if (record->IsAdHoc()) type = AP_TYPE_ADHOC;
    }
    Trace(LOG_LEVEL_TRACE, MSG_CLASSIFY, __LINE__, "type|%d|", static_cast<int>(type));
    return type;
}

bool CAPDatabase::IsAPAutoConnect(SAPInfo* record) const {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return false;
    }
    // A record the last scan did not see is out at once unless the trace
    // wants every blocking condition.
    if (record->m_runtime.GetAging() != 0 && !CLogger::GetInstance().IsEnabled()) return false;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    unsigned blocked = 0;  // one bit per failed condition, in the order below
    if (record->m_runtime.GetAging() != 0) blocked |= 1u << 0;
    if (record->IsAdHoc()) blocked |= 1u << 1;
    if (GetApGroup(record) == CON_TYPE_NONE && !record->m_runtime.GetIsPrefered() && record->m_topology.IsEncrypted())
        blocked |= 1u << 2;
    if (record->IsPremiumSpot()) {
        DWORD mode = CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH);
        UINT64 until =
            CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Get64();
        if (mode == 2 && until > static_cast<UINT64>(std::time(nullptr))) blocked |= 1u << 3;
    }
    if (record->m_runtime.GetConfirmation() == DISCLAIMER_DECLINED) blocked |= 1u << 4;
    const bool portal = record->IsHotspotGate();
    const bool acceptTerms = record->m_topology.GetAPLoginType() == AP_LOGIN_ACCEPT_TERMS;
    if (portal && !acceptTerms && !runtime.GetDetectCredentials()) blocked |= 1u << 5;
    if (portal && acceptTerms && !runtime.GetDetectAccept()) blocked |= 1u << 6;
    if (!runtime.GetAutoOther() && GetApType(record) == AP_TYPE_OTHER) blocked |= 1u << 7;
    if (blocked) {
        NFixedText::SSsidText ssid(record->m_topology.GetCNRSSID());
        Trace(LOG_LEVEL_TRACE, MSG_AUTO_CONNECT, __LINE__, "%s|%x|", ssid.text, blocked);
    }
    return blocked == 0;
}

void CAPDatabase::CreateAutoConnectList() {
    CHold hold(m_lock);
    m_fresh.clear();
    uint32_t base = 0;
    for (auto& chunk : m_slotChunks) {
        const uint32_t end = std::min(SLOT_CHUNK, m_slotsUsed - base);
        for (uint32_t i = 0; i < end; ++i)
            if (chunk->inMap[i] && chunk->state[i].aging == 0) m_fresh.push_back(chunk->record[i]);
        base += SLOT_CHUNK;
    }
    BuildAutoConnectList(m_fresh);
}

void CAPDatabase::BuildAutoConnectList(const std::vector<SAPInfo*>& fresh) {
    CHold hold(m_lock);
    m_autoConnectList.clear();
    // Only the records flagged by the last build can hold a stale flag
    // (retired ones were cleared when they left the map).
    for (SAPInfo* record : m_flagged) record->m_runtime.SetIsAutoConnect(false);
    if (CLogger::GetInstance().IsEnabled()) {
        // Every record, so that the trace tells why each one is out.
        for (auto& [bssid, record] : m_apMap) {
            if (!record) {
                TRACE_ERROR(MSG_NULL_RECORD);
                continue;
            }
            if (IsAPAutoConnect(record)) m_autoConnectList.push_back(record);
        }
    } else {
        // A record the last scan missed is never a candidate: only the
        // records with aging 0 are looked at.
        constexpr size_t AHEAD = 4;
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (i + AHEAD < fresh.size()) PrefetchRecord(fresh[i + AHEAD]);
            if (IsAPAutoConnect(fresh[i])) m_autoConnectList.push_back(fresh[i]);
        }
    }
    for (SAPInfo* record : m_autoConnectList) record->m_runtime.SetIsAutoConnect(true);
    m_flagged = m_autoConnectList;
    // The order is that of AutoConnectOrder, ties in BSSID order; each
    // candidate's criteria are worked out once instead of at every comparison.
    const bool categories = CConfiguration::GetUseCategories();
    const bool premiumUser = CProviderAutoLoginData::GetInstance().IsPremiumUser();
    std::vector<SKeyed>& keyed = m_keyed;
    keyed.clear();
    for (SAPInfo* r : m_autoConnectList) {
        const EConType group = GetApGroup(r);
        const bool preferred = r->m_runtime.GetIsPrefered();
        const bool encrypted = r->m_topology.IsEncrypted();
        const bool category = r->IsCategorySpot();
        const bool paid = r->m_topology.GetAPPayType() == AP_COST_PAID;
        const bool has[] = {
            preferred && (!categories || GetApType(r) == AP_TYPE_PREFERRED),
            premiumUser && r->IsPremiumSpot(),
            categories && category && !paid,
            categories && r->IsHotspotGate(),
            categories && category && paid,
            group == CON_TYPE_INTERNET && preferred && encrypted,
            group == CON_TYPE_INTERNET,
            r->IsWISPrPortal() && HasValidAutoLogin(r),
            group == CON_TYPE_TO_MEASURE && preferred && encrypted,
            r->IsAcceptTermsSpot(),
            r->IsRequireSignInSpot(),
            group == CON_TYPE_TO_MEASURE,
            r->IsPremiumSpot(),
        };
        uint32_t lacks = 0;
        for (bool h : has) lacks = lacks << 1 | (h ? 0u : 1u);
        keyed.push_back({lacks, r->m_runtime.GetUpdatedSystemQuality(), BssidKey(r->MacAddress()), r});
    }
    std::sort(keyed.begin(), keyed.end(), [](const SKeyed& a, const SKeyed& b) {
        if (a.lacks != b.lacks) return a.lacks < b.lacks;
        if (a.quality != b.quality) return a.quality > b.quality;
        return a.bssid < b.bssid;
    });
    for (size_t i = 0; i < keyed.size(); ++i) m_autoConnectList[i] = keyed[i].record;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) {
        for (size_t i = 0; i < m_autoConnectList.size(); ++i) {
            NFixedText::SSsidText ssid(m_autoConnectList[i]->m_topology.GetCNRSSID());
            Trace(LOG_LEVEL_TRACE, MSG_LIST_ENTRY, __LINE__, "%u|%s|%S|", static_cast<unsigned>(i), ssid.text,
                  m_autoConnectList[i]->MacAddress().ToString().c_str());
        }
    }
}

void CAPDatabase::GetAutoConnectList(std::vector<SAPInfo*>* out) const {
    if (!out) {
        TRACE_ERROR(MSG_NULL_ARGUMENT);
        return;
    }
    CHold hold(m_lock);
    out->insert(out->end(), m_autoConnectList.begin(), m_autoConnectList.end());
}

namespace {
// The first property exactly one of the two has decides: -1 for a, 1 for b.
template <class Property>
int Decide(const SAPInfo* a, const SAPInfo* b, Property has) {
    const bool ha = has(a), hb = has(b);
    if (ha == hb) return 0;
    return ha ? -1 : 1;
}
}  // namespace

int CAPDatabase::AutoConnectGroupOrder(const SAPInfo* a, const SAPInfo* b) {
    if (!a || !b) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return 0;
    }
    const bool categories = CConfiguration::GetUseCategories();
    int order = Decide(a, b, [categories](const SAPInfo* r) {
        return r->m_runtime.GetIsPrefered() && (!categories || GetApType(r) == AP_TYPE_PREFERRED);
    });
    if (order) return order;
    const bool premiumUser = CProviderAutoLoginData::GetInstance().IsPremiumUser();
    order = Decide(a, b, [premiumUser](const SAPInfo* r) { return premiumUser && r->IsPremiumSpot(); });
    if (order || !categories) return order;
    order = Decide(
        a, b, [](const SAPInfo* r) { return r->IsCategorySpot() && r->m_topology.GetAPPayType() != AP_COST_PAID; });
    if (order) return order;
    order = Decide(a, b, [](const SAPInfo* r) { return r->IsHotspotGate(); });
    if (order) return order;
    return Decide(a, b,
                  [](const SAPInfo* r) { return r->IsCategorySpot() && r->m_topology.GetAPPayType() == AP_COST_PAID; });
}

bool CAPDatabase::AutoConnectOrder(const SAPInfo* a, const SAPInfo* b) {
    if (!a || !b) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return false;
    }
    int order = AutoConnectGroupOrder(a, b);
    if (order) return order < 0;
    const std::initializer_list<bool (*)(const SAPInfo*)> criteria = {
        [](const SAPInfo* r) {
            return GetApGroup(r) == CON_TYPE_INTERNET && r->m_runtime.GetIsPrefered() && r->m_topology.IsEncrypted();
        },
        [](const SAPInfo* r) { return GetApGroup(r) == CON_TYPE_INTERNET; },
        [](const SAPInfo* r) { return r->IsWISPrPortal() && HasValidAutoLogin(r); },
        [](const SAPInfo* r) {
            return GetApGroup(r) == CON_TYPE_TO_MEASURE && r->m_runtime.GetIsPrefered() && r->m_topology.IsEncrypted();
        },
        [](const SAPInfo* r) { return r->IsAcceptTermsSpot(); },
        [](const SAPInfo* r) { return r->IsRequireSignInSpot(); },
        [](const SAPInfo* r) { return GetApGroup(r) == CON_TYPE_TO_MEASURE; },
        [](const SAPInfo* r) { return r->IsPremiumSpot(); },
    };
    for (auto criterion : criteria) {
        order = Decide(a, b, criterion);
        if (order) return order < 0;
    }
    return a->m_runtime.GetUpdatedSystemQuality() > b->m_runtime.GetUpdatedSystemQuality();
}

// ---- Topology merge and per-access-point settings ----

void CAPDatabase::HandleTopologyResults(SAPInfo* connected) {
    CHold hold(m_lock);
    const CMacAddr connectedBssid = connected ? connected->MacAddress() : CMacAddr();
    unsigned updated = 0;
    for (auto& [bssid, record] : m_apMap) {
        if (!record) {
            TRACE_ERROR(MSG_NULL_RECORD);
            continue;
        }
        if (!record->m_apData.GetUpdatedOnResponse()) continue;
        ++updated;
        if (record->m_apData.GetMacAddr() == connectedBssid &&
            record->m_apData.GetAccessibilty() != ACCESSIBILITY_INTERNET) {
            Trace(LOG_LEVEL_WARNING, MSG_TOPOLOGY, __LINE__, "%d|",
                  static_cast<int>(record->m_apData.GetAccessibilty()));
            if (record->m_apData.GetServiceType() == SERVICE_TYPE_CAPTIVE_PORTAL && !record->IsHotspotGate())
                Trace(LOG_LEVEL_WARNING, MSG_TOPOLOGY, __LINE__, "%s|", "portal");
            RecordStoreUtils::SetTopologyFromApData(*record);
            RecordStoreUtils::SetConnectivityParamsFromApData(*record);
            // The engine is using this access point: it has internet.
            record->m_topology.SetAccessability(ACCESSIBILITY_INTERNET);
        } else {
            const EServiceType service = record->m_topology.GetServiceType();
            const WORD quality = record->m_connectivity.GetSystemQuality();
            const CIPAddr client = record->m_connectivity.GetClientIPAddress();
            RecordStoreUtils::SetTopologyFromApData(*record);
            RecordStoreUtils::SetConnectivityParamsFromApData(*record);
            record->m_connectivity.SetSystemQuality(quality);
            record->m_connectivity.SetClientIPAddress(client);
            if (service != SERVICE_TYPE_NONE && record->m_topology.GetServiceType() == SERVICE_TYPE_NONE) {
                // The server never clears a portal mark the engine found.
                Trace(LOG_LEVEL_WARNING, MSG_TOPOLOGY, __LINE__, "%s|", "keep portal");
                record->m_topology.SetServiceType(service);
            }
        }
        RecordStoreUtils::SetLocationParamsFromApData(*record);
        if (record->m_runtime.GetAccessabilityToReport() == 0)
            record->m_runtime.SetAccessabilityToReport(static_cast<SHORT>(record->m_topology.GetAccessability()));
        if (record->m_topology.GetCNRID() == 0) Trace(LOG_LEVEL_WARNING, MSG_TOPOLOGY, __LINE__, "%s|", "no id");
        if (record->IsHotspotGate() && record->m_topology.IsEncrypted()) {
            Trace(LOG_LEVEL_WARNING, MSG_TOPOLOGY, __LINE__, "%s|", "encrypted portal");
            record->SetNotHotspotGate();
        }
        record->m_topology.Print();
        ValidateReservedData(record->m_topology);
        UpdateAPWithTopology(record);
    }
    Trace(LOG_LEVEL_TRACE, MSG_TOPOLOGY, __LINE__, "%u|", updated);
    ApCacheSave();
    ResetAllAPs();
    for (auto& [bssid, record] : m_apMap) {
        if (!record) continue;
        record->m_runtime.SetUpdatedSystemQuality(static_cast<SHORT>(record->m_connectivity.GetSystemQuality()));
        record->m_apData.ResetUpdateFlag();
    }
    CreateAutoConnectList();
}

void CAPDatabase::ValidateReservedData(CTopologyBasic& basic) {
    SDebugAPCategory debug;
    if (CZuvoIni::GetInstance().GetDebugCategory(WideSsid(basic.GetCNRSSID()).c_str(), debug)) {
        basic.SetAPCategory(static_cast<EApCategory>(debug.m_category));
        basic.SetAPLoginType(static_cast<EApLoginType>(debug.m_loginType));
        basic.SetAPPayType(static_cast<EApCost>(debug.m_cost));
    }
    const int32_t category = basic.GetAPCategory();
    if (category < 0 || category > 29) {
        Trace(LOG_LEVEL_WARNING, MSG_RANGE, __LINE__, "category|%d|", category);
        basic.SetAPCategory(AP_CATEGORY_NONE);
    }
    if (basic.GetAPLoginType() > 3) {
        Trace(LOG_LEVEL_WARNING, MSG_RANGE, __LINE__, "login|%d|", static_cast<int>(basic.GetAPLoginType()));
        basic.SetAPLoginType(AP_LOGIN_NONE);
    }
    if (basic.GetAPPayType() > 1) {
        Trace(LOG_LEVEL_WARNING, MSG_RANGE, __LINE__, "pay|%d|", static_cast<int>(basic.GetAPPayType()));
        basic.SetAPPayType(AP_COST_UNKNOWN);
    }
}

void CAPDatabase::UpdateAPWithTopology(SAPInfo* record) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    UpdateApCache(record, true);
    SetSameSettingForMultipleSsid(record, true);
}

void CAPDatabase::SetConfigurationForNewAP(SAPInfo* record) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    record->m_runtime.SetRoamConnectTrialFlag(false);
    record->m_runtime.SetOptimizeFavoriteNumOfTrials(0);
    CHold hold(m_lock);
    for (SAPInfo* other : SiblingsOf(record)) {
        if (other->m_runtime.GetAging() < 2) {
            record->m_runtime.SetRoamConnectTrialFlag(other->m_runtime.GetRoamConnectTrialFlag());
            record->m_runtime.SetOptimizeFavoriteNumOfTrials(other->m_runtime.GetOptimizeFavoriteNumOfTrials());
            break;
        }
    }
    SetSameSettingForMultipleSsid(record, false);
}

void CAPDatabase::SetSameSettingForMultipleSsid(SAPInfo* record, const bool& fromServer) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_lock);
    // The record's values are read once: later siblings of this pass get
    // what the record had before it took anything from an earlier sibling.
    bool recordPortal = record->IsHotspotGate();
    bool recordCategory = record->IsCategorySpot();
    const EAPCaptiveType captive = record->GetCaptiveType();
    const EApCategory category = record->m_topology.GetAPCategory();
    const EApLoginType login = record->m_topology.GetAPLoginType();
    const EApCost cost = record->m_topology.GetAPPayType();
    for (SAPInfo* sibling : SiblingsOf(record)) {
        if (sibling->m_runtime.GetAging() >= 2) continue;
        bool recordMarked = false, siblingMarked = false, recordUpdated = false;
        if (!recordPortal && sibling->IsHotspotGate()) {
            if (fromServer) {
                sibling->SetNotHotspotGate();
                siblingMarked = true;
            } else {
                record->SAPInfo::SetHotspotGate(sibling->GetCaptiveType());
                recordMarked = true;
                recordPortal = true;
            }
        } else if (recordPortal && !sibling->IsHotspotGate()) {
            sibling->SAPInfo::SetHotspotGate(captive);
            siblingMarked = true;
        }
        if (!recordCategory && sibling->IsCategorySpot()) {
            if (fromServer) {
                sibling->m_topology.SetAPCategory(category);
                sibling->m_topology.SetAPLoginType(login);
                sibling->m_topology.SetAPPayType(cost);
                siblingMarked = true;
            } else {
                record->m_topology.SetAPCategory(sibling->m_topology.GetAPCategory());
                record->m_topology.SetAPLoginType(sibling->m_topology.GetAPLoginType());
                record->m_topology.SetAPPayType(sibling->m_topology.GetAPPayType());
                recordCategory = true;
                UpdateApCache(record, fromServer);
                recordUpdated = true;
            }
        } else if (recordCategory && !sibling->IsCategorySpot()) {
            sibling->m_topology.SetAPCategory(category);
            sibling->m_topology.SetAPLoginType(login);
            sibling->m_topology.SetAPPayType(cost);
            siblingMarked = true;
        }
        if (recordMarked && !recordUpdated) UpdateApCache(record, fromServer);
        if (siblingMarked) UpdateApCache(sibling, fromServer);
    }
}

// The record, then every sibling, all under the lock: the callers run on the
// engine's other threads (the HTTP handler's, the service's) while a scan
// merge or the server's topology results rewrite the same records, and a
// change may read more of the record than it writes (the cache entry is made
// from its category, login, cost and encryption). The lock is the first the
// change takes; it takes only the cache's after it.
template <class Change>
void CAPDatabase::Propagate(SAPInfo* record, Change change) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_lock);
    change(record);
    for (SAPInfo* other : SiblingsOf(record)) change(other);
}

void CAPDatabase::SetHotspotGate(SAPInfo* record, EAPCaptiveType type) {
    Propagate(record, [this, type](SAPInfo* r) {
        r->SAPInfo::SetHotspotGate(type);
        UpdateApCache(r, false);
    });
}

void CAPDatabase::SetConnectedToStatus(SAPInfo* record, bool value) {
    Propagate(record, [value](SAPInfo* r) { r->m_runtime.SetConnectedToStatus(value); });
}

void CAPDatabase::SetIsBrowserOpen(SAPInfo* record, const bool& value) {
    Propagate(record, [value](SAPInfo* r) { r->m_runtime.SetIsBrowserOpen(value); });
}

void CAPDatabase::SetIsCPBrowserOpen(SAPInfo* record, const bool& value) {
    Propagate(record, [value](SAPInfo* r) { r->m_runtime.SetIsCPBrowserOpen(value); });
}

void CAPDatabase::SetRoamConnectTrialFlag(SAPInfo* record, bool value) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_lock);
    record->m_runtime.SetRoamConnectTrialFlag(value);
    if (!value) record->m_runtime.SetOptimizeFavoriteNumOfTrials(0);
    const DWORD trials = record->m_runtime.GetOptimizeFavoriteNumOfTrials();
    for (SAPInfo* other : SiblingsOf(record)) {
        other->m_runtime.SetRoamConnectTrialFlag(value);
        other->m_runtime.SetOptimizeFavoriteNumOfTrials(value ? trials : 0);
    }
}

void CAPDatabase::SetAPConState(SAPInfo* record, NStatusDefs::EAPConState state) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_lock);
    record->m_runtime.SetAPConState(state);
    for (auto& [bssid, other] : m_apMap) {
        if (!other) continue;
        if (SameSsid(record, other) && other->IsLockedSpot() == record->IsLockedSpot())
            other->m_runtime.SetAPConState(state);
        else if (other->m_runtime.GetAPConState() != NStatusDefs::AP_CON_FAILED)
            other->m_runtime.SetAPConState(NStatusDefs::AP_CON_IDLE);
    }
}

void CAPDatabase::ResetAllAPConState() {
    CHold hold(m_lock);
    for (auto& [bssid, record] : m_apMap)
        if (record && record->m_runtime.GetAPConState() != NStatusDefs::AP_CON_FAILED)
            record->m_runtime.SetAPConState(NStatusDefs::AP_CON_IDLE);
}

void CAPDatabase::ClearRoamConnectFailedFlag() {
    CHold hold(m_lock);
    for (auto& [bssid, record] : m_apMap) {
        if (!record) continue;
        record->m_runtime.SetRoamConnectTrialFlag(false);
        record->m_runtime.SetOptimizeFavoriteNumOfTrials(0);
        record->m_runtime.SetIsSelected(false);
        record->m_runtime.SetRoamIndex(0);
    }
}

void CAPDatabase::StoreAccessibilityToReport(SAPInfo* record, unsigned short value) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_lock);
    record->m_runtime.SetAccessabilityToReport(static_cast<SHORT>(value));
    UpdateApCache(record, false);
}

void CAPDatabase::UpdatePreferedNameList(const std::vector<SProfileName>& profiles) {
    CHold hold(m_preferedLock);
    m_preferedNames.clear();
    for (const SProfileName& profile : profiles) {
        SPreferedName name;
        // The profile's network name ends at its terminator or at 32 bytes.
        size_t length = 0;
        while (length < 32 && profile.m_ssid[length]) ++length;
        name.name = CZuvoString(profile.m_ssid, static_cast<int>(length));
        name.secured = profile.m_encType != ENC_TYPE_NONE;
        m_preferedNames.push_back(name);
    }
}

void CAPDatabase::SetIsPrefered(SAPInfo* record) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    CHold hold(m_preferedLock);
    SetIsPreferedLocked(record, CConfiguration::GetUseCategories());
}

void CAPDatabase::SetIsPreferedLocked(SAPInfo* record, bool useCategories) {
    const bool secured = record->m_topology.IsEncrypted();
    const bool mayPrefer = useCategories ? true : secured;
    bool preferred = false, haveProfile = false;
    if (!m_preferedNames.empty()) {
        // The wide name is made only when there is a profile to compare with.
        const CZuvoString name(WideSsid(record->m_topology.GetCNRSSID()).c_str());
        for (const SPreferedName& entry : m_preferedNames) {
            if (entry.name == name && entry.secured == secured) {
                haveProfile = true;
                preferred = mayPrefer;
                break;
            }
        }
    }
    if (!preferred && record->IsWISPrPortal() && HasValidAutoLogin(record)) preferred = true;
    record->m_runtime.SetIsPrefered(preferred);
    record->m_runtime.SetHaveProfile(haveProfile);
}

void CAPDatabase::GetPreferedApList(std::vector<SPreferedName>* out) {
    if (!out) {
        TRACE_ERROR(MSG_NULL_ARGUMENT);
        return;
    }
    CHold hold(m_preferedLock);
    *out = m_preferedNames;
}

void CAPDatabase::GetApCategory(const SAPInfo* record, EApType* type, EApInfo* info, EApCategory* category,
                                EApLoginType* login, EApCost* cost) {
    if (!record) {
        TRACE_ERROR(MSG_NULL_RECORD);
        return;
    }
    SDebugAPCategory debug;
    if (CZuvoIni::GetInstance().GetDebugCategory(WideSsid(record->m_topology.GetCNRSSID()).c_str(), debug)) {
        if (type) *type = debug.m_apType ? static_cast<EApType>(debug.m_apType) : GetApType(record);
        if (info) *info = debug.m_apInfo ? static_cast<EApInfo>(debug.m_apInfo) : GetApInfo(record);
        if (category) *category = static_cast<EApCategory>(debug.m_category);
        if (login) *login = static_cast<EApLoginType>(debug.m_loginType);
        if (cost) *cost = static_cast<EApCost>(debug.m_cost);
    } else {
        if (type) *type = GetApType(record);
        if (info) *info = GetApInfo(record);
        if (category) *category = record->m_topology.GetAPCategory();
        if (login) *login = record->m_topology.GetAPLoginType();
        if (cost) *cost = record->m_topology.GetAPPayType();
    }
    Trace(LOG_LEVEL_TRACE, MSG_CATEGORY, __LINE__, "%d|%d|%d|%d|%d|", type ? static_cast<int>(*type) : -1,
          info ? static_cast<int>(*info) : -1, category ? static_cast<int>(*category) : -1,
          login ? static_cast<int>(*login) : -1, cost ? static_cast<int>(*cost) : -1);
}

void CAPDatabase::SetProviderCredentialsStatus(const std::u16string& provider, EAPCredentialsStatus status) {
    CAPDatabase& db = GetInstance();
    db.LockAPInfoMap();
    for (auto& [bssid, record] : db.m_apMap) {
        if (!record || !record->IsPremiumSpot()) continue;
        std::u16string name;
        record->m_runtime.GetProvider(name);
        if (name == provider) record->m_runtime.SetPremiumCredentialsStatus(status);
    }
    db.UnLockAPInfoMap();
}
