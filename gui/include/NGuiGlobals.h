// Helpers every window of the program shares: activation, rectangles, texts
// cut to fit, gradients, a transparent control's background, menu items and
// the quality of the interface's fonts. GUI thread only.
#pragma once

#include "GuiApi.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/afx/CString.h"

class CDC;
class CFrameDlg;
class CMenu;
class CRect;
class CWnd;
struct DRAWITEMSTRUCT;

namespace NGuiGlobals {

// The program's main window, set when it is made; null before.
GUI_API extern CFrameDlg* p_gFrameDlg;
// The owner of the context menu on the screen; null when none is shown.
GUI_API extern CWnd* p_gContextMenuOwner;
// The font quality read from the user's settings; kFontQualityNotRead until
// it has been read.
inline constexpr int kFontQualityNotRead = 300;
GUI_API extern int FontQualityCache;

// The key is down at this moment.
GUI_API bool IsKeyDown(int virtualKey);
// The parent of message boxes: the current modal dialog, else the main window.
GUI_API CWnd* GetActiveWindow();
// Brings the window to the user: foreground (through the foreground
// window's thread when that is another), shown, restored.
GUI_API void ActivateWindow(HWND hwnd);
// Window and client rectangles; empty for a null handle.
GUI_API RECT GetWinRect(HWND hwnd);
GUI_API RECT GetRect(HWND hwnd);
// The text when it has at most maxChars characters, else its first maxChars
// and "..." (a surrogate pair is never split: the cut moves before it).
GUI_API CString CutStr(const WCHAR* text, UINT maxChars);
// Every "&" doubled, so a control shows it instead of taking a mnemonic.
GUI_API CString ShowHyphen(const WCHAR* text);
// The longest prefix of the text's first maxChars characters that is at
// most maxWidth wide in the DC's font; with `ellipsis`, a shortened result
// ends in "..." (fewer than three characters become "...").
GUI_API CString GetCutText(const WCHAR* text, int maxChars, CDC* dc, int maxWidth, bool ellipsis);
// Enables the item with that command, or greys it.
GUI_API void EnableMenu(CMenu* menu, UINT commandId, bool enable);
// After items were deleted from a menu: the separators left at either end,
// and every separator that follows another, go too.
GUI_API void DropStraySeparators(CMenu* menu);
// A gradient over the rectangle from `from` to `to`, left to right when
// horizontal, else top to bottom.
GUI_API void GradDraw(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, bool horizontal);
// Two gradients: not horizontal, the left `split` pixels first to middle and
// the rest middle to last, each top to bottom; horizontal, the top `split`
// pixels and the rest below, each left to right.
GUI_API void GradDraw(CDC* dc, const CRect& rect, int split, COLORREF first, COLORREF middle, COLORREF last,
                      bool horizontal);
// Paints the parent's background behind the control into the control's DC.
GUI_API void RedrawParent(CDC* dc, CWnd* ctrl);
GUI_API void RedrawParent(DRAWITEMSTRUCT* item);
// The LOGFONT quality of the interface's fonts: 6 when the user's font
// smoothing is ClearType ("Control Panel\Desktop" "FontSmoothingType" 2),
// else 4.
GUI_API int GetFontQuality();

}  // namespace NGuiGlobals
