// The community page of the main window: under a compass bar, the users
// list of the users near the user, or the connecting animation, or a state
// picture (the guest, the user alone, nobody listed). Each answer of the
// community server with the users' locations becomes a refresh of the list;
// the compass turns the list's direction arrows to the way the user faces;
// the main window asks it for a user's location text and direction icon.
// A graphic list of the same users stays hidden; its groups feed the
// location map, which Shift+Ctrl and a click open.
#pragma once

#include "CBaseBitmap.h"
#include "CBaseUsersView.h"
#include "CODStatic.h"
#include "CPictureEx.h"
#include "CRefCountPtr.h"
#include "CUsersGraphicList.h"
#include "CUsersListBox.h"
#include "PlainView.h"
#include "SGuiUserInfo.h"
#include "platform/ui/afx/CString.h"

class CUsersView : public CBaseUsersView {
public:
    static constexpr UINT TEMPLATE_ID = 609;
    // The state pictures: guest, own user listed, nobody listed; collapsed
    // header first, then expanded.
    static constexpr UINT GUEST_COLLAPSED = 388;
    static constexpr UINT GUEST_EXPANDED = 389;
    static constexpr UINT ALONE_COLLAPSED = 315;
    static constexpr UINT ALONE_EXPANDED = 314;
    static constexpr UINT NOT_LISTED_COLLAPSED = 294;
    static constexpr UINT NOT_LISTED_EXPANDED = 313;
    // The compass picture of direction 0; direction i is this + i.
    static constexpr UINT COMPASS_PICTURE = 336;
    // Web pages the state picture opens.
    static constexpr int PAGE_OWN_LISTED = 44;
    static constexpr int PAGE_NOT_LISTED = 26;

    CUsersView();
    ~CUsersView() override;
    // The one users view of the process (null when none).
    static CUsersView* GetInstance();

    // The community connection is made: the animation plays (the guest sees
    // the guest's picture).
    void ShowConnecting();
    // Users with their locations arrived: the list is refreshed.
    void UpdateUsers();
    // The community answered without users near the user.
    void ShowNotListed();
    void StopAnimation();
    void ApplyUsersSort() override;
    // The user's location text as the list shows it; empty for a missing record.
    CString GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>& user);
    // The picture id of the direction icon the last location text set.
    UINT GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user);
    CRefCountPtr<SGuiUserInfo> FindUserByNick(const WCHAR* name);
    void OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight);
    // The strip's height is the main window's banner gap.
    void OnBrowserStripShown(bool shown, const CRect& rc);

    // The compass point nearest to an offset from the compass centre: 0 (N)
    // to 7 (NW), the first of equal distances.
    static int NearestCompassPoint(CPoint offset);
    // Turns the compass to a direction (0 to 7) and the list's arrows with it.
    void TurnCompass(int direction);
    int GetDirection() const { return m_nDirection; }
    CPoint GetCompassCentre() const { return m_CompassCentre; }
    // The state picture shown now (0: none shown).
    UINT GetStatePicture() const;
    bool IsOwnUserListed() const { return m_bOwnUserListed; }

    CUsersListBox& List() { return m_List; }
    CUsersGraphicList& GraphicList() { return m_GraphicList; }
    CPictureEx& Animation() { return m_Animation; }
    CODStatic& StatePicture() { return m_StatePicture; }

    void OnDraw(CDC* dc) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void SizeEvent() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

protected:
    void OnFirstDraw();
    void OnPaint();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void UpdateStatePicture(bool collapsed);
    void ShowStatePicture(UINT bitmap);
    // Places the bar, the list, the state picture and the animation.
    void LayoutChildren();
    void ComposeCompassBar();
    void LoadAnimation();
    void OnStatePictureClick();

    DECLARE_MESSAGE_MAP()

private:
    CPictureEx m_Animation;  // 1627
    static constexpr int kCompassPoints[8][2] = {{0, -100}, {71, -71}, {100, 0},  {71, 71},
                                                 {0, 100},  {-71, 71}, {-100, 0}, {-71, -71}};
    bool m_bOwnUserListed = false;
    CUsersListBox m_List;  // 1404
    CUsersGraphicList m_GraphicList;
    CODStatic m_ListPlace;  // 1718
    CODStatic m_BarPlace;   // 1615
    CBaseBitmap m_BarLeft;
    CBaseBitmap m_BarMiddle;
    CBaseBitmap m_BarRight;
    CBaseBitmap m_Compass;
    CBaseBitmap m_Bar;
    CRect m_CompassRect;
    CPoint m_CompassCentre;
    CODStatic m_StatePicture;  // 1626
    UINT m_nStateBitmap = 0;
    CRect m_StateClickRect;
    bool m_bBrowserStripShown = true;
    int m_nBarCentre = 0;
    int m_nDirection = 0;
    DWORD m_nLastUserId = 0;
    CFont m_NormalFont;  // 14
    CFont m_BoldFont;    // 18, bold
    bool m_bControlsReady = false;
    CPlainViewPlace m_Place;
};
