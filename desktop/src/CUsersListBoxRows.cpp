// The users list's rows: their pictures, drawing, hot areas, tooltips and
// the buttons' hover images.
#include <algorithm>
#include <map>

#include "CConductorDatabase.h"
#include "CUsersListBox.h"
#include "NConductorGlobals.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "SUtilityGui.h"
#include "SpotDrawing.h"
#include "platform/CrtStrings.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

// A COLORREF holds blue, green and red from its high byte to its low one: 0xFFF8F0 is blue 255,
// green 248, red 240.
constexpr COLORREF kSelectedFill = 0xFFF8F0;  // RGB(240, 248, 255)
constexpr COLORREF kSelectedBand = 0xF2BB44;  // RGB(68, 187, 242)
constexpr COLORREF kFrameColour = 0xFFE2B0;   // RGB(176, 226, 255)
constexpr COLORREF kDisabledText = 0x808080;
// The selected row's name and distance: dark on the blue band, where white
// would not read.
constexpr COLORREF kSelectedNameText = 0x202020;
constexpr int kIconSize = 16;
constexpr int kDistanceWidth = 80;
constexpr int kSelectedDistanceWidth = 100;
// The labels' order in the list: location, group, chat.
constexpr int kLocationLabel = 0;
// OnClickSelectedRow and OnLButtonUp pass these positions as plain 0 and 1, so a change of order
// has to be made there as well.
constexpr int kGroupLabel = 1;
constexpr int kChatLabel = 2;

// The list's own pictures, loaded on first use.
CBaseBitmap& UserPicture(UINT id) {
    // Callers keep references to several pictures while asking for more, as LoadSkinBitmaps and
    // DrawItemRow do. A std::map leaves references to its entries valid when it grows; a vector
    // would not.
    static std::map<UINT, CBaseBitmap> pictures;
    auto at = pictures.find(id);
    if (at != pictures.end()) return at->second;
    // The entry is made before loading, so an id whose load fails is not tried again.
    CBaseBitmap& made = pictures[id];
    made.LoadBitmapW(id);
    return made;
}

HICON UserIcon(UINT id) {
    static std::map<UINT, HICON> icons;
    auto at = icons.find(id);
    if (at != icons.end()) return at->second;
    HICON icon = NResMan::LoadResIcon(id);
    // A null icon is kept too, and DrawUserIcon passes over it.
    icons[id] = icon;
    return icon;
}

// Id 0 stands for no icon and draws nothing. The icon is scaled to 16 by 16 whatever size was
// loaded.
void DrawUserIcon(CDC* dc, int x, int y, UINT id) {
    HICON icon = id ? UserIcon(id) : nullptr;
    if (dc && icon) ::DrawIconEx(dc->GetSafeHdc(), x, y, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
}

// "null" and the default greeting mean the user wrote no tag line.
bool IsNoTagLine(const CString& text) {
    // Both comparisons ignore case, so "NULL" counts as no tag line as well.
    return text.IsEmpty() || _wcsicmp(text.GetString(), u"null") == 0 ||
           _wcsicmp(text.GetString(), NResMan::LoadResString(IDS_650).GetString()) == 0;
}

}  // namespace

// The pictures are loaded before the rectangles are worked out, because the button places follow
// from the pictures' sizes. It has to run before rows are drawn or hit-tested, as both use these
// rectangles.
void CUsersListBox::LoadSkinBitmaps() {
    CBaseUsersListBox::LoadSkinBitmaps();
    for (UINT id : {IDB_327, IDB_328, IDB_329, IDB_324, IDB_325, IDB_326, IDB_365, IDB_366, IDB_367, IDB_302, IDB_303,
                    IDB_304, IDB_381, IDB_382, IDB_383, IDB_291, IDB_292, IDB_295, IDB_296, IDB_297, IDB_384})
        UserPicture(id);
    // The height, measured from the row's top, on which all three buttons are centred: a button 20
    // high reaches from 53 to 73.
    m_nButtonCentre = 63;
    const CBaseBitmap& rank = UserPicture(IDB_297);
    const CBaseBitmap& chat = UserPicture(IDB_291);
    const CBaseBitmap& group = UserPicture(IDB_324);
    const CBaseBitmap& location = UserPicture(IDB_302);
    const int c = m_nButtonCentre;
    m_PictureRect = CRect(5, 26, 55, 76);
    // The corner (5, 3) is also where DrawItemRow puts the direction icon; move both together. The
    // size is borrowed from the rank picture.
    m_DirectionRect = CRect(5, 3, 5 + rank.Width(), 3 + rank.Height());
    // The buttons are laid out leftwards from the row's right edge with gaps of 8. If chat were 30
    // wide, group 40 and location 50, chat would take -38 to -8, group -86 to -46 and location
    // -144 to -94. Only one picture of each button is measured, so its other images should have
    // the same size.
    m_ChatRect = CRect(-chat.Width() - 8, c - chat.Height() / 2, -8, c + chat.Height() / 2);
    m_GroupRect = CRect(-chat.Width() - group.Width() - 16, c - group.Height() / 2, -chat.Width() - 16,
                        c + group.Height() / 2);
    m_LocationRect = CRect(-chat.Width() - location.Width() - group.Width() - 24, c - location.Height() / 2,
                           -chat.Width() - group.Width() - 24, c + location.Height() / 2);
}

UINT CUsersListBox::GroupButtonBitmap(UINT caption, int state) const {
    static constexpr UINT kFriends[3] = {IDB_327, IDB_328, IDB_329};
    static constexpr UINT kOthers[3] = {IDB_324, IDB_325, IDB_326};
    static constexpr UINT kRequests[3] = {IDB_365, IDB_366, IDB_367};
    // A state outside 0 to 2 takes the nearest image instead of reading past the table; 5 gives
    // the pressed one.
    const int s = std::clamp(state, 0, 2);
    if (caption == CAPTION_FRIENDS) return kFriends[s];
    if (caption == CAPTION_OTHERS) return kOthers[s];
    if (caption == CAPTION_REQUESTS) return kRequests[s];
    // No caption means the user is not listed; DrawItemRow then draws no group button.
    return 0;
}

UINT CUsersListBox::LocationButtonBitmap(const SGuiUserInfo& user, int state) const {
    static constexpr UINT kSpotsPage[3] = {IDB_302, IDB_303, IDB_304};
    static constexpr UINT kWhere[3] = {IDB_381, IDB_382, IDB_383};
    const int s = std::clamp(state, 0, 2);
    return IsMapped(user) ? kSpotsPage[s] : kWhere[s];
}

// Besides painting, this records where the name, distance, rank and marker landed, and HitTestRow
// answers from those rectangles. A change of layout here thus moves the hot areas too, from the
// next paint on.
void CUsersListBox::DrawItemRow(LPDRAWITEMSTRUCT item) {
    if (m_IgnoreRepaint || !item) return;
    auto* row = reinterpret_cast<SRow*>(item->itemData);
    // A row object without a record paints nothing, not even its background. A null row looks up
    // key 0.
    CRefCountPtr<SGuiUserInfo> user = Record(row ? row->key : 0);
    if (!user) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect(item->rcItem);
    const int index = static_cast<int>(item->itemID);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool enabled = IsWindowEnabled() != FALSE;

    // 1. The background.
    dc->FillSolidRect(&rect, selected ? kSelectedFill : BACK_COLOR);
    // The old DC settings are put back in step 10. All early returns stand above this line; one
    // added below it would leave the DC changed.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(enabled ? 0 : kDisabledText);
    const COLORREF oldBack = dc->SetBkColor(BACK_COLOR);
    CFont* oldFont = dc->SelectObject(&m_Font);

    // 2. The row's height and the selected row's band.
    const int height = selected && m_bExpandSelected ? SELECTED_ROW_HEIGHT : ROW_HEIGHT;
    // The new height does not alter `rect`, which was handed in for this paint. A newly selected
    // row therefore gets its picture and buttons only in a later paint with the taller rectangle.
    // The comparison keeps each paint from setting the height again.
    if (GetItemHeight(index) != height) SetItemHeight(index, height);
    if (selected && enabled) {
        dc->SetTextColor(0);
        dc->SetBkColor(kSelectedBand);
        // The band is as high as a normal row, less one pixel at each side, even when the row is
        // expanded.
        const CRect band(rect.left + 1, rect.top + 1, rect.right - 1, rect.top + ROW_HEIGHT - 1);
        dc->FillSolidRect(&band, kSelectedBand);
    }

    // 3. The direction icon.
    const CString location = GetDistanceText(user);
    // GetDistanceText has just set m_nDirectionIcon for this user. Drawn before that call, the row
    // would show the arrow of whichever user was asked about last.
    DrawUserIcon(dc, rect.left + 5, rect.top + 3, m_nDirectionIcon);

    // 4. Places.
    auto* holder = dynamic_cast<SUtilityGui*>(user->m_attached.get());
    const CBaseBitmap& marker = UserPicture(IDB_384);
    const CBaseBitmap& rankPicture = UserPicture(IDB_297);
    const int nameX = rect.left + m_DirectionRect.right + 7;
    const int distanceWidth = selected ? kSelectedDistanceWidth : kDistanceWidth;
    // The columns are placed from the right edge inwards. In an unselected row from 0 to 300 with
    // pictures 16 wide, the distance starts at 215, the marker at 194 and the rank at 173; the
    // name starts at 28 and has 140 pixels. Marker and rank keep their space when they are not
    // drawn.
    const int distanceX = rect.right - 5 - distanceWidth;
    const int markerX = distanceX - marker.Width() - 5;
    const int rankX = markerX - rankPicture.Width() - 5;
    const int kind = user->m_relationCode;
    if (holder)
        row->markerRect = CRect(markerX - rect.right, 4, markerX - rect.right + marker.Width(), 4 + marker.Height());
    // The marker's rectangle is recorded for every relation code, so the mouse can hit it where
    // nothing is drawn; GetTipText tests the same two codes and leaves the tip empty otherwise.
    if (kind == 2 || kind == 4) UserPicture(IDB_384).Draw(dc, markerX, rect.top + 4);

    // 5. The selected row's title font.
    const int textY = rect.top + 2 + (selected ? 3 : 0);
    if (selected) {
        // Selected before the name is cut and measured, so that the width is that of the font it
        // is drawn in.
        dc->SelectObject(&m_NameFont);
        dc->SetTextColor(enabled ? kSelectedNameText : kDisabledText);
    }

    // 6. The name.
    const CString name = DisplayText(CString(user->m_nickName.c_str()));
    // In a very narrow row the rank column can start left of the name; the room is then 0, not
    // negative.
    const CString cutName = NGuiGlobals::GetCutText(name.GetString(), name.GetLength(), dc,
                                                    std::max(0, rankX - 5 - nameX), true);
    dc->TextOut(nameX, textY, cutName);
    if (holder) {
        CRect extent(nameX, textY, nameX, textY);
        // DT_CALCRECT only measures and draws nothing.
        dc->DrawText(cutName, &extent, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX);
        // Kept relative to the row, so the rectangle still fits after the list scrolls.
        extent.OffsetRect(-rect.left, -rect.top);
        row->nameRect = extent;
    }

    // 7. The location text.
    const CString cutLocation = NGuiGlobals::GetCutText(location.GetString(), location.GetLength(), dc, distanceWidth,
                                                        true);
    dc->TextOut(distanceX, textY, cutLocation);
    if (holder) {
        CRect extent(distanceX, textY, distanceX, textY);
        dc->DrawText(cutLocation, &extent, DT_CALCRECT | DT_NOCLIP | DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        // Taken from the right edge here, because HitTestRow adds the row's right edge back.
        extent.OffsetRect(-rect.right, -rect.top);
        row->distanceRect = extent;
    }

    // 8. The rank.
    const DWORD rank = user->m_extraValue2;
    // Relies on the three rank pictures having consecutive ids: rank 2 takes the one after
    // IDB_295. Rank 0 and ranks above 3 draw nothing and record an empty rectangle, which no point
    // can hit.
    if (rank >= 1 && rank <= 3) UserPicture(IDB_295 + (rank - 1)).Draw(dc, rankX, rect.top + 2);
    if (holder)
        row->rankRect = rank >= 1 && rank <= 3 ? CRect(rankX - rect.right, 2, rankX - rect.right + rankPicture.Width(),
                                                       2 + rankPicture.Height())
                                               : CRect();

    // 9. The selected row's picture, buttons and tag line.
    if (selected && rect.Height() > ROW_HEIGHT) {
        // The frame and its bottom strip first: the picture and the buttons
        // reach into the strip and stay whole on it.
        DrawExpandedFrame(dc, rect, kFrameColour);
        dc->SelectObject(&m_Font);
        dc->SetTextColor(enabled ? 0 : kDisabledText);
        CRect picture(m_PictureRect);
        picture.OffsetRect(rect.left, rect.top);
        if (holder && holder->m_Large.IsValid()) holder->m_Large.Draw(dc, picture);
        else s_DefaultPicture.Draw(dc, picture);

        const UINT caption = GetListedCaption(row->key);
        const bool location_ = HasLocationButton(*user);
        // The row-relative rectangles become list coordinates here; DrawButtonNow later
        // invalidates exactly these.
        m_GroupShown = m_GroupRect;
        m_GroupShown.OffsetRect(rect.right, rect.top);
        m_LocationShown = m_LocationRect;
        m_LocationShown.OffsetRect(rect.right, rect.top);
        m_ChatShown = m_ChatRect;
        m_ChatShown.OffsetRect(rect.right, rect.top);
        const auto place = [&](int label, const CRect& at, bool show) {
            CODStatic& l = Label(label);
            // A label whose window does not exist is passed over; the button's picture is drawn
            // regardless.
            if (!l.m_hWnd) return;
            l.SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
            l.ShowWindow(show ? SW_SHOW : SW_HIDE);
        };
        place(kGroupLabel, m_GroupShown, true);
        place(kLocationLabel, m_LocationShown, location_);
        place(kChatLabel, m_ChatShown, true);

        if (const UINT id = GroupButtonBitmap(caption, m_nGroupHover))
            UserPicture(id).Draw(dc, m_GroupShown.left, m_GroupShown.top);
        if (location_)
            UserPicture(LocationButtonBitmap(*user, m_nLocationHover))
                .Draw(dc, m_LocationShown.left, m_LocationShown.top);
        if (NConductorGlobals::IsUserLogin() && user->m_presence)
            UserPicture(m_nChatHover == 1 ? IDB_292 : IDB_291).Draw(dc, m_ChatShown.left, m_ChatShown.top);

        dc->SetTextColor(0);
        dc->SetBkColor(BACK_COLOR);
        const CString tag = DisplayText(CString(user->m_tagLine.c_str()));
        if (!IsNoTagLine(tag)) {
            // The text starts 60 pixels in, right of the picture, and stops 5 before the edge: a
            // row 300 wide leaves 235.
            const CString cut = NGuiGlobals::GetCutText(tag.GetString(), tag.GetLength(), dc,
                                                        std::max(0, rect.Width() - 65), true);
            dc->TextOut(rect.left + 60, rect.top + 27, cut);
        }
    } else if (!selected) {
        for (int label : {kLocationLabel, kGroupLabel, kChatLabel})
            if (Label(label).m_hWnd) Label(label).ShowWindow(SW_HIDE);
    }

    // 10. The DC as it was.
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// The first matching area wins, in the order tested. The buttons and the picture come from fixed
// rectangles, the texts from what DrawItemRow last recorded.
int CUsersListBox::HitTestRow(int row, CPoint point) {
    CRect rect;
    if (!m_hWnd || row < 0 || row >= GetCount() || IsPosCaption(row) || GetItemRect(row, &rect) == LB_ERR)
        return AREA_NONE;
    const LONG key = GetRowKey(row);
    CRefCountPtr<SGuiUserInfo> user = Record(key);
    if (!user) return AREA_NONE;
    // These undo the offsets used when the rectangles were stored. With the row's right edge at
    // 300, a part kept as -38 to -8 is tested from 262 to 292.
    const auto fromLeft = [&](CRect r) {
        r.OffsetRect(rect.left, rect.top);
        return r;
    };
    const auto fromRight = [&](CRect r) {
        r.OffsetRect(rect.right, rect.top);
        return r;
    };
    // The selected row's parts are drawn only while it is expanded.
    const bool expanded = rect.Height() > ROW_HEIGHT;
    // The row's real height decides, not the selection: a row just selected has no picture or
    // buttons until a paint has made it taller.
    if (expanded && fromLeft(m_PictureRect).PtInRect(point)) return AREA_PICTURE;
    if (fromLeft(m_DirectionRect).PtInRect(point)) return AREA_DIRECTION;
    if (expanded && fromRight(m_GroupRect).PtInRect(point)) return AREA_GROUP;
    // The same test decides whether the button is drawn, so a button that is not shown cannot be
    // hit.
    if (expanded && HasLocationButton(*user) && fromRight(m_LocationRect).PtInRect(point)) return AREA_LOCATION;
    if (expanded && fromRight(m_ChatRect).PtInRect(point)) return AREA_CHAT;
    const SRow* shown = m_Rows.count(key) ? m_Rows.at(key).get() : nullptr;
    // DrawItemRow renews the recorded rectangles only for a user with a picture holder; without
    // one they may be empty or out of date and are not used.
    if (!shown || !dynamic_cast<SUtilityGui*>(user->m_attached.get())) return AREA_NONE;
    if (fromLeft(shown->nameRect).PtInRect(point)) return AREA_NAME;
    if (fromRight(shown->distanceRect).PtInRect(point)) return AREA_DISTANCE;
    if (fromRight(shown->rankRect).PtInRect(point)) return AREA_RANK;
    if (fromRight(shown->markerRect).PtInRect(point)) return AREA_MARKER;
    return AREA_NONE;
}

// `item` gives the user, but m_nHotArea gives the subject, so UpdateHover or a press has to set
// the area first. An empty result means there is nothing to tell.
CString CUsersListBox::GetTipText(const void* item) {
    CRefCountPtr<SGuiUserInfo> user = Record(ItemKey(item));
    CString tip;
    if (!user) return tip;
    const SGuiUserInfo& u = *user;
    switch (m_nHotArea) {
    case AREA_PICTURE: {
        tip = DisplayText(CString(u.m_nickName.c_str()));
        const CString classText = u.m_profileCode == 0   ? NResMan::LoadResString(IDS_100)
                                  : u.m_profileCode == 1 ? NResMan::LoadResString(IDS_101)
                                                         : CString();
        // Four outcomes: a value with code 0 or 1 gives the class text and the value in one line,
        // a value with another code gives the value alone, code 0 or 1 without a value gives the
        // class text alone, and otherwise the line is left out.
        if (u.m_profileValue != 0) {
            tip += u"\n";
            if (u.m_profileCode <= 1)
                tip += NResMan::FormatString(IDS_98, classText.GetString(), int{u.m_profileValue});
            else tip += NResMan::FormatString(IDS_191, int{u.m_profileValue});
        } else if (u.m_profileCode <= 1) {
            tip += u"\n";
            tip += classText;
        }
        const CString tag = DisplayText(CString(u.m_tagLine.c_str()));
        if (!IsNoTagLine(tag)) {
            tip += u"\n";
            tip += tag;
        }
        tip += u"\n";
        tip += NResMan::LoadResString(IDS_651);
        break;
    }
    case AREA_DIRECTION:
    case AREA_NAME:
    case AREA_DISTANCE:
        if (u.m_presence && u.m_location) {
            tip = NResMan::LoadResString(IDS_652);
            const CString spot = DisplayText(SsidText(u.m_ssid));
            tip += spot.IsEmpty() ? NResMan::LoadResString(IDS_653) : spot;
            tip += u"\n";
        }
        tip += GetDistanceText(user);
        break;
    // Presence is looked at first, so an absent user gets IDS_664 whatever the location says.
    case AREA_LOCATION: tip = NResMan::LoadResString(!u.m_presence ? IDS_664 : u.m_location ? IDS_662 : IDS_663); break;
    case AREA_CHAT:
        if (NConductorGlobals::IsUserLogin() && u.m_presence) tip = NResMan::LoadResString(IDS_665);
        break;
    case AREA_RANK:
        if (u.m_extraValue2 >= 1 && u.m_extraValue2 <= 3) {
            // Needs consecutive string ids: rank 3 takes the second one after IDS_655. The range
            // test above keeps other ranks from reaching unrelated strings.
            tip = NResMan::LoadResString(IDS_655 + (u.m_extraValue2 - 1));
            tip += NResMan::FormatString(IDS_658, static_cast<int>(u.m_extraValue1));
        }
        break;
    case AREA_GROUP: {
        const UINT caption = GetListedCaption(user->GetKey());
        // A user listed under no caption gets no tip; without this test the last choice would give
        // the text for requests.
        if (caption)
            tip = NResMan::LoadResString(caption == CAPTION_FRIENDS  ? IDS_659
                                         : caption == CAPTION_OTHERS ? IDS_660
                                                                     : IDS_661);
        break;
    }
    case AREA_MARKER:
        if (u.m_relationCode == 2 || u.m_relationCode == 4) tip = NResMan::LoadResString(IDS_654);
        break;
    default: break;
    }
    return tip;
}

// The bitmap argument is ignored: DrawItemRow picks the image from the hover fields, so callers
// set those and then call this.
void CUsersListBox::DrawButtonNow(int button, UINT) {
    const CRect& rect = button == kGroupLabel ? m_GroupShown : button == kLocationLabel ? m_LocationShown : m_ChatShown;
    // The next paint draws the button in its new image.
    if (m_hWnd && !rect.IsRectEmpty()) InvalidateRect(&rect, FALSE);
}

// Reads the cursor itself, so it needs no mouse message and can be called at any time.
bool CUsersListBox::UpdateHover() {
    if (!m_hWnd) return false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const CPoint point(cursor.x, cursor.y);
    const int row = RowAt(point);
    m_nHoverRow = row;
    // Outside the user rows only m_nHoverRow changes; the hot area and the hover images keep their
    // last values.
    if (row < 0 || GetCount() == 0 || IsPosCaption(row)) return false;
    m_nHotArea = HitTestRow(row, point);
    CRefCountPtr<SGuiUserInfo> user = Record(GetRowKey(row));
    const int group = m_nHotArea == AREA_GROUP ? 1 : 0;
    // A button is redrawn only when its state changes. A pressed one, state 2, differs from both
    // values possible here, so it turns to hover or normal at once.
    if (group != m_nGroupHover) {
        m_nGroupHover = group;
        DrawButtonNow(kGroupLabel, 0);
    }
    const int location = m_nHotArea == AREA_LOCATION ? 1 : 0;
    if (location != m_nLocationHover) {
        m_nLocationHover = location;
        DrawButtonNow(kLocationLabel, 0);
    }
    // The chat image follows the mouse only over a user who can be chatted with; for others its
    // state is left as it was.
    if (user && NConductorGlobals::IsUserLogin() && user->m_presence) {
        const int chat = m_nHotArea == AREA_CHAT ? 1 : 0;
        if (chat != m_nChatHover) {
            m_nChatHover = chat;
            DrawButtonNow(kChatLabel, 0);
        }
    }
    return m_nHotArea == AREA_PICTURE;
}
