#include "CConductorDatabase.h"

#include <algorithm>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CSsid.h"
#include "ILock.h"
#include "NTimeMan.h"
#include "platform/ui/afx/CString.h"

namespace {

// Availability values of locked networks: a key is needed (3), a stored key
// unlocks it (4, 6).
bool IsLockedAvailability(int availability) { return availability == 3 || availability == 4 || availability == 6; }

// Availability values the engine verified: available (2), available with a
// stored key (4), available behind a captive portal (7).
bool IsVerifiedAvailability(int availability) { return availability == 2 || availability == 4 || availability == 7; }

// A list in key order without empty entries or repeated keys: records by
// key (creation order); of two with one key, the first given stays.
template <typename T>
std::vector<CRefCountPtr<T>> KeyedList(const std::vector<CRefCountPtr<T>>& records) {
    std::vector<CRefCountPtr<T>> list;
    list.reserve(records.size());
    for (const auto& record : records)
        if (record) list.push_back(record);
    std::stable_sort(list.begin(), list.end(),
                     [](const CRefCountPtr<T>& a, const CRefCountPtr<T>& b) { return a->GetKey() < b->GetKey(); });
    auto sameKey = [](const CRefCountPtr<T>& a, const CRefCountPtr<T>& b) { return a->GetKey() == b->GetKey(); };
    list.erase(std::unique(list.begin(), list.end(), sameKey), list.end());
    return list;
}

}  // namespace

CConductorDatabase& CConductorDatabase::GetInstance() {
    static CConductorDatabase instance;
    return instance;
}

CConductorDatabase::CConductorDatabase()
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CConductorDatabase::~CConductorDatabase() {
    // The records go first: a record's last release may not need the lock,
    // but the lists are the lock's to guard until then.
    {
        CAutoLock hold(m_lock);
        m_apList.clear();
        m_userList.clear();
        m_connectedAP.Reset();
    }
    delete m_lock;
}

CConductorDatabase::CHold::CHold(ILock* lock) : m_lock(lock) {
    if (m_lock) m_lock->Lock();
}

CConductorDatabase::CHold::CHold(CHold&& other) noexcept : m_lock(other.m_lock) { other.m_lock = nullptr; }

CConductorDatabase::CHold::~CHold() {
    if (m_lock) m_lock->Unlock();
}

CConductorDatabase::CHold CConductorDatabase::Hold() const { return CHold(m_lock); }

void CConductorDatabase::SetMaxDist(const float& value) { m_maxDist = static_cast<float>(value * 0.001); }

CZuvoString CConductorDatabase::GetOtherWifiManagerDesc() const {
    CAutoLock hold(m_lock);
    return m_otherWifiManagerDesc;
}

void CConductorDatabase::SetOtherWifiManagerDesc(const CZuvoString& value) {
    CAutoLock hold(m_lock);
    m_otherWifiManagerDesc = value;
}

CIPAddr CConductorDatabase::GetAppSrvIPAddr() const {
    CAutoLock hold(m_lock);
    return m_appSrvAddr;
}

void CConductorDatabase::SetAppSrvIPAddr(const CIPAddr& value) {
    CAutoLock hold(m_lock);
    m_appSrvAddr = value;
}

CZuvoString CConductorDatabase::GetLastUserName() const {
    CAutoLock hold(m_lock);
    return m_lastUserName;
}

void CConductorDatabase::SetLastUserName(const CZuvoString& value) {
    CAutoLock hold(m_lock);
    m_lastUserName = value;
}

CZuvoString CConductorDatabase::GetInstallerPath() const {
    CAutoLock hold(m_lock);
    return m_installerPath;
}

void CConductorDatabase::SetInstallerPath(const CZuvoString& value) {
    CAutoLock hold(m_lock);
    m_installerPath = value;
}

void CConductorDatabase::SetStartupTime() {
    __time64_t now = 0;
    NTimeMan::GetTime64(&now);
    m_startupTime = now;
}

CRefCountPtr<SGuiAPInfo> CConductorDatabase::GetConnectedAP() const {
    CAutoLock hold(m_lock);
    return m_connectedAP;
}

void CConductorDatabase::SetConnectedAP(CRefCountPtr<SGuiAPInfo> ap) {
    {
        CAutoLock hold(m_lock);
        m_connectedAP.Swap(ap);
    }
    // The previous record, now in ap, is released outside the lock.
}

bool CConductorDatabase::IsConnectedAP() const {
    CRefCountPtr<SGuiAPInfo> ap = GetConnectedAP();
    return ap && ap->m_connectionState == 5;
}

void CConductorDatabase::GetGuiApInfoList(std::vector<CRefCountPtr<SGuiAPInfo>>& out) const {
    CAutoLock hold(m_lock);
    out.insert(out.end(), m_apList.begin(), m_apList.end());
}

CRefCountPtr<SGuiAPInfo> CConductorDatabase::GetAPByMac(const CMacAddr& bssid) const {
    CAutoLock hold(m_lock);
    for (const auto& ap : m_apList)
        if (ap->m_bssid == bssid) return ap;
    return {};
}

CRefCountPtr<SGuiAPInfo> CConductorDatabase::GetAPByPointer(LONG key) const {
    CAutoLock hold(m_lock);
    auto it = std::lower_bound(m_apList.begin(), m_apList.end(), key,
                               [](const CRefCountPtr<SGuiAPInfo>& ap, LONG k) { return ap->GetKey() < k; });
    return it != m_apList.end() && (*it)->GetKey() == key ? *it : CRefCountPtr<SGuiAPInfo>();
}

CRefCountPtr<SGuiAPInfo> CConductorDatabase::GetBySSID(const CString& ssid, bool includeLocked) const {
    CSsid wanted;
    // A text no network name can hold finds nothing (an empty name would
    // match the first hidden network).
    if (!wanted.assign(ssid.GetString(), static_cast<unsigned>(ssid.GetLength()))) return {};
    CAutoLock hold(m_lock);
    for (const auto& ap : m_apList) {
        if (!(ap->m_ssid == wanted)) continue;
        if (!includeLocked && IsLockedAvailability(ap->m_availability)) continue;
        return ap;
    }
    return {};
}

int CConductorDatabase::GetNumOfVerifiedAp() const {
    CAutoLock hold(m_lock);
    int count = 0;
    for (const auto& ap : m_apList)
        if (IsVerifiedAvailability(ap->m_availability)) ++count;
    return count;
}

void CConductorDatabase::SetGuiApInfoList(const std::vector<CRefCountPtr<SGuiAPInfo>>& records) {
    std::vector<CRefCountPtr<SGuiAPInfo>> list = KeyedList(records);
    {
        CAutoLock hold(m_lock);
        m_apList.swap(list);
    }
    // The records only the old list held die here, outside the lock.
}

void CConductorDatabase::SetGuiUserInfoList(const std::vector<CRefCountPtr<SGuiUserInfo>>& records) {
    std::vector<CRefCountPtr<SGuiUserInfo>> list = KeyedList(records);
    {
        CAutoLock hold(m_lock);
        m_userList.swap(list);
    }
}
