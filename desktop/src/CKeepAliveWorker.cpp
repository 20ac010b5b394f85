#include "CKeepAliveWorker.h"

#include <chrono>

struct CKeepAliveWorker::SShared {
    std::function<bool()> keepAlive;
    std::function<void(bool)> changed;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended;
    bool pending = false;
    bool busy = false;
    bool stop = false;
    bool done = false;
    bool alive = true;
    int runs = 0;
};

CKeepAliveWorker::CKeepAliveWorker(std::function<bool()> keepAlive, std::function<void(bool)> changed)
    : m_shared(std::make_shared<SShared>()) {
    m_shared->keepAlive = std::move(keepAlive);
    m_shared->changed = std::move(changed);
    std::thread(&CKeepAliveWorker::Run, m_shared).detach();
}

CKeepAliveWorker::~CKeepAliveWorker() {
    std::unique_lock<std::mutex> hold(m_shared->lock);
    m_shared->stop = true;
    m_shared->wake.notify_all();
    // A call still inside the SDK after the wait ends on its own: what it
    // uses is shared with it.
    m_shared->ended.wait_for(hold, std::chrono::milliseconds(STOP_WAIT_MS), [this] { return m_shared->done; });
}

bool CKeepAliveWorker::Request() {
    std::lock_guard<std::mutex> hold(m_shared->lock);
    if (m_shared->stop || m_shared->busy || m_shared->pending) return false;
    m_shared->pending = true;
    m_shared->wake.notify_all();
    return true;
}

int CKeepAliveWorker::Runs() const {
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->runs;
}

void CKeepAliveWorker::Run(std::shared_ptr<SShared> shared) {
    std::unique_lock<std::mutex> hold(shared->lock);
    for (;;) {
        shared->wake.wait(hold, [&] { return shared->pending || shared->stop; });
        if (shared->stop) break;
        shared->pending = false;
        shared->busy = true;
        hold.unlock();
        const bool alive = shared->keepAlive();
        hold.lock();
        shared->busy = false;
        ++shared->runs;
        if (alive != shared->alive && !shared->stop) {
            shared->alive = alive;
            hold.unlock();
            shared->changed(alive);
            hold.lock();
        }
    }
    shared->done = true;
    shared->ended.notify_all();
}
