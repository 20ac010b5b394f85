/*
 * Sorts community users into three groups by relation code and ranks them by distance. The code
 * leads to a caption id and the id to a group, so CaptionOfKind alone decides which kinds belong
 * together. Records are looked up in CConductorDatabase by key on each call.
 */
#include "CUsersGraphicList.h"

#include <climits>

#include "CConductorDatabase.h"
#include "SGuiUserInfo.h"

CUsersGraphicList::CUsersGraphicList() = default;

CUsersGraphicList::~CUsersGraphicList() { CloseLocationMap(); }

UINT CUsersGraphicList::CaptionOfKind(int kind) {
    switch (kind) {
    case 1:
    case 2:
    case 4: return CAPTION_FRIENDS;
    case 0: return CAPTION_OTHERS;
    case 3: return CAPTION_REQUESTS;
    default: return 0;
    }
}

// Until this has run the three pointers are null, so GroupOfKind gives null for every kind.
void CUsersGraphicList::InitGroups() {
    m_pFriends = &MakeGroup(CAPTION_FRIENDS);
    m_pOthers = &MakeGroup(CAPTION_OTHERS);
    m_pRequests = &MakeGroup(CAPTION_REQUESTS);
}

namespace {

// The distance in tenths of a mile, truncated; a distance beyond the
// integer range (or none) must not overflow the cast.
int SortKeyOf(const SGuiUserInfo& user) {
    const double tenths = user.m_distance * 10;
    // Written as a negated comparison so that NaN enters here too and yields 0. An ordinary 12.37
    // miles passes both limits and becomes 123.
    if (!(tenths > INT_MIN)) return tenths < 0 ? INT_MIN : 0;
    if (tenths >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(tenths);
}

}  // namespace

CGraphicGroup* CUsersGraphicList::GroupOfKind(int kind) {
    switch (CaptionOfKind(kind)) {
    case CAPTION_FRIENDS: return m_pFriends;
    case CAPTION_OTHERS: return m_pOthers;
    case CAPTION_REQUESTS: return m_pRequests;
    default: return nullptr;
    }
}

CGraphicGroup* CUsersGraphicList::GetGroupFor(LONG key) {
    CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(key);
    return user ? GroupOfKind(user->m_relationCode) : nullptr;
}

int CUsersGraphicList::GetSortKey(LONG key) {
    CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(key);
    return user ? SortKeyOf(*user) : 0;
}

// When null is returned, for a missing record or a kind without a group, sortKey is left
// untouched.
CGraphicGroup* CUsersGraphicList::PlaceItem(LONG key, int& sortKey) {
    CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(key);
    if (!user) return nullptr;
    CGraphicGroup* group = GroupOfKind(user->m_relationCode);
    if (group) sortKey = SortKeyOf(*user);
    return group;
}
