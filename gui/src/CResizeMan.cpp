#include "CResizeMan.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

// The dialog's initial width leaves out what the sizing correction adds back.
constexpr int kDialogWidthAllowance = 4;
// The deferred positioning starts with room for this many windows.
constexpr int kDeferredWindows = 10;
constexpr int kPercentWhole = 100;

// A share of the growth, truncated towards zero, held to the int range
// however far beyond the screen the window grew.
int Share(int base, int growth, int percent) {
    const int64_t v = static_cast<int64_t>(base) + static_cast<int64_t>(growth) * percent / kPercentWhole;
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool IsLeftEdge(long edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool IsTopEdge(long edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }

}  // namespace

CResizeMan::~CResizeMan() {
    for (ItemLayout* item : m_items) delete item;
}

void CResizeMan::InitDialog(HWND hwnd) {
    InitForm(hwnd);
    m_origWidth -= kDialogWidthAllowance;
}

void CResizeMan::InitForm(HWND hwnd) {
    m_hWnd = hwnd;
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    m_origWidth = r.right - r.left;
    m_origHeight = r.bottom - r.top;
}

void CResizeMan::DefineCtrlPos(HWND ctrl, long x, long y, long w, long h) {
    RECT r{};
    if (!ctrl || !::IsWindow(ctrl) || !::GetWindowRect(ctrl, &r)) return;
    if (HWND parent = ::GetParent(ctrl)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    ItemLayout* item = GetItemLayout(ctrl);
    if (!item) {
        item = new ItemLayout;
        m_items.push_back(item);
    }
    item->hWnd = ctrl;
    item->left = r.left;
    item->top = r.top;
    item->width = r.right - r.left;
    item->height = r.bottom - r.top;
    item->xPercent = static_cast<int>(x);
    item->yPercent = static_cast<int>(y);
    item->widthPercent = static_cast<int>(w);
    item->heightPercent = static_cast<int>(h);
}

void CResizeMan::OnSize(int cx, int cy) {
    if (!m_hWnd) return;
    const int dx = cx < m_origWidth ? 0 : cx - m_origWidth;
    const int dy = cy < m_origHeight ? 0 : cy - m_origHeight;
    // One control that is gone would make the whole deferred positioning
    // fail: its record goes before the batch starts.
    auto gone = std::remove_if(m_items.begin(), m_items.end(), [](ItemLayout* item) {
        if (::IsWindow(item->hWnd)) return false;
        delete item;
        return true;
    });
    m_items.erase(gone, m_items.end());
    HDWP batch = ::BeginDeferWindowPos(kDeferredWindows);
    if (!batch) return;
    for (const ItemLayout* item : m_items) {
        batch = ::DeferWindowPos(batch, item->hWnd, nullptr, Share(item->left, dx, item->xPercent),
                                 Share(item->top, dy, item->yPercent), Share(item->width, dx, item->widthPercent),
                                 Share(item->height, dy, item->heightPercent), SWP_NOZORDER | SWP_NOOWNERZORDER);
        if (!batch) return;  // the system freed the batch
    }
    ::EndDeferWindowPos(batch);
}

void CResizeMan::OnSizing(long edge, RECT* rc) {
    if (!m_hWnd || !rc) return;
    const int width = m_origWidth + kDialogWidthAllowance;
    if (rc->right - rc->left != width) {
        if (IsLeftEdge(edge)) rc->left = rc->right - width;
        else rc->right = rc->left + width;
    }
    if (rc->bottom - rc->top < m_origHeight) {
        if (IsTopEdge(edge)) rc->top = rc->bottom - m_origHeight;
        else rc->bottom = rc->top + m_origHeight;
    }
}

void CResizeMan::GetOrigSize(POINT* size) const {
    if (!size) return;
    size->x = m_origWidth;
    size->y = m_origHeight;
}

void CResizeMan::OffsetDlgOrigSize(int dx, int dy) {
    m_origWidth += dx;
    m_origHeight += dy;
}

ItemLayout* CResizeMan::GetItemLayout(HWND ctrl) {
    for (ItemLayout* item : m_items)
        if (item->hWnd == ctrl) return item;
    return nullptr;
}

void CResizeMan::SetItemLayout(ItemLayout* layout) {
    if (!layout) return;
    const ItemLayout copy = *layout;
    for (ItemLayout* item : m_items)
        if (item->hWnd == copy.hWnd) *item = copy;
}

void CResizeMan::ChangeCtrlTop(HWND ctrl) {
    ItemLayout* item = GetItemLayout(ctrl);
    RECT r{};
    if (!item || !::GetWindowRect(ctrl, &r)) return;
    if (HWND parent = ::GetParent(ctrl)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    item->top = r.top;
}

void CResizeMan::UpdateExpandCollapseItem(HWND ctrl, int delta, bool expand) {
    if (ItemLayout* item = GetItemLayout(ctrl)) item->height += expand ? delta : -delta;
}

void CResizeMan::UpdateShowIEControlItem(HWND ctrl, int delta, bool show) {
    if (ItemLayout* item = GetItemLayout(ctrl)) item->height += show ? -delta : delta;
}
