// The framework's tooltips for a window's areas: one thread-wide tooltip
// control holding the tool under the mouse.
#include "AfxState.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/afx/CWnd.h"

using zuvo::afx::State;

// Shows tips through one tooltip window kept in State(). FilterToolTipMessage drops everything
// until m_toolTips is set; then it asks OnToolHitTest what lies under the mouse, swaps the
// registered tool if that changed, and relays the message.
BOOL CWnd::EnableToolTips(BOOL enable) {
    const bool was = m_toolTips;
    m_toolTips = enable != FALSE;
    return was ? TRUE : FALSE;
}

// Answers the child's control id, or -1 for no tool; children with id 0 or -1 count as none. A
// null info asks for the id alone.
INT_PTR CWnd::OnToolHitTest(CPoint point, TTTOOLINFOW* info) const {
    HWND child = ::ChildWindowFromPoint(m_hWnd, POINT{point.x, point.y});
    if (child == nullptr || child == m_hWnd) return -1;
    const int id = ::GetDlgCtrlID(child);
    if (id == 0 || id == -1) return -1;
    if (info != nullptr) {
        info->uFlags = TTF_IDISHWND;
        info->hwnd = m_hWnd;
        info->uId = reinterpret_cast<UINT_PTR>(child);
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return id;
}

void CWnd::FilterToolTipMessage(MSG* msg) {
    if (msg == nullptr || !m_toolTips) return;
    const UINT m = msg->message;
    const bool mouse = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN;
    if (!mouse) return;
    auto& state = State();
    // The kept handle can outlive its window, which goes when its owner is destroyed. Resetting
    // toolHit stops a delete being sent for a tool the new window never had.
    if (state.toolTip == nullptr || !::IsWindow(state.toolTip)) {
        state.toolTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                          ::GetAncestor(m_hWnd, GA_ROOT), nullptr, nullptr, nullptr);
        state.toolHit = -1;
        state.toolOwner = nullptr;
        if (state.toolTip == nullptr) return;
    }
    // The mouse in this window's client coordinates.
    POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    // Nonclient messages carry screen coordinates; the others are mapped from msg->hwnd, which may
    // be a child.
    if (m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN) ::ScreenToClient(m_hWnd, &pt);
    else ::MapWindowPoints(msg->hwnd, m_hWnd, &pt, 1);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    const INT_PTR hit = OnToolHitTest(CPoint(pt.x, pt.y), &info);
    // The owner is compared too, since two windows can have children with the same id.
    if (hit != state.toolHit || state.toolOwner != m_hWnd) {
        // One tool at a time: the one under the mouse.
        if (state.toolHit != -1) {
            TTTOOLINFOW old{};
            old.cbSize = sizeof old;
            old.hwnd = state.toolHwnd;
            old.uId = state.toolId;
            ::SendMessageW(state.toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&old));
        }
        state.toolHit = hit;
        state.toolOwner = m_hWnd;
        if (hit != -1) {
            if (info.hwnd == nullptr) info.hwnd = m_hWnd;
            if (!(info.uFlags & TTF_IDISHWND) && info.uId == 0) info.uId = static_cast<UINT_PTR>(hit);
            info.uFlags &= ~TTF_SUBCLASS;  // every message comes through here
            ::SendMessageW(state.toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
            // Kept because a later TTM_DELTOOLW finds the tool by this pair.
            state.toolHwnd = info.hwnd;
            state.toolId = info.uId;
        }
    }
    // The tool is found by the window and point the tooltip gets.
    MSG relayed = *msg;
    // A rectangle tool is matched by window and client point, so both are rewritten to suit
    // info.hwnd.
    if (hit != -1 && !(info.uFlags & TTF_IDISHWND)) {
        relayed.hwnd = info.hwnd;
        POINT at = pt;
        if (info.hwnd != m_hWnd) ::MapWindowPoints(m_hWnd, info.hwnd, &at, 1);
        relayed.message = (m == WM_NCMOUSEMOVE) ? WM_MOUSEMOVE : m;
        relayed.lParam = MAKELPARAM(at.x, at.y);
    } else if (hit != -1) {
        // With TTF_IDISHWND, uId is the tool's own window handle.
        relayed.hwnd = reinterpret_cast<HWND>(info.uId);
    }
    ::SendMessageW(state.toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}
