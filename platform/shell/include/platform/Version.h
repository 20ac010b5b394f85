// Version resources of program files: the record our build attaches to each
// binary (platform/VersionRecord.h), read through the Windows calls.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

struct ZuvoVersionRecord;

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u

// The size of the file's version resource; 0 with the last error set when it
// has none (ERROR_RESOURCE_DATA_NOT_FOUND; a built-in library registered
// without a version: ERROR_RESOURCE_TYPE_NOT_FOUND) or cannot be read.
// `handle` is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies the resource (at most `size` bytes) into `data`.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
// Sub-blocks: "\" (the fixed part), "\VarFileInfo\Translation" (one DWORD:
// language in the low word, code page in the high word) and
// "\StringFileInfo\llllcccc\Name" (a text, length in characters with its
// terminator); our records hold the one table "040904e4". FALSE with
// ERROR_RESOURCE_TYPE_NOT_FOUND when the block is absent.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace zuvo::shell {
// The version record of a program image held in memory (the bytes a
// signature check has just verified), read as GetFileVersionInfoW reads a
// file's: false when the bytes carry none.
bool ReadVersionRecord(const void* image, size_t size, ZuvoVersionRecord& rec);
}  // namespace zuvo::shell
