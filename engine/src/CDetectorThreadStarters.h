// The starters of the two long-lived detector threads, the AP connectivity
// detector and the HTTP handler. Neither thread is registered with the
// thread registry; each tells its starter when it has left, so that the
// engine's termination can wait for both before it deletes the driver
// object they call. Each starter hands its wake trigger to its detector's
// state (CDetectionManager), which sets it while the detector is awake.
// The AP starter runs the AP connectivity detector; until the HTTP handler
// exists, its thread only waits for the exit trigger.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

class ILock;
class ITrigger;
class IZuvoHTTP;

class CDetectorThreadStarter {
public:
    // Starts the thread once; false when it could not be started.
    bool Start();
    // Whether the thread has left (or never ran) within ms.
    bool WaitUntilLeft(DWORD ms);
    ITrigger* GetWakeTrigger() const { return m_pWakeTrigger; }

    CDetectorThreadStarter(const CDetectorThreadStarter&) = delete;
    CDetectorThreadStarter& operator=(const CDetectorThreadStarter&) = delete;

protected:
    CDetectorThreadStarter(const WCHAR* threadName, unsigned detector);
    ~CDetectorThreadStarter();

private:
    static void ThreadProc(void* self);

    const WCHAR* m_threadName;
    unsigned m_detector;
    bool m_started = false;
    ITrigger* m_pWakeTrigger = nullptr;
    ITrigger* m_pLeft;
};

class CAPDetectThreadStarter : public CDetectorThreadStarter {
public:
    CAPDetectThreadStarter();
};

class CHttpHandlerThreadStarter : public CDetectorThreadStarter {
public:
    // Also creates the web client and the three locks the detection code shares.
    CHttpHandlerThreadStarter();
    ~CHttpHandlerThreadStarter();

private:
    IZuvoHTTP* m_pHttp;
    ILock* m_pBandwidthLock;
    ILock* m_pDeviceCountLock;
    ILock* m_pCheckTableLock;
};
