// Shared memory sections backed by the paging file: CreateFileMappingW on
// INVALID_HANDLE_VALUE, OpenFileMappingW, MapViewOfFile, UnmapViewOfFile.
// A named section is shared by every process of the machine root (a
// "Global\" or "Local\" prefix is dropped); it is zero-filled when made and
// lives while any process holds a handle to it or a view of it.
#pragma once

#include "platform/Sync.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#define ERROR_INVALID_ADDRESS 487u
#define ERROR_MAPPED_ALIGNMENT 1132u

// Only INVALID_HANDLE_VALUE is taken as the file: sections over files of
// the disk are not offered. A zero size is refused. Opening an existing name
// keeps its size and reports ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD maxSizeHigh, DWORD maxSizeLow,
                          LPCWSTR name);
HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// The view keeps the section alive after its handle is closed. Offsets are
// multiples of 65536; 0 bytes maps the rest of the section.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID base);
