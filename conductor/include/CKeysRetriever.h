// The download of one key table (CKeySharing) at a time: the request to the
// application server of the GUI model over a TCP connection of its own, on
// the thread "CAP Logic Retrieve Keys thread", the reply checked and read in
// chunks, applied and written to the table's key file. A rescue timer (1)
// ends a download that hangs; every network wait has a deadline and the
// keys event, set by the rescue, Terminate and the process's exit trigger,
// ends a blocked connect or read at once.
//
// The community logic owns one and passes its timer manager and its timer
// callback (whose expiry of timer 1 calls HandleKeysRetrieveRescueTimer)
// and its thread entry; standing alone it uses timers and an entry of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "CKeySharing.h"
#include "ConductorApi.h"
#include "ITimerCallback.h"
#include "platform/WinTypes.h"

class CCapUpdateRes;
class CTrigger;
class ITrigger;
class IZuvoSocket;
class IZuvoTimer;

// What the download does now: the table it fetches, or nothing.
enum EKeysRetrieveState : int32_t {
    KEYS_RETRIEVE_IDLE = 0,
    KEYS_RETRIEVE_PRIVATE = 1,  // table 1
    KEYS_RETRIEVE_PUBLIC = 2,   // table 2
};

class CONDUCTOR_API CKeysRetriever {
public:
    static constexpr DWORD KEYS_RETRIEVE_CHUNK_SIZE = 20480;        // bytes read at most at once
    static constexpr DWORD KEYS_RETRIEVE_RESCUE_INTERVAL = 300000;  // ms, on the time scale
    static constexpr DWORD KEYS_RESCUE_TIMER_ID = 1;
    // Real-time deadlines of the connect, each send and each read.
    static constexpr DWORD KEYS_NET_WAIT_MS = 15000;
    // How long Terminate waits for a running download's thread.
    static constexpr DWORD KEYS_STOP_WAIT_MS = 10000;

    CKeysRetriever();
    // Terminate, then frees what it holds.
    ~CKeysRetriever();
    CKeysRetriever(const CKeysRetriever&) = delete;
    CKeysRetriever& operator=(const CKeysRetriever&) = delete;

    // The owner's timer manager and callback for timer 1 (null: our own).
    void SetTimer(IZuvoTimer* timer, ITimerCallback* callback);
    // The thread entry the owner starts for a download (it calls
    // RunRetrieve); null: our own.
    void SetThreadEntry(void (*entry)(void*), void* argument);

    EKeysRetrieveState GetCurrentKeysRetrieveState() const { return static_cast<EKeysRetrieveState>(m_state.load()); }
    void SetCurrentKeysRetrieveState(EKeysRetrieveState state) { m_state = state; }
    // A download's thread runs (from its start until its end is applied).
    bool IsRetrieving() const { return m_threadHandle.load() != 0; }

    // Compares the response's stamps with the tables' and starts the
    // download of the first table that differs (private first); while one
    // runs, only a trace.
    void HandleKeysUpdate(const CCapUpdateRes* response);
    void HandleKeysUpdate(UINT64 privateStamp, UINT64 publicStamp);
    // Starts the download of one table unless one runs: arms timer 1,
    // clears the keys event, sets the state and starts the thread.
    void HandleKeysRetrieve(eKeySharingTableType type);
    // The download thread's work.
    void RunRetrieve();
    // Ends a download: disarms timer 1; a complete one is applied to the
    // state's table and its key file rewritten. The state and the thread
    // become idle in every case.
    void OnKeysRetrieveComplete(bool complete, unsigned count, const unsigned char* entries, UINT64 stamp);
    // Timer 1: a running download ends at once, incomplete.
    void HandleKeysRetrieveRescueTimer();
    // Ends a running download and waits for its thread (KEYS_STOP_WAIT_MS);
    // afterwards nothing starts. Runs once.
    void Terminate();

private:
    // What one exchange brought.
    struct SDownload {
        bool complete = false;
        UINT64 stamp = 0;
        DWORD count = 0;
        std::vector<unsigned char> block;
    };
    class CRescueCallback : public ITimerCallback {
    public:
        explicit CRescueCallback(CKeysRetriever* owner) : m_owner(owner) {}
        void OnTimerExpired(DWORD timerId) override;

    private:
        CKeysRetriever* m_owner;
    };

    static void ThreadEntry(void* self);
    bool Download(IZuvoSocket* socket, eKeySharingTableType type, UINT64 stamp, SDownload& out);
    // Reads exactly size bytes within the read deadline; false when the
    // connection closed, failed, or a stop came first.
    bool ReadFull(IZuvoSocket* socket, unsigned char* into, size_t size);
    // One read of at most size bytes within the deadline: the bytes read,
    // 0 or less when none came.
    int ReadSome(IZuvoSocket* socket, unsigned char* into, size_t size);
    bool StopRequested() const;

    std::atomic<int32_t> m_state{KEYS_RETRIEVE_IDLE};
    // The running download's thread (the runtime's value; 0 when none).
    std::atomic<uintptr_t> m_threadHandle{0};
    std::atomic<bool> m_terminated{false};
    CTrigger* m_keysEvent = nullptr;
    ITrigger* m_started = nullptr;
    std::mutex m_startLock;   // a start and Terminate exclude each other
    std::mutex m_threadLock;  // m_osThread
    HANDLE m_osThread = nullptr;
    std::mutex m_timerGuard;  // a rescue and the end of the object
    IZuvoTimer* m_timer = nullptr;
    IZuvoTimer* m_ownTimer = nullptr;
    ITimerCallback* m_callback = nullptr;
    CRescueCallback m_ownCallback{this};
    void (*m_entry)(void*) = &CKeysRetriever::ThreadEntry;
    void* m_entryArgument = this;
    bool m_closed = false;
};
