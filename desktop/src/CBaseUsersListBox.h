// The base of the community users' lists: an information list whose items
// belong to the application logic (never freed by the list), ordered by
// their captions alone, with a sort mode a derived list reads again on
// request.
#pragma once

#include "CInfoListBox.h"

class CBaseUsersListBox : public CInfoListBox {
public:
    CBaseUsersListBox();
    ~CBaseUsersListBox() override;

    // Reads the sort mode again and rebuilds the rows; nothing here.
    virtual void ReloadSortMode();

    int CompareItem(LPCOMPAREITEMSTRUCT item) override;

protected:
    // The records are the application logic's: a list never frees them.
    void ReleaseMem(const void* item) override;
};
