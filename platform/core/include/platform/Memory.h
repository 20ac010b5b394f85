// The process's address space and the machine's memory, as the crash report
// describes them: regions from /proc/self/maps, totals from /proc/meminfo,
// and memory the platform handed out with the C allocator.
#pragma once

#include "platform/WinTypes.h"

using HLOCAL = void*;

// Frees a block that a platform call returned for the caller to free with
// LocalFree (the Wi-Fi configuration lists); null on success, as on Windows.
HLOCAL LocalFree(HLOCAL block);

#define MEM_COMMIT 0x1000u
#define MEM_RESERVE 0x2000u
#define MEM_FREE 0x10000u
#define MEM_PRIVATE 0x20000u
#define MEM_MAPPED 0x40000u
#define MEM_IMAGE 0x1000000u

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_EXECUTE_WRITECOPY 0x80u

struct MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;     // the queried address rounded down to its page
    PVOID AllocationBase;  // a file's first mapping (a module's load address), else the region's start
    DWORD AllocationProtect;
    SIZE_T RegionSize;  // from BaseAddress to the end of the region of equal attributes
    DWORD State;        // MEM_COMMIT, or MEM_FREE for a gap between mappings
    DWORD Protect;
    // MEM_IMAGE for a file mapped from its start (a program or library), with
    // the anonymous mapping that follows it (its zero-filled data);
    // MEM_MAPPED for other file mappings; MEM_PRIVATE.
    DWORD Type;
};
using PMEMORY_BASIC_INFORMATION = MEMORY_BASIC_INFORMATION*;

// Describes the region that holds `address`; returns the bytes filled (0 with
// ERROR_INVALID_PARAMETER above the highest user address or for a short
// buffer). It reads /proc/self/maps with plain system calls and no
// allocation, so it may be called while a fault is being reported.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;  // percent of physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;  // physical memory plus swap
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;  // the user address space
    SIZE_T dwAvailVirtual;  // less what this process has mapped
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_AMD_X8664 8664u

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;  // those online
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;  // the page size: mappings here are page-aligned
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
void GetSystemInfo(LPSYSTEM_INFO info);

namespace zuvo::memory {

// One mapping of a process's /proc/<pid>/maps.
struct Mapping {
    uintptr_t start;
    uintptr_t end;
    char perms[5];  // "r-xp"
    uint64_t offset;
    uint64_t inode;
    char path[512];  // cut to fit
};
// Calls `visit` for each mapping of a process (0: this one) until it returns
// false; false when the maps cannot be read (ERROR_ACCESS_DENIED for another
// user's process, ERROR_INVALID_PARAMETER for no such process). Plain
// system calls and no allocation.
using MappingVisitor = bool (*)(const Mapping& mapping, void* context);
bool ForEachMapping(int pid, MappingVisitor visit, void* context);

}  // namespace zuvo::memory
