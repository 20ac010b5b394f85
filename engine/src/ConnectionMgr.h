// The "Connection Manager" worker: the scan cycle, choosing, connecting and
// roaming. Until those exist it takes its messages and traces them, and
// keeps the command-pending flag that the GUI Core API and the client
// manager set and clear from their threads.
#pragma once

#include <atomic>

#include "CWorkerThread.h"

class ConnectionMgr : public CWorkerThread {
public:
    static ConnectionMgr& GetInstance();
    void OnMessage(CCoreMsg* msg) override;

    // Called by the GUI Core API thread before it posts a user command.
    void PrepareForCommand();
    void ClearCommandPending();
    // Called by the client manager on the service's resume.
    void OnPowerResume();
    bool IsCommandPending() const { return m_bCommandPending.load(); }

private:
    ConnectionMgr();
    ~ConnectionMgr() override;

    std::atomic<bool> m_bCommandPending{false};
};
