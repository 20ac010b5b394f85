#include "CDetectionManager.h"

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "ILock.h"
#include "ITrigger.h"
#include "NTimeMan.h"
#include "EngineTrace.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_DETECTION_MANAGER;
constexpr unsigned MSG_AP_STATUS_WHILE_STOPPED = 800;        // warning "%u|"
constexpr unsigned MSG_NO_WAKE_TRIGGER = 801;                // error "%d|" detector (0 AP, 1 internet)
constexpr unsigned MSG_NO_INTERRUPT_EVENT = 802;             // error "%d|"
constexpr unsigned MSG_WAKE_UP = 803;                        // "%d|%d|" detector, wake
constexpr unsigned MSG_INTERNET_STATUS_WHILE_STOPPED = 804;  // warning "%d|"
constexpr unsigned MSG_RATE_WHILE_STOPPED = 805;             // warning
constexpr unsigned MSG_DETECTOR_NOT_RUNNING = 806;           // warning "%d|"
constexpr unsigned MSG_READ = 807;                           // "%s|%d|" what was read and its value

constexpr int AP_DETECTOR = 0;
constexpr int INTERNET_DETECTOR = 1;

ILock* NewLock() { return dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)); }

ITrigger* NewManualResetTrigger() {
    auto* t = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (t) t->Create(true, false);
    return t;
}

// Sets or resets a detector's wake trigger as it wakes or parks; what
// changes in the flags does not depend on it.
void SwitchWakeTrigger(ITrigger* trigger, bool wake, int detector) {
    if (!trigger) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_WAKE_TRIGGER, "%d|", detector);
        return;
    }
    if (wake) trigger->Set();
    else trigger->Reset();
}

void SwitchInterrupt(ITrigger* event, bool interrupt, int detector) {
    if (!event) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_ERROR, MSG_NO_INTERRUPT_EVENT, "%d|", detector);
        return;
    }
    if (interrupt) event->Set();
    else event->Reset();
}

template <class T>
T Traced(const char* what, T value) {
    ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_TRACE, MSG_READ, "%s|%d|", what, static_cast<int>(value));
    return value;
}

}  // namespace

// ---- CAPDetectionParam

CAPDetectionParam::CAPDetectionParam() : m_lock(NewLock()), m_interruptEvent(NewManualResetTrigger()) {}

CAPDetectionParam::~CAPDetectionParam() {
    delete m_interruptEvent;
    delete m_lock;
}

void CAPDetectionParam::SetStatus(WORD status) {
    CAutoLock hold(m_lock);
    if (m_stopped) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_WARNING, MSG_AP_STATUS_WHILE_STOPPED, "%u|",
                     static_cast<unsigned>(status));
        return;
    }
    m_status = status;
}

bool CAPDetectionParam::IsConnected() {
    CAutoLock hold(m_lock);
    return m_status == 0;
}

void CAPDetectionParam::SetWakeTrigger(ITrigger* trigger) {
    CAutoLock hold(m_lock);
    m_wakeTrigger = trigger;
}

ITrigger* CAPDetectionParam::GetWakeTrigger() {
    CAutoLock hold(m_lock);
    return m_wakeTrigger;
}

bool CAPDetectionParam::IsStopped() {
    CAutoLock hold(m_lock);
    return m_stopped;
}

int CAPDetectionParam::IncFailures() {
    CAutoLock hold(m_lock);
    return ++m_failures;
}

void CAPDetectionParam::ResetFailures() {
    CAutoLock hold(m_lock);
    m_failures = 0;
}

void CAPDetectionParam::SetInterruptLocked(bool interrupt) {
    m_interrupt = interrupt;
    SwitchInterrupt(m_interruptEvent, interrupt, AP_DETECTOR);
}

void CAPDetectionParam::SetInterrupt(bool interrupt) {
    CAutoLock hold(m_lock);
    SetInterruptLocked(interrupt);
}

bool CAPDetectionParam::IsInterrupted() {
    CAutoLock hold(m_lock);
    return m_interrupt;
}

void CAPDetectionParam::SetStage(int32_t stage) {
    CAutoLock hold(m_lock);
    m_stage = stage;
}

void CAPDetectionParam::WakeUp(bool wake) {
    CAutoLock hold(m_lock);
    ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_TRACE, MSG_WAKE_UP, "%d|%d|", AP_DETECTOR, wake ? 1 : 0);
    m_status = wake ? 0 : 1;
    if (!wake) m_failures = 0;
    if (m_stopped && wake) {
        m_stopped = false;
        SwitchWakeTrigger(m_wakeTrigger, true, AP_DETECTOR);
    } else if (!m_stopped && !wake) {
        m_stopped = true;
        SwitchWakeTrigger(m_wakeTrigger, false, AP_DETECTOR);
    }
    if (m_stage == STAGE_CHECK_WAIT) SetInterruptLocked(true);
}

// ---- CInternetDetectionParam

CInternetDetectionParam::CInternetDetectionParam()
    : m_lock(NewLock()), m_interruptEvent(NewManualResetTrigger()), m_captureHtmlEvent(NewManualResetTrigger()) {}

CInternetDetectionParam::~CInternetDetectionParam() {
    delete m_captureHtmlEvent;
    delete m_interruptEvent;
    delete m_lock;
}

void CInternetDetectionParam::SetStatus(int32_t status) {
    CAutoLock hold(m_lock);
    if (m_stopped) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_WARNING, MSG_INTERNET_STATUS_WHILE_STOPPED, "%d|",
                     status);
        return;
    }
    m_status = status;
    if (status == STATUS_INTERNET) {
        m_internetVerified = true;
        m_internetTime = NTimeMan::GetMilliSecSinceBoot();
    }
}

int32_t CInternetDetectionParam::GetStatus() {
    CAutoLock hold(m_lock);
    return m_status;
}

bool CInternetDetectionParam::IsInternet() {
    CAutoLock hold(m_lock);
    return m_status == STATUS_INTERNET;
}

bool CInternetDetectionParam::IsCaptive() {
    CAutoLock hold(m_lock);
    return m_status == STATUS_CAPTIVE;
}

void CInternetDetectionParam::SetWakeTrigger(ITrigger* trigger) {
    CAutoLock hold(m_lock);
    m_wakeTrigger = trigger;
}

ITrigger* CInternetDetectionParam::GetWakeTrigger() {
    CAutoLock hold(m_lock);
    return m_wakeTrigger;
}

bool CInternetDetectionParam::IsStopped() {
    CAutoLock hold(m_lock);
    return m_stopped;
}

void CInternetDetectionParam::SetInterruptLocked(bool interrupt) {
    m_interrupt = interrupt;
    SwitchInterrupt(m_interruptEvent, interrupt, INTERNET_DETECTOR);
}

void CInternetDetectionParam::SetInterrupt(bool interrupt) {
    CAutoLock hold(m_lock);
    SetInterruptLocked(interrupt);
}

bool CInternetDetectionParam::IsInterrupted() {
    CAutoLock hold(m_lock);
    return m_interrupt;
}

#define ZUVO_LOCKED_FLAG(Setter, Getter, field)        \
    void CInternetDetectionParam::Setter(bool value) { \
        CAutoLock hold(m_lock);                        \
        field = value;                                 \
    }                                                  \
    bool CInternetDetectionParam::Getter() {           \
        CAutoLock hold(m_lock);                        \
        return field;                                  \
    }
ZUVO_LOCKED_FLAG(SetMeasuredBW, IsMeasuredBW, m_measuredBW)
ZUVO_LOCKED_FLAG(SetMeasuredInternet, IsMeasuredInternet, m_measuredInternet)
ZUVO_LOCKED_FLAG(SetConnStateSent, IsConnStateSent, m_connStateSent)
ZUVO_LOCKED_FLAG(SetMeasuredDevices, IsMeasuredDevices, m_measuredDevices)
#undef ZUVO_LOCKED_FLAG

void CInternetDetectionParam::SetStage(INTERNET_DETECT_STAGE stage) {
    CAutoLock hold(m_lock);
    m_stage = stage;
}

INTERNET_DETECT_STAGE CInternetDetectionParam::GetStage() {
    CAutoLock hold(m_lock);
    return m_stage;
}

void CInternetDetectionParam::SetHttpRate(float rate) {
    CAutoLock hold(m_lock);
    if (m_stopped) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_WARNING, MSG_RATE_WHILE_STOPPED, "");
        return;
    }
    m_httpRate = rate;
}

float CInternetDetectionParam::GetHttpRate() {
    CAutoLock hold(m_lock);
    return m_httpRate;
}

ITrigger* CInternetDetectionParam::GetCaptureHtmlEvent() const { return m_captureHtmlEvent; }

int CInternetDetectionParam::SkipNoInternet(bool verified, DWORD nowMs, DWORD verifiedMs) {
    return verified && static_cast<DWORD>(nowMs - verifiedMs) <= SKIP_NO_INTERNET_MS ? 1 : 0;
}

int CInternetDetectionParam::GetSkipNoInternet() {
    CAutoLock hold(m_lock);
    return SkipNoInternet(m_internetVerified, NTimeMan::GetMilliSecSinceBoot(), m_internetTime);
}

void CInternetDetectionParam::WakeUp(bool wake) {
    CAutoLock hold(m_lock);
    ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_TRACE, MSG_WAKE_UP, "%d|%d|", INTERNET_DETECTOR,
                 wake ? 1 : 0);
    m_internetVerified = false;
    m_internetTime = 0;
    m_httpRate = 0;
    if (!wake) m_status = STATUS_UNKNOWN;
    // Nothing is started or announced for a connection nobody watches.
    m_measuredBW = m_measuredInternet = m_connStateSent = m_measuredDevices = !wake;
    if (m_stopped && wake) {
        m_stopped = false;
        SwitchWakeTrigger(m_wakeTrigger, true, INTERNET_DETECTOR);
    } else if (!m_stopped && !wake) {
        m_stopped = true;
        SwitchWakeTrigger(m_wakeTrigger, false, INTERNET_DETECTOR);
    }
    if (m_stage == DETECT_STAGE_CHECKING || m_stage == DETECT_STAGE_CHECKED) SetInterruptLocked(true);
}

// ---- CDetectionManager

CDetectionManager& CDetectionManager::GetInstance() {
    static CDetectionManager* instance = new CDetectionManager;
    return *instance;
}

CInternetDetectionParam& CDetectionManager::GetInternetDetect() { return m_internetDetect; }
CAPDetectionParam& CDetectionManager::GetApDetect() { return m_apDetect; }

bool CDetectionManager::IsInternet() const {
    return Traced("internet", m_internetDetect.IsInternet() || m_internetDetect.GetSkipNoInternet() != 0);
}

float CDetectionManager::GetHttpRate() const {
    const float rate = m_internetDetect.GetHttpRate();
    ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_TRACE, MSG_READ, "%s|%d|", "rate", static_cast<int>(rate));
    return rate;
}

bool CDetectionManager::IsHotspotGate() const { return Traced("captive", m_internetDetect.IsCaptive()); }
bool CDetectionManager::IsMeasuredInternet() const {
    return Traced("measured internet", m_internetDetect.IsMeasuredInternet());
}
bool CDetectionManager::IsMeasuredBW() const { return Traced("measured bandwidth", m_internetDetect.IsMeasuredBW()); }
int CDetectionManager::GetSkipNoInternet() const { return Traced("skip", m_internetDetect.GetSkipNoInternet()); }
INTERNET_DETECT_STAGE CDetectionManager::GetInternetStatus() const {
    return Traced("stage", m_internetDetect.GetStage());
}
bool CDetectionManager::IsAPConnected() const { return Traced("ap connected", m_apDetect.IsConnected()); }

void CDetectionManager::WakeUpDetectorThreads(bool wake) {
    m_apDetect.WakeUp(wake);
    m_internetDetect.WakeUp(wake);
}

void CDetectionManager::MakeSureDetectorsAreRunning() {
    if (m_apDetect.IsStopped()) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_WARNING, MSG_DETECTOR_NOT_RUNNING, "%d|", AP_DETECTOR);
        m_apDetect.WakeUp(true);
    }
    if (m_internetDetect.IsStopped()) {
        ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, LOG_LEVEL_WARNING, MSG_DETECTOR_NOT_RUNNING, "%d|",
                     INTERNET_DETECTOR);
        m_internetDetect.WakeUp(true);
    }
}
