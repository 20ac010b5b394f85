#include "platform/ui/afx/CDialog.h"

#include "AfxState.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CWinThread.h"

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
}

INT_PTR CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    return dlg != nullptr ? dlg->OnInitDialog() : TRUE;
}

namespace {

struct MakeArgs {
    HINSTANCE instance;
    LPCDLGTEMPLATEW dlgTemplate;
    HWND parent;
    DLGPROC proc;
};

HWND MakeDialog(void* context) {
    auto* a = static_cast<MakeArgs*>(context);
    return ::CreateDialogIndirectParamW(a->instance, a->dlgTemplate, a->parent, a->proc, 0);
}

}  // namespace

BOOL CDialog::CreateFrom(LPCWSTR name, LPCDLGTEMPLATEW dlgTemplate, HWND parent) {
    HINSTANCE instance = AfxGetResourceHandle();
    if (dlgTemplate == nullptr) {
        instance = AfxFindResourceHandle(name, RT_DIALOG);
        HRSRC r = ::FindResourceW(instance, name, RT_DIALOG);
        if (r == nullptr) return FALSE;
        DWORD size = ::SizeofResource(instance, r);
        dlgTemplate = static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(instance, r)));
        zuvo::ui::DialogLayout layout;
        // The resource's size bounds the reading; the indirect call then reads the same bytes.
        if (dlgTemplate == nullptr || !zuvo::ui::ReadDialogTemplate(dlgTemplate, size, layout)) return FALSE;
    }
    MakeArgs args{instance, dlgTemplate, parent, &CDialog::DialogProc};
    return zuvo::afx::CreateJoined(this, &MakeDialog, &args) != nullptr ? TRUE : FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEW(templateId), parent); }

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
    m_lpszTemplateName = templateName;
    if (parent != nullptr) m_pParentWnd = parent;
    return CreateFrom(templateName, nullptr, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dlgTemplate, CWnd* parent) {
    if (parent != nullptr) m_pParentWnd = parent;
    return CreateFrom(nullptr, dlgTemplate, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal() {
    HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr)
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this) parent = main->m_hWnd;
    HWND top = parent != nullptr ? ::GetAncestor(parent, GA_ROOT) : nullptr;
    const bool enableTop = top != nullptr && ::IsWindowEnabled(top);
    if (enableTop) ::EnableWindow(top, FALSE);
    m_continueModal = true;
    m_nModalResult = -1;
    if (!CreateFrom(m_lpszTemplateName, nullptr, top)) {
        m_continueModal = false;
        if (enableTop) ::EnableWindow(top, TRUE);
        return -1;
    }
    if (m_continueModal) {
        DWORD flags = MLF_SHOWONIDLE;
        if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
        RunModalLoop(flags);
    }
    if (m_hWnd != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (enableTop) ::EnableWindow(top, TRUE);
    if (top != nullptr && ::IsWindow(top)) ::SetActiveWindow(top);
    if (m_hWnd != nullptr) DestroyWindow();
    return m_nModalResult;
}

int CDialog::RunModalLoop(DWORD flags) {
    bool idle = true;
    LONG idleCount = 0;
    bool showIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND parent = ::GetWindow(m_hWnd, GW_OWNER);
    m_continueModal = true;
    MSG msg;
    for (;;) {
        while (idle && m_continueModal && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showIdle) {
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
                ::UpdateWindow(m_hWnd);
                showIdle = false;
            }
            if (!(flags & MLF_NOIDLEMSG) && parent != nullptr)
                ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
            if ((flags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
        }
        if (!m_continueModal) break;
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            // The loop outside ends too: the quit goes on to it with its code.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            m_continueModal = false;
            break;
        }
        CWinThread* thread = AfxGetThread();
        BOOL taken = thread != nullptr ? thread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg);
        if (!taken) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (!m_continueModal || m_hWnd == nullptr) break;
        if (showIdle && (msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYDOWN)) {
            ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            showIdle = false;
        }
        if (msg.message != WM_PAINT && msg.message != WM_TIMER) {
            idle = true;
            idleCount = 0;
        }
    }
    m_continueModal = false;
    return m_nModalResult;
}

void CDialog::EndModalLoop(int result) {
    m_nModalResult = result;
    if (m_continueModal) {
        m_continueModal = false;
        // Wakes the loop when it waits for a message.
        if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

void CDialog::EndDialog(int result) {
    if (m_continueModal) EndModalLoop(result);
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd != nullptr)
        return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}
