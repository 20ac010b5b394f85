#include "CDetectorThreadStarters.h"

#include "CAPConnectivityDetector.h"
#include "CClassFactory.h"
#include "CDetectionManager.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "ILock.h"
#include "ITrigger.h"
#include "IZuvoHTTP.h"
#include "NSystemFunc.h"
#include "NTriggers.h"
#include "PendingTrace.h"

namespace {

ITrigger* NewTrigger(bool manualReset, bool set) {
    auto* t = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (t) t->Create(manualReset, set);
    return t;
}

ILock* NewLock() { return dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)); }

}  // namespace

// Not started counts as left.
CDetectorThreadStarter::CDetectorThreadStarter(const WCHAR* threadName, unsigned detector)
    : m_threadName(threadName), m_detector(detector), m_pLeft(NewTrigger(true, true)) {}

CDetectorThreadStarter::~CDetectorThreadStarter() {
    delete m_pWakeTrigger;
    delete m_pLeft;
}

bool CDetectorThreadStarter::Start() {
    if (m_started) return true;
    if (!m_pWakeTrigger) m_pWakeTrigger = NewTrigger(true, false);
    // The detector's state sets and resets the trigger as it wakes and parks.
    CDetectionManager& detection = CDetectionManager::GetInstance();
    if (m_detector == 0) detection.GetApDetect().SetWakeTrigger(m_pWakeTrigger);
    else detection.GetInternetDetect().SetWakeTrigger(m_pWakeTrigger);
    if (m_pLeft) m_pLeft->Reset();
    if (NSystemFunc::BeginThread(ThreadProc, this) == static_cast<uintptr_t>(-1)) {
        if (m_pLeft) m_pLeft->Set();
        return false;
    }
    m_started = true;
    return true;
}

bool CDetectorThreadStarter::WaitUntilLeft(DWORD ms) { return m_pLeft && NTriggers::WaitForTrigger(m_pLeft, ms); }

void CDetectorThreadStarter::ThreadProc(void* argument) {
    auto* self = static_cast<CDetectorThreadStarter*>(argument);
    CThreadNamer::SetCurrentThreadName(self->m_threadName);
    if (self->m_detector == 0) {
        NAPConnectivityDetector::Run(self->m_pWakeTrigger);
    } else {
        PENDING_TRACE(NPendingTrace::MSG_DETECTOR_THREAD, "%u|%u|", self->m_detector, 1u);
        NTriggers::WaitForTrigger(CThreadsMan::GetInstance().GetExitTrigger(), INFINITE);
        PENDING_TRACE(NPendingTrace::MSG_DETECTOR_THREAD, "%u|%u|", self->m_detector, 0u);
    }
    if (self->m_pLeft) self->m_pLeft->Set();
}

CAPDetectThreadStarter::CAPDetectThreadStarter() : CDetectorThreadStarter(u"AP Connectivity Detect Thread", 0) {}

CHttpHandlerThreadStarter::CHttpHandlerThreadStarter()
    : CDetectorThreadStarter(u"HTTP Handler Thread", 1),
      m_pHttp(dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient))),
      m_pBandwidthLock(NewLock()),
      m_pDeviceCountLock(NewLock()),
      m_pCheckTableLock(NewLock()) {}

CHttpHandlerThreadStarter::~CHttpHandlerThreadStarter() {
    delete m_pHttp;
    delete m_pBandwidthLock;
    delete m_pDeviceCountLock;
    delete m_pCheckTableLock;
}
