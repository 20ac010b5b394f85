/*
 * Gives dialogs a shared look and behaviour on top of CResizeDlg: a gradient background, an
 * optional skin frame, tooltips, an icon and moving the window by its client area. The first
 * dialog constructed loads the border pictures into static members that later ones share; their
 * sizes decide how far ResizeWindow enlarges a framed dialog and where OnLButtonDown looks for the
 * icon. A drag is passed to the system as a press on the title bar, so no moving is done here.
 */
#include "CBaseDlg.h"

#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "zuvo/resources/SkinIds.h"

namespace {

// The background's gradient, top to bottom.
constexpr COLORREF kGradientTop = 0xEBF5F4;
constexpr COLORREF kGradientBottom = 0xDADADA;
constexpr COLORREF kBorderFrameColour = 0xDBDBDB;
constexpr int kToolTipWidth = 500;
// The skin's border pictures are used at these sizes.
constexpr int kBorderImageHeight = 75;
constexpr int kBandImageWidth = 300;
// Where the icon sits in the caption band, right of the left border.
constexpr int kIconSpotWidth = 17;
// How far the children of a skin-framed dialog move down.
constexpr int kSkinFrameChildDrop = 5;

// Set once and never cleared, so the pictures are loaded a single time even if one of them failed.
bool s_bitmapsLoaded = false;

}  // namespace

// Unlike the pictures, a missing icon is asked for again by the next dialog constructed.
HICON CBaseDlg::s_AppIcon = nullptr;
CBaseBitmap CBaseDlg::s_LeftBorderImg;
CBaseBitmap CBaseDlg::s_RightBorderImg;
CBaseBitmap CBaseDlg::s_BottomImg;
CBaseBitmap CBaseDlg::s_SimpleCaptionImg;

BEGIN_MESSAGE_MAP(CBaseDlg, CResizeDlg)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_MOUSEMOVE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CBaseDlg::CBaseDlg(UINT templateId, CWnd* parent, bool hasIcon, bool appWindow)
    : CResizeDlg(templateId, parent),
      m_bHasIcon(hasIcon),
      m_bAppWindow(appWindow),
      m_nCaptionBandHeight(::GetSystemMetrics(SM_CYCAPTION)) {
    if (!s_AppIcon) s_AppIcon = NResMan::LoadResIcon(IDI_136);
    if (!s_bitmapsLoaded) LoadBitmaps();
    m_hIcon = s_AppIcon;
}

CBaseDlg::~CBaseDlg() = default;

// A size of 0 keeps the picture's own: the side borders keep their width and become 75 high, the
// bands keep their height and become 300 wide.
void CBaseDlg::LoadBitmaps() {
    s_bitmapsLoaded = true;
    s_LeftBorderImg.LoadBitmapW(IDB_148);
    s_LeftBorderImg.Stretch(0, kBorderImageHeight);
    s_RightBorderImg.LoadBitmapW(IDB_2);
    s_RightBorderImg.Stretch(0, kBorderImageHeight);
    s_BottomImg.LoadBitmapW(IDB_85);
    s_BottomImg.Stretch(kBandImageWidth, 0);
    s_SimpleCaptionImg.LoadBitmapW(IDB_86);
    s_SimpleCaptionImg.Stretch(kBandImageWidth, 0);
}

// Only stores the icon. OnInitDialog hands it to the window, so call this before the dialog is
// initialised; afterwards it changes just what OnPaint draws while minimised.
void CBaseDlg::SetIcon(UINT skinIconId) { m_hIcon = NResMan::LoadResIcon(skinIconId); }

void CBaseDlg::SetCaption(UINT stringId) {
    // Without a window the text is dropped, not remembered for later.
    if (m_hWnd) SetWindowText(NResMan::LoadResString(stringId));
}

// An id that the dialog lacks is skipped silently and leaves `ctrl` without a window.
void CBaseDlg::SubClass(CWnd& ctrl, UINT ctrlId) {
    if (!m_hWnd || !::GetDlgItem(m_hWnd, static_cast<int>(ctrlId))) return;
    ctrl.SubclassDlgItem(ctrlId, this);
}

// The tooltip window is made at the first text and serves all the dialog's controls. Both windows
// must exist by then, otherwise the text is ignored.
void CBaseDlg::SetToolTipText(CWnd& ctrl, const WCHAR* text) {
    if (!m_hWnd || !ctrl.m_hWnd) return;
    if (!m_ToolTip.m_hWnd) {
        if (!m_ToolTip.Create(this)) return;
        m_ToolTip.Activate(TRUE);
        // A maximum width also lets a long text wrap onto several lines.
        m_ToolTip.SetMaxTipWidth(kToolTipWidth);
    }
    m_ToolTip.AddTool(&ctrl, text);
}

void CBaseDlg::SetToolTipText(CWnd& ctrl, UINT stringId) {
    const CString text = NResMan::LoadResString(stringId);
    SetToolTipText(ctrl, static_cast<const WCHAR*>(text));
}

CRect CBaseDlg::GetCtrlRect(CWnd& ctrl) {
    CRect rc;
    if (!ctrl.m_hWnd || !m_hWnd) return rc;
    ctrl.GetWindowRect(&rc);
    ScreenToClient(&rc);
    return rc;
}

CPoint CBaseDlg::GetMousePoint() {
    CPoint pt;
    ::GetCursorPos(&pt);
    // Before the window exists the result stays in screen coordinates.
    if (m_hWnd) ScreenToClient(&pt);
    return pt;
}

// SWP_FRAMECHANGED makes the system work out the frame again although neither size nor position
// changes.
void CBaseDlg::UpdateWinFrame() {
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CBaseDlg::DrawBorderFrame(CDC* dc) {
    if (!m_bSkinFrame || !dc) return;
    CRect rc;
    GetClientRect(&rc);
    CBrush brush(kBorderFrameColour);
    dc->FrameRect(&rc, &brush);
    dc->DrawEdge(&rc, EDGE_ETCHED, BF_RECT);
}

// Enlarges the window by the skin's borders. Sides 4 wide, a caption of 25 and a bottom of 4 turn
// 300 by 200 into 310 by 230. Each call adds this again, so it runs once, from OnInitDialog.
void CBaseDlg::ResizeWindow() {
    if (!m_hWnd) return;
    const int left = s_LeftBorderImg.Width();
    const int caption = s_SimpleCaptionImg.Height();
    const int bottom = s_BottomImg.Height();
    CRect rc;
    GetWindowRect(&rc);
    rc.left -= left;
    rc.right += left + 2;
    rc.top -= caption;
    rc.bottom += bottom + 1;
    // SetWindowPos expects a child's position in its parent's client coordinates, a top-level
    // window's in screen coordinates.
    if (CWnd* parent = (GetStyle() & WS_CHILD) ? GetParent() : nullptr) parent->ScreenToClient(&rc);
    m_nCaptionBandHeight = caption;
    // The frame is part of the dialog's initial size: a drag of its border
    // keeps the framed width instead of cutting the frame off again.
    m_ResizeMan.OffsetDlgOrigSize(left + left + 2, caption + bottom + 1);
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Moving the children without changing their z-order keeps this walk through the sibling list
    // valid.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT cr{};
        ::GetWindowRect(child, &cr);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&cr), 2);
        ::SetWindowPos(child, nullptr, cr.left + left, cr.top + kSkinFrameChildDrop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

BOOL CBaseDlg::OnInitDialog() {
    CResizeDlg::OnInitDialog();
    if (m_bHasIcon) {
        // TRUE sets the large icon and FALSE the small one.
        CResizeDlg::SetIcon(m_hIcon, TRUE);
        CResizeDlg::SetIcon(m_hIcon, FALSE);
    }
    if (m_bAppWindow) ModifyStyleEx(0, WS_EX_APPWINDOW);
    else ModifyStyleEx(WS_EX_APPWINDOW, 0);
    // Comes before CenterWindow, so that the enlarged window is what gets centred.
    if (m_bSkinFrame) ResizeWindow();
    if (IsStartVisible()) NGuiGlobals::ActivateWindow(m_hWnd);
    // Taking the capture and dropping it at once ends one held by another window of this thread.
    SetCapture();
    ::ReleaseCapture();
    CenterWindow();
    return TRUE;
}

BOOL CBaseDlg::PreTranslateMessage(MSG* msg) {
    // Relayed before the key check, so the tooltip also sees messages that are then swallowed.
    if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(msg);
    // A disabled dialog takes no keys, also not through its controls.
    if (msg && msg->message == WM_KEYDOWN && m_hWnd && !IsWindowEnabled()) return TRUE;
    return CResizeDlg::PreTranslateMessage(msg);
}

void CBaseDlg::OnPaint() {
    if (!IsIconic()) {
        CResizeDlg::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect rc;
    GetClientRect(&rc);
    // Adding 1 rounds up: a 35-pixel area and a 32-pixel icon give (35 - 32 + 1) / 2 = 2.
    const int x = (rc.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rc.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CBaseDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(s_AppIcon); }

// Takes client coordinates. The system runs its move loop inside the SendMessage, which returns
// only when the move has ended.
void CBaseDlg::StartMoveDrag(CPoint point) {
    // From the point of the mouse message that starts it, not from where the
    // cursor is by the time the message is handled: the moves in between
    // would be lost.
    ClientToScreen(&point);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CBaseDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (point.y <= m_nCaptionBandHeight) {
        const int left = s_LeftBorderImg.Width();
        // With a left border of 4, x from 5 to 20 is the icon's spot and starts no move.
        const bool iconSpot = m_bHasIcon && m_bAppWindow && point.x > left && point.x < left + kIconSpotWidth;
        if (!iconSpot && !IsZoomed() && m_bMovable) StartMoveDrag(point);
    }
    CResizeDlg::OnLButtonDown(flags, point);
}

void CBaseDlg::OnMouseMove(UINT flags, CPoint point) {
    // The comparison is exact: with Ctrl, Shift or another button also down, no move starts. Here
    // the whole client area counts, not only the caption band.
    if (flags == MK_LBUTTON && m_bMovable) StartMoveDrag(point);
    CResizeDlg::OnMouseMove(flags, point);
}

void CBaseDlg::OnLButtonUp(UINT flags, CPoint point) {
    ::ReleaseCapture();
    CResizeDlg::OnLButtonUp(flags, point);
}

BOOL CBaseDlg::OnEraseBkgnd(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    NGuiGlobals::GradDraw(dc, rc, kGradientTop, kGradientBottom, false);
    // Has to follow the gradient, which would cover the frame.
    DrawBorderFrame(dc);
    return TRUE;
}

bool CBaseDlg::AllowCancel() { return true; }

bool CBaseDlg::IsStartVisible() { return true; }
