// Owner-drawing notices for a list box or a combo box, handed to its
// object's DrawItem, MeasureItem, CompareItem and DeleteItem.
#pragma once

#include "platform/ui/Controls.h"

namespace zuvo::afx {

template <class Control>
BOOL OwnerDrawNotify(Control* self, UINT message, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_DRAWITEM: self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM:
        if (result) *result = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        return TRUE;
    case WM_DELETEITEM: self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return FALSE;
    }
    if (result) *result = TRUE;
    return TRUE;
}

}  // namespace zuvo::afx
