#include "CDialogBox.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "CFrameDlg.h"
#include "NGuiGlobals.h"
#include "NPlatformGlobals.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

// A dialog to the left of its rectangle when it fits there; otherwise to its
// right, or this far into it when the main window fills the screen.
constexpr int kInsideMaximisedFrame = 20;
constexpr DWORD kAnimateMs = 1000;

// The blocks handed out by CDialogBox's operator new that no dialog has
// claimed yet, and every dialog alive: a close-all walk reaches a dialog
// only while it lives, so one that went meanwhile is never touched twice.
struct DialogRegistry {
    std::mutex lock;
    std::map<const char*, std::size_t> unclaimed;
    std::set<const CDialogBox*> alive;
};

DialogRegistry& Registry() {
    static DialogRegistry* registry = new DialogRegistry;  // outlives every static dialog
    return *registry;
}

bool IsAlive(const CDialogBox* dlg) {
    DialogRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.alive.count(dlg) != 0;
}

// False while a close-all walk runs: dialogs destroyed meanwhile leave the
// list to the walk.
bool s_listUpkeep = true;

void RemoveFirst(CPtrArray& list, const void* item) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        if (list.GetAt(i) == item) {
            list.RemoveAt(i);
            return;
        }
    }
}

std::vector<CDialogBox*> Snapshot(const CPtrArray& list) {
    std::vector<CDialogBox*> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(static_cast<CDialogBox*>(list.GetAt(i)));
    return out;
}

}  // namespace

CPtrArray CDialogBox::m_OpenDlgs;
CWnd* CDialogBox::sCurrDlg = nullptr;

BEGIN_MESSAGE_MAP(CDialogBox, CBaseDlg)
    ON_WM_ERASEBKGND()
    ON_WM_NCDESTROY()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void* CDialogBox::operator new(std::size_t size) {
    void* p = ::operator new(size);
    DialogRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.unclaimed[static_cast<const char*>(p)] = size;
    return p;
}

void CDialogBox::operator delete(void* p) noexcept {
    if (!p) return;
    {
        DialogRegistry& r = Registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.unclaimed.erase(static_cast<const char*>(p));  // a constructor that threw
    }
    ::operator delete(p);
}

CDialogBox::CDialogBox(UINT templateId, CWnd* parent, UINT bottomBitmapId)
    : CBaseDlg(templateId, parent, false, false), m_nTemplateId(templateId) {
    if (bottomBitmapId != 0) m_BottomBitmap.LoadBitmapW(bottomBitmapId);
    DialogRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    // A block from our operator new that holds this object: made with new.
    const char* self = reinterpret_cast<const char*>(this);
    auto it = r.unclaimed.upper_bound(self);
    if (it != r.unclaimed.begin()) {
        --it;
        if (self < it->first + it->second) {
            m_bMadeWithNew = true;
            r.unclaimed.erase(it);
        }
    }
    r.alive.insert(this);
}

CDialogBox::~CDialogBox() {
    // The window goes while this object can still hear it; no self-deletion then.
    m_bDestroying = true;
    if (m_hWnd) DestroyWindow();
    {
        DialogRegistry& r = Registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.alive.erase(this);
    }
    if (s_listUpkeep) RemoveFirst(m_OpenDlgs, this);
    if (sCurrDlg == this) sCurrDlg = m_pPrevCurrDlg;
}

INT_PTR CDialogBox::DoModal() {
    if (m_bTrackCurrent) {
        m_pPrevCurrDlg = sCurrDlg;
        sCurrDlg = this;
    }
    const INT_PTR result = CBaseDlg::DoModal();
    if (m_bTrackCurrent) {
        sCurrDlg = m_pPrevCurrDlg;
        m_pPrevCurrDlg = nullptr;
    }
    return result;
}

BOOL CDialogBox::Create(CWnd* parent) {
    if (m_nTemplateId == 0) return FALSE;
    if (m_hWnd) return TRUE;  // open already
    if (!CBaseDlg::Create(m_nTemplateId, parent)) return FALSE;
    m_bModeless = true;
    return TRUE;
}

BOOL CDialogBox::Create(UINT templateId, CWnd* parent) { return CBaseDlg::Create(templateId, parent); }

BOOL CDialogBox::Create(LPCWSTR templateName, CWnd* parent) { return CBaseDlg::Create(templateName, parent); }

BOOL CDialogBox::DoModless(CWnd* parent) {
    if (m_nTemplateId == 0) return FALSE;
    if (m_hWnd) return TRUE;
    m_bAppWindow = true;
    m_bHasIcon = false;
    m_hIcon = s_AppIcon;
    if (!CBaseDlg::Create(m_nTemplateId, parent)) return FALSE;
    ShowWindow(SW_SHOW);
    m_bModeless = true;
    return TRUE;
}

void CDialogBox::AnimateDialog() {
    if (m_hWnd) ::AnimateWindow(m_hWnd, kAnimateMs, AW_ACTIVATE | AW_BLEND);
}

void CDialogBox::SetBackColor(COLORREF colour) { m_BackColor = colour; }

BOOL CDialogBox::OnInitDialog() {
    CBaseDlg::OnInitDialog();
    SetWindowText(NPlatformGlobals::APP_NAME);
    m_OpenDlgs.Add(this);
    return TRUE;
}

void CDialogBox::OnDestroy() {
    CBaseDlg::OnDestroy();
    if (s_listUpkeep) RemoveFirst(m_OpenDlgs, this);
}

void CDialogBox::OnNcDestroy() {
    const bool deleteSelf = m_bModeless && m_bMadeWithNew && !m_bDestroying;
    m_bModeless = false;
    CBaseDlg::OnNcDestroy();
    if (deleteSelf) delete this;
}

BOOL CDialogBox::OnEraseBkgnd(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, m_BackColor);
    DrawBorderFrame(dc);
    if (m_BottomBitmap.Width() > 0 && m_BottomBitmap.Height() > 0)
        m_BottomBitmap.Draw(dc, rc.left, rc.bottom - m_BottomBitmap.Height());
    return TRUE;
}

void CDialogBox::PositionAtRect(const CRect& rc) {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    int x = rc.right;
    if (rc.left > width) x = rc.left - width;
    else if (NGuiGlobals::p_gFrameDlg && NGuiGlobals::p_gFrameDlg->GetSafeHwnd() &&
             NGuiGlobals::p_gFrameDlg->IsZoomed())
        x = rc.left + kInsideMaximisedFrame;
    // On a small screen the side chosen may leave the dialog partly off it:
    // it then goes as near to there as the work area allows.
    CRect window;
    GetWindowRect(&window);
    const CPoint at = OnWorkArea(x, rc.top, window.Width(), window.Height());
    SetWindowPos(&wndTop, at.x, at.y, 0, 0, SWP_NOSIZE);
}

CPoint CDialogBox::OnWorkArea(int x, int y, int width, int height) {
    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top)
        return CPoint(x, y);
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    return CPoint(x, y);
}

void CDialogBox::CloseAllModelessDlgs() {
    s_listUpkeep = false;
    while (m_OpenDlgs.GetSize() > 0) {
        auto* dlg = static_cast<CDialogBox*>(m_OpenDlgs.GetAt(0));
        m_OpenDlgs.RemoveAt(0);
        // A dialog may have gone while an earlier one was closed.
        if (!IsAlive(dlg) || !dlg->m_bModeless) continue;
        if (dlg->m_bMadeWithNew) delete dlg;
        else dlg->DestroyWindow();
    }
    m_OpenDlgs.RemoveAll();
    s_listUpkeep = true;
}

void CDialogBox::CloseAllModalDlgs() {
    s_listUpkeep = false;
    std::vector<CDialogBox*> open = Snapshot(m_OpenDlgs);
    // The innermost run first.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (IsAlive(*it) && !(*it)->m_bModeless && (*it)->m_hWnd) (*it)->EndDialog(IDCANCEL);
    s_listUpkeep = true;
}

void CDialogBox::HideAllDlgs() {
    for (CDialogBox* dlg : Snapshot(m_OpenDlgs))
        if (IsAlive(dlg) && dlg->m_hWnd) dlg->ShowWindow(SW_HIDE);
}
