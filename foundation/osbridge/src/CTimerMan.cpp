#include "CTimerMan.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Threads.h"
#include "platform/TimeScale.h"

IZuvoTimer::~IZuvoTimer() = default;

namespace {

using MonotonicClock = std::chrono::steady_clock;

// The real deadline of a delay of the product's clock (the time scale makes
// it shorter), rounded up to whole real milliseconds. It is taken when the
// timer is set and kept at full resolution, so that a timer never fires
// before its whole delay has passed.
MonotonicClock::time_point DeadlineAfter(DWORD delayMs) {
    return MonotonicClock::now() + std::chrono::milliseconds(zuvo::timescale::ToReal(delayMs));
}

struct SExpiry {
    ITimerCallback* callback;
    DWORD id;
};

// Threads that run expiries' callbacks. A thread that has run one waits a
// while for the next; an expiry is handed to a waiting thread, else to a
// new one, never queued behind a running callback.
class CCallbackThreads {
public:
    void Run(SExpiry expiry) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_idle.empty()) {
                SIdle* idle = m_idle.back();
                m_idle.pop_back();
                idle->expiry = expiry;
                idle->handed = true;
                hold.unlock();
                idle->wake.notify_one();
                return;
            }
        }
        auto* start = new SStart{this, expiry};
        if (_beginthread(Thread, 0, start) != static_cast<uintptr_t>(-1)) return;
        // No thread to be had: the expiry runs here rather than being lost.
        delete start;
        expiry.callback->OnTimerExpired(expiry.id);
    }

private:
    // A thread waiting for its next expiry.
    struct SIdle {
        std::condition_variable wake;
        SExpiry expiry{};
        bool handed = false;
    };
    struct SStart {
        CCallbackThreads* owner;
        SExpiry expiry;
    };
    // How long a callback thread waits for another expiry before it ends.
    static constexpr std::chrono::seconds kIdleLife{30};

    static void Thread(void* arg) {
        SStart start = *static_cast<SStart*>(arg);
        delete static_cast<SStart*>(arg);
        SetThreadDescription(GetCurrentThread(), u"Zuvo timer callback");
        CCallbackThreads& self = *start.owner;
        SExpiry expiry = start.expiry;
        SIdle idle;
        for (;;) {
            // Outside every lock, so that the callback may set or kill any timer.
            expiry.callback->OnTimerExpired(expiry.id);
            std::unique_lock<std::mutex> hold(self.m_lock);
            idle.handed = false;
            self.m_idle.push_back(&idle);
            if (!idle.wake.wait_for(hold, kIdleLife, [&] { return idle.handed; })) {
                // Nobody handed it anything: it is still in the list.
                std::erase(self.m_idle, &idle);
                return;
            }
            expiry = idle.expiry;
        }
    }

    std::mutex m_lock;
    std::vector<SIdle*> m_idle;
};

// Every armed timer of the process and the one thread that fires them.
class CTimerThread {
public:
    static CTimerThread& Get() {
        // Never destroyed: the threads may wake during exit.
        static auto* timers = new CTimerThread;
        return *timers;
    }

    DWORD Set(DWORD id, DWORD delayMs, ITimerCallback* callback) {
        const MonotonicClock::time_point deadline = DeadlineAfter(delayMs);
        std::unique_lock<std::mutex> hold(m_lock);
        // The newest setting of an id wins.
        DisarmLocked(id);
        if (!callback) return 0;
        if (!m_started) {
            if (_beginthread(Thread, 0, this) == static_cast<uintptr_t>(-1)) return 0;
            m_started = true;
        }
        m_byId.emplace(id, SSetting{callback, deadline});
        m_byDeadline.emplace(deadline, id);
        // The thread is woken only when it sleeps past the new deadline.
        const bool wake = deadline < m_sleepsUntil;
        if (wake) m_sleepsUntil = deadline;
        hold.unlock();
        if (wake) m_wake.notify_one();
        return id;
    }

    bool Kill(DWORD id) {
        // The thread is not woken: when it wakes for a deadline that was
        // killed, it finds nothing due and sleeps again.
        std::lock_guard<std::mutex> hold(m_lock);
        return DisarmLocked(id);
    }

    bool IsArmed(DWORD id) {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_byId.count(id) != 0;
    }

    void KillAll() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_byId.clear();
        m_byDeadline.clear();
    }

private:
    struct SSetting {
        ITimerCallback* callback;
        MonotonicClock::time_point deadline;
    };

    // Under m_lock.
    bool DisarmLocked(DWORD id) {
        auto it = m_byId.find(id);
        if (it == m_byId.end()) return false;
        m_byDeadline.erase({it->second.deadline, id});
        m_byId.erase(it);
        return true;
    }

    static void Thread(void* arg) {
        SetThreadDescription(GetCurrentThread(), u"Zuvo timer");
        static_cast<CTimerThread*>(arg)->Serve();
    }

    void Serve() {
        std::vector<SExpiry> due;
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            const MonotonicClock::time_point now = MonotonicClock::now();
            while (!m_byDeadline.empty() && m_byDeadline.begin()->first <= now) {
                const DWORD id = m_byDeadline.begin()->second;
                m_byDeadline.erase(m_byDeadline.begin());
                auto it = m_byId.find(id);
                due.push_back(SExpiry{it->second.callback, id});
                m_byId.erase(it);
            }
            if (!due.empty()) {
                // Awake: a Set meanwhile need not wake the thread.
                m_sleepsUntil = MonotonicClock::time_point::min();
                hold.unlock();
                for (const SExpiry& expiry : due) m_callbacks.Run(expiry);
                due.clear();
                hold.lock();
                continue;
            }
            m_sleepsUntil = m_byDeadline.empty() ? MonotonicClock::time_point::max() : m_byDeadline.begin()->first;
            // A wait may end a little early or for nothing; the loop above
            // fires only what is due by the monotonic clock.
            if (m_sleepsUntil == MonotonicClock::time_point::max()) m_wake.wait(hold);
            else m_wake.wait_until(hold, m_sleepsUntil);
            m_sleepsUntil = MonotonicClock::time_point::min();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<DWORD, SSetting> m_byId;
    // Ties on one deadline fire in id order.
    std::set<std::pair<MonotonicClock::time_point, DWORD>> m_byDeadline;
    // The deadline the thread sleeps until; min while it is awake.
    MonotonicClock::time_point m_sleepsUntil = MonotonicClock::time_point::min();
    bool m_started = false;
    CCallbackThreads m_callbacks;
};

}  // namespace

CTimerMan::CTimerMan() = default;

CTimerMan::~CTimerMan() { CTimerThread::Get().KillAll(); }

DWORD CTimerMan::Set(DWORD id, DWORD delayMs, ITimerCallback* callback) {
    return CTimerThread::Get().Set(id, delayMs, callback);
}

bool CTimerMan::Kill(DWORD id) { return CTimerThread::Get().Kill(id); }

bool CTimerMan::IsArmed(DWORD id) { return CTimerThread::Get().IsArmed(id); }
