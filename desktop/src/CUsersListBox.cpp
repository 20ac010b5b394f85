#include "CUsersListBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "CConductorDatabase.h"
#include "CProperty.h"
#include "CTraySupport.h"
#include "NResMan.h"
#include "STrayNoticeLine.h"
#include "SUtilityGui.h"
#include "platform/CrtStrings.h"
#include "platform/ShellStrings.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

const WCHAR* const kDirectionNames[8] = {u"N", u"NE", u"E", u"SE", u"S", u"SW", u"W", u"NW"};
// The eight arrows, north first and clockwise.
constexpr UINT kFirstArrow = IDI_279;
constexpr UINT kIconDefault = IDI_379;
constexpr UINT kIconUnmapped = IDI_287;
constexpr UINT kIconNotShared = IDI_345;
constexpr UINT kIconOffline = IDI_346;
// Below this many miles a user is "Very close" and shows no arrow.
constexpr double kVeryClose = 0.1;
// Up to these many miles the number keeps a decimal, and the unit is written out.
constexpr double kDecimalLimit = 100;
constexpr double kLongUnitLimit = 1000;
// A user this close raises the "someone close" notice.
constexpr double kCloseNoticeMiles = 100;
constexpr int kNoticeType = 2;
constexpr int kNoticeStaySeconds = 5;

bool SharesLocationOnlyWithFriends(int kind) { return kind == 2 || kind == 4; }

// The compass point of a bearing: 0 (N) to 7 (NW); a bearing that is no
// number points north.
int DirectionIndex(double bearing) {
    if (!std::isfinite(bearing)) return 0;
    const double steps = std::trunc((bearing + 22.5) / 45);
    int d = static_cast<int>(std::fmod(steps, 8));
    if (d < 0) d += 8;
    return d;
}

DWORD UserValue(const WCHAR* name) { return CProperty(name, u""); }

}  // namespace

SUserLocation DescribeUserLocation(const SGuiUserInfo& user, int rotation) {
    SUserLocation out;
    const int d = DirectionIndex(user.m_bearing);
    out.icon = kIconDefault;
    if (!user.m_presence) {
        const bool notShared = SharesLocationOnlyWithFriends(user.m_relationCode);
        out.icon = notShared ? kIconNotShared : kIconOffline;
        out.text = notShared ? u"Not Shared" : u"Offline";
        return out;
    }
    if (!user.m_location) {
        out.icon = kIconUnmapped;
        out.text = u"Unmapped";
        return out;
    }
    const double distance = user.m_distance;
    // A distance that is no number counts as very close: it gives no arrow.
    if (!(distance >= kVeryClose)) {
        out.text = u"Very close";
        return out;
    }
    out.icon = kFirstArrow + static_cast<UINT>((d + rotation) & 7);
    if (distance <= kDecimalLimit) {
        out.text.Format(u" %.1lf", distance);
    } else {
        const int whole = distance >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(distance);
        out.text.Format(u" %d", whole);
    }
    out.text += distance <= kLongUnitLimit ? u" miles (" : u" mi. (";
    out.text += kDirectionNames[d];
    out.text += u")";
    return out;
}

BEGIN_MESSAGE_MAP(CUsersListBox, CBaseUsersListBox)
    ON_COMMAND_RANGE(CMD_FRIEND_REQUEST, CMD_WHERE_ARE_YOU, &CUsersListBox::OnMenuCommand)
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CUsersListBox::CUsersListBox() { SetContextMenuId(CONTEXT_MENU_ID); }

CUsersListBox::~CUsersListBox() = default;

void CUsersListBox::OnShowWindow(BOOL show, UINT status) {
    CBaseUsersListBox::OnShowWindow(show, status);
    // The frame is a sibling window over the list's place: left up while
    // the list is hidden it would cover the state picture and the
    // connecting animation the view shows there instead.
    if (Frame().m_hWnd) Frame().ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void CUsersListBox::InitList() {
    CBaseUsersListBox::InitList();
    m_nExpandedRow = -1;
    if (!m_pFriends) {
        m_pFriends = AddCaption(CAPTION_FRIENDS);
        m_pOthers = AddCaption(CAPTION_OTHERS);
        m_pRequests = AddCaption(CAPTION_REQUESTS);
    }
}

SCaptionListItem* CUsersListBox::CaptionOfKind(int kind) {
    switch (kind) {
    case 1:
    case 2:
    case 4: return m_pFriends;
    case 0: return m_pOthers;
    case 3: return m_pRequests;
    default: return nullptr;
    }
}

CRefCountPtr<SGuiUserInfo> CUsersListBox::Record(LONG key) const {
    if (key == 0) return CRefCountPtr<SGuiUserInfo>();
    return CConductorDatabase::GetInstance().GetUserByPointer(key);
}

LONG CUsersListBox::ItemKey(const void* item) { return item ? static_cast<const SRow*>(item)->key : 0; }

LONG CUsersListBox::GetRowKey(int row) const {
    if (!m_hWnd || row < 0 || row >= GetCount()) return 0;
    const DWORD_PTR data = GetItemData(row);
    if (IsCaption(data) || data == 0 || data == static_cast<DWORD_PTR>(LB_ERR)) return 0;
    return reinterpret_cast<const SRow*>(data)->key;
}

CRefCountPtr<SGuiUserInfo> CUsersListBox::SelectedUser() const {
    if (!m_hWnd) return CRefCountPtr<SGuiUserInfo>();
    return Record(GetRowKey(GetCurSel()));
}

int CUsersListBox::FindRow(LONG key) {
    auto at = m_Rows.find(key);
    return at == m_Rows.end() ? -1 : GetItemPos(at->second.get());
}

UINT CUsersListBox::GetListedCaption(LONG key) const {
    auto at = m_Rows.find(key);
    if (at == m_Rows.end() || !at->second->caption) return 0;
    const SCaptionListItem* caption = at->second->caption;
    return caption == m_pFriends ? CAPTION_FRIENDS : caption == m_pOthers ? CAPTION_OTHERS : CAPTION_REQUESTS;
}

void CUsersListBox::AddOrUpdateUser(const CRefCountPtr<SGuiUserInfo>& user) {
    if (!user) return;
    const LONG key = user->GetKey();
    SCaptionListItem* target = CaptionOfKind(user->m_relationCode);
    auto at = m_Rows.find(key);
    if (at != m_Rows.end()) {
        SRow& row = *at->second;
        if (user->m_changed && target) SetCaptionReqUpdate(target, true);
        KeepOrderKeys(row, *user);
        if (row.caption != target) {
            SetCaptionReqUpdate(row.caption, true);
            if (target) {
                SetCaptionReqUpdate(target, true);
                MoveItemBetweenLists(&row, &target->m_InfoList, GetCaptionInfoVector(row.caption));
                row.caption = target;
            } else {
                // A kind without a caption: the user leaves the list.
                RemoveUser(user);
                return;
            }
        }
    } else {
        // A new record gets a new picture holder (an earlier one goes first).
        user->m_attached.reset();
        user->m_attached = std::make_unique<SUtilityGui>(CString(user->m_firstPicturePath.c_str()),
                                                         CString(user->m_secondPicturePath.c_str()));
        if (target) {
            auto made = std::make_unique<SRow>();
            made->key = key;
            made->caption = target;
            KeepOrderKeys(*made, *user);
            SRow& row = *made;
            m_Rows.emplace(key, std::move(made));
            AddToInfoList(&target->m_InfoList, &row);
            SetCaptionReqUpdate(target, true);
        }
        ShowCloseNotice(*user);
        return;
    }
    if (auto* holder = dynamic_cast<SUtilityGui*>(user->m_attached.get())) {
        // A user's own file may have been written again under the same
        // name, so it is read again; a user without pictures keeps the
        // default ones it shows.
        const bool none = user->m_firstPicturePath.IsEmpty() && user->m_secondPicturePath.IsEmpty();
        if (none && holder->m_IconPath.IsEmpty() && holder->m_LargePath.IsEmpty()) return;
        holder->m_IconPath = user->m_firstPicturePath.c_str();
        holder->m_LargePath = user->m_secondPicturePath.c_str();
        holder->Reload();
    }
}

void CUsersListBox::KeepOrderKeys(SRow& row, const SGuiUserInfo& user) {
    row.name = user.m_nickName.c_str();
    row.distance = user.m_distance;
    row.online = user.m_presence;
}

void CUsersListBox::BeginRefresh() {
    m_bRefreshing = true;
    m_nSomeoneClose = UserValue(SOMEONE_CLOSE_VALUE);
    m_nFriendClose = UserValue(FRIEND_CLOSE_VALUE);
}

void CUsersListBox::EndRefresh() { m_bRefreshing = false; }

void CUsersListBox::ShowCloseNotice(const SGuiUserInfo& user) {
    // The user's own values last: a refresh can bring thousands of users.
    if (!(user.m_distance < kCloseNoticeMiles) || !user.m_presence || !user.m_location) return;
    const DWORD someoneClose = m_bRefreshing ? m_nSomeoneClose : UserValue(SOMEONE_CLOSE_VALUE);
    if (someoneClose != 1) return;
    const DWORD friendClose = m_bRefreshing ? m_nFriendClose : UserValue(FRIEND_CLOSE_VALUE);
    if (friendClose != 0 && user.m_relationCode != 1) return;
    const CString distance = user.m_distance < kVeryClose ? NResMan::LoadResString(IDS_666)
                                                          : NResMan::FormatString(IDS_667, user.m_distance);
    std::vector<STrayNoticeLine> lines;
    lines.emplace_back(NResMan::FormatString(IDS_648, user.m_nickName.c_str()).GetString(), true, false, true);
    lines.emplace_back(NResMan::LoadResString(IDS_1773).GetString(), true);
    lines.emplace_back(NResMan::FormatString(IDS_1783, distance.GetString()).GetString(), true, false, true);
    CTraySupport::GetInstance().ShowNotice(kNoticeType, lines, kNoticeStaySeconds, m_hWnd, false, false, false,
                                           nullptr);
}

void CUsersListBox::RemoveUser(const CRefCountPtr<SGuiUserInfo>& user) {
    if (!user) return;
    auto at = m_Rows.find(user->GetKey());
    if (at == m_Rows.end()) return;
    SRow* row = at->second.get();
    if (!RemoveItem(row)) return;
    // Its row goes at the next rebuild; until then it must not point at a freed object.
    const int shown = GetItemPos(row);
    if (shown >= 0) {
        if (m_nExpandedRow == shown) m_nExpandedRow = -1;
        Delete(shown);
    }
    m_Rows.erase(at);
    user->m_attached.reset();
}

void CUsersListBox::RemoveItemsOf(const std::vector<LONG>& keys) {
    // Thousands of users can leave in one refresh: each caption's list and
    // the box's rows are walked once for all of them, not once per user.
    std::unordered_set<const void*> leaving;
    for (LONG key : keys) {
        auto at = m_Rows.find(key);
        if (at != m_Rows.end()) leaving.insert(at->second.get());
    }
    if (leaving.empty()) return;
    for (SCaptionListItem* caption : {m_pFriends, m_pOthers, m_pRequests}) {
        if (!caption) continue;
        std::vector<void*>& list = caption->m_InfoList;
        const size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), [&](void* item) { return leaving.count(item) != 0; }),
                   list.end());
        if (list.size() != before) SetCaptionReqUpdate(caption, true);
    }
    // Shown rows from the bottom up, so that a deleted row has the fewest
    // rows below it to move and the rows above keep their places; none may
    // point at a freed row object.
    if (m_hWnd) {
        for (int row = GetCount() - 1; row >= 0; --row) {
            if (!leaving.count(GetItemDataPtr(row))) continue;
            if (m_nExpandedRow == row) m_nExpandedRow = -1;
            else if (m_nExpandedRow > row) --m_nExpandedRow;
            Delete(row);
        }
    }
    for (LONG key : keys) m_Rows.erase(key);
}

void CUsersListBox::CollectAllItems(std::vector<void*>& out) {
    for (SCaptionListItem* caption : {m_pFriends, m_pOthers, m_pRequests})
        if (caption) out.insert(out.end(), caption->m_InfoList.begin(), caption->m_InfoList.end());
}

CRefCountPtr<SGuiUserInfo> CUsersListBox::FindUserByNick(const WCHAR* name) {
    if (!name) return CRefCountPtr<SGuiUserInfo>();
    for (SCaptionListItem* caption : {m_pFriends, m_pOthers, m_pRequests}) {
        if (!caption) continue;
        for (void* item : caption->m_InfoList) {
            CRefCountPtr<SGuiUserInfo> user = Record(ItemKey(item));
            if (user && _wcsicmp(user->m_nickName.c_str(), name) == 0) return user;
        }
    }
    return CRefCountPtr<SGuiUserInfo>();
}

CString CUsersListBox::GetDistanceText(const CRefCountPtr<SGuiUserInfo>& user) {
    if (!user) return CString();
    // A record the community's list does not hold (a chat sender who is in
    // no list) says nothing of the user's presence or place: no text and no
    // icon, rather than "Offline" for someone who is writing.
    if (Record(user->GetKey()) != user) {
        m_nDirectionIcon = 0;
        return CString();
    }
    SUserLocation location = DescribeUserLocation(*user, m_nRotation);
    m_nDirectionIcon = location.icon;
    return location.text;
}

void CUsersListBox::SetRotation(int index) {
    m_nRotation = index & 7;
    if (m_hWnd) Invalidate();
}

void CUsersListBox::ReloadSortMode() {
    m_nSortMode = static_cast<int>(UserValue(SORT_VALUE));
    Redraw(false);
    if (m_hWnd) Invalidate();
}

bool CUsersListBox::CanAskWhere(const SGuiUserInfo& user) {
    return user.m_presence && !user.m_location && user.m_relationCode == 1;
}

bool CUsersListBox::IsMapped(const SGuiUserInfo& user) { return user.m_location; }

bool CUsersListBox::HasLocationButton(const SGuiUserInfo& user) { return CanAskWhere(user) || IsMapped(user); }

int CUsersListBox::CompareItem(LPCOMPAREITEMSTRUCT item) {
    bool decided = false;
    const int captions = CompareCaptions(item, decided);
    if (decided) return captions;
    const auto* a = reinterpret_cast<const SRow*>(item->itemData1);
    const auto* b = reinterpret_cast<const SRow*>(item->itemData2);
    if (!a || !b || !m_Rows.count(a->key) || !m_Rows.count(b->key)) return 0;
    // An online user goes before one who is not; then by name.
    if (a->online != b->online) return a->online ? -1 : 1;
    return StrCmpW(a->name.GetString(), b->name.GetString());
}

int CUsersListBox::CompareCond(void* rowItem, void* newItem) {
    const auto* listed = static_cast<const SRow*>(rowItem);
    const auto* added = static_cast<const SRow*>(newItem);
    if (!listed || !added) return 0;
    if (m_nSortMode == 1) return StrCmpW(listed->name.GetString(), added->name.GetString());
    // The nearer user goes first; users at equal distance keep the order of
    // the caption's list (the sentinel distances of users without location
    // put them last).
    return added->distance < listed->distance ? 1 : -1;
}

bool CUsersListBox::IsOrderConsistent(void* item) {
    return m_nSortMode == 1 || !std::isnan(static_cast<const SRow*>(item)->distance);
}
