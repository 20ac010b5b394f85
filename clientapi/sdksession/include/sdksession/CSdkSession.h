// One engine client session of an SDK, shared by the public and the
// internal SDK (each with its own list of event numbers and its internal
// flag):
// - the session: opened with the client key, its key kept, re-opened when the
//   engine no longer knows it;
// - its named events ("Global\ZUVO_CALLBACK<n>_<key>", auto-reset) and one
//   waiting thread that hands each signalled event to the SDK's dispatcher,
//   one at a time, lowest position first;
// - the retry rule of every engine operation: a session check that re-opens
//   a lost session once, then the call, and after a refused key
//   (ERROR_CODE_KEY_NOT_VALID) one re-opening and one repeat with the new key.
//
// Session changes (key, flags, events, thread) happen under one session
// lock; the waiting thread never takes it. A re-opening met on the waiting
// thread (a refused key in a callback's query) is handed to a short helper
// thread, and the waiting thread leaves its loop, since the re-opening ends
// that very thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zuvoeng/ZuvoEngEnums.h"

namespace zuvo::sdk {

class CSdkSession {
public:
    // The dispatcher serves the event at a position of `eventNumbers`, on
    // the waiting thread.
    using Dispatcher = std::function<void(size_t position)>;
    // One engine call with a session key; false when refused, with the
    // engine's error code in `code`.
    using Operation = std::function<bool(const std::string& key, zuvoeng::EERROR_CODE& code)>;

    CSdkSession(std::vector<int> eventNumbers, bool internal);
    ~CSdkSession();
    CSdkSession(const CSdkSession&) = delete;
    CSdkSession& operator=(const CSdkSession&) = delete;

    void SetDispatcher(Dispatcher dispatcher);

    // Stores the client key (up to its NUL) and opens a session with it.
    bool Open(const char* clientKey);
    // Stores the client key (up to its NUL) that sessions are opened with.
    void SetClientKey(const char* clientKey);
    // Opens a session with the stored client key; whether one is open.
    bool InitEngine();
    bool IsInitialized() const;
    // Re-opens a lost session once; whether one is open.
    bool IsEngineInit();
    // Closes the session (thread, registration, session) and opens a new one
    // with its events, thread and registration.
    bool ReInit();
    // Creates the events, starts the waiting thread and registers at the
    // engine; a running waiting thread is stopped first.
    bool RegisterCallbacks();
    // Stops the waiting thread and unregisters at the engine; whether the
    // engine still holds the registration.
    bool UnRegisterCallbacks();

    // The retry rule around `op`; `checkSession` false skips the session
    // check (the callbacks' queries).
    bool Call(const Operation& op, bool checkSession = true);

    // The current session key (empty while none was opened).
    std::string Key() const;
    bool IsCallbacksRegistered() const;
    bool IsWaitingThreadRunning() const;

    // Ends the session for good: no re-opening starts any more, a pending
    // one is awaited, the thread stops and the registration ends; while a
    // session is open, `beforeDeInit` runs with its key and the session is
    // closed (DeInit). Whether a session was open.
    bool Close(const std::function<void(const std::string& key)>& beforeDeInit);
    // The events are dropped (their handles close once nobody uses them).
    void CloseEvents();
    // Closes the open session (thread, registration, session, events); a
    // later InitEngine opens another.
    void EndSession();

    // Whether the calling thread is this session's waiting thread.
    bool OnWaitingThread() const;

private:
    struct EventSet;

    bool InitEngineLocked();
    bool RegisterCallbacksLocked();
    bool UnRegisterCallbacksLocked();
    bool ReInitLocked();
    bool CreateEvents();
    void CloseWaitForEventsThread();
    void WaitForEvents(std::shared_ptr<EventSet> events);
    // Hands a re-opening to a helper thread (from the waiting thread).
    void HandOffReInit();
    void WaitForHelpers();

    const std::vector<int> m_eventNumbers;
    const bool m_internal;

    // Serialises session changes; recursive, since a change may call
    // another (ReInit runs UnRegisterCallbacks, InitEngine, RegisterCallbacks).
    mutable std::recursive_mutex m_sessionLock;
    // Guards the data the waiting thread reads: the key and the flags.
    mutable std::mutex m_dataLock;
    std::string m_initKey;
    std::string m_key;
    bool m_engineInit = false;
    bool m_callbacksInit = false;
    bool m_threadRunning = false;
    std::shared_ptr<EventSet> m_events;
    std::thread m_thread;
    std::thread::id m_threadId;
    Dispatcher m_dispatcher;

    // Re-openings handed off by the waiting thread.
    std::mutex m_helperLock;
    std::condition_variable m_helperDone;
    int m_helpers = 0;
    bool m_closed = false;
};

}  // namespace zuvo::sdk
