// A word that one thread sleeps on until another changes it. The sleeper
// reads it while holding the lock that guards what it waits for, lets the
// lock go and sleeps only while the word still holds what it read; a waker
// changes that state under the lock, lets the lock go and calls Wake. Unlike
// a condition variable, a woken sleeper takes its lock back in the plain
// state, so that neither side's next unlock makes a system call to hand the
// lock over, and a Wake with nobody asleep makes none at all.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace zuvo::kernel {

class WakeWord {
public:
    uint32_t Read() const { return m_word.load(); }
    // Sleeps while the word holds `seen`, at most timeoutMs (negative: no
    // limit); may return early, so the caller checks its state again.
    void Wait(uint32_t seen, int64_t timeoutMs = -1) {
        timespec limit{};
        if (timeoutMs >= 0) {
            limit.tv_sec = static_cast<time_t>(timeoutMs / 1000);
            limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000;
        }
        m_sleepers.fetch_add(1);
        syscall(SYS_futex, Address(), FUTEX_WAIT_PRIVATE, seen, timeoutMs >= 0 ? &limit : nullptr, nullptr, 0);
        m_sleepers.fetch_sub(1);
    }
    // Changes the word and wakes every sleeper.
    void Wake() {
        m_word.fetch_add(1);
        if (m_sleepers.load() > 0) syscall(SYS_futex, Address(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }

private:
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    uint32_t* Address() { return reinterpret_cast<uint32_t*>(&m_word); }

    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_sleepers{0};
};

}  // namespace zuvo::kernel
