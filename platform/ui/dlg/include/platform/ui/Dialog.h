// Dialogs made from templates (the "#32770" class and its DefDlgProcW), the
// dialog manager's keys (IsDialogMessageW) and the calls on dialog items.
//
// A dialog's units: a horizontal unit is a quarter of the average character
// width of the template's font, a vertical one an eighth of its height
// (the average width is that of "A".."Z" and "a".."z" over 52, rounded as
// Windows does).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Resources.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/WindowMessages.h"

// Dialog styles (the low word of a template's style).
#define DS_ABSALIGN 0x01u
#define DS_SYSMODAL 0x02u
#define DS_3DLOOK 0x04u
#define DS_FIXEDSYS 0x08u
#define DS_NOFAILCREATE 0x10u
#define DS_LOCALEDIT 0x20u
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_NOIDLEMSG 0x100u
#define DS_SETFOREGROUND 0x200u
#define DS_CONTROL 0x400u
#define DS_CENTER 0x800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Dialog results and the ids of the standard buttons.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534Bu

// What a control answers to WM_GETDLGCODE.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// Button messages and states the dialog manager uses.
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_GROUPBOX 0x00000007u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_TYPEMASK 0x0000000Fu
#define BN_CLICKED 0u
#define BN_DOUBLECLICKED 5u
#define EM_SETSEL 0x00B1u

// Window data of a dialog (GetWindowLongPtrW).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 48

// The message filter codes of a dialog's and a menu's modal loop.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
// The plain template header (the extended form starts with 1, 0xFFFF).
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Modeless dialogs. Null (and no window left) when the template cannot be
// found or read, or a control cannot be made (unless DS_NOFAILCREATE).
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc) {
    return CreateDialogParamW(instance, name, parent, proc, 0);
}
// Modal dialogs: the owner (the root of `parent`) is disabled while the
// dialog's loop runs on the calling thread. Returns EndDialog's result, or
// -1 when the dialog could not be made. A WM_QUIT ends the loop (and is
// posted again for the loop outside): the result is then -1.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
inline INT_PTR DialogBoxW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc) {
    return DialogBoxParamW(instance, name, parent, proc, 0);
}
// Ends a modal dialog's loop (from inside or outside it) with `result`: the
// owner is enabled again and the dialog hidden at once, destroyed when its
// loop returns. FALSE for a window that is no dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The base units of the system font: width in the low word, height in the high.
LONG GetDialogBaseUnits();
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// The dialog manager: takes the keys that move between controls and press
// buttons, when `msg` is for the dialog or one of its descendants. Tab and
// Shift+Tab follow GetNextDlgTabItem (into WS_EX_CONTROLPARENT children),
// arrows move in a group, Enter presses the default button (DM_GETDEFID, else
// IDOK), Esc IDCANCEL, and Alt+letter (or a plain letter, when the focus
// control does not want characters) the control whose text marks that letter
// with '&'. Returns whether it handled the message.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Reads a whole decimal number (leading and trailing blanks allowed); FALSE
// in `translated` (and 0) when the text is no number or out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

namespace zuvo::ui {

// The template's layout read without making anything: false for a broken
// record or one that runs past `size` bytes.
struct DialogItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::u16string className;  // the predefined atoms as their class names
    std::u16string text;
    WORD textOrdinal = 0;  // a resource number instead of text
    const BYTE* data = nullptr;
    WORD dataSize = 0;
};
struct DialogLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string menuName;
    WORD menuOrdinal = 0;
    std::u16string className;
    std::u16string caption;
    WORD pointSize = 0;
    WORD weight = 400;
    bool italic = false;
    std::u16string face;
    std::vector<DialogItem> items;
};
bool ReadDialogTemplate(const void* data, size_t size, DialogLayout& out);
// The style of a template (plain or extended) from its header alone; false
// when the bytes do not hold one. What the template makes is not checked.
bool ReadDialogTemplateStyle(const void* data, size_t size, DWORD& style);

}  // namespace zuvo::ui
