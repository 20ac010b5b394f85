// What the community server told the desktop about access points and people,
// each store keyed by the server's id and able to ask the server for what it
// lacks: owners of access points (CAPsMan), users of spots (CSpotsMan) and
// users with location (CUsersMan). An entry that is dropped takes its
// picture files with it. The stores are called from the desktop's window
// thread, except that the access-point list's rebuilds (on the engine
// notifications' threads, under the model's lock) update CAPsMan: it has a
// lock of its own, always taken after the model's.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "CAppAPInfoUpdateItem.h"
#include "CUserInfo.h"
#include "CUsersDataLocationInfo.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CCapGetAPOwnerDataRes;
class CCapUsersDataRes;
class CCapUsersDataLocationRes;
class CString;

class CONDUCTOR_API CAPsMan {
public:
    static constexpr UINT MAX_APP_AP_INFO_AGING = 5;
    static constexpr unsigned MAX_APS_TO_SEND_IN_CAP = 7;
    static constexpr UINT MAX_VERY_VERY_OLD_AGING = 1000;
    // The aging of an entry whose data just arrived, or that was made while
    // another access point than the item's is connected.
    static constexpr UINT FRESH_AGING = 30;

    static CAPsMan& GetInstance();
    // Frees every entry once; later calls do nothing.
    void Terminate();
    void Clear();

    // Ages the entries, makes entries for new access points and asks the
    // server (when nothing else waits to go out) for at most eight of those
    // still without owner data; their items are marked as requested.
    void Update(CAppAPInfoUpdateItem* items, unsigned count);
    // Stores the owners; the large-picture paths of the access points the
    // current user owns, else empty.
    CString NewAPInfoArrived(const CCapGetAPOwnerDataRes* response);
    // The entry stays valid and unchanged only while the caller holds the
    // store (Hold) or no other thread can touch it.
    CUserInfo* GetAP(UINT64 id);
    size_t GetCount() const;
    // Holds the store for a reader of its entries; taken after the model's
    // lock when both are needed.
    std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

private:
    CAPsMan() = default;
    ~CAPsMan();
    CAPsMan(const CAPsMan&) = delete;
    CAPsMan& operator=(const CAPsMan&) = delete;

    // Recursive: Update and NewAPInfoArrived read entries through GetAP's
    // callers' holds.
    mutable std::recursive_mutex m_lock;
    std::map<UINT64, CUserInfo*> m_entries;  // under m_lock
    bool m_terminated = false;               // under m_lock
};

class CONDUCTOR_API CSpotsMan {
public:
    static constexpr DWORD MIN_SPOTSMAN_UPDATE_INTERVAL = 65000;
    static constexpr UINT MAX_VERY_VERY_OLD_AGING = 1000;
    // An entry is asked for again once its data are this many updates old.
    static constexpr UINT REFRESH_AGING = 30;

    static CSpotsMan& GetInstance();
    void Terminate();
    void Clear();

    // At most once per interval: ages the entries and asks the server
    // (when nothing else waits to go out) for the users without entry and
    // those whose data are old. Ids from firstOther on are of category 1,
    // the others 0. True when a request was sent.
    bool Update(const unsigned* ids, int count, int firstOther);
    void UsersInfoArrived(const CCapUsersDataRes* response);
    CUserInfo* Get(unsigned id);
    size_t GetCount() const { return m_entries.size(); }

private:
    CSpotsMan() = default;
    ~CSpotsMan();
    CSpotsMan(const CSpotsMan&) = delete;
    CSpotsMan& operator=(const CSpotsMan&) = delete;

    DWORD m_lastUpdate = 0;
    std::map<unsigned, CUserInfo*> m_entries;
    bool m_terminated = false;
};

class CONDUCTOR_API CUsersMan {
public:
    using UsersMap = std::map<unsigned, CUsersDataLocationInfo*>;
    static constexpr DWORD MIN_UPDATE_INTERVAL = 70000;
    static constexpr UINT MAX_VERY_VERY_OLD_AGING = 1000;

    static CUsersMan& GetInstance();
    void Terminate();
    void Clear();

    // At most once per interval: ages the users not listed and asks the
    // server for every listed user once, with their pictures for new users
    // and, less often the farther down the list, for known ones. True when
    // a request was sent.
    bool Update(const unsigned* ids, int count);
    void UsersInfoArrived(const CCapUsersDataLocationRes* response);
    CUsersDataLocationInfo* Get(unsigned id);
    // The entries themselves, read by the user list on the same thread.
    UsersMap* GetUsersMap() { return &m_entries; }
    // Lets the next Update run at once.
    void ZeroLastUpdateTime() { m_lastUpdate = 0; }

private:
    CUsersMan() = default;
    ~CUsersMan();
    CUsersMan(const CUsersMan&) = delete;
    CUsersMan& operator=(const CUsersMan&) = delete;

    // 0 until the first update or after ZeroLastUpdateTime: no wait then.
    DWORD m_lastUpdate = 0;
    UsersMap m_entries;
    bool m_terminated = false;
};
