#include "platform/Crash.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Threads.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// How long a faulting thread waits for the filter before the default action.
constexpr int kFilterDeadlineMs = 60000;
// The alternate signal stack of each thread: room for the handler, which
// only fills records and waits.
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::once_flag g_installed;
int g_request[2] = {-1, -1};  // the faulting thread wakes the crash thread
int g_reply[2] = {-1, -1};    // and reads the filter's answer
std::atomic<pid_t> g_crashThread{0};
// One exception is handled at a time; its records live here.
std::atomic<bool> g_busy{false};
std::atomic<DWORD> g_faultingThread{0};
EXCEPTION_RECORD g_record;
CONTEXT g_context;
EXCEPTION_POINTERS g_pointers{&g_record, &g_context};

pid_t Tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool WriteAll(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void* CrashThreadMain(void*) {
    g_crashThread = Tid();
    for (;;) {
        char byte;
        ssize_t n = read(g_request[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        LONG answer = EXCEPTION_CONTINUE_SEARCH;
        if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load()) answer = filter(&g_pointers);
        WriteAll(g_reply[1], &answer, sizeof answer);
    }
}

// Hands the recorded exception to the crash thread and waits for the
// filter's answer; EXCEPTION_CONTINUE_SEARCH when there is no filter, on
// the crash thread itself (a fault inside the filter), or when the filter
// does not answer in time. Async-signal-safe.
LONG AskFilter() {
    if (!g_filter.load() || Tid() == g_crashThread.load() || g_crashThread.load() == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    // Drop a late answer of an earlier exception that timed out.
    LONG stale;
    while (read(g_reply[0], &stale, sizeof stale) > 0) {
    }
    char byte = 1;
    if (!WriteAll(g_request[1], &byte, 1)) return EXCEPTION_CONTINUE_SEARCH;
    pollfd p{g_reply[0], POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, kFilterDeadlineMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return EXCEPTION_CONTINUE_SEARCH;
        LONG answer;
        ssize_t n = read(g_reply[0], &answer, sizeof answer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n == sizeof answer ? answer : EXCEPTION_CONTINUE_SEARCH;
    }
}

// Takes the one slot for handling an exception; a thread that faults while
// another's exception is handled waits for the process to end, except the
// crash thread (a fault inside the filter), which gets false at once.
bool EnterHandling() {
    bool expected = false;
    if (g_busy.compare_exchange_strong(expected, true)) return true;
    if (Tid() == g_crashThread.load()) return false;
    for (int waited = 0; waited < kFilterDeadlineMs; waited += 10) {
        timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        expected = false;
        if (g_busy.compare_exchange_strong(expected, true)) return true;
    }
    return false;
}

void FillContext(const mcontext_t& m, CONTEXT& c) {
    c = CONTEXT{};
    c.ContextFlags = CONTEXT_FULL;
    c.Eax = static_cast<ULONG_PTR>(m.gregs[REG_RAX]);
    c.Ebx = static_cast<ULONG_PTR>(m.gregs[REG_RBX]);
    c.Ecx = static_cast<ULONG_PTR>(m.gregs[REG_RCX]);
    c.Edx = static_cast<ULONG_PTR>(m.gregs[REG_RDX]);
    c.Esi = static_cast<ULONG_PTR>(m.gregs[REG_RSI]);
    c.Edi = static_cast<ULONG_PTR>(m.gregs[REG_RDI]);
    c.Ebp = static_cast<ULONG_PTR>(m.gregs[REG_RBP]);
    c.Esp = static_cast<ULONG_PTR>(m.gregs[REG_RSP]);
    c.Eip = static_cast<ULONG_PTR>(m.gregs[REG_RIP]);
    c.R8 = static_cast<ULONG_PTR>(m.gregs[REG_R8]);
    c.R9 = static_cast<ULONG_PTR>(m.gregs[REG_R9]);
    c.R10 = static_cast<ULONG_PTR>(m.gregs[REG_R10]);
    c.R11 = static_cast<ULONG_PTR>(m.gregs[REG_R11]);
    c.R12 = static_cast<ULONG_PTR>(m.gregs[REG_R12]);
    c.R13 = static_cast<ULONG_PTR>(m.gregs[REG_R13]);
    c.R14 = static_cast<ULONG_PTR>(m.gregs[REG_R14]);
    c.R15 = static_cast<ULONG_PTR>(m.gregs[REG_R15]);
    c.EFlags = static_cast<DWORD>(m.gregs[REG_EFL]);
    // cs, gs and fs share one slot, the kernel puts ss in its top word.
    auto segments = static_cast<uint64_t>(m.gregs[REG_CSGSFS]);
    c.SegCs = static_cast<DWORD>(segments & 0xFFFF);
    c.SegSs = static_cast<DWORD>((segments >> 48) & 0xFFFF);
}

DWORD CodeOf(int sig, const siginfo_t* info, const mcontext_t& m, DWORD& flags, DWORD& params, ULONG_PTR* param) {
    flags = 0;
    params = 0;
    auto address = reinterpret_cast<ULONG_PTR>(info->si_addr);
    // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
    auto err = static_cast<uint64_t>(m.gregs[REG_ERR]);
    ULONG_PTR access = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;
    switch (sig) {
    case SIGSEGV: {
        params = 2;
        param[0] = access;
        param[1] = address;
        // A fault within a page below the stack pointer is the guard page of
        // a stack that grew too far.
        auto sp = static_cast<ULONG_PTR>(m.gregs[REG_RSP]);
        if (address + 65536 >= sp && address <= sp + 4096 && info->si_code == SEGV_MAPERR)
            return EXCEPTION_STACK_OVERFLOW;
        return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        if (info->si_code == BUS_ADRALN) return EXCEPTION_DATATYPE_MISALIGNMENT;
        params = 3;
        param[0] = access;
        param[1] = address;
        param[2] = 0xC000009Cu;  // the device's I/O failed
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_FLT_STACK_CHECK;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGILL:
        return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                          : EXCEPTION_ILLEGAL_INSTRUCTION;
    default: flags = EXCEPTION_NONCONTINUABLE; return STATUS_FATAL_APP_EXIT;
    }
}

// The signal's own action: the handler is removed and the signal delivered
// again (a fault re-runs its instruction; a sent signal is sent again).
void DefaultAction(int sig, const siginfo_t* info) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void* uc) {
    int savedErrno = errno;
    if (!EnterHandling()) {
        DefaultAction(sig, info);
        errno = savedErrno;
        return;
    }
    const mcontext_t& m = static_cast<ucontext_t*>(uc)->uc_mcontext;
    g_record = EXCEPTION_RECORD{};
    g_record.ExceptionCode = CodeOf(sig, info, m, g_record.ExceptionFlags, g_record.NumberParameters,
                                    g_record.ExceptionInformation);
    g_record.ExceptionAddress = reinterpret_cast<PVOID>(m.gregs[REG_RIP]);
    FillContext(m, g_context);
    g_faultingThread = static_cast<DWORD>(Tid());
    LONG answer = AskFilter();
    if (answer == EXCEPTION_EXECUTE_HANDLER) _exit(zuvo::crash::ExitStatusOf(g_record.ExceptionCode));
    // The default action ends the process; the slot stays taken.
    DefaultAction(sig, info);
    errno = savedErrno;
}

void InstallHandlers() {
    if (pipe2(g_request, O_CLOEXEC) != 0 || pipe2(g_reply, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t th;
    int rc = pthread_create(&th, &attr, CrashThreadMain, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) return;
    pthread_setname_np(th, "zuvo-crash");
    while (g_crashThread.load() == 0) sched_yield();
    for (int sig : kSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// The calling thread's alternate stack, released when the thread ends.
struct AltStack {
    void* block = nullptr;
    ~AltStack() {
        if (!block) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(block, kAltStackSize);
    }
};
thread_local AltStack t_altStack;

}  // namespace

namespace zuvo::crash {

DWORD FaultingThreadId() { return g_busy.load() ? g_faultingThread.load() : 0; }

int ExitStatusOf(DWORD code) { return (code & 0xFF) ? static_cast<int>(code & 0xFF) : 255; }

void PrepareThread() {
    if (t_altStack.block) return;
    void* block = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    stack_t st{};
    st.ss_sp = block;
    st.ss_size = kAltStackSize;
    if (sigaltstack(&st, nullptr) != 0) {
        munmap(block, kAltStackSize);
        return;
    }
    t_altStack.block = block;
}

}  // namespace zuvo::crash

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    std::call_once(g_installed, InstallHandlers);
    zuvo::crash::PrepareThread();
    return g_filter.exchange(filter);
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments) {
    ucontext_t uc;
    getcontext(&uc);
    if (!EnterHandling()) _exit(zuvo::crash::ExitStatusOf(code));
    g_record = EXCEPTION_RECORD{};
    g_record.ExceptionCode = code;
    g_record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
    g_record.NumberParameters = arguments ? std::min<DWORD>(argumentCount, EXCEPTION_MAXIMUM_PARAMETERS) : 0;
    for (DWORD i = 0; i < g_record.NumberParameters; ++i) g_record.ExceptionInformation[i] = arguments[i];
    FillContext(uc.uc_mcontext, g_context);
    g_record.ExceptionAddress = reinterpret_cast<PVOID>(g_context.Eip);
    g_faultingThread = static_cast<DWORD>(Tid());
    LONG answer = AskFilter();
    if (answer == EXCEPTION_CONTINUE_EXECUTION && !(flags & EXCEPTION_NONCONTINUABLE)) {
        g_busy = false;
        return;
    }
    if (answer != EXCEPTION_EXECUTE_HANDLER)
        std::fprintf(stderr, "zuvo: unhandled exception 0x%08x; the process ends\n", static_cast<unsigned>(code));
    _exit(zuvo::crash::ExitStatusOf(code));
}

BOOL IsDebuggerPresent() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    char text[4096];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return FALSE;
    text[n] = 0;
    const char* at = std::strstr(text, "TracerPid:");
    if (!at) return FALSE;
    at += 10;
    while (*at == ' ' || *at == '\t') ++at;
    return *at >= '1' && *at <= '9';
}
