// The process's registry of long-lived worker threads, with the global exit
// trigger and the stop sequence that ends them all.
//
// A worker names itself, registers with AddThread, waits on its own triggers
// together with GetExitTrigger(), leaves its loop once the exit trigger is
// set, and calls ThreadExitting last. Terminate sets the exit trigger and
// waits THREAD_TIMEOUT for the registered threads. Threads are never killed
// here: one that has not left by then is reported on the standard error and
// left running detached, so every long-lived thread must honour the exit
// trigger.
#pragma once

#include <list>
#include <vector>

#include "CZuvoString.h"
#include "ILock.h"
#include "ITrigger.h"
#include "UtilsApi.h"

// Milliseconds Terminate waits for the registered threads.
extern UTILS_API const unsigned int THREAD_TIMEOUT;

// One registered thread.
struct SThreadEntry {
    unsigned int key;   // what the thread registered under; two records may share it
    CZuvoString name;   // for diagnostics only
    bool running;       // until the thread reports its exit
    ITrigger* trigger;  // set when the thread reports its exit; owned by the record
    DWORD threadId;     // the thread that registered: the one a stop reports
};

class UTILS_API CThreadsMan {
public:
    // The process-wide registry, made on first use. At process exit it runs
    // Terminate; it is never destroyed, since a thread left running may still
    // call it.
    static CThreadsMan& GetInstance();

    // A registry of its own (the process uses GetInstance; tests make their own).
    CThreadsMan();
    // Runs Terminate, then frees the lock and the exit trigger.
    ~CThreadsMan();
    CThreadsMan(const CThreadsMan&) = delete;
    CThreadsMan& operator=(const CThreadsMan&) = delete;

    // Called by a worker as it starts.
    void AddThread(unsigned int key, const WCHAR* name);
    // The manual-reset trigger that is set once stopping begins, and stays set.
    ITrigger* GetExitTrigger();
    // Called by a worker as the last thing it does: marks the caller's own
    // record of that key as ended (else the first running one of the key).
    // An unknown key changes nothing.
    void ThreadExitting(unsigned int key);
    // Sets the exit trigger and waits up to THREAD_TIMEOUT for every
    // registered thread; reports the ones that did not leave, then forgets
    // every record. Runs once; later calls return at once.
    void Terminate();
    // How many registered threads the stop left running (read-only; 0
    // before the stop).
    unsigned GetThreadsLeft() const { return m_threadsLeft; }
    // The ids of those threads, for a caller that waits for their end.
    const std::vector<DWORD>& GetThreadIdsLeft() const { return m_idsLeft; }

private:
    ILock* m_lock;
    ITrigger* m_exitTrigger;
    bool m_stopping = false;
    bool m_terminated = false;
    unsigned m_threadsLeft = 0;
    std::vector<DWORD> m_idsLeft;
    std::list<SThreadEntry*> m_threads;
};
