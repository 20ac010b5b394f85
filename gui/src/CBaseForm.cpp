#include "CBaseForm.h"

#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/AfxResources.h"

namespace {

constexpr COLORREF kGradientTop = 0xFFFFFF;
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN;

// Whether the template is there and made for a child window: a page is never
// made from a popup dialog's template.
bool IsChildTemplate(LPCWSTR name) {
    HINSTANCE instance = AfxFindResourceHandle(name, RT_DIALOG);
    HRSRC found = ::FindResourceW(instance, name, RT_DIALOG);
    if (!found) return false;
    const DWORD size = ::SizeofResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, found)));
    // The header is enough here; the whole template is checked where it is made.
    DWORD style = 0;
    if (!bytes || !zuvo::ui::ReadDialogTemplateStyle(bytes, size, style)) return false;
    return (style & WS_CHILD) != 0 && (style & WS_POPUP) == 0;
}

}  // namespace

IMPLEMENT_DYNCREATE(CBaseForm, CResizeForm)

BEGIN_MESSAGE_MAP(CBaseForm, CResizeForm)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(CBaseForm::CMD_ENTER, &CBaseForm::OnEnterPressed)
END_MESSAGE_MAP()

CBaseForm::CBaseForm(UINT templateId, UINT bottomBitmapId, COLORREF backColour)
    : CResizeForm(templateId), m_BackColor(backColour) {
    if (bottomBitmapId != 0) m_BottomBitmap.LoadBitmapW(bottomBitmapId);
}

CBaseForm::~CBaseForm() = default;

BOOL CBaseForm::Create(CWnd* parent, const CRect& rc) {
    if (!m_lpszTemplateName || !parent || !parent->GetSafeHwnd() || !IsChildTemplate(m_lpszTemplateName)) return FALSE;
    // The tooltip control is made with the page's first tip: most pages have
    // none, and a dialog of several pages would make a window for each.
    return CResizeForm::Create(nullptr, nullptr, WS_CHILD, rc, parent, 0, nullptr);
}

void CBaseForm::SetBackColor(COLORREF colour) { m_BackColor = colour; }

void CBaseForm::SetGradColor(COLORREF colour) { m_GradColor = colour; }

void CBaseForm::EnableAllControls(BOOL enable, HWND except) {
    if (!m_hWnd) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (child != except) ::EnableWindow(child, enable);
    RedrawWindow(nullptr, nullptr, kRedrawAll);
}

void CBaseForm::SubClass(CWnd& ctrl, UINT ctrlId) {
    if (!m_hWnd || !::GetDlgItem(m_hWnd, static_cast<int>(ctrlId))) return;
    ctrl.SubclassDlgItem(ctrlId, this);
}

void CBaseForm::SetToolTipText(CWnd& ctrl, const WCHAR* text) {
    if (!m_hWnd || !ctrl.m_hWnd) return;
    if (m_ToolTip.m_hWnd) m_ToolTip.AddTool(&ctrl, text);
    else m_PendingTips.emplace_back(ctrl.m_hWnd, CString(text));
}

void CBaseForm::MakeToolTip() {
    if (m_ToolTip.m_hWnd || m_PendingTips.empty() || !m_hWnd) return;
    if (!m_ToolTip.Create(this)) return;
    m_ToolTip.Activate(TRUE);
    m_ToolTip.SetMaxTipWidth(MAX_TIP_WIDTH);
    for (const auto& [ctrl, text] : m_PendingTips)
        if (::IsWindow(ctrl)) m_ToolTip.AddTool(CWnd::FromHandle(ctrl), text.GetString());
    m_PendingTips.clear();
}

void CBaseForm::SetToolTipText(CWnd& ctrl, UINT stringId) {
    const CString text = NResMan::LoadResString(stringId);
    SetToolTipText(ctrl, text.GetString());
}

CRect CBaseForm::GetCtrlRect(CWnd& ctrl) {
    CRect rc;
    if (!ctrl.m_hWnd || !m_hWnd) return rc;
    ctrl.GetWindowRect(&rc);
    ScreenToClient(&rc);
    return rc;
}

void CBaseForm::LeaveByTab(bool backward) {
    CWnd* holder = GetParent();
    HWND focus = ::GetFocus();
    // The focus may have gone elsewhere since the key (a click, a closed page).
    if (!holder || !m_hWnd || !focus || !::IsChild(m_hWnd, focus)) return;
    // The holder's tab order holds the page's stops in the page's place:
    // walk past them to the first stop that is not the page's.
    HWND at = focus, first = nullptr;
    for (;;) {
        at = ::GetNextDlgTabItem(holder->m_hWnd, at, backward ? TRUE : FALSE);
        // Round the whole order: nothing outside the page takes the focus.
        if (!at || at == focus || at == first) return;
        if (!::IsChild(m_hWnd, at)) break;
        if (!first) first = at;
    }
    holder->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(at), TRUE);
}

void CBaseForm::SaveChanges() {}

bool CBaseForm::VerifyData(CString&) { return true; }

void CBaseForm::EscapePressed() {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

void CBaseForm::OnEnterPressed() {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, CMD_ENTER, 0);
}

void CBaseForm::OnLButtonDown(UINT flags, CPoint point) {
    // A press on a free spot drags the window that holds the form.
    if (CWnd* parent = GetParent()) {
        CPoint screen = point;
        ClientToScreen(&screen);
        parent->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        return;
    }
    CResizeForm::OnLButtonDown(flags, point);
}

BOOL CBaseForm::OnEraseBkgnd(CDC* dc) {
    if (!dc) return FALSE;
    CRect client;
    GetClientRect(&client);
    if (m_GradColor != 0) NGuiGlobals::GradDraw(dc, client, kGradientTop, m_GradColor, false);
    else dc->FillSolidRect(&client, m_BackColor);
    if (m_BottomBitmap.IsValid()) m_BottomBitmap.Draw(dc, client.left, client.bottom - m_BottomBitmap.Height());
    return TRUE;
}

void CBaseForm::OnDraw(CDC* dc) {
    m_bFirstDraw = false;
    CResizeForm::OnDraw(dc);
}

BOOL CBaseForm::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    // A tip can show only once the mouse is over the page.
    if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) MakeToolTip();
    if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(msg);
    // Keys reach a page only while it is shown and enabled.
    const bool live = m_hWnd && ::IsWindowVisible(m_hWnd) && ::IsWindowEnabled(m_hWnd);
    if (live && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) EscapePressed();
    if (live && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(m_hWnd, focus)) {
            // The same direction the dialog manager moves the focus in.
            const bool backward = ::GetKeyState(VK_SHIFT) < 0;
            HWND next = ::GetNextDlgTabItem(m_hWnd, focus, backward ? TRUE : FALSE);
            bool wrapped = next == focus;  // the page's only tab stop
            if (next && next != focus) {
                RECT from{}, to{};
                ::GetWindowRect(focus, &from);
                ::GetWindowRect(next, &to);
                // The order wrapped when the next stop lies higher up (lower
                // down, going backwards).
                wrapped = backward ? to.top > from.top : to.top < from.top;
            }
            if (wrapped)
                if (CWnd* parent = GetParent())
                    parent->PostMessage(WM_FORM_TAB, reinterpret_cast<WPARAM>(this),
                                        backward ? TAB_BACKWARD : TAB_FORWARD);
        }
    }
    return CResizeForm::PreTranslateMessage(msg);
}

void CBaseForm::PostNcDestroy() { m_PendingTips.clear(); }
