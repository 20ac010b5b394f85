// The records and codes that controls send their parents (WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR...), as far as the framework's
// routing and reflection of those messages needs them.
#pragma once

#include "platform/ui/Menu.h"
#include "platform/ui/UiTypes.h"

// The header of every WM_NOTIFY record.
#ifndef ZUVO_NMHDR_DECLARED
#define ZUVO_NMHDR_DECLARED
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
#endif

// DRAWITEMSTRUCT and MEASUREITEMSTRUCT come with the menus.

// Owner-drawn item kinds.
#ifndef ODT_LISTBOX
#define ODT_MENU 1u
#define ODT_LISTBOX 2u
#define ODT_COMBOBOX 3u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u
#define ODT_TAB 101u
#endif

// The kinds of WM_CTLCOLOR..., in the order of their messages.
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0u
#define CTLCOLOR_EDIT 1u
#define CTLCOLOR_LISTBOX 2u
#define CTLCOLOR_BTN 3u
#define CTLCOLOR_DLG 4u
#define CTLCOLOR_SCROLLBAR 5u
#define CTLCOLOR_STATIC 6u
#endif

// Control notification codes used by the map macros.
#define BN_CLICKED 0u
#define BN_DOUBLECLICKED 5u
#ifndef EN_CHANGE
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1u
#define LBN_DBLCLK 2u
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1u
#endif
#ifndef STN_CLICKED
#define STN_CLICKED 0u
#endif

#ifndef WM_DELETEITEM
#define WM_DELETEITEM 0x002Du
#endif
#ifndef WM_COMPAREITEM
#define WM_COMPAREITEM 0x0039u
#endif
