#include "platform/ui/afx/CToolTipCtrl.h"

namespace {

// A whole-window tool names the window itself (TTF_IDISHWND) and belongs to its parent.
TTTOOLINFOW ToolFor(CWnd* wnd, LPCRECT rect, UINT_PTR toolId) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    HWND target = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (rect == nullptr && toolId == 0) {
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = target ? ::GetParent(target) : nullptr;
        if (ti.hwnd == nullptr) ti.hwnd = target;
        ti.uId = reinterpret_cast<UINT_PTR>(target);
    } else {
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = target;
        ti.uId = toolId;
        if (rect) ti.rect = *rect;
    }
    return ti;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                          parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate)); }
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR toolId) {
    TTTOOLINFOW ti = ToolFor(wnd, rect, toolId);
    ti.lpszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}
BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR toolId) {
    CString text;
    if (textId != 0) text.LoadString(textId);
    return AddTool(wnd, textId == 0 ? LPSTR_TEXTCALLBACKW : static_cast<LPCWSTR>(text), rect, toolId);
}
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
    TTTOOLINFOW ti = ToolFor(wnd, nullptr, toolId);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
void CToolTipCtrl::SetDelayTime(UINT which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId) {
    TTTOOLINFOW ti = ToolFor(wnd, nullptr, toolId);
    ti.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
