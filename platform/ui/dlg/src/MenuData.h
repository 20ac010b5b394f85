// The menus behind HMENU handles.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"

namespace zuvo::ui::menu {

struct Item {
    UINT type = MFT_STRING;  // MFT_* bits
    UINT state = 0;          // MFS_* bits
    UINT id = 0;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
    std::u16string text;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

std::mutex& Lock();
// Under the lock: the menu of a handle, or null.
Menu* Find(HMENU handle);
// Under the lock: the item of a command (searched through submenus too) or
// of a position; `owner` gets the menu that holds it.
Item* FindItem(HMENU handle, UINT item, UINT flags, Menu** owner = nullptr, size_t* index = nullptr);

// TrackPopupMenuEx for a menu opened from the keyboard (the menu bar's
// Alt+letter, F10): its first item is chosen at once, so Enter takes it.
BOOL TrackFromKeyboard(HMENU menu, UINT flags, int x, int y, HWND owner);

}  // namespace zuvo::ui::menu
