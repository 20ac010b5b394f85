// The community page's users list: one row per community user near the
// user, grouped under three captions (friends 269, other users 26, users
// whose friend request waits for an answer 279), each row with the user's
// direction and distance, name and rank; the selected row shows the user's
// picture, tag line and the group, location and chat buttons. Tooltips and
// a context menu offer the community actions (profile page, friend
// request, removing a friend, answering a request, the user's spots page,
// asking where the user is, chat).
//
// Rows hold small row objects the list owns, each with its record's key
// (never the record's address, never the bare key: a row value of 0xFFFF
// reads as a caption); every use fetches the record again by key and does
// nothing when it is gone. The records are the application logic's, and
// only the window thread touches them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CBaseUsersListBox.h"
#include "CRefCountPtr.h"
#include "SGuiUserInfo.h"
#include "platform/ui/afx/CString.h"

class CMenu;

// The location text of a user as the list shows it, and the picture id of
// its direction icon.
struct SUserLocation {
    CString text;
    UINT icon = 0;
};

// The location text and icon of a user's values (the rotation turns the
// arrow, never the text).
SUserLocation DescribeUserLocation(const SGuiUserInfo& user, int rotation);

class CUsersListBox : public CBaseUsersListBox {
public:
    static constexpr UINT CONTEXT_MENU_ID = 17;
    static constexpr UINT CAPTION_FRIENDS = 269;
    static constexpr UINT CAPTION_OTHERS = 26;
    static constexpr UINT CAPTION_REQUESTS = 279;
    // Hot areas of a row.
    static constexpr int AREA_NONE = 0;
    static constexpr int AREA_PICTURE = 1;
    static constexpr int AREA_DIRECTION = 2;
    static constexpr int AREA_LOCATION = 3;
    static constexpr int AREA_CHAT = 5;
    static constexpr int AREA_NAME = 6;
    static constexpr int AREA_DISTANCE = 7;
    static constexpr int AREA_RANK = 8;
    static constexpr int AREA_GROUP = 13;
    static constexpr int AREA_MARKER = 14;
    // The context menu's commands.
    static constexpr UINT CMD_PROFILE = 33061;
    static constexpr UINT CMD_FRIEND_REQUEST = 33060;
    static constexpr UINT CMD_REMOVE_FRIEND = 33070;
    static constexpr UINT CMD_ANSWER_REQUEST = 33071;
    static constexpr UINT CMD_SPOTS_PAGE = 33064;
    static constexpr UINT CMD_WHERE_ARE_YOU = 33072;
    static constexpr UINT CMD_CHAT = 33065;
    // Values of the current user's key.
    static constexpr const WCHAR* SORT_VALUE = u"Users Sort";
    static constexpr const WCHAR* SOMEONE_CLOSE_VALUE = u"Someone Close";
    static constexpr const WCHAR* FRIEND_CLOSE_VALUE = u"Friend Close";
    static constexpr const WCHAR* SHOW_WHERE_VALUE = u"Show send where are you";

    CUsersListBox();
    ~CUsersListBox() override;

    // Lists a new user under its kind's caption or keeps a listed one in
    // step (moving it when its kind changed); marks the captions to rebuild.
    void AddOrUpdateUser(const CRefCountPtr<SGuiUserInfo>& user);
    // A refresh adds or updates its users between these two: the notice's
    // user values are read once for all of them.
    void BeginRefresh();
    void EndRefresh();
    // Takes the user out of the list and its picture holder off the record.
    void RemoveUser(const CRefCountPtr<SGuiUserInfo>& user);
    // The row objects of friends, other users and requests, in that order.
    void CollectAllItems(std::vector<void*>& out);
    // The record key of a row object of this list (0 for none).
    static LONG ItemKey(const void* item);
    // Takes the row objects of these keys out of their captions and rows
    // (their records are gone); keys not listed are passed over.
    void RemoveItemsOf(const std::vector<LONG>& keys);
    // The user of the friends, else the other users, else the requests
    // caption whose name equals `name` regardless of case; empty when none.
    CRefCountPtr<SGuiUserInfo> FindUserByNick(const WCHAR* name);
    // The location text; sets the current direction icon. Empty for a
    // missing record.
    CString GetDistanceText(const CRefCountPtr<SGuiUserInfo>& user);
    // The picture id of the icon the last location text set (0: none yet).
    UINT GetCurrentDirectionIcon() const { return m_nDirectionIcon; }
    // The compass turned: 0 to 7 steps clockwise; every arrow turns with it.
    void SetRotation(int index);
    int GetRotation() const { return m_nRotation; }
    int GetSortMode() const { return m_nSortMode; }
    void ReloadSortMode() override;
    bool IsListed(LONG key) const { return m_Rows.count(key) != 0; }
    // The record key of a row; 0 for a caption or no row.
    LONG GetRowKey(int row) const;
    // The row of a record key; -1 when it has none.
    int FindRow(LONG key);
    // The caption string id holding the user now (0: not listed).
    UINT GetListedCaption(LONG key) const;

    // Friend, online and not mapped: the list may ask where the user is.
    static bool CanAskWhere(const SGuiUserInfo& user);
    static bool IsMapped(const SGuiUserInfo& user);
    static bool HasLocationButton(const SGuiUserInfo& user);

    // The hot area of a client point in a row.
    int HitTestRow(int row, CPoint point);
    // Tracks the mouse: the hover row, its hot area and the buttons' hover
    // images; true over a row's picture.
    bool UpdateHover();
    // Hands the user to the main window's chat.
    void OpenChat(const CRefCountPtr<SGuiUserInfo>& user);
    // The context menu's commands, on the selected row's user.
    void OnMenuCommand(UINT id);

    CString GetTipText(const void* item) override;
    void PrepareContextMenu(CMenu* popup) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;
    void OnShowWindow(BOOL show, UINT status);

    // Where the selected row last showed its buttons (list coordinates).
    CRect GroupButtonRect() const { return m_GroupShown; }
    CRect LocationButtonRect() const { return m_LocationShown; }
    CRect ChatButtonRect() const { return m_ChatShown; }

protected:
    void InitList() override;
    void LoadSkinBitmaps() override;
    void DrawItemRow(LPDRAWITEMSTRUCT item) override;
    int CompareCond(void* a, void* b) override;
    // By name every row orders against every other; by distance only a row
    // whose distance is a number does (one that is none goes after nothing
    // and nothing goes after it), so the rows' places are searched for until
    // such a row turns up.
    bool IsOrderConsistent(void* item) override;

private:
    struct SRow {
        LONG key = 0;
        // The caption whose list holds the row.
        SCaptionListItem* caption = nullptr;
        // What the order looks at, copied from the record at its last update.
        CString name;
        double distance = 0;
        bool online = false;
        // Where the row last drew its name, location text, rank and marker
        // (relative to the row; name from its left, the rest from its right
        // edge); empty while the record has no picture holder.
        CRect nameRect;
        CRect distanceRect;
        CRect rankRect;
        CRect markerRect;
    };

    static void KeepOrderKeys(SRow& row, const SGuiUserInfo& user);

    SCaptionListItem* CaptionOfKind(int kind);
    CRefCountPtr<SGuiUserInfo> Record(LONG key) const;
    CRefCountPtr<SGuiUserInfo> SelectedUser() const;
    void ShowCloseNotice(const SGuiUserInfo& user);
    // The click on the selected row at its hot area.
    void OnClickSelectedRow(const CRefCountPtr<SGuiUserInfo>& user, int area);
    // The group action of the user's caption; the guest is asked to register.
    void RunGroupAction(const CRefCountPtr<SGuiUserInfo>& user, bool byClick);
    void AskWhereAreYou(const CRefCountPtr<SGuiUserInfo>& user);
    void AskFriendship(const CRefCountPtr<SGuiUserInfo>& user);
    void RemoveFriend(const CRefCountPtr<SGuiUserInfo>& user);
    void AnswerFriendship(const CRefCountPtr<SGuiUserInfo>& user);
    // Draws a row button through its label (outside painting) in a state
    // (0 normal, 1 hover, 2 pressed) and invalidates its rectangle.
    void DrawButtonNow(int button, UINT bitmap);
    UINT GroupButtonBitmap(UINT caption, int state) const;
    UINT LocationButtonBitmap(const SGuiUserInfo& user, int state) const;

    DECLARE_MESSAGE_MAP()

    // Hit rectangles of a row (negative x counting from the right edge).
    CRect m_PictureRect;
    CRect m_DirectionRect;
    CRect m_GroupRect;
    CRect m_LocationRect;
    CRect m_ChatRect;
    // Where the selected row last showed its buttons (list coordinates).
    CRect m_GroupShown;
    CRect m_LocationShown;
    CRect m_ChatShown;
    UINT m_nDirectionIcon = 0;
    int m_nRotation = 0;
    SCaptionListItem* m_pFriends = nullptr;
    SCaptionListItem* m_pOthers = nullptr;
    SCaptionListItem* m_pRequests = nullptr;
    int m_nGroupHover = 0;
    int m_nLocationHover = 0;
    int m_nChatHover = 0;
    int m_nButtonCentre = 63;
    int m_nSortMode = 0;
    bool m_bRefreshing = false;
    DWORD m_nSomeoneClose = 0;
    DWORD m_nFriendClose = 0;
    std::map<LONG, std::unique_ptr<SRow>> m_Rows;
};
