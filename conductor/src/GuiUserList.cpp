// The model's user list as the community users manager rebuilds it on the
// GUI thread: one record per user present in the latest update, with the
// distance and bearing from the user's own position and the radius filter.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "CAutoLock.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "ILock.h"

namespace {

// Degrees to radians by the factor 1/57.3 and back by 180/3.14159265: the
// figures the community's other clients use, so that distances and
// bearings agree with theirs to the last digit shown.
constexpr double USER_LIST_DEG_TO_RAD = 1 / 57.3;
constexpr double USER_LIST_RAD_TO_DEG = 57.29577957855229;
// The earth's radius in nautical miles, kilometres per nautical mile and
// statute miles per kilometre, multiplied in this order.
constexpr double USER_LIST_EARTH_NM = 3437.7387;
constexpr double USER_LIST_KM_PER_NM = 1.852;
constexpr double USER_LIST_MILES_PER_KM = 0.6213881811967936;

// Distances of users without a place, so that they sort last: a friend
// offline, a friend online but not located, anyone else not located.
constexpr double USER_LIST_FRIEND_OFFLINE = 100001;
constexpr double USER_LIST_FRIEND_NOT_LOCATED = 100000;
constexpr double USER_LIST_NOT_LOCATED = 100002;

// The entry's network name: 32 raw bytes.
void UserListCopySsid(const BYTE (&from)[NCap::SSID_SIZE], CSsid& to) {
    static_assert(sizeof from == CSsid::BUFFER_SIZE);
    unsigned char(&bytes)[CSsid::BUFFER_SIZE] = to;
    std::memcpy(bytes, from, sizeof bytes);
}

// Whether a wide text equals an 8-bit text widened (each byte one code
// unit), without making the wide copy.
bool UserListSameText(const CZuvoString& wide, const char* narrow) {
    const WCHAR* w = wide.c_str();
    for (; *w && *narrow; ++w, ++narrow)
        if (*w != static_cast<WCHAR>(static_cast<unsigned char>(*narrow))) return false;
    return *w == 0 && *narrow == 0;
}

}  // namespace

double CConductorDatabase::GetUserDistance(double lat1, double long1, double lat2, double long2) const {
    const double phi1 = lat1 * USER_LIST_DEG_TO_RAD, phi2 = lat2 * USER_LIST_DEG_TO_RAD;
    const double lambda1 = long1 * USER_LIST_DEG_TO_RAD, lambda2 = long2 * USER_LIST_DEG_TO_RAD;
    double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda2 - lambda1);
    // Rounding may take equal or opposite points just outside acos's domain.
    c = std::clamp(c, -1.0, 1.0);
    return std::acos(c) * USER_LIST_EARTH_NM * USER_LIST_KM_PER_NM * USER_LIST_MILES_PER_KM;
}

double CConductorDatabase::GetUserBearing(double lat1, double long1, double lat2, double long2) const {
    const double phi1 = lat1 * USER_LIST_DEG_TO_RAD, phi2 = lat2 * USER_LIST_DEG_TO_RAD;
    const double lambda1 = long1 * USER_LIST_DEG_TO_RAD, lambda2 = long2 * USER_LIST_DEG_TO_RAD;
    const double c = std::sin(phi2) * std::sin(phi1) + std::cos(phi2) * std::cos(phi1) * std::cos(lambda2 - lambda1);
    // Coinciding points have no direction: their angle, acos(c), is
    // exactly 0, which for a double happens only when c reaches 1.
    if (c >= 1) return 0;
    double bearing = std::atan2(std::cos(phi1) * std::sin(lambda1 - lambda2),
                                std::cos(phi2) * std::sin(phi1) -
                                    std::sin(phi2) * std::cos(phi1) * std::cos(lambda1 - lambda2)) *
                     USER_LIST_RAD_TO_DEG;
    if (bearing < 0) bearing += 360;
    return bearing;
}

CRefCountPtr<SGuiUserInfo> CConductorDatabase::GetNewGuiUser(const CUsersDataLocationInfo* entry) {
    // A record that cannot be made is an empty reference; nothing is listed.
    CRefCountPtr<SGuiUserInfo> record(new (std::nothrow) SGuiUserInfo);
    UpdateGuiUser(entry, record);
    return record;
}

void CConductorDatabase::UpdateGuiUser(const CUsersDataLocationInfo* entry, CRefCountPtr<SGuiUserInfo>& record) {
    if (!entry || !record) return;
    SGuiUserInfo& user = *record;
    const CApUsersDataLocationInfo& info = entry->m_info;
    user.m_changed = false;

    user.m_userId = info.m_userId;
    user.m_profileValue = info.m_profileValue;
    user.m_profileCode = info.m_profileCode;
    if (!UserListSameText(user.m_tagLine, info.m_tagLine)) user.m_tagLine = info.m_tagLine;
    if (user.m_firstPicturePath != entry->m_firstPicPath) user.m_firstPicturePath = entry->m_firstPicPath;
    if (user.m_secondPicturePath != entry->m_secondPicPath) user.m_secondPicturePath = entry->m_secondPicPath;
    if (!UserListSameText(user.m_nickName, info.m_nickName)) user.m_nickName = info.m_nickName;

    user.m_relationCode = info.m_relation;
    user.m_presence = info.m_presence == 1;
    user.m_location = info.m_location == 1;
    UserListCopySsid(info.m_ssid, user.m_ssid);
    user.m_extraValue1 = info.m_extra1;
    user.m_extraValue2 = info.m_extra2;
    user.m_lat = info.m_latitude;
    user.m_long = info.m_longitude;

    const double myLat = GetMyLat(), myLong = GetMyLong();
    user.m_distance = GetUserDistance(user.m_lat, user.m_long, myLat, myLong);
    user.m_bearing = GetUserBearing(user.m_lat, user.m_long, myLat, myLong);
    // Every update redraws the row.
    user.m_changed = true;

    // Friends of kinds 2 and 4 are shown online and located only within the
    // radius (in degrees each way, edges inside).
    if ((user.m_relationCode == 2 || user.m_relationCode == 4) && user.m_presence) {
        if (user.m_location) {
            const double maxDist = GetMaxDist();
            const double dLat = user.m_lat - myLat, dLong = user.m_long - myLong;
            const bool inside = dLat >= -maxDist && dLat <= maxDist && dLong >= -maxDist && dLong <= maxDist;
            if (!inside) user.m_presence = user.m_location = false;
        } else {
            user.m_presence = false;
        }
    }

    if (user.m_relationCode == 1) {
        if (!user.m_presence) user.m_distance = USER_LIST_FRIEND_OFFLINE;
        else if (!user.m_location) user.m_distance = USER_LIST_FRIEND_NOT_LOCATED;
    } else if (!user.m_location) {
        user.m_distance = USER_LIST_NOT_LOCATED;
    }
}

void CConductorDatabase::PrepareGuiUserInfoList() {
    const CUsersMan::UsersMap& entries = *CUsersMan::GetInstance().GetUsersMap();

    // The own position is only ever the own user's entry's.
    auto me = entries.find(CUserPrefs::GetInstance().GetUserID());
    if (me != entries.end() && me->second) {
        SetMyLat(me->second->m_info.m_latitude);
        SetMyLong(me->second->m_info.m_longitude);
    }

    // Records that leave the list are released after the lock.
    std::vector<CRefCountPtr<SGuiUserInfo>> leaving;
    CAutoLock hold(m_lock);
    // The records by user id, a user's first record in list order first,
    // walked beside the map (in user-id order): one step per record and per
    // entry. A record stays, updated, while its user is in the map and was
    // present in the latest update.
    const size_t count = m_userList.size();
    std::vector<std::pair<DWORD, size_t>> byId;
    byId.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (m_userList[i]) byId.emplace_back(m_userList[i]->m_userId, i);
    // Usually sorted already: records are made in user-id order.
    if (!std::is_sorted(byId.begin(), byId.end())) std::sort(byId.begin(), byId.end());
    std::vector<char> keep(count, 0);
    std::vector<const CUsersDataLocationInfo*> newcomers;
    auto record = byId.begin();
    for (const auto& [id, entry] : entries) {
        // Records of users below this id have left the map: not kept.
        while (record != byId.end() && record->first < id) ++record;
        const bool present = entry && entry->m_aging == 0;
        if (record == byId.end() || record->first != id) {
            if (present) newcomers.push_back(entry);
            continue;
        }
        if (present) {
            UpdateGuiUser(entry, m_userList[record->second]);
            keep[record->second] = 1;
        }
        // A second record of the same user (never made here) is left as it is.
        for (++record; record != byId.end() && record->first == id; ++record) keep[record->second] = 1;
    }

    std::vector<CRefCountPtr<SGuiUserInfo>> rebuilt;
    rebuilt.reserve(count + newcomers.size());
    for (size_t i = 0; i < count; ++i) {
        if (keep[i]) rebuilt.push_back(std::move(m_userList[i]));
        else if (m_userList[i]) leaving.push_back(std::move(m_userList[i]));
    }
    // New users come last, in user-id order (their keys are the newest).
    for (const CUsersDataLocationInfo* entry : newcomers) {
        CRefCountPtr<SGuiUserInfo> made = GetNewGuiUser(entry);
        if (made) rebuilt.push_back(std::move(made));
    }
    m_userList.swap(rebuilt);
}

void CConductorDatabase::GetGuiUserInfoList(std::vector<CRefCountPtr<SGuiUserInfo>>& out) const {
    CAutoLock hold(m_lock);
    out.insert(out.end(), m_userList.begin(), m_userList.end());
}

CRefCountPtr<SGuiUserInfo> CConductorDatabase::GetUserByPointer(LONG key) const {
    CAutoLock hold(m_lock);
    auto it = std::lower_bound(m_userList.begin(), m_userList.end(), key,
                               [](const CRefCountPtr<SGuiUserInfo>& user, LONG k) { return user->GetKey() < k; });
    return it != m_userList.end() && (*it)->GetKey() == key ? *it : CRefCountPtr<SGuiUserInfo>();
}
