// The spots page of the main window: the connection-status panel, the mode
// buttons (automatic, manual, start), the spots list (or a picture when no
// spot is around) and the spots summary strip. It rebuilds the list
// whenever the engine reports a change, keeps the model's connected spot up
// to date, tells the main window of each new connection stage, turns the
// panels' clicks into pages, dialogs and commands, and logs in once at
// start-up with the stored user or the guest account.
#pragma once

#include "CBaseForm.h"
#include "CConnStatusPanel.h"
#include "CODButton.h"
#include "CODStatic.h"
#include "CRefCountPtr.h"
#include "CSpotsListBox.h"
#include "PlainView.h"
#include "SGuiAPInfo.h"

struct NMHDR;

class CAPListView : public CBaseForm {
public:
    explicit CAPListView(UINT templateId);
    ~CAPListView() override;

    // The connected spot's tip ("Connected to" and its description); empty
    // when none is connected. The tray's tip too.
    static CString GetConnectedSpotTip();
    // The tip of a panel's tool.
    CString GetPanelTipText(UINT toolId);

    CSpotsListBox& List() { return m_List; }
    CConnStatusPanel& StatusPanel() { return m_StatusPanel; }
    CSpotsSummaryPanel& Summary() { return m_Summary; }
    CODButton& AutoButton() { return m_AutoButton; }
    CODButton& ManualButton() { return m_ManualButton; }
    CODButton& StartButton() { return m_StartButton; }
    CODStatic& NoSpotsPicture() { return m_NoSpots; }

    virtual void OnAutoConnectButton() {}
    virtual void OnManualButton() {}
    virtual void OnStartButton() {}

    void OnDraw(CDC* dc) override;
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOW* info) const override;

protected:
    virtual void OnFirstDraw();
    // Places the panels, the buttons and the list in the client area.
    void LayoutChildren();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnSpotPage();
    void OnEditLogin();
    void OnEnterLogin();
    void OnRemoveLogin();
    void OnAutoClicked() { OnAutoConnectButton(); }
    void OnManualClicked() { OnManualButton(); }
    void OnStartClicked() { OnStartButton(); }
    BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);

    CODButton m_AutoButton;    // 1005
    CODButton m_ManualButton;  // 1006
    CODButton m_StartButton;   // 1007
    CSpotsListBox m_List;      // 1461
    CODStatic m_NoSpots;       // 1720
    CConnStatusPanel m_StatusPanel;
    CSpotsSummaryPanel m_Summary;
    CODStatic m_Placeholder;  // 1615
    CString m_UserName;
    bool m_bDetailsExpanded = false;
    bool m_bBrowserShown = true;
    bool m_bControlsReady = false;
    CString m_TipText;

    DECLARE_MESSAGE_MAP()
};

class COptimizerView : public CAPListView {
public:
    // Messages of the view.
    static constexpr UINT WM_STARTUP_LOGIN = WM_USER + 10;
    static constexpr UINT WM_MAP_CLICK = WM_USER + 300;
    static constexpr UINT WM_LOCATE_CLICK = WM_USER + 301;
    static constexpr UINT WM_PARTITION_CLICK = WM_USER + 302;
    static constexpr UINT WM_PREMIUM_OFFER_CLICK = WM_USER + 303;
    static constexpr UINT WM_PREMIUM_SPOT_CLICK = WM_USER + 304;
    static constexpr UINT WM_BALANCE_CLICK = WM_USER + 305;
    // To the main window: a spot's connection stage changed (wParam: the
    // record's key).
    static constexpr UINT WM_SPOT_STAGE = WM_USER + 13;
    static constexpr UINT CMD_DISCONNECT = 33044;

    COptimizerView();
    ~COptimizerView() override;
    static COptimizerView* GetInstance();

    void RefreshSpots(bool force);
    // Automatic (true) or manual (false) connection mode.
    void SetModeButtons(bool automatic);
    void ShowSpotsView();
    // The header above collapsed or expanded: the list takes or gives its height.
    void SetDetailsExpanded(bool headerCollapsed, const CRect& rc, int headerHeight);
    void SetBrowserShown(bool shown, const CRect& rc, int height);
    bool StartupLogin();
    void FocusList();
    bool SetConnectedSpot(const CRefCountPtr<SGuiAPInfo>& ap);
    void ClearConnectedSpot();
    void RedrawChangedCaptions();
    void UpdateAppState();
    void OnDisconnect();
    // A press at a client point on the panels: the message it posts (0: none).
    UINT ClickMessageAt(CPoint point);

    void OnAutoConnectButton() override;
    void OnManualButton() override;
    void OnStartButton() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Where the view's messages to the main window go (null: the program's
    // main window).
    void SetMainWindow(CWnd* main) { m_pMainWnd = main; }
    bool WasConnectedFound() const { return m_bConnectedFound; }
    bool WasConnectingFound() const { return m_bConnectingFound; }
    bool IsGuestLogin() const { return m_bGuestLogin; }

protected:
    void OnFirstDraw() override;
    LRESULT OnStartupLogin(WPARAM, LPARAM);
    LRESULT OnMapClick(WPARAM, LPARAM);
    LRESULT OnLocateClick(WPARAM, LPARAM);
    LRESULT OnPartitionClick(WPARAM, LPARAM);
    LRESULT OnPremiumOfferClick(WPARAM, LPARAM);
    LRESULT OnPremiumSpotClick(WPARAM, LPARAM);
    LRESULT OnBalanceClick(WPARAM, LPARAM);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

private:
    // The strip's counts by group.
    struct SGroupCounts {
        int free = 0, paid = 0, captive = 0, available = 0, secured = 0, locked = 0;
        void Add(const SGroupCounts& other);
    };
    // Counts one record (under the model's hold).
    static void CountSpot(const SGuiAPInfo& ap, bool categories, SGroupCounts& counts);
    // The strip shows the counts of the listed records (counted in the
    // refresh's own pass over them).
    void UpdateGroupCounters(const SGroupCounts& counts);
    CWnd* MainWindow() const;
    void AskToLogIn();

    CString m_Password;
    bool m_bGuestLogin = false;
    bool m_bConnectedFound = false;
    bool m_bConnectingFound = false;
    CWnd* m_pMainWnd = nullptr;
    CPlainViewPlace m_Place;

    DECLARE_MESSAGE_MAP()
};
