#include "CCommunityStores.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <unordered_set>
#include <vector>

#include "CCapGetAPOwnerDataReq.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapMan.h"
#include "CCapUsersDataLocationReq.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataReq.h"
#include "CCapUsersDataRes.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "NFileOpers.h"
#include "NTimeMan.h"
#include "SGuiAPInfo.h"
#include "platform/ui/afx/CString.h"

namespace {

// Freeing an entry takes its pictures with it.
template <class TEntry>
void FreeStoreEntry(TEntry* entry) {
    if (!entry) return;
    if (!entry->m_firstPicPath.IsEmpty()) NFileOpers::EraseFile(entry->m_firstPicPath);
    if (!entry->m_secondPicPath.IsEmpty()) NFileOpers::EraseFile(entry->m_secondPicPath);
    delete entry;
}

template <class TMap>
void FreeStoreEntries(TMap& entries) {
    for (auto& [id, entry] : entries) FreeStoreEntry(entry);
    entries.clear();
}

// Whether the interval has passed since the last update; 0 means none yet.
bool StoreIntervalPassed(DWORD last, DWORD now, DWORD interval) {
    return last == 0 || static_cast<DWORD>(now - last) > interval;
}

}  // namespace

// --- CAPsMan -----------------------------------------------------------------

CAPsMan& CAPsMan::GetInstance() {
    static CAPsMan instance;
    return instance;
}

CAPsMan::~CAPsMan() { Terminate(); }

void CAPsMan::Terminate() {
    auto hold = Hold();
    if (m_terminated) return;
    m_terminated = true;
    Clear();
}

void CAPsMan::Clear() {
    auto hold = Hold();
    FreeStoreEntries(m_entries);
}

size_t CAPsMan::GetCount() const {
    auto hold = Hold();
    return m_entries.size();
}

CUserInfo* CAPsMan::GetAP(UINT64 id) {
    auto hold = Hold();
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second;
}

void CAPsMan::Update(CAppAPInfoUpdateItem* items, unsigned count) {
    // The connected access point is read first: the model's lock is always
    // taken before the store's.
    const CRefCountPtr<SGuiAPInfo> connected = CConductorDatabase::GetInstance().GetConnectedAP();
    auto hold = Hold();
    if (!items) count = 0;
    // Aging: the offered access points stay; any other goes once very old.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        CUserInfo* entry = it->second;
        ++entry->m_aging;
        const bool offered = std::any_of(items, items + count, [&](const CAppAPInfoUpdateItem& item) {
            return item.m_apId == it->first || (entry->m_info.m_apId != 0 && item.m_apId == entry->m_info.m_apId);
        });
        if (!offered && entry->m_aging > MAX_VERY_VERY_OLD_AGING) {
            FreeStoreEntry(entry);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<CAppAPInfoUpdateItem*> list;
    for (unsigned i = 0; i < count; ++i) {
        CAppAPInfoUpdateItem& item = items[i];
        CUserInfo*& entry = m_entries[item.m_apId];
        if (!entry) {
            entry = new CUserInfo();
            entry->m_aging = connected && connected->m_bssid == CMacAddr(item.m_bssid) ? MAX_APP_AP_INFO_AGING
                                                                                       : FRESH_AGING;
        }
        // Asked for while the server has not told its owner yet; owners
        // already known are not asked again on every update.
        const bool lacksData = entry->m_info.m_apId == 0 && entry->m_info.m_userId == 0;
        if (lacksData && entry->m_aging >= MAX_APP_AP_INFO_AGING && list.size() <= MAX_APS_TO_SEND_IN_CAP &&
            item.m_notRequested) {
            list.push_back(&item);
            item.m_notRequested = 0;
        }
    }

    CCapMan& man = CCapMan::GetInstance();
    if (list.empty() || !man.IsQEmpty()) return;
    auto* request = new CCapGetAPOwnerDataReq(static_cast<unsigned>(list.size()));
    for (unsigned i = 0; i < list.size(); ++i) request->SetAPReqInfo(list[i], i);
    man.SendCapMsg(request, true);
}

CString CAPsMan::NewAPInfoArrived(const CCapGetAPOwnerDataRes* response) {
    CString mine;
    if (!response) return mine;
    const UINT me = CUserPrefs::GetInstance().GetUserID();
    // On the window thread while a rebuild may update the store.
    auto hold = Hold();
    for (unsigned i = 0; i < response->GetNumAPS(); ++i) {
        CUserInfo*& entry = m_entries[response->GetCNRID(i)];
        if (!entry) entry = new CUserInfo();
        entry->m_aging = FRESH_AGING;
        entry->m_info = response->GetUserInfo(i);
        response->StorePics(*entry, i);
        if (entry->m_info.m_userId == me) mine += CString(entry->m_secondPicPath.c_str());
    }
    return mine;
}

// --- CSpotsMan ---------------------------------------------------------------

CSpotsMan& CSpotsMan::GetInstance() {
    static CSpotsMan instance;
    return instance;
}

CSpotsMan::~CSpotsMan() { Terminate(); }

void CSpotsMan::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    Clear();
}

void CSpotsMan::Clear() { FreeStoreEntries(m_entries); }

CUserInfo* CSpotsMan::Get(unsigned id) {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second;
}

bool CSpotsMan::Update(const unsigned* ids, int count, int firstOther) {
    const DWORD now = NTimeMan::GetMilliSecSinceBoot();
    if (!StoreIntervalPassed(m_lastUpdate, now, MIN_SPOTSMAN_UPDATE_INTERVAL)) return false;
    m_lastUpdate = now;
    if (!ids || count < 0) count = 0;

    for (auto it = m_entries.begin(); it != m_entries.end();) {
        CUserInfo* entry = it->second;
        ++entry->m_aging;
        const bool listed = std::find(ids, ids + count, it->first) != ids + count;
        if (!listed && entry->m_aging > MAX_VERY_VERY_OLD_AGING) {
            FreeStoreEntry(entry);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<unsigned> list;
    for (int i = 0; i < count; ++i) {
        const BYTE category = i >= firstOther ? 1 : 0;
        CUserInfo*& entry = m_entries[ids[i]];
        if (!entry) {
            entry = new CUserInfo();
            entry->m_info.m_category = category;
            list.push_back(ids[i]);
            continue;
        }
        if (entry->m_info.m_category != 2) entry->m_info.m_category = category;
        if (entry->m_aging >= REFRESH_AGING) list.push_back(ids[i]);
    }

    CCapMan& man = CCapMan::GetInstance();
    if (list.empty() || !man.IsQEmpty()) return false;
    auto* request = new CCapUsersDataReq(static_cast<unsigned>(list.size()));
    for (unsigned i = 0; i < list.size(); ++i) request->SetCNUID(list[i], i);
    man.SendCapMsg(request, false);
    return true;
}

void CSpotsMan::UsersInfoArrived(const CCapUsersDataRes* response) {
    if (!response) return;
    for (unsigned i = 0; i < response->GetNumUsers(); ++i) {
        CUserInfo*& entry = m_entries[response->GetCNUID(i)];
        if (!entry) entry = new CUserInfo();
        entry->m_aging = CAPsMan::FRESH_AGING;
        // Decoded in place; the store's own category stays.
        response->GetUserInfo(i, entry->m_info);
        response->StorePics(*entry, i);
    }
}

// --- CUsersMan ---------------------------------------------------------------

CUsersMan& CUsersMan::GetInstance() {
    static CUsersMan instance;
    return instance;
}

CUsersMan::~CUsersMan() { Terminate(); }

void CUsersMan::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    Clear();
}

void CUsersMan::Clear() { FreeStoreEntries(m_entries); }

CUsersDataLocationInfo* CUsersMan::Get(unsigned id) {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second;
}

bool CUsersMan::Update(const unsigned* ids, int count) {
    const DWORD now = NTimeMan::GetMilliSecSinceBoot();
    if (!StoreIntervalPassed(m_lastUpdate, now, MIN_UPDATE_INTERVAL)) return false;
    m_lastUpdate = now;
    if (!ids || count < 0) count = 0;

    // Looked up sorted: a list of hundreds against a store of hundreds.
    std::vector<unsigned> sorted(ids, ids + count);
    std::sort(sorted.begin(), sorted.end());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        CUsersDataLocationInfo* entry = it->second;
        const bool listed = std::binary_search(sorted.begin(), sorted.end(), it->first);
        if (!listed && ++entry->m_aging > MAX_VERY_VERY_OLD_AGING) {
            FreeStoreEntry(entry);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }

    struct SRequested {
        unsigned id;
        BYTE pictures;
    };
    std::vector<SRequested> list;
    std::unordered_set<unsigned> asked;
    for (int i = 0; i < count; ++i) {
        const unsigned id = ids[i];
        if (!asked.insert(id).second) continue;
        CUsersDataLocationInfo*& entry = m_entries[id];
        BYTE pictures = 1;
        if (!entry) entry = new CUsersDataLocationInfo();
        else pictures = entry->m_picCounter > i / 4 + 10 ? 1 : 0;
        entry->m_aging = 0;
        list.push_back({id, pictures});
    }
    if (list.empty()) return false;
    auto* request = new CCapUsersDataLocationReq(static_cast<unsigned>(list.size()));
    for (unsigned i = 0; i < list.size(); ++i) request->SetCNUID(list[i].id, list[i].pictures, i);
    CCapMan::GetInstance().SendCapMsg(request, false);
    return true;
}

void CUsersMan::UsersInfoArrived(const CCapUsersDataLocationRes* response) {
    if (!response) return;
    const unsigned count = response->GetNumUsers();
    // Users listed in ascending order (as the server keeps them) are found
    // without a search: the next one's place is after the last one's. In
    // another order the hint is checked and a search made.
    auto hint = m_entries.begin();
    for (unsigned i = 0; i < count; ++i) {
        const auto it = m_entries.try_emplace(hint, response->GetCNUID(i), nullptr);
        hint = std::next(it);
        CUsersDataLocationInfo*& entry = it->second;
        if (!entry) entry = new CUsersDataLocationInfo();
        const int step = static_cast<int>(i / 4);
        entry->m_picCounter = entry->m_picCounter > step + 10 ? step : entry->m_picCounter + 1;
        // Decoded in place; the store's own category stays.
        response->GetUserInfo(i, entry->m_info);
        response->StorePics(*entry, i);
    }
}
