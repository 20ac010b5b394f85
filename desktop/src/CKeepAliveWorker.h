// The main window's keep-alive of both engine sessions, off the window's
// thread: with the service hung, a keep-alive may wait until the SDK's call
// deadline, which would block every dialog the window runs. One call at a
// time: a request while a call runs is dropped. The worker tells the window
// when the engine's session was lost and when it is back.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

class CKeepAliveWorker {
public:
    // `keepAlive` runs on the worker and answers whether both sessions
    // answered; `changed` runs on the worker when that answer changed
    // (false: lost, true: back).
    CKeepAliveWorker(std::function<bool()> keepAlive, std::function<void(bool alive)> changed);
    // Ends the worker, waiting at most STOP_WAIT_MS for a call in progress;
    // a worker still in a call then ends on its own.
    ~CKeepAliveWorker();
    CKeepAliveWorker(const CKeepAliveWorker&) = delete;
    CKeepAliveWorker& operator=(const CKeepAliveWorker&) = delete;

    static constexpr DWORD STOP_WAIT_MS = 2000;

    // Asks for one keep-alive; false when one is still running or waiting.
    bool Request();
    // How many keep-alives ran.
    int Runs() const;

private:
    struct SShared;
    static void Run(std::shared_ptr<SShared> shared);

    std::shared_ptr<SShared> m_shared;
};
