// What the standard controls share: their per-window records, notices to
// the parent, control colours and fonts, and their window procedures.
#pragma once

#include <string>

#include "platform/ui/Controls.h"

namespace zuvo::controls {

// Each control keeps a record of its own in its first window-data slot,
// made at WM_NCCREATE and deleted at WM_NCDESTROY.
template <class T>
T* RecordOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
template <class T>
T* MakeRecord(HWND hwnd) {
    T* r = new T;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(r));
    return r;
}
template <class T>
void DropRecord(HWND hwnd) {
    delete RecordOf<T>(hwnd);
    SetWindowLongPtrW(hwnd, 0, 0);
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// WM_COMMAND with the control's id and the code, to the parent (the owner of a popup).
void Notify(HWND hwnd, UINT code);
// Asks the parent for the control's colours (WM_CTLCOLOR...) on `dc`, after
// setting the defaults of the kind; the default brush when it answers none.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message);
// The font given with WM_SETFONT, or the default GUI font.
HFONT FontOr(HFONT font);
// The height of a line in the font.
int LineHeight(HFONT font);
// The text's width in the font.
int TextWidth(HDC dc, const char16_t* text, int length);
std::u16string WindowText(HWND hwnd);
// Two windows of one control: the child's class name is `name`.
bool IsClass(HWND hwnd, const char16_t* name);

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT SysLinkProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProc(HWND, UINT, WPARAM, LPARAM);

// Between a combo box and its parts.
constexpr UINT kComboKey = WM_USER + 0x3C0;      // the edit passes a key on: wParam the key, lParam 1 for Alt
constexpr UINT kComboPick = WM_USER + 0x3C1;     // the list ends the drop: wParam TRUE when an item was chosen
constexpr UINT kComboDropped = WM_USER + 0x3C2;  // whether the list is shown

}  // namespace zuvo::controls
