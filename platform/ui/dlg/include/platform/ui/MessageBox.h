// Message boxes: a modal dialog made from a template of our own, with the
// text, an icon mark and the buttons of its type.
#pragma once

#include "platform/ui/Dialog.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONERROR 0x00000010u
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONASTERISK MB_ICONINFORMATION
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

// Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO); Esc and the
// close box give IDCANCEL when there is a Cancel button and IDOK for MB_OK
// (a Yes/No box ignores them). 0 when the box cannot be made.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
