// Building, editing and loading menus.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "MenuData.h"
#include "platform/WinError.h"

namespace zuvo::ui::menu {

namespace {

std::unordered_map<HMENU, std::unique_ptr<Menu>>& Menus() {
    static auto* m = new std::unordered_map<HMENU, std::unique_ptr<Menu>>;  // lives until the process ends
    return *m;
}

HMENU Make(bool popup) {
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    auto handle = reinterpret_cast<HMENU>(menu.get());
    std::lock_guard<std::mutex> g(Lock());
    Menus()[handle] = std::move(menu);
    return handle;
}

Item* FindById(HMENU handle, UINT id, Menu** owner, size_t* index, int depth) {
    Menu* m = Find(handle);
    if (!m || depth > 32) return nullptr;
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (!it.sub && it.id == id) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
    }
    for (Item& it : m->items)
        if (it.sub)
            if (Item* found = FindById(it.sub, id, owner, index, depth + 1)) return found;
    // A submenu item is found by its submenu's handle as its command.
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == id) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &m->items[i];
        }
    }
    return nullptr;
}

// Under the lock: destroys a menu and its submenus.
void DestroyLocked(HMENU handle, int depth) {
    auto it = Menus().find(handle);
    if (it == Menus().end() || depth > 32) return;
    std::unique_ptr<Menu> m = std::move(it->second);
    Menus().erase(it);
    for (Item& item : m->items)
        if (item.sub) DestroyLocked(item.sub, depth + 1);
}

// An item from the flags of InsertMenu, AppendMenu and ModifyMenu.
Item FromFlags(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    Item item;
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
    item.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    if (flags & MF_POPUP) item.sub = reinterpret_cast<HMENU>(idOrPopup);
    else item.id = static_cast<UINT>(idOrPopup);
    if (flags & MF_SEPARATOR) {
        item.type |= MFT_SEPARATOR;
    } else if (flags & MF_OWNERDRAW) {
        // The "text" of an owner-drawn item is its data.
        item.type |= MFT_OWNERDRAW;
        item.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (flags & MF_BITMAP) {
        item.type |= MFT_BITMAP;
    } else if (text) {
        item.text = text;
    }
    return item;
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Reads one level of a menu template into `menu`.
bool ReadLevel(const BYTE*& p, const BYTE* end, HMENU menu, int depth) {
    if (depth > 16) return false;
    for (;;) {
        auto word = [&](WORD& v) {
            if (end - p < 2) return false;
            v = static_cast<WORD>(p[0] | p[1] << 8);
            p += 2;
            return true;
        };
        WORD flags = 0, id = 0;
        if (!word(flags)) return false;
        bool popup = flags & MF_POPUP;
        if (!popup && !word(id)) return false;
        std::u16string text;
        for (;;) {
            WORD c;
            if (!word(c)) return false;
            if (!c) break;
            text.push_back(static_cast<char16_t>(c));
        }
        UINT state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_MENUBARBREAK | MF_MENUBREAK |
                              MF_RIGHTJUSTIFY);
        if (popup) {
            HMENU sub = CreatePopupMenu();
            if (!ReadLevel(p, end, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenuW(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty())) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING | state, id, text.c_str());
        }
        if (flags & MF_END) return true;
    }
}

}  // namespace

std::mutex& Lock() {
    static auto* m = new std::mutex;  // lives until the process ends
    return *m;
}

Menu* Find(HMENU handle) {
    auto it = Menus().find(handle);
    return it == Menus().end() ? nullptr : it->second.get();
}

Item* FindItem(HMENU handle, UINT item, UINT flags, Menu** owner, size_t* index) {
    Menu* m = Find(handle);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = item;
        return &m->items[item];
    }
    return FindById(handle, item, owner, index, 0);
}

}  // namespace zuvo::ui::menu

using namespace zuvo::ui::menu;

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    DestroyLocked(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> g(Lock());
    return Find(menu) ? TRUE : FALSE;
}

HMENU LoadMenuIndirectW(const void* menuTemplate) {
    // The callers of this form give no size: the template is read until its
    // last item, as Windows does.
    constexpr size_t kUnbounded = size_t(1) << 20;
    if (!menuTemplate) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    const BYTE* p = static_cast<const BYTE*>(menuTemplate);
    WORD version = static_cast<WORD>(p[0] | p[1] << 8), offset = static_cast<WORD>(p[2] | p[3] << 8);
    if (version != 0) return Fail(ERROR_INVALID_DATA), nullptr;
    p += 4 + offset;
    HMENU menu = CreateMenu();
    if (!ReadLevel(p, p + kUnbounded, menu, 0)) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC r = FindResourceW(instance, name, RT_MENU);
    if (!r) return nullptr;
    DWORD size = SizeofResource(instance, r);
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(instance, r)));
    if (size < 4 || !p) return Fail(ERROR_INVALID_DATA), nullptr;
    WORD version = static_cast<WORD>(p[0] | p[1] << 8), offset = static_cast<WORD>(p[2] | p[3] << 8);
    if (version != 0 || size - 4u < offset) return Fail(ERROR_INVALID_DATA), nullptr;
    const BYTE* at = p + 4 + offset;
    HMENU menu = CreateMenu();
    if (!ReadLevel(at, p + size, menu, 0)) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return m->items[static_cast<size_t>(position)].sub;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE), -1;
    return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(position)];
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE), 0;
    Item* it = FindItem(menu, item, flags);
    if (!it) return Fail(ERROR_MENU_ITEM_NOT_FOUND), 0;
    if (!text || size <= 0) return static_cast<int>(it->text.size());
    size_t n = std::min(it->text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(it->text.data(), n, text);
    text[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> g(Lock());
    Item* it = FindItem(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT s = it->state | (it->type & (MFT_SEPARATOR | MFT_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK));
    if (it->sub) {
        Menu* sub = Find(it->sub);
        return (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0) | (s & 0xff) | MF_POPUP;
    }
    return s;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu* owner = m;
    size_t index = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) index = position;  // beyond the end: appended, as Windows does
    } else if (!FindItem(menu, position, flags, &owner, &index)) {
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), FromFlags(flags, idOrPopup, text));
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    m->items.push_back(FromFlags(flags, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Item* it = FindItem(menu, position, flags);
    if (!it) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    Item changed = FromFlags(flags, idOrPopup, text);
    // A submenu replaced by a command is destroyed, as Windows does.
    if (it->sub && it->sub != changed.sub) DestroyLocked(it->sub, 0);
    changed.checked = it->checked;
    changed.unchecked = it->unchecked;
    if (!(flags & MF_OWNERDRAW)) changed.data = it->data;
    *it = std::move(changed);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu* owner = nullptr;
    size_t index = 0;
    Item* it = FindItem(menu, position, flags, &owner, &index);
    if (!it) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    HMENU sub = it->sub;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (sub) DestroyLocked(sub, 0);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index)) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE), -1;
    Item* it = FindItem(menu, item, enable);
    if (!it) return -1;
    UINT previous = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    std::lock_guard<std::mutex> g(Lock());
    Item* it = FindItem(menu, item, check);
    if (!it) return static_cast<DWORD>(-1);
    DWORD previous = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu* owner = nullptr;
    size_t a = 0, b = 0;
    if (flags & MF_BYPOSITION) {
        if (first > last || last >= m->items.size() || check < first || check > last) return FALSE;
        owner = m;
        a = first;
        b = last;
    } else {
        Menu* o2 = nullptr;
        if (!FindItem(menu, first, 0, &owner, &a) || !FindItem(menu, last, 0, &o2, &b) || owner != o2 || a > b)
            return FALSE;
    }
    bool found = false;
    for (size_t i = a; i <= b; ++i) {
        Item& it = owner->items[i];
        bool on = (flags & MF_BYPOSITION) ? i == check : it.id == check;
        it.state = (it.state & ~MF_CHECKED) | (on ? MF_CHECKED : 0);
        if (on) {
            it.type |= MFT_RADIOCHECK;
            found = true;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Item* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!it) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
    if (info->fMask & MIIM_STATE) info->fState = it->state;
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it->checked;
        info->hbmpUnchecked = it->unchecked;
    }
    if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(it->type & (MFT_OWNERDRAW | MFT_SEPARATOR)))) {
        if (info->dwTypeData && info->cch > 0) {
            size_t n = std::min<size_t>(it->text.size(), info->cch - 1);
            std::copy_n(it->text.data(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
            info->cch = static_cast<UINT>(n);
        } else {
            info->cch = static_cast<UINT>(it->text.size());
        }
    }
    return TRUE;
}

namespace {

void Apply(Item& it, LPCMENUITEMINFOW info) {
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        it.type = info->fType;
        if ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_OWNERDRAW | MFT_SEPARATOR | MFT_BITMAP)))
            it.text = info->dwTypeData ? info->dwTypeData : u"";
    }
    if (info->fMask & MIIM_STRING) it.text = info->dwTypeData ? info->dwTypeData : u"";
    if (info->fMask & MIIM_STATE) it.state = info->fState;
    if (info->fMask & MIIM_ID) it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
    if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
    if (info->fMask & MIIM_CHECKMARKS) {
        it.checked = info->hbmpChecked;
        it.unchecked = info->hbmpUnchecked;
    }
}

}  // namespace

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(Lock());
    if (!Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Item* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!it) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    Apply(*it, info);
    return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(Lock());
    Menu* m = Find(menu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu* owner = m;
    size_t index = m->items.size();
    if (byPosition) {
        if (item < m->items.size()) index = item;
    } else if (!FindItem(menu, item, 0, &owner, &index)) {
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    }
    Item it;
    Apply(it, info);
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
    return TRUE;
}
