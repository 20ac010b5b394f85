// A module's resources: resource bundles loaded as libraries, the program's
// own resources, and the calls that find and read them.
//
// LoadLibraryW of a file that starts with the bundle magic (see
// ResourceBundle.h) gives a module handle for it; a bare name is looked for
// in the program's folder, then in the current folder. A null module (or
// GetModuleHandleW(nullptr)) is the program itself, whose resources a
// source made by `zuvo-rc --cpp` registers.
#pragma once

#include "platform/Module.h"
#include "platform/ui/UiTypes.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

#ifndef LR_SHARED
#define LR_SHARED 0x00008000u
#endif
#ifndef LR_LOADTRANSPARENT
#define LR_LOADTRANSPARENT 0x00000020u
#endif

// The system bitmap of a menu check mark, for LoadBitmapW(nullptr, ...).
#define OBM_CHECK 32760

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

#define ERROR_BAD_FORMAT 11u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u

#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define LANG_NEUTRAL 0x00
#define SUBLANG_NEUTRAL 0x00

// The program's module for a null name; for a name, a library of ours that
// the program linked at its start under that bare file name (its entry was
// declared with ZUVO_LIBRARY_ENTRY), else null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR name);

// Null with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND
// (or ERROR_INVALID_HANDLE for a module that is no bundle). Bundles carry
// one language: the language asked for is not compared.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes stay valid while its module is loaded.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Nothing to release: returns FALSE as the later systems do.
BOOL FreeResource(HGLOBAL data);

// Copies string `id` (cut to size - 1 units and terminated) and returns its
// length; 0 when there is none (with the buffer set to ""). With size 0 the
// buffer receives a pointer to the read-only text (not terminated) instead.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

namespace zuvo::res {

// Registers the bundle bytes (kept by the caller for the life of the
// process) as the program's own resources; a second call adds them in front
// (the later registration wins for an id both carry). Returns false for bytes
// that are no well-formed bundle.
bool RegisterProgramResources(const unsigned char* data, size_t size);

// The bytes of a resource, for readers that do not need a handle; false when
// the module has no such resource.
bool ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, const void** data, DWORD* size);

}  // namespace zuvo::res
