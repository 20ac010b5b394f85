// The crash handler's platform: child processes of this binary install a
// filter that writes a dump, then fault in one way each; the parent checks
// the filter's calls, the exit status and the dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/Crash.h"
#include "platform/FileApi.h"
#include "platform/MiniDump.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

// Where the child's filter writes: set from the role's arguments.
std::string g_crashFolder;

void AppendLine(const std::string& file, const std::string& line) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

// The filter records its call (code, first two parameters), writes the
// dump as the product's handler does, and answers what the role asked for.
LONG g_answer = EXCEPTION_EXECUTE_HANDLER;
LONG CrashTestFilter(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* r = pointers->ExceptionRecord;
    char line[128];
    std::snprintf(line, sizeof line, "%08x %lx %lx\n", r->ExceptionCode,
                  static_cast<unsigned long>(r->NumberParameters > 0 ? r->ExceptionInformation[0] : 0),
                  static_cast<unsigned long>(r->NumberParameters > 1 ? r->ExceptionInformation[1] : 0));
    AppendLine(g_crashFolder + "/calls.txt", line);
    std::u16string path = zuvo::text::FromUtf8(g_crashFolder + "/CRASH.DMP");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, FALSE};
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
        CloseHandle(file);
    }
    return g_answer;
}

LONG CrashingFilter(EXCEPTION_POINTERS*) {
    AppendLine(g_crashFolder + "/calls.txt", "crashing filter\n");
    volatile int* nowhere = nullptr;
    return *nowhere;
}

// The address the access-violation rows touch: never mapped.
constexpr uintptr_t kBadAddress = 0x1230;

// The faults must reach the hardware: the sanitizers' own checks (a
// division by zero ends the process in the sanitizer tree) stay out.
__attribute__((no_sanitize("address", "undefined"))) int Fault(const std::string& kind) {
    if (kind == "read") {
        volatile int* p = reinterpret_cast<int*>(kBadAddress);
        return *p;
    }
    if (kind == "write") {
        volatile int* p = reinterpret_cast<int*>(kBadAddress);
        *p = 1;
        return 0;
    }
    if (kind == "divide") {
        volatile int zero = 0;
        volatile int one = 1;
        return one / zero;
    }
    if (kind == "illegal") __builtin_trap();
    if (kind == "abort") std::abort();
    if (kind == "bus") {
        // A mapped file cut short: touching the page past its end.
        std::string file = g_crashFolder + "/short.bin";
        int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ftruncate(fd, 8192) != 0) return 90;
        auto* p = static_cast<volatile char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (p == MAP_FAILED || ftruncate(fd, 0) != 0) return 91;
        return p[4096];
    }
    if (kind == "raise") {
        RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 92;
    }
    if (kind == "thread") {
        // A fault on a thread the platform started: its alternate stack serves.
        HANDLE t = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return static_cast<DWORD>(Fault("write")); }, nullptr, 0, nullptr);
        WaitForSingleObject(t, INFINITE);
        return 93;
    }
    return 99;
}

// args: folder, fault kind, the filter's answer ("execute", "search", "crash").
ZUVO_CHILD_ROLE(crash_with_filter) {
    g_crashFolder = args.at(0);
    rlimit noCore{0, 0};  // the rows that end by their signal leave no core file
    setrlimit(RLIMIT_CORE, &noCore);
    if (args.at(2) == "search") g_answer = EXCEPTION_CONTINUE_SEARCH;
    SetUnhandledExceptionFilter(args.at(2) == "crash" ? CrashingFilter : CrashTestFilter);
    return Fault(args.at(1));
}

ZUVO_CHILD_ROLE(raise_and_continue) {
    g_crashFolder = args.at(0);
    g_answer = EXCEPTION_CONTINUE_EXECUTION;
    SetUnhandledExceptionFilter(CrashTestFilter);
    ULONG_PTR arguments[2] = {7, 8};
    RaiseException(0xE0000001u, 0, 2, arguments);
    return 0;  // the filter let it continue
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class CrashDumpTest : public zuvo::test::MachineRootTest {
protected:
    std::string Folder() { return m_root.Path(); }
};

TEST_F(CrashDumpTest, EachFaultReachesTheFilterOnceAndEndsWithItsCode) {
    struct Row {
        const char* kind;
        DWORD code;
        bool badAddress;  // the record's second parameter is kBadAddress
        ULONG_PTR access;
    } rows[] = {
        {"read", EXCEPTION_ACCESS_VIOLATION, true, 0},
        {"write", EXCEPTION_ACCESS_VIOLATION, true, 1},
        {"divide", EXCEPTION_INT_DIVIDE_BY_ZERO, false, 0},
        {"illegal", EXCEPTION_ILLEGAL_INSTRUCTION, false, 0},
        {"abort", STATUS_FATAL_APP_EXIT, false, 0},
        {"bus", EXCEPTION_IN_PAGE_ERROR, false, 0},
        {"raise", EXCEPTION_NONCONTINUABLE_EXCEPTION, false, 0},
        {"thread", EXCEPTION_ACCESS_VIOLATION, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::string folder = Folder() + "/" + row.kind;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        zuvo::test::ChildProcess child("crash_with_filter", {folder, row.kind, "execute"});
        EXPECT_EQ(child.Wait(), zuvo::crash::ExitStatusOf(row.code));
        EXPECT_NE(zuvo::crash::ExitStatusOf(row.code), 0);
        std::string calls = ReadAll(folder + "/calls.txt");
        ASSERT_EQ(Lines(calls), 1) << calls;
        unsigned code = 0;
        unsigned long access = 0, address = 0;
        ASSERT_EQ(std::sscanf(calls.c_str(), "%x %lx %lx", &code, &access, &address), 3);
        EXPECT_EQ(code, row.code);
        if (row.badAddress) {
            EXPECT_EQ(address, kBadAddress);
            EXPECT_EQ(access, row.access);
        }
        std::string bytes = ReadAll(folder + "/CRASH.DMP");
        zuvo::shell::Dump dump;
        std::string why;
        ASSERT_TRUE(zuvo::shell::ParseDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, why))
            << why;
        EXPECT_EQ(dump.processId, static_cast<uint32_t>(child.Pid()));
        ASSERT_TRUE(dump.hasException);
        EXPECT_EQ(dump.code, row.code);
        EXPECT_NE(dump.faultingThreadId, 0u);
        ASSERT_TRUE(dump.hasContext);
        EXPECT_EQ(dump.address, dump.registers[8]);       // the instruction pointer
        EXPECT_EQ(dump.stackAddress, dump.registers[7]);  // from the stack pointer
        EXPECT_FALSE(dump.stack.empty());
        if (row.badAddress) {
            ASSERT_GE(dump.parameters.size(), 2u);
            EXPECT_EQ(dump.parameters[1], kBadAddress);
        }
        // The module list names the platform library the filter came through.
        bool platform = false;
        for (auto& m : dump.modules) platform |= m.path.find("libzuvo_platform_core.so") != std::string::npos;
        EXPECT_TRUE(platform);
    }
}

TEST_F(CrashDumpTest, WithoutTheHandlerTheDefaultActionRunsOnce) {
    struct Row {
        const char* answer;
        const char* kind;
        const char* firstCall;  // the first line the filter wrote
    } rows[] = {
        {"search", "write", "c0000005"},
        {"search", "abort", "40000015"},
        {"crash", "write", "crashing filter"},  // a fault inside the filter: no loop
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + " " + row.kind);
        std::string folder = Folder() + "/" + row.answer + "-" + row.kind;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        zuvo::test::ChildProcess child("crash_with_filter", {folder, row.kind, row.answer});
        EXPECT_EQ(child.Wait(), -1);  // ended by the signal
        std::string calls = ReadAll(folder + "/calls.txt");
        EXPECT_EQ(Lines(calls), 1) << calls;
        EXPECT_EQ(calls.rfind(row.firstCall, 0), 0u) << calls;
    }
}

TEST_F(CrashDumpTest, ARaisedExceptionContinuesWhenTheFilterSaysSo) {
    std::string folder = Folder() + "/continue";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    zuvo::test::ChildProcess child("raise_and_continue", {folder});
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadAll(folder + "/calls.txt"), "e0000001 7 8\n");
}

TEST_F(CrashDumpTest, ADumpWithoutAnExceptionHoldsTheModulesAndRefusesOtherProcesses) {
    std::string path = Folder() + "/plain.dmp";
    std::u16string wide = zuvo::text::FromUtf8(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId() + 1, file, MiniDumpNormal, nullptr,
                                   nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    ASSERT_TRUE(
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, nullptr, nullptr, nullptr));
    ASSERT_TRUE(CloseHandle(file));
    std::string bytes = ReadAll(path);
    zuvo::shell::Dump dump;
    std::string why;
    ASSERT_TRUE(zuvo::shell::ParseDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, why)) << why;
    EXPECT_FALSE(dump.hasException);
    EXPECT_GT(dump.modules.size(), 3u);
    // Every cut of a good dump is refused.
    for (size_t cut : {size_t{0}, size_t{31}, bytes.size() / 2, bytes.size() - 1}) {
        zuvo::shell::Dump partial;
        EXPECT_FALSE(zuvo::shell::ParseDump(reinterpret_cast<const uint8_t*>(bytes.data()), cut, partial, why)) << cut;
    }
}

}  // namespace
