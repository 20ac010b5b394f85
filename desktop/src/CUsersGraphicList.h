// The graphical presentation of the community users: the users of the users
// list grouped by their caption (friends 269, other users 26, friend
// requests 279), each with its distance as the sort key. The users view
// keeps it filled but hidden; the location map reads its groups, and this
// list owns that map's dialog, which a hidden key combination opens.
#pragma once

#include "CBaseGraphicList.h"

class CLocationMapDlg;

class CUsersGraphicList : public CBaseGraphicList {
public:
    static constexpr UINT CAPTION_FRIENDS = 269;
    static constexpr UINT CAPTION_OTHERS = 26;
    static constexpr UINT CAPTION_REQUESTS = 279;

    CUsersGraphicList();
    ~CUsersGraphicList() override;

    // Opens the location map on these groups: made on first use with this
    // list as its owner and shown modeless; later calls show it again.
    void OpenLocationMap();
    CLocationMapDlg* LocationMap() const { return m_pLocationMap; }

    // The caption string id of a user kind; 0 for a kind without one.
    static UINT CaptionOfKind(int kind);

    // Made at the first draw; tests that run without a window make them here.
    void InitGroups() override;
    CGraphicGroup* GetGroupFor(LONG key) override;
    // The distance in tenths of a mile, truncated; 0 for a missing record.
    int GetSortKey(LONG key) override;
    // Both from one read of the record.
    CGraphicGroup* PlaceItem(LONG key, int& sortKey) override;

private:
    CGraphicGroup* GroupOfKind(int kind);
    // Ends the location map dialog when there is one.
    void CloseLocationMap();

    CLocationMapDlg* m_pLocationMap = nullptr;
    CGraphicGroup* m_pFriends = nullptr;
    CGraphicGroup* m_pOthers = nullptr;
    CGraphicGroup* m_pRequests = nullptr;
};
