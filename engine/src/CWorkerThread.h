// The common base of the engine's four worker threads: a queue of core
// messages that any thread posts to and only the worker takes from, handled
// strictly one after another by the subclass's OnMessage.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "CZuvoString.h"
#include "platform/WinTypes.h"

class CCoreMsg;
class ILock;
class ITrigger;

class CWorkerThread {
public:
    explicit CWorkerThread(const WCHAR* name);
    // Sets the stop event when the thread was started, releases the triggers
    // and the lock and deletes what is still queued. Runs only when the
    // thread has left its procedure.
    virtual ~CWorkerThread();
    // Handles one message and deletes it.
    virtual void OnMessage(CCoreMsg* msg) = 0;

    // Begins the thread procedure and returns once the thread has registered
    // with the thread registry; the thread reads its handle only after it
    // has been stored here. The handle, or -1 when no thread could be made.
    uintptr_t Start();
    // Appends the message and wakes the worker. Any thread.
    void PostMsg(CCoreMsg* msg);

    UINT GetIndex() const { return m_index.load(); }
    void SetIndex(UINT index) { m_index = index; }
    const CZuvoString& GetName() const { return m_name; }
    // From Start until the procedure has ended.
    bool IsRunning() const { return m_running.load(); }
    // Messages waiting in the queue.
    size_t QueuedCount() const;
    // Drops every queued message (deleting it); for benchmarks of posting.
    void DropQueued();

    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

private:
    static void ThreadProc(void* self);
    void Run();

    // Stored by the starter, read by the thread once m_pStarted is set.
    std::atomic<uintptr_t> m_hThread{0};
    std::atomic<UINT> m_index{0};
    std::deque<CCoreMsg*> m_queue;
    CZuvoString m_name;
    ITrigger* m_pStopEvent;
    ITrigger* m_pQueueEvent;
    ILock* m_pLock;
    // Set once m_hThread is stored: the thread waits for it before it reads
    // its handle.
    ITrigger* m_pStarted;
    // Set by the thread once it is registered: Start waits for it.
    ITrigger* m_pRegistered;
    std::atomic<bool> m_running{false};
    // Set under m_pLock once the procedure has left its loop.
    bool m_bLeft = false;
};
