// A tray notice: a small skinned popup that slides in at the work area's
// corner by the taskbar, fades in, stays for its time (or until closed) and
// slides and fades out. Up to four lines (links among them), a close button
// and, for the update notices, an "OK" or "Continue" button; clicks answer
// the window that asked with WM_NOTICE_RESULT. It belongs to the thread that
// shows it, which runs its loop in Show. It never takes the focus.
#pragma once

#include <memory>
#include <vector>

#include "CBaseBitmap.h"
#include "CODButton.h"
#include "CODStatic.h"
#include "CTextProps.h"
#include "ILinkHandler.h"
#include "STrayNoticeLine.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CWnd.h"

class CTraySupport;
class CTrayMessageData;
struct STrayNoticeRequest;

class CTrayNoticeWindow : public CWnd, public ILinkHandler {
public:
    // The owner's answer (sent): lParam the result code 0 to 9, wParam a
    // heap CString* with the network name for codes 5, 7 and 9 (the
    // receiver frees it), the notice's handle for the time-out codes 6 and
    // 8, otherwise null.
    static constexpr UINT WM_NOTICE_RESULT = WM_USER + 160;
    // Messages to the notice window.
    static constexpr UINT WM_NOTICE_UPDATE_LINE = WM_USER + 161;  // wParam: STrayNoticeLine*, lParam: index
    static constexpr UINT WM_NOTICE_CLOSE = WM_USER + 162;
    static constexpr UINT WM_NOTICE_SET_STAY = WM_USER + 163;  // lParam: seconds
    static constexpr UINT WM_NOTICE_CANCEL = WM_USER + 164;
    // Posted to the application's main window: the action button, and the
    // close button of a got-better (5) or mandatory-update (6) notice.
    static constexpr UINT WM_NOTICE_ACTION = WM_USER + 20;
    static constexpr UINT WM_NOTICE_CLOSED_GOT_BETTER = WM_USER + 21;
    static constexpr UINT WM_NOTICE_CLOSED_UPDATE = WM_USER + 22;

    static constexpr UINT CLOSE_BUTTON_ID = 19000;
    static constexpr UINT ACTION_BUTTON_ID = 19001;
    static constexpr UINT FIRST_LINE_ID = 19002;
    static constexpr int LINE_COUNT = 4;
    static constexpr UINT_PTR STAY_TIMER = 16;
    static constexpr UINT_PTR ANIMATION_TIMER = 17;
    static constexpr UINT ANIMATION_STEP_MS = 20;
    static constexpr DWORD ANIMATION_MS = 1200;

    // The notice types.
    enum ENoticeType {
        kConnecting = 0,
        kSynchronisation = 1,
        kUserClose = 2,
        kRoamFailed = 3,
        kConnected = 4,
        kGotBetter = 5,
        kMandatoryUpdate = 6,
        kOptionalUpdate = 7,
        kPremiumAvailable = 8,
        kConnectFailed = 9,
        kPremiumOffer = 10,
    };

    // The skin bitmap behind a type (0 for an unknown type).
    static UINT BackgroundOf(int type);

    explicit CTrayNoticeWindow(CTraySupport* support);
    ~CTrayNoticeWindow() override;

    // Shows the request and runs the window's loop until it has closed;
    // returns at once (no window) when the type's background is missing or
    // the work area is unknown. Takes the request's message data.
    void Show(STrayNoticeRequest* request);

    // ILinkHandler: a click on line static `controlId`.
    void OnLinkClicked(UINT controlId) override;

    // State a test reads (on the notice's own thread, or while it waits).
    int GetType() const { return m_type; }
    bool IsShowing() const { return m_showing; }
    bool IsBottomAnchored() const { return m_bottomAnchored; }
    // The slide and fade runs (opening or closing); the frames drawn so far.
    bool IsAnimating() const { return m_animating; }
    unsigned Frames() const { return m_frames; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnNcPaint();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    LRESULT OnUpdateLine(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStay(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancel(WPARAM wParam, LPARAM lParam);
    void OnCloseButton();
    void OnActionButton();

private:
    void ApplyLine(int index, const STrayNoticeLine& line);
    // The font a line of these text properties is measured with, made once
    // per notice: a fresh font is resolved again at every measure.
    CFont& LineFont(const CTextProps& props);
    void StartOpening();
    void StartClosing();
    void Step();
    void SendResult(int code, WPARAM wParam);
    void PostToMainWindow(UINT message);

    CTraySupport* m_pSupport;
    int m_staySeconds = 0;
    HWND m_owner = nullptr;
    DWORD m_animationStart = 0;
    bool m_showing = false;
    bool m_firstStep = true;
    bool m_bottomAnchored = true;
    int m_type = 0;
    CBaseBitmap m_background;
    int m_left = 0;
    int m_anchorY = 0;
    CODButton m_closeButton;
    CODButton m_actionButton;
    CODStatic m_lines[LINE_COUNT];
    // What each line shows; an update to the same is left out.
    STrayNoticeLine m_shownLines[LINE_COUNT];
    bool m_lineShown[LINE_COUNT] = {};
    struct SLineFont {
        int weight;
        bool underline;
        std::unique_ptr<CFont> font;
    };
    std::vector<SLineFont> m_lineFonts;
    bool m_linesLocked = false;
    bool m_reportTimeout = true;
    // Closing has begun: clicks and updates no longer count.
    bool m_closing = false;
    bool m_animating = false;
    unsigned m_frames = 0;
    CTrayMessageData* m_pData = nullptr;

    DECLARE_MESSAGE_MAP()
};
