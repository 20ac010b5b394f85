// The model's access-point list as the engine's list rebuilds it: engine
// records become display records, known ones are updated in place (so that
// the desktop's rows keep their records), aged and vanished ones leave, each
// network name is kept once per group, and the owners of the access points
// are asked from the community and copied into the records.
//
// Lock order: the model's lock, then the access-point owners store's lock,
// then the community manager's request lock (CAPsMan::Update queues its
// request while the model's lock is held, and reads the connected access
// point through the same recursive lock).
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "CAppAPInfoUpdateItem.h"
#include "CAutoLock.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "ConductorTrace.h"
#include "GuiValueTables.h"
#include "ILock.h"
#include "NTimeMan.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

using zuvo::zuvoeng::CApInfoExt;
using zuvo::zuvoeng::CApInfoExtVec;

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_GUI_AP_LIST;
// Trace ids: the connected access point as a rebuild met it; no connected
// access point after a rebuild.
constexpr unsigned MSG_CONNECTED_AP = 1;
constexpr unsigned MSG_NO_CONNECTED_AP = 2;

// The connection state of a connected access point (engine and display).
constexpr int AP_LIST_CONNECTED = 5;
// Owners are asked for at most once a minute.
constexpr DWORD AP_OWNERS_REQUEST_INTERVAL_MS = 60000;

// Rebuilds since the process started; only the trace records show it.
std::atomic<int> g_apListRebuilds{0};

// Availability values of locked networks: a key is needed (3), a stored key
// unlocks it (4, 6).
bool ApListLocked(int availability) { return availability == 3 || availability == 4 || availability == 6; }

// The engine's BSSID text as an address: 12 hex digits, else the zero
// address (which every such record then shares). A table of the digits'
// values: every rebuild parses each record's address.
struct ApListHexDigits {
    signed char value[256];
    constexpr ApListHexDigits() : value{} {
        for (int c = 0; c < 256; ++c) value[c] = -1;
        for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<signed char>(c - 'A' + 10);
    }
};
constexpr ApListHexDigits kApListHexDigits;

CMacAddr ApListBssid(const std::string& text) {
    CMacAddr bssid;
    if (text.size() != 12) return bssid;
    unsigned char bytes[6];
    int bad = 0;
    for (unsigned i = 0; i < 6; ++i) {
        const int high = kApListHexDigits.value[static_cast<unsigned char>(text[2 * i])];
        const int low = kApListHexDigits.value[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= high | low;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    if (bad < 0) return bssid;
    bssid = bytes;
    return bssid;
}

UINT64 ApListMacKey(const CMacAddr& bssid) {
    const unsigned char(&bytes)[6] = bssid;
    UINT64 key = 0;
    for (unsigned i = 0; i < 6; ++i) key |= static_cast<UINT64>(bytes[i]) << (8 * i);
    return key;
}

// Which of two records of one network name is shown (lower is better):
// unlocked by a stored key, then locked ones the user may open, then the
// available ones, captive ones asking only to accept terms before those
// asking credentials, then what is out of reach.
int ApListRank(const SGuiAPInfo& ap) {
    switch (ap.m_availability) {
    case 4: return 0;
    case 6: return 1;
    case 3: return 3;
    case 2: return 4;
    case 7: return ap.m_loginType == 1 ? 5 : 6;
    case 5: return ap.m_loginType == 1 ? 7 : 8;
    case 1: return 9;
    default: return 10;
    }
}

// A table from keys to values for one rebuild, open addressing over one
// array: a lookup per engine record without an allocation per entry.
template <class Key, class Value, class Hash>
class ApListTable {
public:
    explicit ApListTable(size_t expected) {
        size_t size = 16;
        while (size < expected * 2) size *= 2;
        m_slots.resize(size);
    }
    // The value of the key, or null.
    Value* Find(const Key& key) {
        for (size_t i = Hash()(key) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    // The key's value, made from value when the key is new; true when new.
    std::pair<Value*, bool> Insert(const Key& key, const Value& value) {
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        for (size_t i = Hash()(key) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.used && slot.key == key) return {&slot.value, false};
            if (slot.used) continue;
            slot.used = true;
            slot.key = key;
            slot.value = value;
            ++m_count;
            return {&slot.value, true};
        }
    }

private:
    struct Slot {
        bool used = false;
        Key key{};
        Value value{};
    };
    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_count = 0;
        for (const Slot& slot : old)
            if (slot.used) Insert(slot.key, slot.value);
    }
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

struct ApListMacHash {
    // A full mix: the table uses the low bits, and addresses of one maker
    // differ only in their last bytes.
    size_t operator()(UINT64 key) const {
        key ^= key >> 30;
        key *= 0xbf58476d1ce4e5b9ull;
        key ^= key >> 27;
        key *= 0x94d049bb133111ebull;
        return static_cast<size_t>(key ^ (key >> 31));
    }
};

// A network name and its group (locked or not). Names are padded with zero
// bytes, so all 32 bytes compare and hash as the name does.
struct ApListNameKey {
    CSsid ssid;
    bool locked = false;
    bool operator==(const ApListNameKey& other) const {
        return locked == other.locked && std::memcmp(static_cast<const char*>(ssid),
                                                     static_cast<const char*>(other.ssid), CSsid::BUFFER_SIZE) == 0;
    }
};

struct ApListNameHash {
    // The name's four words mixed: a byte at a time cost a sixth of a rebuild.
    size_t operator()(const ApListNameKey& key) const {
        UINT64 words[CSsid::BUFFER_SIZE / 8];
        std::memcpy(words, static_cast<const char*>(key.ssid), sizeof words);
        UINT64 hash = key.locked ? 0x9e3779b97f4a7c15ull : 0x6a09e667f3bcc909ull;
        for (UINT64 word : words) {
            hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
            hash ^= hash >> 31;
        }
        hash *= 0x94d049bb133111ebull;
        return static_cast<size_t>(hash ^ (hash >> 29));
    }
};

// The network name as the traces show it.
void ApListSsidText(const CSsid& ssid, WCHAR (&text)[CSsid::BUFFER_SIZE + 1]) {
    const unsigned char(&bytes)[CSsid::BUFFER_SIZE] = ssid;
    unsigned n = 0;
    for (; n < CSsid::BUFFER_SIZE && bytes[n]; ++n) text[n] = bytes[n];
    text[n] = 0;
}

}  // namespace

void CConductorDatabase::PrepareGuiAPInfoList(const CApInfoExtVec& list, const std::string& joinedBssid) {
    // Records that leave the list are released after the lock (the desktop
    // may hang objects of its own on them).
    std::vector<CRefCountPtr<SGuiAPInfo>> leaving;
    CAutoLock hold(m_lock);
    const int rebuild = ++g_apListRebuilds;
    m_apRebuildReads.store(0);
    size_t reads = 0;
    int connected = 0;
    SetLatestPartitionSize(list.GetLatestPartitionSize());

    // The records by BSSID: each address's first record in list order (as
    // GetAPByMac answers), and from each record the next one of its address,
    // so that each engine record is one lookup and an aged record leaves
    // without a walk through the list.
    const std::vector<CApInfoExt>& engineRecords = list.GetApInfoExtVec();
    constexpr size_t kNone = static_cast<size_t>(-1);
    ApListTable<UINT64, size_t, ApListMacHash> byMac(m_apList.size() + engineRecords.size());
    std::vector<size_t> nextOfAddress(m_apList.size(), kNone);
    for (size_t i = m_apList.size(); i-- > 0;) {
        if (!m_apList[i]) continue;
        ++reads;
        auto [first, made] = byMac.Insert(ApListMacKey(m_apList[i]->m_bssid), i);
        if (made) continue;
        nextOfAddress[i] = *first;
        *first = i;
    }
    // Every address the engine still lists, aged ones too.
    ApListTable<UINT64, char, ApListMacHash> listed(engineRecords.size());

    // The caller's list is read in place: it is constant while the lock is held.
    for (const CApInfoExt& engine : engineRecords) {
        ++reads;
        const bool aged = engine.GetAging() != 0;
        const CMacAddr bssid = ApListBssid(engine.GetBssid());
        const UINT64 key = ApListMacKey(bssid);
        listed.Insert(key, 1);
        size_t* found = byMac.Find(key);
        // An address whose records all left the list answers kNone.
        if (!found || *found == kNone) {
            // An aged access point not listed yet is not worth a row.
            if (aged) continue;
            CRefCountPtr<SGuiAPInfo> made = GetNewGuiAP(&engine);
            if (!made) continue;
            // Keys grow with creation, so the new record is the list's last.
            m_apList.push_back(made);
            nextOfAddress.push_back(kNone);
            byMac.Insert(key, kNone).first[0] = m_apList.size() - 1;
            if (made->m_connectionState == AP_LIST_CONNECTED) ++connected;
            continue;
        }
        if (aged && engine.GetConnectionStatus() != zuvo::zuvoeng::CONNECTION_STATUS_CONNECTED) {
            // Its place stays empty until the pass below closes the gaps;
            // the next record of that address, if any, answers from now on.
            m_apLeaving.push_back(std::move(m_apList[*found]));
            *found = nextOfAddress[*found];
            continue;
        }
        CRefCountPtr<SGuiAPInfo> record(m_apList[*found]);
        UpdateGuiAP(&engine, record);
        if (record->m_connectionState != AP_LIST_CONNECTED) continue;
        ++connected;
        if (CLogger::GetInstance().IsEnabled()) {
            WCHAR ssid[CSsid::BUFFER_SIZE + 1];
            ApListSsidText(record->m_ssid, ssid);
            CAP_TRACE(LOG_LEVEL_TRACE, MSG_CONNECTED_AP, "%d|%S|", rebuild, ssid);
        }
        // The no-internet timer runs exactly while the connected access
        // point has no internet.
        const bool internet = GetIsInternet();
        if (internet && GetNoInternetTimerFlag()) SetNoInternetTimerFlag(false);
        else if (!internet && !GetNoInternetTimerFlag()) SetNoInternetTimerFlag(true);
    }

    // Records whose address the engine no longer lists leave.
    std::vector<CRefCountPtr<SGuiAPInfo>> kept;
    kept.reserve(m_apList.size());
    for (auto& ap : m_apList) {
        if (!ap) continue;
        if (listed.Find(ApListMacKey(ap->m_bssid))) kept.push_back(std::move(ap));
        else leaving.push_back(std::move(ap));
    }
    m_apList.swap(kept);
    m_apRebuildReads.fetch_add(reads);

    if (connected == 0) CAP_TRACE(LOG_LEVEL_TRACE, MSG_NO_CONNECTED_AP, "");

    UpdateApOwners();
    UniqueGuiApContainer(joinedBssid.empty() ? 0 : ApListMacKey(ApListBssid(joinedBssid)));
    leaving.insert(leaving.end(), std::make_move_iterator(m_apLeaving.begin()),
                   std::make_move_iterator(m_apLeaving.end()));
    m_apLeaving.clear();
}

CRefCountPtr<SGuiAPInfo> CConductorDatabase::GetNewGuiAP(const CApInfoExt* engine) {
    // A record that cannot be made is an empty reference; nothing is listed.
    CRefCountPtr<SGuiAPInfo> record(new (std::nothrow) SGuiAPInfo);
    UpdateGuiAP(engine, record);
    return record;
}

void CConductorDatabase::UpdateGuiAP(const CApInfoExt* engine, CRefCountPtr<SGuiAPInfo>& record) {
    if (!engine || !record) return;
    SGuiAPInfo& ap = *record;
    ap.m_changed = false;

    // Values the windows do not redraw for.
    ap.m_connectedUsers = engine->GetNumOfConnectedUsers();
    ap.m_cnrId = static_cast<INT64>(engine->GetCnrId());
    ap.m_isWispr = engine->GetIsWispr();
    ap.m_preferred = engine->GetIsPreferred();
    ap.m_hasProfile = engine->GetHaveProfile();
    ap.m_bssid = ApListBssid(engine->GetBssid());
    ap.m_networkKey = engine->GetEncKey().c_str();
    ap.m_premium = engine->GetPremium();
    ap.m_provider = engine->GetProvider().c_str();
    ap.m_adHoc = engine->GetAdHoc();
    ap.m_encType = NGuiValues::GUI_ENC_TYPE.FromEngine(static_cast<int>(engine->GetEncType()));
    ap.m_connectionType = NGuiValues::GUI_CONNECTION_TYPE.FromEngine(static_cast<int>(engine->GetConnectionType()));
    ap.m_lat = engine->GetLat();
    ap.m_long = engine->GetLong();

    // Values shown: a change marks the record.
    auto track = [&ap](int& field, int value) {
        if (field == value) return;
        field = value;
        ap.m_changed = true;
    };
    track(ap.m_availability, NGuiValues::GUI_AVAILABILITY.FromEngine(static_cast<int>(engine->GetApInfo())));
    track(ap.m_apType, NGuiValues::GUI_AP_TYPE.FromEngine(static_cast<int>(engine->GetApType())));
    track(ap.m_category, NGuiValues::GUI_CATEGORY.FromEngine(static_cast<int>(engine->GetApCategory())));
    track(ap.m_loginType, NGuiValues::GUI_LOGIN_TYPE.FromEngine(static_cast<int>(engine->GetApLoginType())));
    track(ap.m_cost, NGuiValues::GUI_COST.FromEngine(static_cast<int>(engine->GetApCost())));

    // The previous state keeps the last state that was neither idle (0) nor
    // failed to connect (4).
    const int state = NGuiValues::GUI_CONNECTION_STATE.FromEngine(static_cast<int>(engine->GetConnectionStatus()));
    if (ap.m_connectionState != 0 && ap.m_connectionState != 4) ap.m_previousState = ap.m_connectionState;
    track(ap.m_connectionState, state);

    // The 8-bit text up to its first NUL, each byte one character: widened
    // and narrowed back it is the same bytes, and a name longer than a
    // network name's 32 bytes leaves the name empty.
    CSsid ssid;
    const char* text = engine->GetSsid().c_str();
    const size_t length = std::strlen(text);
    if (length <= CSsid::BUFFER_SIZE) ssid.assign(text, static_cast<unsigned>(length));
    if (ssid != ap.m_ssid) {
        ap.m_ssid = ssid;
        ap.m_changed = true;
    }

    // The signal bar moves only for more than half a step.
    const float rssi = engine->GetNormalRssi();
    if (rssi - ap.m_normalRssi > 0.5f || rssi - ap.m_normalRssi < -0.5f) {
        ap.m_normalRssi = rssi;
        ap.m_changed = true;
    }
}

void CConductorDatabase::UniqueGuiApContainer(UINT64 joined) {
    CAutoLock hold(m_lock);
    // Network name and group (locked networks, availability 3, 4 or 6, and
    // the others) -> position of the record kept so far.
    ApListTable<ApListNameKey, size_t, ApListNameHash> kept(m_apList.size());
    std::vector<char> drop(m_apList.size(), 0);
    bool metConnected = false;
    ApListNameKey connectedTwin;

    for (size_t i = 0; i < m_apList.size(); ++i) {
        const SGuiAPInfo* current = m_apList[i].Get();
        if (!current) continue;
        ApListNameKey name;
        name.ssid = current->m_ssid;
        name.locked = ApListLocked(current->m_availability);
        const bool currentConnected = current->m_connectionState == AP_LIST_CONNECTED;
        if (currentConnected) {
            // Its twin: the same name in the other group.
            metConnected = true;
            connectedTwin.ssid = name.ssid;
            connectedTwin.locked = !name.locked;
        }
        auto [keptAt, first] = kept.Insert(name, i);
        if (first) continue;
        const SGuiAPInfo& earlier = *m_apList[*keptAt];
        // The connected one always stays; else the better rank, then the
        // strictly stronger signal; on a full tie the one met first stays.
        // Of two connected ones, the joined one.
        const int currentRank = ApListRank(*current);
        const int earlierRank = ApListRank(earlier);
        const bool earlierConnected = earlier.m_connectionState == AP_LIST_CONNECTED;
        bool currentWins = false;
        if (currentConnected && earlierConnected) {
            // The engine marks every access point of the joined network
            // connected: the joined one stays, else (not known) the strictly
            // stronger. Letting the later one win would swap the two records
            // at every rebuild, as the loser comes back as a new record at
            // the list's end, and the network's row would show each access
            // point's signal in turn and move.
            const bool currentJoined = joined != 0 && ApListMacKey(current->m_bssid) == joined;
            const bool earlierJoined = joined != 0 && ApListMacKey(earlier.m_bssid) == joined;
            currentWins = currentJoined != earlierJoined ? currentJoined : earlier.m_normalRssi < current->m_normalRssi;
        } else {
            currentWins = currentConnected ||
                          (!earlierConnected &&
                           (currentRank < earlierRank ||
                            (currentRank == earlierRank && earlier.m_normalRssi < current->m_normalRssi)));
        }
        if (currentWins) {
            drop[*keptAt] = 1;
            *keptAt = i;
        } else {
            drop[i] = 1;
        }
    }
    // The connected network's twin in the other group leaves too, so that
    // its name is listed once.
    if (metConnected) {
        if (const size_t* twin = kept.Find(connectedTwin)) drop[*twin] = 1;
    }

    size_t out = 0;
    for (size_t i = 0; i < m_apList.size(); ++i) {
        if (drop[i]) m_apLeaving.push_back(std::move(m_apList[i]));
        else if (out != i) m_apList[out++] = std::move(m_apList[i]);
        else ++out;
    }
    m_apList.resize(out);
}

void CConductorDatabase::UpdateApOwners() {
    CAutoLock hold(m_lock);
    if (IsLoggingIn()) return;
    const DWORD now = NTimeMan::GetMilliSecSinceBoot();
    // Unsigned difference: right across the 49.7-day wrap, and the first
    // request waits until the machine has been up for a minute.
    if (static_cast<DWORD>(now - m_lastApOwnersRequest) > AP_OWNERS_REQUEST_INTERVAL_MS) PrepareAndSendCapGetApOwners();
}

void CConductorDatabase::PrepareAndSendCapGetApOwners() {
    CAutoLock hold(m_lock);
    std::vector<CAppAPInfoUpdateItem> items(m_apList.size());
    for (CAppAPInfoUpdateItem& item : items) item.m_notRequested = 0;
    m_lastApOwnersRequest = NTimeMan::GetMilliSecSinceBoot();
    unsigned filled = 0;
    for (const auto& ap : m_apList) {
        if (!ap) continue;
        CAppAPInfoUpdateItem& item = items[filled++];
        item.m_apId = static_cast<UINT64>(ap->m_cnrId);
        std::memcpy(item.m_bssid, static_cast<const unsigned char(&)[6]>(ap->m_bssid), sizeof item.m_bssid);
        item.m_zero = 0;
        item.m_notRequested = 1;
    }
    CAPsMan::GetInstance().Update(items.data(), filled);
}

void CConductorDatabase::UpdateCapGetApOwnerResults() {
    CAutoLock hold(m_lock);
    CAPsMan& owners = CAPsMan::GetInstance();
    // The entries are read while the store is held: the window thread
    // stores arriving owners meanwhile.
    auto holdOwners = owners.Hold();
    for (const auto& ap : m_apList) {
        if (!ap) continue;
        const CUserInfo* owner = owners.GetAP(static_cast<UINT64>(ap->m_cnrId));
        if (!owner) continue;
        // The owner's data only: whether the row redraws is the last
        // update's business.
        SGuiUserInfo& shown = ap->m_owner;
        shown.m_nickName = CZuvoString(owner->m_info.m_nickName);
        shown.m_tagLine = CZuvoString(owner->m_info.m_tagLine);
        shown.m_profileValue = owner->m_info.m_profileValue;
        shown.m_profileCode = owner->m_info.m_profileCode;
        // The large picture serves as both.
        shown.m_firstPicturePath = owner->m_secondPicPath;
        shown.m_secondPicturePath = owner->m_secondPicPath;
    }
}
