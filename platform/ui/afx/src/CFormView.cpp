/*
 * Builds a child window from a dialog template and gives it runtime class data, keyboard handling
 * and painting. Create copies the template, rewrites its style words and passes the copy through
 * CreateJoined to MakeForm; it then places the window, calls OnInitialUpdate and shows it if
 * asked. Later, messages arrive through PreTranslateMessage and WindowProc, which falls back to
 * OnDraw for painting that the message map leaves alone.
 */
#include "platform/ui/afx/CFormView.h"

#include "AfxState.h"
#include "platform/ui/CDC.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/AfxResources.h"

CRuntimeClass CObject::classCObject_ = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
CRuntimeClass* CObject::GetThisClass() { return &classCObject_; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject_; }

// The framework's window classes as their runtime classes' bases.
CRuntimeClass* CWndRuntimeClass() {
    static CRuntimeClass c = {"CWnd", static_cast<int>(sizeof(CWnd)), 0xFFFF, nullptr, &CObject::GetThisClass};
    return &c;
}

CRuntimeClass CFormView::classCFormView = {"CFormView", static_cast<int>(sizeof(CFormView)), 0xFFFF, nullptr,
                                           &CWndRuntimeClass};
CRuntimeClass* CFormView::GetThisClass() { return &CFormView::classCFormView; }
CRuntimeClass* CFormView::GetRuntimeClass() const { return &CFormView::classCFormView; }

CFormView::CFormView(UINT templateId) : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId) {}
CFormView::CFormView(LPCWSTR templateName) : m_lpszTemplateName(templateName) {}

namespace {

// Carries Create's data through the untyped context pointer to MakeForm. It is a local of Create,
// so the pointer is good only until Create returns.
struct FormArgs {
    HINSTANCE instance;
    std::vector<BYTE> bytes;
    HWND parent;
};

HWND MakeForm(void* context) {
    auto* a = static_cast<FormArgs*>(context);
    return ::CreateDialogIndirectParamW(a->instance, reinterpret_cast<LPCDLGTEMPLATEW>(a->bytes.data()), a->parent,
                                        nullptr, 0);
}

// Sets the style words of a template copy (plain or extended form).
void SetStyles(std::vector<BYTE>& t, DWORD style, DWORD exStyle) {
    // Writes the value low byte first, one byte at a time, so the offset needs no alignment.
    auto put = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) t[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xff);
    };
    // An extended template starts with version 1 and signature 0xFFFF, and keeps exStyle at 8 and
    // style at 12. A plain one has style at 0 and exStyle at 4. A copy too short for its form is
    // left unchanged.
    const bool extended = t.size() >= 4 && t[0] == 1 && t[1] == 0 && t[2] == 0xff && t[3] == 0xff;
    if (extended && t.size() >= 16) {
        put(8, exStyle);
        put(12, style);
    } else if (!extended && t.size() >= 8) {
        put(0, style);
        put(4, exStyle);
    }
}

// Reads without a size test: the caller must supply at least 8 bytes of a plain template or 16 of
// an extended one.
DWORD StyleOf(const std::vector<BYTE>& t, bool ex) {
    auto get = [&](size_t at) {
        return static_cast<DWORD>(t[at]) | static_cast<DWORD>(t[at + 1]) << 8 | static_cast<DWORD>(t[at + 2]) << 16 |
               static_cast<DWORD>(t[at + 3]) << 24;
    };
    const bool extended = t[0] == 1 && t[1] == 0 && t[2] == 0xff && t[3] == 0xff;
    return extended ? get(ex ? 8 : 12) : get(ex ? 4 : 0);
}

}  // namespace

BOOL CFormView::Create(LPCWSTR, LPCWSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    if (m_hWnd != nullptr || parent == nullptr) return FALSE;
    HINSTANCE instance = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    HRSRC r = ::FindResourceW(instance, m_lpszTemplateName, RT_DIALOG);
    if (r == nullptr) return FALSE;
    DWORD size = ::SizeofResource(instance, r);
    const auto* p = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, r)));
    zuvo::ui::DialogLayout layout;
    if (p == nullptr || !zuvo::ui::ReadDialogTemplate(p, size, layout)) return FALSE;
    // The resource memory is read-only, so the styles are changed in this copy.
    FormArgs args{instance, std::vector<BYTE>(p, p + size), parent->m_hWnd};
    // A child in the place asked, with the style asked (never a caption or frame).
    DWORD tplStyle = StyleOf(args.bytes, false), tplEx = StyleOf(args.bytes, true);
    // The low word holds the dialog's own DS_ bits; masking drops the template's WS_ bits. A
    // template style of 0x80C00040 leaves 0x0040, and DS_CONTROL with WS_CHILD makes it
    // 0x40000440.
    DWORD newStyle = (tplStyle & 0xffffu & ~(DS_MODALFRAME | DS_CENTER)) | DS_CONTROL | WS_CHILD |
                     (style & (WS_VISIBLE | WS_DISABLED | WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP |
                               WS_GROUP | WS_VSCROLL | WS_HSCROLL));
    // WS_VISIBLE is held back so that the window appears only after it has been placed and
    // OnInitialUpdate has run. WS_EX_CONTROLPARENT lets tabbing reach the form's controls.
    SetStyles(args.bytes, newStyle & ~WS_VISIBLE, tplEx | WS_EX_CONTROLPARENT);
    if (zuvo::afx::CreateJoined(this, &MakeForm, &args) == nullptr) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(id));
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    OnInitialUpdate();
    if (style & WS_VISIBLE) ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    return TRUE;
}

void CFormView::OnInitialUpdate() {}
void CFormView::OnDraw(CDC*) {}

BOOL CFormView::PreTranslateMessage(MSG* msg) {
    // Only keyboard messages go to the dialog handling. TRUE means the message has already been
    // dealt with and must not be dispatched again.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd != nullptr)
        return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

LRESULT CFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The message map first (a form may paint itself), else OnDraw.
        LRESULT result = 0;
        if (OnWndMsg(message, wParam, lParam, &result)) return result;
        // CPaintDC validates the update region, so painting ends even when OnDraw draws nothing.
        CPaintDC dc(this);
        OnDraw(&dc);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
