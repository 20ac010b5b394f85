// The client side of the engine service: one typed method per operation of
// the engine interface. Each method encodes its request as a field matrix,
// calls the service's object out of process and decodes the answer into the
// caller's result. The object binds to the service's class on first use and,
// when a call fails in the transport (the service ended or was restarted),
// binds again and repeats the call once; the engine's own three failure
// codes are final answers.
//
// Threads share one binding: binding and releasing take one lock, and each
// call holds its own reference to the object it calls for its whole length,
// so a rebind on one thread never pulls the object from under another; a
// rebind replaces the binding for later calls only.
#pragma once

#include <atomic>
#include <mutex>

#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/WinTypes.h"
#include "serviceproxy/ServiceProxyApi.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

class SERVICEPROXY_API CZuvoEngInt {
public:
    // The operation numbers, 0 to 66 in interface order: operation n is the
    // interface method with dispatch id n + 1.
    enum EZuvoEngInt : int {
#define SERVICEPROXY_ENUMERATOR(id, Name, In, Out, Access) ENGINE_OP_##Name = (id)-1,
        ZUVO_ENG_OPERATIONS(SERVICEPROXY_ENUMERATOR)
#undef SERVICEPROXY_ENUMERATOR
            ENGINE_OP_COUNT
    };

    static CZuvoEngInt& GetInstance();

    // Set by every successful bind and never reset: whether this process
    // ever reached the service.
    static std::atomic<bool> NeedToTerminate;

    // Starts the service "Warden" when it does not run and waits for it,
    // polling its state once a second of product time, at most timeoutMs /
    // 1000 polls. False at once when the caller may not start it (only root
    // and the machine root's owner may).
    static bool StartZuvoEngService(LONG timeoutMs);
    // Asks the service to stop, without waiting; false when refused.
    static bool StopZuvoEngService();

    // Drops the binding once and forbids new ones.
    void Terminate();

    // The engine operations: true when the call succeeded and its answer
    // decoded. After a refusal the result holds the engine's answer (its
    // error code above all); a null result is allowed (the answer is read
    // and dropped).
#define SERVICEPROXY_OPERATION(id, Name, In, Out, Access) bool Name(const C##In& in, C##Out* out);
    ZUVO_ENG_OPERATIONS(SERVICEPROXY_OPERATION)
#undef SERVICEPROXY_OPERATION

    // One engine call by operation number with the retry rule (one rebind
    // and one repeat after a transport failure). For the SDKs' tests and
    // benchmarks; the typed methods above use it.
    bool CallFunction(int operation, const CComVariant& in, CComVariant* out);

    CZuvoEngInt(const CZuvoEngInt&) = delete;
    CZuvoEngInt& operator=(const CZuvoEngInt&) = delete;

private:
    CZuvoEngInt();
    ~CZuvoEngInt();

    // Binds unless bound; the bound object (with its own reference) in `bound`.
    bool CreateInstance(CComPtr<IZuvoEng>& bound);
    // Drops the binding.
    bool ReleaseInstance();
    // Drops the binding only while it is still `failed` (another thread may
    // have replaced it already).
    void ReleaseIfStill(IZuvoEng* failed);
    HRESULT Invoke(IZuvoEng* engine, int operation, const CComVariant& in, CComVariant* out);

    std::mutex m_bindLock;
    CComPtr<IZuvoEng> m_engine;
    bool m_terminated = false;
};

}  // namespace zuvo::zuvoeng
