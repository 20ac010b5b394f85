#include "platform/NetWaits.h"

#include <poll.h>

#include <chrono>

#include "platform/KernelObject.h"

namespace zuvo::net {

namespace {
thread_local const ScopedWaitLimits* t_current = nullptr;
}

ScopedWaitLimits::ScopedWaitLimits(const WaitLimits& limits) : m_limits(limits), m_outer(t_current) {
    if (m_outer) {
        const WaitLimits& o = m_outer->Limits();
        if (!m_limits.connectMs) m_limits.connectMs = o.connectMs;
        if (!m_limits.sendMs) m_limits.sendMs = o.sendMs;
        if (!m_limits.lookupMs) m_limits.lookupMs = o.lookupMs;
        if (!m_limits.requestMs) m_limits.requestMs = o.requestMs;
        if (!m_limits.cancel) {
            m_limits.cancel = o.cancel;
            m_cancel = m_outer->m_cancel;
        }
    }
    if (m_limits.cancel && !m_cancel) m_cancel = zuvo::kernel::Lookup(m_limits.cancel);
    t_current = this;
}

ScopedWaitLimits::~ScopedWaitLimits() { t_current = m_outer; }

int ScopedWaitLimits::CancelFd() const { return m_cancel ? m_cancel->WaitFd() : -1; }

const WaitLimits* CurrentWaitLimits() { return t_current ? &t_current->Limits() : nullptr; }

int CurrentCancelFd() { return t_current ? t_current->CancelFd() : -1; }

bool CancelRequested() {
    int fd = CurrentCancelFd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

uint64_t NetNowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace zuvo::net
