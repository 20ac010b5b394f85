// Crash dumps in a format of our own: the Windows minidump format describes
// Windows threads and modules, which do not exist here. MiniDumpWriteDump
// writes, for the calling process only:
//
//   header   32 bytes: "ZUVODMP" NUL, u32 version (1), u32 process id,
//            u32 thread id (as given), u32 faulting thread id (the thread
//            whose exception the filter handles, else 0), u32 stream count,
//            u32 0
//   streams  each u32 type, u32 payload size, the payload, zero-padded to
//            8 bytes; in this order, those that apply:
//     1 exception  u32 code, u32 flags, u64 address, u32 parameter count,
//                  u32 0, 15 x u64 parameters (144 bytes)
//     2 context    u64 rax rbx rcx rdx rsi rdi rbp rsp rip r8 .. r15,
//                  u32 eflags, u32 cs, u32 ss, u32 0 (152 bytes)
//     3 stack      u64 address of the first byte, then the faulting
//                  thread's stack from its stack pointer up to the end of
//                  its stack, at most 64 KiB; bytes that cannot be read end it
//     4 modules    u32 count, u32 0, then per module (at most 1024): u64
//                  load address, u64 size, u32 path length, the path (UTF-8,
//                  at most 511 bytes), zero-padded to 8 bytes
//     0xFFFF end   u64 the file's size up to this stream
// all little-endian. A dump is at most 32 + 8 + 144 + 8 + 152 + 8 + 8 +
// 65536 + 8 + 8 + 1024 * (20 + 516) + 16 bytes (well under 1 MiB).
//
// The writer allocates nothing and reads the stack with
// process_vm_readv, so an unreadable page is skipped rather than faulting.
// It is meant to run where the unhandled-exception filter runs: on the
// crash thread (platform/Crash.h), not in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Crash.h"
#include "platform/WinTypes.h"

enum MINIDUMP_TYPE : DWORD {
    MiniDumpNormal = 0x0,
};

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers;  // must be FALSE: the pointers are this process's
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

// Writes the dump to `file` (a handle of CreateFileW with write access);
// `process` must be this process (its pseudo handle or an open handle with
// this process's id). FALSE with ERROR_NOT_SUPPORTED for another process or
// client pointers, ERROR_INVALID_PARAMETER for other bad arguments, or the
// write's error. The user streams and the callback must be null.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       PMINIDUMP_EXCEPTION_INFORMATION exception, PVOID userStreams, PVOID callback);

namespace zuvo::shell {

// A dump read back (for tests and tools).
struct DumpModule {
    uint64_t base = 0;
    uint64_t size = 0;
    std::string path;
};
struct Dump {
    uint32_t processId = 0;
    uint32_t threadId = 0;
    uint32_t faultingThreadId = 0;
    bool hasException = false;
    uint32_t code = 0;
    uint32_t flags = 0;
    uint64_t address = 0;
    std::vector<uint64_t> parameters;
    bool hasContext = false;
    uint64_t registers[17] = {};  // in the order of the context stream
    uint32_t eflags = 0, cs = 0, ss = 0;
    uint64_t stackAddress = 0;
    std::string stack;
    std::vector<DumpModule> modules;
};
// Parses a whole dump; false with the reason when it is not complete and
// well-formed (every size checked against the bytes present).
bool ParseDump(const uint8_t* data, size_t size, Dump& dump, std::string& why);

}  // namespace zuvo::shell
