// Texts, menus and pictures by numeric id from the two resource bundles
// beside the program: the language bundle "lang.dll" (falling back to
// "EngRes.dll") and the skin bundle "Graphics.dll". Each is loaded on first
// use and kept; a failed load is tried again at the next use. GUI thread only.
#pragma once

#include "GuiApi.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/afx/CString.h"

namespace NResMan {

// The bundles' module handles; null while not loaded.
GUI_API extern HINSTANCE ResDllHandle;
GUI_API extern HINSTANCE ResSkinHandle;
// Set before a load is tried and cleared when it fails, so the next use
// tries again.
GUI_API extern bool ResDllLoaded;
GUI_API extern bool ResSkinLoaded;

// Empty for ids up to 10 and 0xFFFFFFFF (the bundle is not asked), when the
// bundle cannot be loaded, or when the id has no text. An empty lookup loads
// the bundle again once and asks once more.
GUI_API CString LoadResString(UINT id);
// Text `id` as a format for the further arguments (the product's formatter:
// %s wide, %S narrow); empty when the bundle cannot be loaded. CString
// arguments are passed as their GetString().
GUI_API CString FormatString(UINT id, ...);
GUI_API CString FormatString(const WCHAR* format, ...);
// The caller destroys the menu; null when the bundle or the menu is missing.
GUI_API HMENU LoadResMenu(UINT id);
// The bundles' handles, loading them when needed; null when they cannot be.
GUI_API HINSTANCE GetResourceHandle();
GUI_API HINSTANCE GetSkinHandle();
// The caller owns the bitmap or icon; null when the skin or the id is missing.
GUI_API HBITMAP LoadResBitmap(UINT id);
GUI_API HICON LoadResIcon(UINT id);
// The skin's image `id` of `type` (IMAGE_BITMAP, IMAGE_ICON) as the image
// loader gives it at that size with those flags.
GUI_API HANDLE LoadResIcon(UINT id, UINT type, int cx, int cy, UINT flags);
// Writes the skin's "WAV" (or "SWF") resource `id` to "<id>.WAV" ("<id>.SWF")
// in the data folder (root or the machine root's owner) or in the user's own
// folder (any other process), erasing an older file of that name first, and
// returns the file's full path in any case (empty when the user's folder is
// refused); without such a resource no file is left.
GUI_API CString SaveSndResToFile(UINT id);
GUI_API CString SaveMovResToFile(UINT id);

}  // namespace NResMan
