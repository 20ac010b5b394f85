// The two painters of the spots page: the connection-status panel above the
// spots list (90 pixels: the spot being connected or connected, its icon,
// rating and the three steps of a connection, the users there, bandwidth,
// map, and the premium account at the bottom) and the spots summary strip
// below it (80 pixels: the spots around by kind and the newest partition).
// They have no windows: the view gives them its rectangle, calls them from
// its painting and asks them what lies under the mouse.
#pragma once

#include <memory>
#include <vector>

#include "CBaseBitmap.h"
#include "CRefCountPtr.h"
#include "CSsid.h"
#include "SGuiAPInfo.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWnd.h"

class CBrowserDlg;
class CDC;
class CPremiumBalancePoller;

class CConnStatusPanel {
public:
    static constexpr int HEIGHT = 90;
    static constexpr COLORREF BACK_COLOUR = 0xFAEBD6;
    static constexpr COLORREF FRAME_COLOUR = 0x999999;
    static constexpr COLORREF TEXT_COLOUR = 0x333333;
    static constexpr COLORREF FAILED_COLOUR = 0x0000EE;
    static constexpr COLORREF CAPTIVE_COLOUR = 0x0073FF;
    // Click codes.
    enum {
        CLICK_NONE = 0,
        CLICK_MAP = 1,
        CLICK_LOCATE = 2,
        CLICK_PREMIUM_OFFER = 3,
        CLICK_PREMIUM_SPOT = 4,
        CLICK_BALANCE = 5
    };
    static constexpr UINT CONTEXT_MENU_ID = 16;

    CConnStatusPanel();
    ~CConnStatusPanel();
    CConnStatusPanel(const CConnStatusPanel&) = delete;
    CConnStatusPanel& operator=(const CConnStatusPanel&) = delete;

    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    void Show() { m_bVisible = true; }
    void Layout(const CRect& viewRect);
    const CRect& GetRect() const { return m_Rect; }
    void Paint(CDC* dc);
    // Invalidates the panel when what it shows changed; wakes the balance
    // poller when a premium spot or account appeared.
    void Refresh();
    // The tool under the point for the view's tooltips; false outside.
    bool HitTestTool(CPoint point, TTTOOLINFOW* info) const;
    int GetClickArea() const;
    // The click code under a point of the owner's client area.
    int GetClickAreaAt(CPoint point) const;
    void ShowContextMenu(CPoint point, CWnd* owner);
    // Prepares menu 16 for the connected spot (false: it is gone).
    bool PrepareContextMenu(CMenu* popup);

    CString GetSignalText() const;
    CString GetUsersText() const;
    float GetRating() const;
    void OpenSpotPage();
    void OpenLocationPage();
    void OpenMapPage();
    bool IsMenuOpen() const { return m_bMenuOpen; }
    // The balance comes from this poller (null: the process's).
    void UseBalancePoller(CPremiumBalancePoller* poller) { m_pPoller = poller; }
    // How many times Refresh invalidated the panel.
    int InvalidationCount() const { return m_nInvalidations; }
    // The progress lines of the last paint, top first: each line's text id
    // and whether it was drawn as the failed step.
    struct SStepLine {
        UINT text = 0;
        bool failed = false;
    };
    const std::vector<SStepLine>& PaintedSteps() const { return m_PaintedSteps; }

    // The bandwidth text of a measured bandwidth (bits per second).
    static CString BandwidthText(LONG bandwidth);

private:
    struct SSnapshot {
        bool present = false;
        bool internet = false, captive = false, measuredInternet = false, measuredBandwidth = false;
        LONG bandwidth = 0;
        CSsid ssid;
        int availability = 0;
        float rssi = 0;
        int state = 0;
        double lat = 0, lon = 0;
        int category = 0, loginType = 0, cost = 0, users = 0;
        CString balance;
        bool premiumAccount = false;
        bool premiumSpotConnected = false;
        bool operator==(const SSnapshot& o) const;
    };
    SSnapshot Take() const;
    bool GetBalance(CString& out) const;
    void DrawLine(CDC* dc, int y, UINT bitmap, COLORREF colour, UINT text);
    void OpenPage(std::unique_ptr<CBrowserDlg>& dialog, int webPage, UINT caption);

    CRect m_Rect;
    CFont m_BalanceFont;
    CWnd* m_pOwner = nullptr;
    bool m_bMenuOpen = false;
    bool m_bVisible = true;
    SSnapshot m_Snapshot;
    CRect m_IconArea, m_UsersArea, m_NoSpotArea, m_MapArea, m_OfferArea, m_PremiumSpotArea, m_BalanceArea, m_RatingArea,
        m_BandwidthArea;
    bool m_bMapShown = false, m_bLocateShown = false, m_bBandwidthShown = false, m_bRatingShown = false,
         m_bOfferShown = true, m_bPremiumSpotShown = false, m_bBalanceShown = false;
    std::unique_ptr<CBrowserDlg> m_LocationDlg;
    std::unique_ptr<CBrowserDlg> m_MapDlg;
    CPremiumBalancePoller* m_pPoller = nullptr;
    int m_nInvalidations = 0;
    std::vector<SStepLine> m_PaintedSteps;
};

class CSpotsSummaryPanel {
public:
    static constexpr int HEIGHT = 80;
    static constexpr COLORREF LINK_COLOUR = 0xDC9D00;
    enum { CLICK_NONE = 0, CLICK_PARTITION_LINK = 1, CLICK_PARTITION_PICTURE = 2 };

    CSpotsSummaryPanel();
    ~CSpotsSummaryPanel();
    CSpotsSummaryPanel(const CSpotsSummaryPanel&) = delete;
    CSpotsSummaryPanel& operator=(const CSpotsSummaryPanel&) = delete;

    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    void Show() { m_bVisible = true; }
    // Free and paid categorised, captive, available, secured, locked.
    void SetCounts(int c1, int c2, int c3, int c4, int c5, int c6);
    int GetCount(int i) const { return m_Counts[i]; }
    void SetAutomaticMode(bool automatic) { m_bAutomatic = automatic; }
    bool IsAutomaticMode() const { return m_bAutomatic; }
    void Layout(const CRect& rect);
    const CRect& GetRect() const { return m_Rect; }
    void Paint(CDC* dc);
    void Refresh();
    bool HitTestTool(CPoint point, TTTOOLINFOW* info) const;
    int GetClickArea() const;
    int GetClickAreaAt(CPoint point) const;
    bool IsLinkShown() const { return m_bLinkShown; }
    const CRect& GetLinkRect() const { return m_LinkRect; }
    // Where the last paint put kind i's icon and its count.
    const CRect& GetIconRect(int i) const { return m_IconRects[i]; }
    const CRect& GetCountRect(int i) const { return m_CountRects[i]; }

private:
    void PlaceIcons(const int (&countWidths)[6]);

    CRect m_Rect;
    CWnd* m_pOwner = nullptr;
    bool m_bVisible = true;
    int m_Counts[6]{};
    int m_PaintedCounts[6]{};
    LONG m_nPartitionSize = 0;
    LONG m_nPaintedPartitionSize = 0;
    bool m_bAutomatic = false;
    bool m_bPaintedAutomatic = false;
    CBaseBitmap m_PartitionPicture;
    CRect m_PictureRect;
    CRect m_IconRects[6];
    CRect m_CountRects[6];
    CRect m_LinkRect;
    CRect m_CountsRow;
    CRect m_MiddleArea;
    CRect m_TitleRect;
    bool m_bLinkShown = false;
};
