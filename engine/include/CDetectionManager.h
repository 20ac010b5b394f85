// The state of the two detector threads that watch a connection (the AP
// connectivity detector and the HTTP handler thread) and the manager
// through which the engine and the engine core wake, park and query them.
// Each parameter object is a small record under its own lock, with the
// triggers that release, interrupt and park its thread; no operation holds
// both objects' locks or waits while it holds one.
#pragma once

#include "EngineApi.h"
#include "platform/WinTypes.h"

class ILock;
class ITrigger;

// Where the HTTP handler thread is.
enum INTERNET_DETECT_STAGE : int32_t {
    DETECT_STAGE_NONE = 0,      // the thread has not run
    DETECT_STAGE_IDLE = 1,      // it waits to be woken
    DETECT_STAGE_CHECKING = 2,  // an internet verification is running
    DETECT_STAGE_CHECKED = 3,   // a pass is complete; it waits before the next
};

class ENGINE_API CAPDetectionParam {
public:
    // The thread's stages.
    static constexpr int32_t STAGE_NOT_STARTED = 0;
    static constexpr int32_t STAGE_WAITING = 1;
    static constexpr int32_t STAGE_CHECK_WAIT = 2;

    CAPDetectionParam();
    ~CAPDetectionParam();

    // 0 connected with an address, 1 not; ignored while parked.
    void SetStatus(WORD status);
    bool IsConnected();
    // The manual-reset trigger set while the detector is awake (the starter's).
    void SetWakeTrigger(ITrigger* trigger);
    ITrigger* GetWakeTrigger();
    bool IsStopped();
    // Adds one consecutive failure; the new count.
    int IncFailures();
    void ResetFailures();
    // Stores the flag and sets or resets the interrupt event.
    void SetInterrupt(bool interrupt);
    bool IsInterrupted();
    void SetStage(int32_t stage);
    // Manual-reset, created unset with the object: breaks the thread's
    // one-second wait.
    ITrigger* GetInterruptEvent() const { return m_interruptEvent; }
    // wake: watch the connection (status connected); otherwise park (status
    // lost, failures 0). A thread in its one-second wait is interrupted.
    void WakeUp(bool wake);

    CAPDetectionParam(const CAPDetectionParam&) = delete;
    CAPDetectionParam& operator=(const CAPDetectionParam&) = delete;

private:
    void SetInterruptLocked(bool interrupt);

    WORD m_status = 1;
    int32_t m_failures = 0;
    bool m_stopped = true;
    bool m_interrupt = false;
    int32_t m_stage = STAGE_NOT_STARTED;
    ILock* m_lock;
    ITrigger* m_wakeTrigger = nullptr;
    ITrigger* m_interruptEvent;
};

class ENGINE_API CInternetDetectionParam {
public:
    // The internet status of the current access point.
    static constexpr int32_t STATUS_UNKNOWN = 0;
    static constexpr int32_t STATUS_INTERNET = 1;
    static constexpr int32_t STATUS_CAPTIVE = 2;
    static constexpr int32_t STATUS_NO_INTERNET = 3;
    // How long after a verification a later "no internet" is not believed.
    static constexpr DWORD SKIP_NO_INTERNET_MS = 60000;

    CInternetDetectionParam();
    ~CInternetDetectionParam();

    // Ignored while parked; STATUS_INTERNET also records the verification's time.
    void SetStatus(int32_t status);
    int32_t GetStatus();
    bool IsInternet();
    bool IsCaptive();
    void SetWakeTrigger(ITrigger* trigger);
    ITrigger* GetWakeTrigger();
    bool IsStopped();
    void SetInterrupt(bool interrupt);
    bool IsInterrupted();
    void SetMeasuredBW(bool value);
    bool IsMeasuredBW();
    void SetMeasuredInternet(bool value);
    bool IsMeasuredInternet();
    void SetConnStateSent(bool value);
    bool IsConnStateSent();
    void SetMeasuredDevices(bool value);
    bool IsMeasuredDevices();
    void SetStage(INTERNET_DETECT_STAGE stage);
    INTERNET_DETECT_STAGE GetStage();
    // Bits per second; ignored while parked.
    void SetHttpRate(float rate);
    float GetHttpRate();
    // 1 within SKIP_NO_INTERNET_MS after the last verification, else 0.
    int GetSkipNoInternet();
    // The rule itself, on the time-scaled milliseconds since boot: 1 when
    // verified and nowMs - verifiedMs (unsigned, so across the counter's
    // wrap) is at most SKIP_NO_INTERNET_MS.
    static int SkipNoInternet(bool verified, DWORD nowMs, DWORD verifiedMs);
    // wake: watch the new connection (its flags cleared); otherwise park
    // (status unknown, flags set). Clears the verification and the rate; a
    // running check or a wait between checks is interrupted.
    void WakeUp(bool wake);
    // Manual-reset, created unset with the object; the engine core sets it.
    ITrigger* GetCaptureHtmlEvent() const;

    CInternetDetectionParam(const CInternetDetectionParam&) = delete;
    CInternetDetectionParam& operator=(const CInternetDetectionParam&) = delete;

private:
    void SetInterruptLocked(bool interrupt);

    bool m_interrupt = false;
    int32_t m_status = STATUS_UNKNOWN;
    bool m_stopped = true;
    INTERNET_DETECT_STAGE m_stage = DETECT_STAGE_NONE;
    bool m_measuredBW = true;
    bool m_measuredInternet = true;
    bool m_connStateSent = false;
    bool m_measuredDevices = true;
    // "Never verified" is its own flag: the since-boot count is below the
    // window during the first minute after boot.
    bool m_internetVerified = false;
    DWORD m_internetTime = 0;  // time-scaled milliseconds since boot of the last verification
    float m_httpRate = 0;
    ILock* m_lock;
    ITrigger* m_wakeTrigger = nullptr;
    ITrigger* m_interruptEvent;
    ITrigger* m_captureHtmlEvent;
};

class ENGINE_API CDetectionManager {
public:
    static CDetectionManager& GetInstance();

    CInternetDetectionParam& GetInternetDetect();
    CAPDetectionParam& GetApDetect();
    // Internet verified, or verified within the last minute.
    bool IsInternet() const;
    float GetHttpRate() const;
    bool IsHotspotGate() const;
    bool IsMeasuredInternet() const;
    bool IsMeasuredBW() const;
    int GetSkipNoInternet() const;
    INTERNET_DETECT_STAGE GetInternetStatus() const;
    bool IsAPConnected() const;
    // Wakes (true) or parks (false) both detectors, the AP detector first.
    void WakeUpDetectorThreads(bool wake);
    // Wakes each parked detector (a warning for each).
    void MakeSureDetectorsAreRunning();

    CDetectionManager(const CDetectionManager&) = delete;
    CDetectionManager& operator=(const CDetectionManager&) = delete;

private:
    CDetectionManager() = default;
    ~CDetectionManager() = default;

    // The getters are const; the parameter objects lock inside.
    mutable CAPDetectionParam m_apDetect;
    mutable CInternetDetectionParam m_internetDetect;
};
