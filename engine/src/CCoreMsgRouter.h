// Addresses the engine's worker threads by index: 0 the client manager,
// 1 the Server Resource, 2 the connection manager, 3 the GUI Core API.
// Registration happens once, at start-up, before any message is sent; Send
// takes no lock and reads the registered count published by Register.
#pragma once

#include <array>
#include <atomic>

#include "platform/WinTypes.h"

class CCoreMsg;
class CWorkerThread;
class ILock;

class CCoreMsgRouter {
public:
    // The fixed indexes of the four workers.
    static constexpr UINT CLIENT_MANAGER_INDEX = 0;
    static constexpr UINT SERVER_RESOURCE_INDEX = 1;
    static constexpr UINT CONNECTION_MANAGER_INDEX = 2;
    static constexpr UINT GUI_CORE_API_INDEX = 3;
    // More threads than the engine has are refused.
    static constexpr UINT MAX_THREADS = 8;

    CCoreMsgRouter();
    ~CCoreMsgRouter();

    // Appends the thread and writes its position into it; false when full.
    bool Register(CWorkerThread* thread);
    // Posts the message to the thread of that index; a message for a closed
    // router or an index without a thread is deleted undelivered.
    void Send(UINT index, CCoreMsg* msg);
    // From now on nothing is delivered.
    void Close();
    bool IsClosed() const { return m_bClosed.load(); }
    // Traces every registered index; their number.
    UINT TraceThreads() const;
    // The thread of that index, or null.
    CWorkerThread* GetThread(UINT index) const;

    CCoreMsgRouter(const CCoreMsgRouter&) = delete;
    CCoreMsgRouter& operator=(const CCoreMsgRouter&) = delete;

private:
    std::array<CWorkerThread*, MAX_THREADS> m_threads{};
    std::atomic<UINT> m_count{0};
    ILock* m_pLock;
    std::atomic<bool> m_bClosed{false};
};
