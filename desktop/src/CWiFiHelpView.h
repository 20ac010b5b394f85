// The Wi-Fi help page, shown by the main window in place of the spots while
// the machine's Wi-Fi needs the user's help: what is wrong (the adapter or
// the Wi-Fi service disabled, the Wi-Fi or DHCP client service stopped,
// another Wi-Fi manager present), each with a link to its help page, and
// links that restart the Wi-Fi driver. When a restart does not cure the
// problem, the user is asked whether a short report of the machine (its
// Windows version and running programs) may go to the diagnostics server;
// only after a yes does a thread of its own upload it.
//
// The wait after a restart runs on a timer of the view, so the program keeps
// answering meanwhile; the restart links are inactive while the wait or an
// upload is under way.
#pragma once

#include <string>

#include "CBaseBitmap.h"
#include "CBaseUsersView.h"
#include "CODStatic.h"
#include "platform/ui/afx/CString.h"

// Whether the main window shows the help page: during the start-up grace
// with no spot known yet, or whenever the adapter or the Wi-Fi service is
// disabled, the Wi-Fi or DHCP client service is stopped or another Wi-Fi
// manager is present.
bool IsWiFiHelpNeeded();
// The first 30 seconds after the program started (the model's start-up time).
bool IsStartupGrace();

class CWiFiHelpView : public CBaseUsersView {
    DECLARE_DYNCREATE(CWiFiHelpView)

public:
    // The parts of the page a click acts on.
    enum EArea : int {
        AREA_NONE = 0,
        AREA_ADAPTER = 1,                // the adapter line's link
        AREA_SERVICE_STOPPED = 2,        // the stopped-service line's link
        AREA_OTHER_MANAGER = 3,          // the other manager line's link
        AREA_RESTART = 4,                // restart the driver
        AREA_SERVICE_DISABLED = 5,       // the disabled-service line's link
        AREA_RESTART_OTHER_MANAGER = 6,  // restart it, stopping the other manager
    };
    // The wait after a restart: one tick a second, at most this many.
    static constexpr UINT_PTR TIMER_RESTART_WAIT = 1;
    static constexpr UINT RESTART_TICK_MS = 1000;
    static constexpr int MAX_RESTART_TICKS = 120;
    // Posted to the view by the report thread when it has ended.
    static constexpr UINT WM_REPORT_DONE = WM_USER + 40;
    // The report's upper bound in bytes, its terminating zero included.
    static constexpr size_t MAX_REPORT_BYTES = 2048;

    CWiFiHelpView();
    ~CWiFiHelpView() override;

    // Copies the model's conditions and the start-up grace into the view;
    // true when any of them changed.
    bool RefreshState();
    // Help is no longer needed: the adapter, service and other-manager
    // conditions become good (DHCP and the grace are left alone).
    void ResetState();
    void OnHeaderCollapsed(bool collapsed, CRect rc, int delta);
    // The strip's height is the main window's banner gap.
    void OnBrowserStripShown(bool shown, CRect rc);
    // The area at a client point (EArea); none during the start-up grace.
    int HitTest(CPoint point) const;
    // Queues the driver's restart and waits for Wi-Fi to work again; when it
    // still does not after the wait, asks whether to send the report.
    void RestartAndReport(bool flag);
    bool IsRestartWaiting() const { return m_nRestartTicks >= 0; }

    // The report of the machine: the remote file's name for a local time
    // (a time that does not convert gives 0 and -1), and the content as the
    // upload carries it (8-bit text and its terminating zero, at most
    // MAX_REPORT_BYTES).
    static CString ReportFileName(__time64_t when, unsigned clientId, unsigned userId);
    static std::string ReportContent();
    // Starts the report thread (nothing when one runs); true when started.
    static bool StartReport(HWND notify);
    static bool IsReportBeingSent();
    // Waits at most ms for a running report to end; true when none runs.
    static bool WaitForReport(DWORD ms);

    void OnDraw(CDC* dc) override;
    void SizeEvent() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

protected:
    void OnPaint();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnTimer(UINT_PTR id);
    LRESULT OnReportDone(WPARAM, LPARAM);

private:
    // The y of a problem line's slot and the link's x of each line.
    struct SLine {
        int y = 0;
        int linkX = 0;
    };
    void Paint(CDC& dc);
    void StopRestartWait();
    bool RestartLinksActive() const;

    CODStatic m_WidthPlaceholder;  // 1615
    CBaseBitmap m_Background;      // 274
    CBaseBitmap m_TopPicture;      // 273
    CBaseBitmap m_Bullet;          // 272
    bool m_bBrowserStripShown = true;
    int m_nCentreX = 0;
    SLine m_Adapter, m_ServiceStopped, m_OtherManager, m_ServiceDisabled, m_Dhcp;
    int m_nBottomY = 0;
    int m_nLinkWidth = 0;
    int m_nRestartLinkWidth = 0;
    int m_nOtherManagerLinkWidth = 0;
    int m_LineSlots[6] = {};
    bool m_bAdapterEnabled = true;
    bool m_bServiceStarted = true;
    bool m_bDhcpStarted = true;
    bool m_bNoOtherManager = true;
    bool m_bServiceEnabled = true;
    bool m_bFirstPaint = true;
    bool m_bStartupGrace = false;
    // Ticks of the wait after a restart; -1 while none runs.
    int m_nRestartTicks = -1;

    DECLARE_MESSAGE_MAP()
};
