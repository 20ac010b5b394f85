// The engine core: the one entry into the connection engine for everything
// outside it. The service's COM object calls one operation per method of the
// engine interface (the table of ZuvoEngOperationTable.h), each with its
// decoded input value and an output value it then encodes; the service's
// host creates the singleton at start (which starts the engine) and ends
// the engine with Terminate.
//
// Every operation but Init and DeInit first checks its caller
// (utils::CheckInput): the engine runs, the output exists, the session key
// is open (and internal for the internal operations). A refusal writes its
// error code into the output and returns false; after a passed check the
// output's error code is ERROR_CODE_NONE, and a false result then means the
// operation itself refused or failed. Engine work is posted to the engine's
// threads; no operation waits for it.
//
// Calls run on the host's call threads, several at a time. Each holds the
// call lock shared while it runs; Terminate marks the engine as stopping and
// takes that lock exclusively before it closes the session table and stops
// the engine, so a call that comes later is refused as for an engine that
// never started and never reaches what the stop released.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "NucleusApi.h"
#include "zuvoeng/ZuvoEngEnums.h"
#include "zuvoeng/ZuvoEngOperationTable.h"
#include "zuvoeng/ZuvoEngValueTable.h"

namespace zuvo::zuvoeng {

#define ZUVO_NUCLEUS_FORWARD_VALUE(X) class C##X;
ZUVO_ENG_VALUE_CLASSES(ZUVO_NUCLEUS_FORWARD_VALUE)
#undef ZUVO_NUCLEUS_FORWARD_VALUE

class NUCLEUS_API CZuvoEngInt {
public:
    // Set by every GetInstance; the host calls Terminate before it exits
    // when it is set.
    static bool NeedToTerminate;

    // The singleton; the first call creates it and starts the engine. A call
    // that comes while another thread starts the engine gets the object,
    // which refuses every operation until the engine has started.
    static CZuvoEngInt& GetInstance();
    // Stops the engine once (nothing for an engine that never started).
    void Terminate();
    // Nothing to do: the engine runs inside the service. Always true.
    static bool StartZuvoEngService(long timeoutMs);
    static bool StopZuvoEngService();

    // Whether the engine loaded, and the status its load answered.
    bool IsStarted() const { return m_isStarted.load(); }
    uint32_t GetLoadStatus() const { return m_loadStatus.load(); }

    // The 67 operations, one per row of the table.
#define ZUVO_NUCLEUS_DECLARE_OPERATION(id, Name, In, Out, Access) bool Name(const C##In& in, C##Out* out);
    ZUVO_ENG_OPERATIONS(ZUVO_NUCLEUS_DECLARE_OPERATION)
#undef ZUVO_NUCLEUS_DECLARE_OPERATION

    ~CZuvoEngInt();

private:
    class CCall;

    CZuvoEngInt();
    // Copies nothing; never used.
    CZuvoEngInt(const CZuvoEngInt&);
    CZuvoEngInt& operator=(const CZuvoEngInt&);

    // The engine start, run once by the first GetInstance.
    void Start();
    // Steps 1 to 3 of the common pattern; whether the call may go on.
    template <class Out>
    bool Admit(const char* name, bool started, const std::string& sessionKey, Out* out, bool internalOnly);
    // The internal operations until their work is built: the check, then
    // false with ERROR_CODE_NONE.
    template <class In, class Out>
    bool NotYetBuilt(const char* name, const In& in, Out* out);

    std::atomic<bool> m_isStarted{false};
    std::atomic<bool> m_isTerminated{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<uint32_t> m_loadStatus{0xFFFFFFFFu};
    std::shared_mutex m_callLock;
    std::mutex m_terminateLock;
};

}  // namespace zuvo::zuvoeng
