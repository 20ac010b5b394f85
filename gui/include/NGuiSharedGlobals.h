// Showing and hiding a control, and the face names of the user interface's fonts.
#pragma once

#include "GuiApi.h"
#include "platform/WinTypes.h"

class CWnd;

namespace NGuiSharedGlobals {

// Disables the control, then hides it.
GUI_API void HideCtrl(CWnd& ctrl);
// Enables the control, then shows it.
GUI_API void ShowCtrl(CWnd& ctrl);

// Faces of the fonts the program makes (an unknown face draws with the
// default one). Text properties compare faces by address: these are the
// one copy every preset points at.
GUI_API extern const WCHAR FONT_NAME_NORMAL[];  // "vardena"
GUI_API extern const WCHAR FONT_NAME_TAHOMA[];  // "Tahoma"

}  // namespace NGuiSharedGlobals
