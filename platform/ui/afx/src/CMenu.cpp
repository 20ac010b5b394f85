/*
 * Pairs HMENU handles with CMenu objects and forwards menu operations to Win32. Attach records an
 * object in a process-wide map guarded by a mutex, and Detach or the destructor takes it out.
 * FromHandle prefers that object and otherwise creates a temporary wrapper in a per-thread map,
 * which DeleteTempMap empties. Creation and loading go through Attach, destruction through Detach.
 */
#include "platform/ui/afx/CMenu.h"

#include <mutex>
#include <unordered_map>

#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CWnd.h"

namespace {

struct Maps {
    std::mutex lock;
    std::unordered_map<HMENU, CMenu*> permanent;
};

Maps& TheMaps() {
    // Not being freed, the map is still there for CMenu objects that are destroyed during process
    // exit.
    static auto* m = new Maps;  // lives until the process ends
    return *m;
}

// Each thread has its own map, so no lock is needed; FromHandle creates it on first use.
thread_local std::unordered_map<HMENU, CMenu*>* t_temporaries = nullptr;

}  // namespace

CMenu::~CMenu() {
    // Removes the map entry only; DestroyMenu is what destroys the handle. The comparison with
    // this matters when two objects attached the same handle: the later one holds the entry, and
    // the earlier one must not erase it.
    if (m_hMenu != nullptr && !m_temporary) {
        Maps& m = TheMaps();
        std::lock_guard<std::mutex> g(m.lock);
        auto it = m.permanent.find(m_hMenu);
        if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
    }
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.permanent.find(menu);
    return it != m.permanent.end() ? it->second : nullptr;
}

// MF_BYCOMMAND also searches submenus, and -1 means the id is absent. If several menus contain the
// id, the map's unspecified order decides which one is returned.
CMenu* CMenu::FindPermanentWithItem(UINT id) {
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    for (auto& [h, menu] : m.permanent)
        if (::GetMenuState(h, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) return menu;
    return nullptr;
}

// A temporary wrapper lasts until DeleteTempMap runs on this thread, so callers must not keep the
// pointer beyond that.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (menu == nullptr) return nullptr;
    if (CMenu* p = FromHandlePermanent(menu)) return p;
    if (!t_temporaries) t_temporaries = new std::unordered_map<HMENU, CMenu*>;
    CMenu*& slot = (*t_temporaries)[menu];
    if (!slot) {
        slot = new CMenu;
        slot->m_hMenu = menu;
        slot->m_temporary = true;
    }
    return slot;
}

void CMenu::DeleteTempMap() {
    if (!t_temporaries) return;
    for (auto& [h, menu] : *t_temporaries) {
        // With a null handle, the destructor leaves the permanent map alone.
        menu->m_hMenu = nullptr;
        delete menu;
    }
    t_temporaries->clear();
}

BOOL CMenu::Attach(HMENU menu) {
    // Refusing null turns a failed CreateMenu or LoadMenuW call into FALSE without further checks.
    // An object that already holds a menu must be detached first.
    if (menu == nullptr || m_hMenu != nullptr) return FALSE;
    m_hMenu = menu;
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    m.permanent[menu] = this;
    return TRUE;
}

// Hands the handle back to the caller without destroying it, leaving this object ready for another
// Attach.
HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    if (menu != nullptr) {
        Maps& m = TheMaps();
        std::lock_guard<std::mutex> g(m.lock);
        auto it = m.permanent.find(menu);
        if (it != m.permanent.end() && it->second == this) m.permanent.erase(it);
    }
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }
BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name)); }
BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    // Detach runs first, so the map entry is gone before the system can reuse the handle value.
    return ::DestroyMenu(Detach());
}

// An item without a submenu gives a null handle, which FromHandle turns into a null pointer.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
// The -1 that signals failure becomes 0xFFFFFFFF here.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
int CMenu::GetMenuString(UINT item, LPWSTR text, int size, UINT flags) const {
    return ::GetMenuStringW(m_hMenu, item, text, size, flags);
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
// With MF_POPUP in the flags, id carries a submenu's HMENU instead of a command.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
// Also destroys a submenu that the item opens; RemoveMenu leaves that submenu alive for reuse.
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable));
}
UINT CMenu::CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}
// The caller must fill in cbSize and fMask beforehand. Note that the Win32 call takes byPosition
// before the structure.
BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFOW info, BOOL byPosition) {
    return ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
}
BOOL CMenu::SetMenuItemInfo(UINT item, LPCMENUITEMINFOW info, BOOL byPosition) {
    return ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
}
// Coordinates are screen coordinates. With TPM_RETURNCMD the result is the chosen command id, not
// just TRUE or FALSE.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr, rect);
}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
