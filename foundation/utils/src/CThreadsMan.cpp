#include "CThreadsMan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "platform/Text.h"
#include "platform/Threads.h"

const unsigned int THREAD_TIMEOUT = 10000;

namespace {

ITrigger* NewTrigger() {
    auto* t = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (t) t->Create(true, false);
    return t;
}

CThreadsMan* g_instance = nullptr;

void TerminateAtExit() { g_instance->Terminate(); }

// Waits until every trigger is set, at most `limitMs` in all. One wait takes
// at most MAXIMUM_WAIT_OBJECTS triggers, so a longer list is waited on in
// parts against the same deadline.
bool WaitForAll(std::vector<ITrigger*>& triggers, DWORD limitMs) {
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    bool all = true;
    for (size_t first = 0; first < triggers.size(); first += MAXIMUM_WAIT_OBJECTS) {
        size_t count = std::min<size_t>(MAXIMUM_WAIT_OBJECTS, triggers.size() - first);
        DWORD elapsed = NTimeMan::GetMilliSecSinceBoot() - start;  // wraps safely
        DWORD left = elapsed >= limitMs ? 0 : limitMs - elapsed;
        if (!NTriggers::WaitForAllTriggers(&triggers[first], static_cast<int>(count), left)) all = false;
    }
    return all;
}

}  // namespace

CThreadsMan& CThreadsMan::GetInstance() {
    static CThreadsMan* instance = [] {
        g_instance = new CThreadsMan;
        std::atexit(TerminateAtExit);
        return g_instance;
    }();
    return *instance;
}

CThreadsMan::CThreadsMan()
    : m_lock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))), m_exitTrigger(NewTrigger()) {}

CThreadsMan::~CThreadsMan() {
    Terminate();
    // Threads that registered after the stop keep their records until now.
    for (SThreadEntry* entry : m_threads) {
        delete entry->trigger;
        delete entry;
    }
    delete m_lock;
    delete m_exitTrigger;
}

void CThreadsMan::AddThread(unsigned int key, const WCHAR* name) {
    auto* entry = new (std::nothrow)
        SThreadEntry{key, CZuvoString(name ? name : u""), true, NewTrigger(), GetCurrentThreadId()};
    if (!entry) return;
    CAutoLock hold(m_lock);
    m_threads.push_back(entry);
}

ITrigger* CThreadsMan::GetExitTrigger() {
    CAutoLock hold(m_lock);
    return m_exitTrigger;
}

void CThreadsMan::ThreadExitting(unsigned int key) {
    CAutoLock hold(m_lock);
    // Two records may share a key (a handle value used again once its
    // thread ended, or a thread that read a newer handle than its own):
    // the caller's own running record first, else the first running one
    // of the key, else the first of the key.
    const DWORD self = GetCurrentThreadId();
    auto found = m_threads.end();
    int rank = 0;
    for (auto it = m_threads.begin(); it != m_threads.end() && rank < 3; ++it) {
        const SThreadEntry* entry = *it;
        if (entry->key != key) continue;
        const int r = entry->running ? (entry->threadId == self ? 3 : 2) : 1;
        if (r > rank) {
            rank = r;
            found = it;
        }
    }
    if (found == m_threads.end()) return;
    SThreadEntry* entry = *found;
    entry->running = false;
    if (entry->trigger) entry->trigger->Set();
    // While stopping, the record (and its trigger) must outlive the wait
    // of Terminate; it goes with the final clean-up.
    if (!m_stopping) {
        delete entry->trigger;
        delete entry;
        m_threads.erase(found);
    }
}

void CThreadsMan::Terminate() {
    size_t registered = 0;
    {
        CAutoLock hold(m_lock);
        if (m_terminated) return;
        m_terminated = true;
        m_stopping = true;
        if (m_exitTrigger) m_exitTrigger->Set();
        registered = m_threads.size();
    }
    if (registered > 0) {
        std::vector<ITrigger*> triggers;
        bool complete = true;  // every record has a trigger to wait on
        {
            CAutoLock hold(m_lock);
            for (SThreadEntry* entry : m_threads) {
                if (triggers.size() == registered) break;
                if (entry->trigger) triggers.push_back(entry->trigger);
                else complete = false;
            }
        }
        // Without the lock, so that exiting threads can report.
        bool allLeft = WaitForAll(triggers, THREAD_TIMEOUT) && complete;
        if (!allLeft) {
            CAutoLock hold(m_lock);
            for (SThreadEntry* entry : m_threads) {
                if (!entry->running) continue;
                ++m_threadsLeft;
                m_idsLeft.push_back(entry->threadId);
                // No thread is ended by force here: it is reported and left
                // to finish on its own.
                std::string name = zuvo::text::ToUtf8(entry->name.c_str());
                std::fprintf(stderr,
                             "zuvo: thread \"%s\" (key %u, id %u) did not leave within %u ms of the exit trigger; "
                             "left running detached\n",
                             name.c_str(), entry->key, entry->threadId, THREAD_TIMEOUT);
            }
        }
    }
    CAutoLock hold(m_lock);
    for (SThreadEntry* entry : m_threads) {
        delete entry->trigger;
        delete entry;
    }
    m_threads.clear();
}
