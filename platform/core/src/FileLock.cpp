#include "platform/FileLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/KernelObject.h"

namespace zuvo::kernel {

namespace {

// A waiter whose deadline passes is woken by a signal of its own timer,
// which ends the blocking lock call with EINTR. The timer repeats after the
// deadline, so a signal that lands just before the call starts is followed
// by another one.
constexpr long kRepeatNs = 10 * 1000 * 1000;

int WakeSignal() { return SIGRTMIN + 3; }

void Nothing(int) {}

void InstallWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = Nothing;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no restart: the lock call must return
        sigaction(WakeSignal(), &sa, nullptr);
    });
}

bool SetLock(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) == 0;
}

}  // namespace

bool LockFileRange(int fd, short type, off_t start, off_t length, uint64_t deadlineMs) {
    if (deadlineMs == UINT64_MAX) {
        for (;;) {
            if (SetLock(fd, type, start, length, true)) return true;
            if (errno != EINTR) return false;
        }
    }
    for (;;) {
        if (SetLock(fd, type, start, length, false)) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) return false;
        break;
    }
    uint64_t now = MonotonicMs();
    if (now >= deadlineMs) {
        errno = EAGAIN;
        return false;
    }
    InstallWakeHandler();
    sigset_t wake, previous;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &wake, &previous);
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = WakeSignal();
    ev._sigev_un._tid = gettid();  // the field SIGEV_THREAD_ID reads
    timer_t timer;
    bool timed = timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
    if (timed) {
        uint64_t left = deadlineMs - now;
        struct itimerspec timing {};
        timing.it_value.tv_sec = static_cast<time_t>(left / 1000);
        timing.it_value.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
        timing.it_interval.tv_nsec = kRepeatNs;
        timer_settime(timer, 0, &timing, nullptr);
    }
    bool taken = false;
    int err = EAGAIN;
    for (;;) {
        if (!timed) {
            // Without a timer the call could not be ended: one try only.
            taken = SetLock(fd, type, start, length, false);
            err = taken ? 0 : (errno == EACCES ? EAGAIN : errno);
            break;
        }
        if (SetLock(fd, type, start, length, true)) {
            taken = true;
            break;
        }
        err = errno;
        if (err != EINTR) break;
        if (MonotonicMs() >= deadlineMs) {
            // One last try: the holder may have let go just now.
            taken = SetLock(fd, type, start, length, false);
            err = EAGAIN;
            break;
        }
    }
    if (timed) timer_delete(timer);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!taken) errno = err;
    return taken;
}

void UnlockFileRange(int fd, off_t start, off_t length) { SetLock(fd, F_UNLCK, start, length, false); }

}  // namespace zuvo::kernel
