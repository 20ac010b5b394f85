/*
 * Orders rows by caption alone; reloading the sort mode and freeing items do nothing.
 */
#include "CBaseUsersListBox.h"

CBaseUsersListBox::CBaseUsersListBox() = default;

CBaseUsersListBox::~CBaseUsersListBox() = default;

void CBaseUsersListBox::ReloadSortMode() {}

int CBaseUsersListBox::CompareItem(LPCOMPAREITEMSTRUCT item) {
    // CompareCaptions needs this flag, but its result stands either way.
    bool decided = false;
    return CompareCaptions(item, decided);
}

void CBaseUsersListBox::ReleaseMem(const void*) {}
