// Small stand-ins for the engine's workers and messages in tests: a worker
// that records what it is handed (and can be held inside OnMessage), and a
// message that tells when it is deleted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "CC2CRescueTimerMsg.h"
#include "CCoreMsg.h"
#include "CWorkerThread.h"

namespace zuvo::test {

struct HandledMsg {
    ECoreMsgType type;
    WORD status;
    void* param;
    DWORD timerId;  // for timer messages
};

class RecordingWorker : public CWorkerThread {
public:
    explicit RecordingWorker(const WCHAR* name = u"Recording worker") : CWorkerThread(name) {}

    void OnMessage(CCoreMsg* msg) override {
        HandledMsg handled{msg->GetMsgType(), msg->GetStatus(), msg->GetParam(), 0};
        if (msg->GetMsgType() == CORE_MSG_TIMER) handled.timerId = static_cast<CC2CRescueTimerMsg*>(msg)->GetEventID();
        delete msg;
        std::unique_lock<std::mutex> hold(m_lock);
        m_handled.push_back(handled);
        m_inside = true;
        m_changed.notify_all();
        // A held worker stays inside until it is released.
        m_changed.wait(hold, [this] { return !m_hold; });
        m_inside = false;
    }

    // The next message keeps the worker inside OnMessage until Release.
    void Hold() {
        std::lock_guard<std::mutex> g(m_lock);
        m_hold = true;
    }
    void Release() {
        std::lock_guard<std::mutex> g(m_lock);
        m_hold = false;
        m_changed.notify_all();
    }
    // Waits until `count` messages have been handed over, or 20 s.
    bool WaitForHandled(size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_handled.size() >= count; });
    }
    std::vector<HandledMsg> Handled() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_handled;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<HandledMsg> m_handled;
    bool m_hold = false;
    bool m_inside = false;
};

// A core message that counts its deletion.
class CountedMsg : public CCoreMsg {
public:
    CountedMsg(ECoreMsgType type, std::atomic<int>& deletions) : CCoreMsg(type, 0, nullptr), m_deletions(deletions) {}
    ~CountedMsg() override { ++m_deletions; }

private:
    std::atomic<int>& m_deletions;
};

}  // namespace zuvo::test
