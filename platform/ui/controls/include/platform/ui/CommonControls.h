// The common controls this system offers beyond the standard ones: the
// progress bar ("msctls_progress32"). Their classes are registered with the
// standard controls when the library is loaded; InitCommonControlsEx is
// accepted and does nothing more.
#pragma once

#include "platform/ui/Controls.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = const INITCOMMONCONTROLSEX*;
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_STANDARD_CLASSES 0x00004000u
#define ICC_WIN95_CLASSES 0x000000FFu

// TRUE for a record of the right size.
BOOL InitCommonControlsEx(LPINITCOMMONCONTROLSEX init);
void InitCommonControls();

#define PROGRESS_CLASSW u"msctls_progress32"
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define PBS_MARQUEE 0x08u
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETMARQUEE (WM_USER + 10)
#define PBM_SETBKCOLOR 0x2001u
#define CLR_DEFAULT 0xFF000000u

struct PBRANGE {
    int iLow;
    int iHigh;
};
