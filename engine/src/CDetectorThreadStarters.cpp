#include "CDetectorThreadStarters.h"

#include "CAPConnectivityDetector.h"
#include "CClassFactory.h"
#include "CDetectionManager.h"
#include "CHttpHandler.h"
#include "CThreadNamer.h"
#include "ITrigger.h"
#include "NSystemFunc.h"
#include "NTriggers.h"

namespace {

ITrigger* NewTrigger(bool manualReset, bool set) {
    auto* t = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (t) t->Create(manualReset, set);
    return t;
}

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
    if (self->m_detector == 0) NAPConnectivityDetector::Run(self->m_pWakeTrigger);
    else CHttpHandler::Run(self->m_pWakeTrigger);
    if (self->m_pLeft) self->m_pLeft->Set();
}

CAPDetectThreadStarter::CAPDetectThreadStarter() : CDetectorThreadStarter(u"AP Connectivity Detect Thread", 0) {}

CHttpHandlerThreadStarter::CHttpHandlerThreadStarter() : CDetectorThreadStarter(u"HTTP Handler Thread", 1) {}
