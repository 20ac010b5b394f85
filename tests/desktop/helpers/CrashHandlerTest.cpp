// The desktop program's crash handler: child processes of this binary
// install it and then fail in one way each; the parent reads the report and
// the dump the handler left in the user's folder and the child's exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Eventually.h"
#include "FtpFixture.h"
#include "MachineRootFixture.h"
#include "NCrashHandler.h"
#include "platform/Crash.h"
#include "platform/MiniDump.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

namespace fs = std::filesystem;

std::string CrashTestRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The faults reach the hardware: the sanitizers' own checks stay out.
// Deeper than any stack: it ends at the guard page.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Overflow(long depth) {
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    if (depth > (1L << 40)) return block[0];
    return Overflow(depth + 1) + block[0];
}

__attribute__((no_sanitize("address", "undefined"))) int CrashTestFault(const std::string& kind,
                                                                        const std::string& root) {
    if (kind == "read") {
        volatile int* volatile nowhere = nullptr;
        return *nowhere;
    }
    if (kind == "readonly") {
        auto* page = static_cast<int*>(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (page == MAP_FAILED) return 90;
        std::ofstream(root + "/address.txt") << reinterpret_cast<uintptr_t>(page);
        *static_cast<volatile int*>(page) = 1;
        return 91;
    }
    if (kind == "divide") {
        volatile int zero = 0;
        volatile int one = 1;
        return one / zero;
    }
    if (kind == "illegal") __builtin_trap();
    if (kind == "raise") {
        RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 92;
    }
    if (kind == "overflow") return Overflow(0);
    if (kind == "thread") {
        // The desktop starts its threads through the platform, which gives
        // each an alternate signal stack.
        HANDLE t = CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                volatile int* volatile nowhere = nullptr;
                return static_cast<DWORD>(*nowhere);
            },
            nullptr, 0, nullptr);
        WaitForSingleObject(t, INFINITE);
        return 93;
    }
    if (kind == "abort") std::abort();
    return 99;
}

// args: the fault's kind. The machine root comes with the environment.
ZUVO_CHILD_ROLE(desktop_crash) {
    rlimit noCore{0, 0};  // the rows that end by their signal leave no core file
    setrlimit(RLIMIT_CORE, &noCore);
    NCrashHandler::Install();
    const char* root = std::getenv("ZUVO_ROOT");
    return CrashTestFault(args.at(0), root ? root : ".");
}

// A second fault inside the handler: a bus error on the thread the handler
// runs on while it writes the report of a first crash (a read through a
// null pointer). The report's place is a pipe this process holds open and
// never reads, of one page: the handler's writing stalls there once the page
// is full, so the bus error comes while the handler runs, whatever the
// machine's speed.
ZUVO_CHILD_ROLE(desktop_crash_in_handler) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    NCrashHandler::Install();
    const char* root = std::getenv("ZUVO_ROOT");
    if (!root) return 70;
    const std::string report = std::string(root) + "/users/" + std::to_string(getuid()) + "/ERRORLOG.TXT";
    ::unlink(report.c_str());
    if (::mkfifo(report.c_str(), 0600) != 0) return 71;
    static int held = -1;
    held = ::open(report.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) return 72;
    ::fcntl(held, F_SETPIPE_SZ, 4096);
    HANDLE second = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // Waits until the handler has begun the report, then finds its
            // thread by name.
            for (int i = 0; i < 60000; ++i) {
                int queued = 0;
                if (::ioctl(held, FIONREAD, &queued) == 0 && queued > 0) break;
                ::usleep(1000);
            }
            for (const auto& task : fs::directory_iterator("/proc/self/task")) {
                std::string name;
                std::getline(std::ifstream(task.path() / "comm"), name);
                if (name == "zuvo-crash")
                    ::syscall(SYS_tgkill, getpid(), std::stoi(task.path().filename().string()), SIGBUS);
            }
            return 0;
        },
        nullptr, 0, nullptr);
    if (!second) return 73;
    return CrashTestFault("read", root);
}

constexpr int kNoTracing = 84;

// As desktop_crash, with a tracer attached first: a process of its own that
// passes every signal on until the traced process ends, as a debugger that
// lets the program run would.
ZUVO_CHILD_ROLE(desktop_crash_traced) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    NCrashHandler::Install();
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    int ready[2];
    if (pipe(ready) != 0) return 80;
    const pid_t traced = getpid();
    const pid_t tracer = fork();
    if (tracer < 0) return 81;
    if (tracer == 0) {
        // A machine that allows no tracing answers 0.
        const char attached = ptrace(PTRACE_SEIZE, traced, nullptr, nullptr) == 0 ? 1 : 0;
        if (write(ready[1], &attached, 1) != 1 || !attached) _exit(1);
        for (;;) {
            int status = 0;
            if (waitpid(traced, &status, __WALL) != traced || !WIFSTOPPED(status)) _exit(0);
            // A signal's stop passes the signal on; an event's stop nothing.
            const int signal = (status >> 16) != 0 ? 0 : WSTOPSIG(status);
            ptrace(PTRACE_CONT, traced, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
        }
    }
    char attached = 0;
    if (read(ready[0], &attached, 1) != 1) return 82;
    if (!attached) return kNoTracing;
    if (!IsDebuggerPresent()) return 83;
    const char* root = std::getenv("ZUVO_ROOT");
    return CrashTestFault(args.at(0), root ? root : ".");
}

std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string WindowsForm(const std::string& host) {
    std::string out = "Z:" + host;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

class DesktopCrashHandler : public zuvo::test::MachineRootTest {
protected:
    fs::path UserFolder() const { return fs::path(m_root.Path()) / "users" / std::to_string(getuid()); }

    // The report as text (UTF-8), after checking its byte-order mark.
    std::string Report() {
        std::string bytes = CrashTestRead(UserFolder() / "ERRORLOG.TXT");
        if (bytes.size() < 2 || bytes.size() % 2 != 0) return {};
        EXPECT_EQ(bytes.substr(0, 2), std::string("\xff\xfe"));
        std::u16string wide(bytes.size() / 2 - 1, u'\0');
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                            static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        return zuvo::text::ToUtf8(wide);
    }

    static int Mode(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};

// Each stack line: the address, four words of 16 digits (a missing word is
// 17 blanks) and the bytes of the words present as characters, so that the
// character column lines up.
void ExpectStackLinesAligned(const std::string& report, bool mayFail) {
    size_t start = report.find("\r\n\r\nStack:\r\n");
    ASSERT_NE(start, std::string::npos);
    start += 12;
    if (mayFail && report.compare(start, 40, "Exception encountered during stack dump.") == 0) return;
    size_t end = report.find("\r\n\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::istringstream lines(report.substr(start, end - start));
    std::string line;
    int count = 0;
    bool sawShort = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (mayFail && line == "Exception encountered during stack dump.") break;
        ASSERT_EQ(line.compare(0, 2, "0x"), 0) << line;
        ASSERT_GE(line.size(), 88u) << line;
        int words = 0;
        for (int w = 0; w < 4; ++w) {
            std::string field = line.substr(20 + 17 * w, 17);
            if (field != std::string(17, ' ')) ++words;
        }
        EXPECT_EQ(line.size(), 88u + 8 * words) << line;
        EXPECT_FALSE(sawShort) << "a short line before the last";
        sawShort = words < 4;
        ++count;
    }
    EXPECT_GT(count, 0);
}

TEST_F(DesktopCrashHandler, WritesTheReportAndTheDumpOfEachKindOfCrashAndEndsWithItsStatus) {
    struct Row {
        const char* kind;
        DWORD code;
        const char* text;
        const char* access;  // the access-violation line's first words, or null
        bool stackMayFail;   // an overflowed stack may end in a page that cannot be read
    };
    const Row rows[] = {
        {"read", 0xC0000005, "an Access Violation", "Read from", false},
        {"readonly", 0xC0000005, "an Access Violation", "Write to", false},
        {"divide", 0xC0000094, "an Integer Divide by Zero", nullptr, false},
        {"illegal", 0xC000001D, "an Illegal Instruction", nullptr, false},
        {"raise", 0xC0000025, "a Noncontinuable Exception", nullptr, false},
        {"overflow", 0xC00000FD, "a Stack Overflow", nullptr, true},
        {"thread", 0xC0000005, "an Access Violation", "Read from", false},
        {"abort", 0x40000015, "an Unknown exception type", nullptr, false},
    };
    const std::string program = WindowsForm(fs::read_symlink("/proc/self/exe").string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        fs::remove(UserFolder() / "ERRORLOG.TXT");
        fs::remove(UserFolder() / "CRASH.DMP");
        zuvo::test::ChildProcess child("desktop_crash", {row.kind});
        const int status = child.Wait();
        EXPECT_EQ(status, zuvo::crash::ExitStatusOf(row.code));
        EXPECT_NE(status, 0);

        const std::string report = Report();
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(report.find("Zuvo caused " + std::string(row.text) + " (0x" + Hex(row.code, 8) + ") \r\nin module "),
                  0u)
            << report.substr(0, 200);
        if (row.access) {
            std::string address = "0000000000000000";
            if (std::string(row.kind) == "readonly")
                address = Hex(std::stoull(CrashTestRead(fs::path(m_root.Path()) / "address.txt")), 16);
            EXPECT_NE(
                report.find(std::string(row.access) + " location " + address + " caused an access violation.\r\n"),
                std::string::npos);
        } else {
            EXPECT_EQ(report.find("caused an access violation"), std::string::npos);
        }
        EXPECT_NE(report.find("\r\nBytes at CS:EIP:\r\n"), std::string::npos);
        ExpectStackLinesAligned(report, row.stackMayFail);
        EXPECT_NE(report.find("\r\nModule 1\r\n" + program + "\r\nImage Base: 0x"), std::string::npos);
        // Each module's lines: its base and size, its checksum and time stamp
        // (the file's last write), its file's size and time.
        static const std::regex moduleLines(
            "\r\nModule 1\r\n[^\r]*\r\nImage Base: 0x[0-9a-f]{16}  Image Size: 0x[0-9a-f]{16}\r\n"
            "Checksum:   0x00000000  Time Stamp: 0x([0-9a-f]{8})\r\nFile Size:  ");
        std::smatch lines;
        ASSERT_TRUE(std::regex_search(report, lines, moduleLines))
            << report.substr(std::min(report.find("Module 1"), report.size()), 300);
        EXPECT_NE(lines[1].str(), "00000000");
        EXPECT_NE(report.find("Module 2\r\n"), std::string::npos);
        const std::string endLine = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
        ASSERT_GE(report.size(), endLine.size());
        EXPECT_EQ(report.substr(report.size() - endLine.size()), endLine);

        const std::string bytes = CrashTestRead(UserFolder() / "CRASH.DMP");
        zuvo::shell::Dump dump;
        std::string why;
        ASSERT_TRUE(zuvo::shell::ParseDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, why))
            << why;
        EXPECT_TRUE(dump.hasException);
        EXPECT_EQ(dump.code, row.code);
        ASSERT_TRUE(dump.hasContext);
        EXPECT_EQ(dump.threadId, dump.faultingThreadId);
        if (std::string(row.kind) == "thread") EXPECT_NE(dump.faultingThreadId, static_cast<uint32_t>(child.Pid()));
        else EXPECT_EQ(dump.faultingThreadId, static_cast<uint32_t>(child.Pid()));
        EXPECT_NE(report.find("EIP:    0x" + Hex(dump.registers[8], 16)), std::string::npos);

        // The registers and the stack may hold what the user typed.
        EXPECT_EQ(Mode(UserFolder() / "ERRORLOG.TXT"), 0600);
        EXPECT_EQ(Mode(UserFolder() / "CRASH.DMP"), 0600);
        EXPECT_FALSE(fs::exists(fs::path(m_root.Path()) / "c" / "ProgramData" / "Zuvo" / "CRASH.DMP"));
    }
}

TEST_F(DesktopCrashHandler, LeavesTheCrashToTheSystemOrWritesNothingWhereItMayNot) {
    // "ShowDefDlg" set: nothing written, the signal's own end.
    {
        fs::path data = fs::path(m_root.Path()) / "c" / "ProgramData" / "Zuvo";
        fs::create_directories(data);
        std::ofstream(data / "Crash.ini") << "[Settings]\r\nShowDefDlg=1\r\n";
        zuvo::test::ChildProcess child("desktop_crash", {"read"});
        EXPECT_EQ(child.Wait(), -1);
        EXPECT_FALSE(fs::exists(UserFolder() / "ERRORLOG.TXT"));
        EXPECT_FALSE(fs::exists(UserFolder() / "CRASH.DMP"));
        fs::remove(data / "Crash.ini");
    }
    // No user folder can be made (a file holds the place of the users'
    // folders): nothing written, and the crash still ends the process with
    // its status, never 0.
    {
        fs::remove_all(fs::path(m_root.Path()) / "users");
        std::ofstream(fs::path(m_root.Path()) / "users") << "not a folder";
        zuvo::test::ChildProcess child("desktop_crash", {"divide"});
        EXPECT_EQ(child.Wait(), zuvo::crash::ExitStatusOf(0xC0000094));
        EXPECT_TRUE(fs::is_regular_file(fs::path(m_root.Path()) / "users"));
        EXPECT_FALSE(fs::exists(fs::path(m_root.Path()) / "c" / "ProgramData" / "Zuvo" / "ERRORLOG.TXT"));
        EXPECT_FALSE(fs::exists(fs::path(m_root.Path()) / "c" / "ProgramData" / "Zuvo" / "CRASH.DMP"));
    }
}

TEST_F(DesktopCrashHandler, ASecondFaultInsideTheHandlerEndsTheProcessByItsOwnSignalAtOnce) {
    zuvo::test::ChildProcess child("desktop_crash_in_handler");
    // Ended by the second fault's own signal at once, not by the first's
    // after the platform's bound; the handler never came to the dump.
    EXPECT_EQ(child.Wait(), -1);
    EXPECT_EQ(child.Signal(), SIGBUS);
    EXPECT_FALSE(fs::exists(UserFolder() / "CRASH.DMP"));
}

// A program folder whose name holds a blank: a link of this binary, the
// control library's bundles and a reporter stand-in that writes where it ran
// and its arguments to `seen` and leaves a mark of each run beside it.
class CrashReporterFolder {
public:
    explicit CrashReporterFolder(const fs::path& seen) {
        const fs::path real = fs::read_symlink("/proc/self/exe");
        m_folder = fs::path(ZUVO_DESKTOP_HELPERS_OUTPUT) / "programs" / ("crash reporter " + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_program = m_folder / real.filename();
        fs::create_hard_link(real, m_program);
        // The control library starts with the program and wants its bundles beside it.
        for (const char* bundle : {"lang.dll", "EngRes.dll", "Graphics.dll"})
            if (fs::exists(real.parent_path() / bundle))
                fs::create_hard_link(real.parent_path() / bundle, m_folder / bundle);
        {
            std::ofstream script(m_folder / "CrashReport.exe");
            script << "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '" << seen.string() << ".part'\ntouch '"
                   << seen.string() << ".run.'$$\nmv '" << seen.string() << ".part' '" << seen.string() << "'\n";
        }
        fs::permissions(m_folder / "CrashReport.exe", fs::perms::owner_all);
        m_libraries = "LD_LIBRARY_PATH=" + real.parent_path().string();
    }
    ~CrashReporterFolder() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // A crash of the given role and kind, run from the folder; its status.
    int Crash(const char* role, const char* kind) const {
        return zuvo::test::ChildProcess(role, {kind}, {m_libraries}, m_program.string()).Wait();
    }
    const fs::path& Folder() const { return m_folder; }
    const fs::path& Program() const { return m_program; }

private:
    fs::path m_folder, m_program;
    std::string m_libraries;
};

TEST_F(DesktopCrashHandler, StartsTheReporterWithTheProgramsFolderAsOneArgument) {
    const fs::path seen = fs::path(m_root.Path()) / "reporter.txt";
    CrashReporterFolder folder(seen);
    EXPECT_EQ(folder.Crash("desktop_crash", "read"), zuvo::crash::ExitStatusOf(0xC0000005));
    ASSERT_TRUE(zuvo::test::Eventually([&] { return fs::exists(seen); }));
    const std::string expected = folder.Folder().string() + "\n1\n" + WindowsForm(folder.Folder().string());
    std::string text = CrashTestRead(seen);
    EXPECT_EQ(text.substr(0, text.find_last_not_of("\\\n") + 1), expected);
    EXPECT_NE(Report().find("\r\nModule 1\r\n" + WindowsForm(folder.Program().string()) + "\r\n"), std::string::npos);
}

TEST_F(DesktopCrashHandler, WithATracerAttachedWritesTheFilesButStartsNoReporter) {
    const fs::path seen = fs::path(m_root.Path()) / "reporter.txt";
    CrashReporterFolder folder(seen);
    const int traced = folder.Crash("desktop_crash_traced", "read");
    if (traced == kNoTracing) GTEST_SKIP() << "this machine allows no process to trace another";
    EXPECT_EQ(traced, zuvo::crash::ExitStatusOf(0xC0000005));
    EXPECT_NE(Report().find("Zuvo caused an Access Violation"), std::string::npos);
    EXPECT_TRUE(fs::exists(UserFolder() / "CRASH.DMP"));
    // The same crash without the tracer starts the reporter: it is the only
    // run the stand-in has seen.
    EXPECT_EQ(folder.Crash("desktop_crash", "read"), zuvo::crash::ExitStatusOf(0xC0000005));
    ASSERT_TRUE(zuvo::test::Eventually([&] { return fs::exists(seen); }));
    int runs = 0;
    for (const auto& entry : fs::directory_iterator(m_root.Path()))
        runs += entry.path().filename().string().rfind("reporter.txt.run.", 0) == 0;
    EXPECT_EQ(runs, 1);
}

// A run of the desktop whose user has logged in: it sends what an earlier
// crash left, and its exit waits for the upload.
ZUVO_CHILD_ROLE(desktop_send_dump) {
    NCrashHandler::SendCrashDump(7, 42, u"ann");
    NCrashHandler::SendCrashDump(7, 42, u"ann");  // once per run
    // The desktop runs on after the login; this run ends once the upload has.
    return zuvo::test::Eventually([] { return !NCrashHandler::IsCrashDumpUploading(); }, std::chrono::seconds(60)) ? 0
                                                                                                                   : 1;
}

TEST_F(DesktopCrashHandler, TheNextRunsLoginSendsTheDumpOnce) {
    zuvo::test::FtpFixture server;
    const std::string ftp = "ZUVO_HOST_FTP=" + server.Endpoint();
    // A run without a crash before it sends nothing.
    EXPECT_EQ(zuvo::test::ChildProcess("desktop_send_dump", {}, {ftp}).Wait(), 0);
    EXPECT_TRUE(server.Uploads().empty());

    EXPECT_EQ(zuvo::test::ChildProcess("desktop_crash", {"read"}).Wait(), zuvo::crash::ExitStatusOf(0xC0000005));
    ASSERT_TRUE(fs::exists(UserFolder() / "CRASH.DMP"));
    EXPECT_EQ(zuvo::test::ChildProcess("desktop_send_dump", {}, {ftp}).Wait(), 0);
    auto uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads.begin()->first.find("_UN_ann_"), std::string::npos) << uploads.begin()->first;
    EXPECT_NE(uploads.begin()->first.find("ZuvoDump_Client_"), std::string::npos) << uploads.begin()->first;
    // The report travels with the dump.
    EXPECT_NE(uploads.begin()->second.find("ERRORLOG.TXT"), std::string::npos);

    // The run after it finds the same dump already sent.
    EXPECT_EQ(zuvo::test::ChildProcess("desktop_send_dump", {}, {ftp}).Wait(), 0);
    EXPECT_EQ(server.Uploads().size(), 1u);
}

}  // namespace
