/*
 * Answers Windows-style memory and system queries on Linux from `/proc` text and `sysconf`. Region
 * questions all go through one walk: the maps file is read in chunks, each line is parsed into a
 * mapping, and a callback decides whether to go on. `VirtualQuery` stops that walk at the line
 * that settles its answer, while `GlobalMemoryStatus` lets it run to the end to add up sizes. No
 * state is kept between calls, so each result reflects the process at the time of the read.
 */
#include "platform/Memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/WinError.h"

namespace {

// The highest user address of x86-64 (47-bit address space), less its last page.
constexpr uintptr_t kHighestUserAddress = 0x00007FFFFFFEFFFFull;
constexpr uintptr_t kLowestUserAddress = 0x10000;

using MapLine = zuvo::memory::Mapping;

// Stops at the first character that is not a lowercase hex digit and returns its position, so
// "7f00-" gives 0x7f00 and a pointer to the dash. With no digits the value is 0.
const char* ParseHex(const char* p, const char* end, uint64_t& value) {
    value = 0;
    for (; p < end; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return p;
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && *p == ' ') ++p;
    return p;
}

// Takes a line such as "00400000-00452000 r-xp 00001000 08:02 1735 /bin/x". The text has no
// terminator, so every step is bounded by `end`. False for a missing dash or an empty range, which
// lets callers subtract start from end without wrapping.
bool ParseLine(const char* p, const char* end, MapLine& line) {
    uint64_t v = 0;
    p = ParseHex(p, end, v);
    line.start = v;
    if (p == end || *p != '-') return false;
    p = ParseHex(p + 1, end, v);
    line.end = v;
    p = SkipBlanks(p, end);
    // A line cut short leaves '-' in the missing places, which `ProtectOf` reads as no access.
    for (int i = 0; i < 4; ++i) line.perms[i] = p < end ? *p++ : '-';
    p = SkipBlanks(p, end);
    p = ParseHex(p, end, line.offset);
    p = SkipBlanks(p, end);
    while (p < end && *p != ' ') ++p;  // device
    p = SkipBlanks(p, end);
    uint64_t inode = 0;
    while (p < end && *p >= '0' && *p <= '9') inode = inode * 10 + static_cast<uint64_t>(*p++ - '0');
    line.inode = inode;
    line.perms[4] = 0;
    p = SkipBlanks(p, end);
    // The path is the whole rest of the line, blanks included, cut to leave room for the
    // terminator.
    size_t n = static_cast<size_t>(end - p);
    if (n >= sizeof line.path) n = sizeof line.path - 1;
    std::memcpy(line.path, p, n);
    line.path[n] = 0;
    return line.end > line.start;
}

// Calls `each` for every line of a process's maps until it returns false;
// plain reads into a buffer on the stack, no allocation.
template <typename Each>
bool ForEachMappingOf(int pid, Each each) {
    char name[40] = "/proc/self/maps";
    if (pid > 0) {
        // Digits by hand: no formatting call is safe in a signal handler.
        char digits[16];
        int n = 0;
        // Digits come out lowest first: 123 is stored as "321" and copied back in reverse.
        for (int v = pid; v > 0 && n < 15; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        char* out = name + 6;  // after "/proc/"
        while (n > 0) *out++ = digits[--n];
        // Six bytes include the terminator, which cuts off what is left of "self/maps" after a
        // short pid.
        std::memcpy(out, "/maps", 6);
    }
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return false;
    }
    char buf[4096];
    size_t have = 0;
    bool more = true;
    while (more) {
        ssize_t n = read(fd, buf + have, sizeof buf - have);
        // End of file and a read error both end the loop, but the lines already buffered are still
        // handled below.
        if (n <= 0) more = false;
        else have += static_cast<size_t>(n);
        size_t used = 0;
        for (;;) {
            char* nl = static_cast<char*>(std::memchr(buf + used, '\n', have - used));
            // A piece without a newline waits for the next read; once input has ended, it counts
            // as the last line.
            if (!nl && (more || used == have)) break;
            const char* lineEnd = nl ? nl : buf + have;
            MapLine line{};
            // Unparsable lines are passed over. A visitor that stops early still yields true,
            // since false is kept for a file that could not be opened.
            if (ParseLine(buf + used, lineEnd, line) && !each(line)) {
                close(fd);
                return true;
            }
            used = nl ? static_cast<size_t>(nl - buf) + 1 : have;
        }
        // Without this the next read would ask for zero bytes, and its 0 would pass for the end of
        // the file.
        if (used == 0 && have == sizeof buf) used = have;  // an over-long line is skipped
        std::memmove(buf, buf + used, have - used);
        have -= used;
    }
    close(fd);
    return true;
}

template <typename Each>
bool ForEachMapping(Each each) {
    return ForEachMappingOf(0, each);
}

// "r-xp" gives PAGE_EXECUTE_READ and "rw-p" PAGE_READWRITE. The private flag matters only for
// mappings that are both writable and executable.
DWORD ProtectOf(const char* perms) {
    bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x', priv = perms[3] == 'p';
    if (x) return w ? (priv ? PAGE_EXECUTE_WRITECOPY : PAGE_EXECUTE_READWRITE) : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w) return PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// Inode numbers repeat across devices and the device is not stored, so the path must match too.
bool SamePath(const MapLine& a, const MapLine& b) { return a.inode == b.inode && std::strcmp(a.path, b.path) == 0; }

// A field of /proc/meminfo in bytes (0 when absent).
uint64_t MemInfoField(const char* text, const char* name) {
    const char* at = std::strstr(text, name);
    if (!at) return 0;
    at += std::strlen(name);
    while (*at == ' ' || *at == ':') ++at;
    uint64_t kb = 0;
    while (*at >= '0' && *at <= '9') kb = kb * 10 + static_cast<uint64_t>(*at++ - '0');
    // The file counts in units of 1024 bytes: "MemTotal: 2048 kB" returns 2097152.
    return kb * 1024;
}

}  // namespace

namespace zuvo::memory {
bool ForEachMapping(int pid, MappingVisitor visit, void* context) {
    return ForEachMappingOf(pid, [&](const Mapping& m) { return visit(m, context); });
}
}  // namespace zuvo::memory

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}

// The region reported starts at the queried page, not at the start of its mapping: with 4096-byte
// pages, 0x401234 inside 0x400000-0x403000 gives base 0x401000 and size 0x2000.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    auto at = reinterpret_cast<uintptr_t>(address);
    if (!info || length < sizeof(MEMORY_BASIC_INFORMATION) || at > kHighestUserAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    long pageSize = sysconf(_SC_PAGESIZE);
    uintptr_t page = at & ~static_cast<uintptr_t>(pageSize - 1);
    MEMORY_BASIC_INFORMATION out{};
    out.BaseAddress = reinterpret_cast<PVOID>(page);
    bool found = false;
    // The walk follows the file being mapped: its first mapping (offset 0)
    // is the allocation base of its later mappings and of the anonymous
    // mapping right after them (its zero-filled data).
    MapLine fileStart{};
    bool inFile = false;
    uintptr_t previousEnd = 0;
    ForEachMapping([&](const MapLine& line) {
        // File mappings at 0x10000 (offset 0) and 0x12000, then an unnamed one starting where the
        // second ends, all report allocation base 0x10000. A gap, another file or a named area
        // such as "[heap]" ends the run.
        if (line.inode != 0 && line.offset == 0) {
            fileStart = line;
            inFile = true;
        } else if (line.inode != 0) {
            inFile = inFile && SamePath(line, fileStart);
        } else {
            inFile = inFile && line.path[0] == 0 && line.start == previousEnd;
        }
        // Set only after the adjacency test above, which needs the end of the line before.
        previousEnd = line.end;
        // Lines come in ascending order, so the first one starting beyond the page proves that the
        // page lies in a gap.
        if (page < line.start) {
            out.RegionSize = line.start - page;
            out.State = MEM_FREE;
            out.Protect = PAGE_NOACCESS;
            found = true;
            return false;
        }
        if (page >= line.end) return true;
        out.AllocationBase = reinterpret_cast<PVOID>(inFile ? fileStart.start : line.start);
        out.AllocationProtect = ProtectOf(inFile ? fileStart.perms : line.perms);
        out.RegionSize = line.end - page;
        out.State = MEM_COMMIT;
        out.Protect = ProtectOf(line.perms);
        out.Type = inFile ? MEM_IMAGE : line.inode != 0 ? MEM_MAPPED : MEM_PRIVATE;
        found = true;
        return false;
    });
    if (!found) {
        out.BaseAddress = reinterpret_cast<PVOID>(page);
        out.RegionSize = kHighestUserAddress + 1 - page;
        out.State = MEM_FREE;
        out.Protect = PAGE_NOACCESS;
    }
    *info = out;
    return sizeof(MEMORY_BASIC_INFORMATION);
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    // Zero-filled and read to one byte less than its size, so the string searches below find a
    // terminator even if the open fails.
    char text[8192] = {};
    if (int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC); fd >= 0) {
        size_t have = 0;
        ssize_t n;
        while (have < sizeof text - 1 && (n = read(fd, text + have, sizeof text - 1 - have)) > 0)
            have += static_cast<size_t>(n);
        close(fd);
    }
    uint64_t total = MemInfoField(text, "MemTotal");
    uint64_t avail = MemInfoField(text, "MemAvailable");
    if (avail == 0) avail = MemInfoField(text, "MemFree");
    uint64_t swapTotal = MemInfoField(text, "SwapTotal");
    uint64_t swapFree = MemInfoField(text, "SwapFree");
    uint64_t mapped = 0;
    ForEachMapping([&](const MapLine& line) {
        // Leaves out mappings above the user range, such as the kernel's vsyscall page.
        if (line.end <= kHighestUserAddress + 1) mapped += line.end - line.start;
        return true;
    });
    MEMORYSTATUS s{};
    s.dwLength = sizeof s;
    // 16000 total with 4000 available gives 75; a total of 0 must not reach the division.
    s.dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
    s.dwTotalPhys = total;
    s.dwAvailPhys = avail;
    s.dwTotalPageFile = total + swapTotal;
    s.dwAvailPageFile = avail + swapFree;
    s.dwTotalVirtual = kHighestUserAddress + 1 - kLowestUserAddress;
    // The subtraction is unsigned and would wrap if more were mapped than the range holds.
    s.dwAvailVirtual = mapped < s.dwTotalVirtual ? s.dwTotalVirtual - mapped : 0;
    *status = s;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info) return;
    SYSTEM_INFO s{};
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    s.dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    s.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kLowestUserAddress);
    s.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kHighestUserAddress);
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    s.dwNumberOfProcessors = n > 0 ? static_cast<DWORD>(n) : 1;
    // Eight processors give 0xFF. From 64 up all bits are set directly, since shifting by the full
    // width is undefined.
    s.dwActiveProcessorMask = s.dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                  ? ~DWORD_PTR{0}
                                  : (DWORD_PTR{1} << s.dwNumberOfProcessors) - 1;
    s.dwProcessorType = PROCESSOR_AMD_X8664;
    s.dwAllocationGranularity = s.dwPageSize;
    s.wProcessorLevel = 6;
    *info = s;
}
