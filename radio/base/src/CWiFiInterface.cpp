#include "CWiFiInterface.h"

#include <string>

#include "CClassFactory.h"
#include "CIPHelperIF.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "ECStatus.h"
#include "ITrigger.h"
#include "NTriggers.h"
#include "platform/Com.h"

namespace {
constexpr unsigned FILE_ID = 381;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_NO_CANCEL_EVENT = 3820;
constexpr unsigned MSG_CHECK_IP_NO_EVENT = 3821;
constexpr unsigned MSG_CHECK_IP_CANCELLED = 3822;
constexpr unsigned MSG_CHECK_IP_RESULT = 3823;

// The address is sampled this often while the IP wait runs.
constexpr DWORD IP_POLL_MS = 200;

ITrigger* NewAutoResetEvent() {
    auto* trigger = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (trigger) trigger->Create(false, false);
    return trigger;
}

void Signal(ITrigger* event) {
    if (event) event->Set();
    else RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_CANCEL_EVENT, "");
}

}  // namespace

CWiFiInterface::CWiFiInterface() {
    m_cancelIpEvent = NewAutoResetEvent();
    m_cancelConnectionEvent = NewAutoResetEvent();
    m_cancelDisconnectEvent = NewAutoResetEvent();
    m_connectedEvent = NewAutoResetEvent();
    m_disconnectedEvent = NewAutoResetEvent();
    m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

CWiFiInterface::~CWiFiInterface() {
    delete m_cancelIpEvent;
    delete m_cancelConnectionEvent;
    delete m_cancelDisconnectEvent;
    delete m_connectedEvent;
    delete m_disconnectedEvent;
    if (m_comInitialized) CoUninitialize();
}

void CWiFiInterface::CancelWaitForIp() { Signal(m_cancelIpEvent); }

void CWiFiInterface::CancelWaitForConnection() { Signal(m_cancelConnectionEvent); }

void CWiFiInterface::CancelWaitForDisconnect() { Signal(m_cancelDisconnectEvent); }

WORD CWiFiInterface::CheckIP(unsigned timeoutMs) {
    const unsigned polls = timeoutMs / IP_POLL_MS;
    ITrigger* exitEvent = CThreadsMan::GetInstance().GetExitTrigger();
    if (m_cancelIpEvent) m_cancelIpEvent->Reset();
    if (!m_cancelIpEvent || !exitEvent) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_CHECK_IP_NO_EVENT, "");
        return NStatusDefs::CS_GENERAL_FAILURE;
    }
    ITrigger* ends[2] = {m_cancelIpEvent, exitEvent};
    bool hasIp = false;
    unsigned waits = 0;
    for (;;) {
        if (!GetIsIPExists(hasIp, false) || hasIp) break;
        if (waits >= polls) break;
        ++waits;
        if (NTriggers::WaitForSomeTriggers(ends, 2, IP_POLL_MS)) {
            RB_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_IP_CANCELLED, "%u|", waits);
            return NStatusDefs::CS_CANCELLED;
        }
    }
    RB_TRACE(LOG_LEVEL_TRACE, MSG_CHECK_IP_RESULT, "%d|%u|", hasIp ? 1 : 0, waits);
    return hasIp ? NStatusDefs::CS_SUCCESS : NStatusDefs::CS_GENERAL_FAILURE;
}

bool CWiFiInterface::GetIsIPExists(bool& hasIp, bool anyOfRecent) {
    bool sample = false;
    if (!CIPHelperIF::GetIsIPExists(m_adapterName, sample)) return false;
    std::lock_guard<std::mutex> hold(m_ipSampleLock);
    m_ipSamples[m_ipSampleIndex] = sample;
    m_ipSampleIndex = (m_ipSampleIndex + 1) % IP_SAMPLES;
    if (anyOfRecent) {
        hasIp = false;
        for (bool s : m_ipSamples) hasIp = hasIp || s;
    } else {
        hasIp = sample;
    }
    return true;
}

bool CWiFiInterface::GetImmediateLANConnectionState() {
    bool hasIp = false;
    // An adapter that cannot be found is not taken for a lost connection.
    if (!GetIsIPExists(hasIp, true)) return true;
    return hasIp;
}

bool CWiFiInterface::IsWirelessAdapter(const WCHAR* guid) {
    if (!guid) return false;
    std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
    key += guid;
    key += u"\\Connection";
    CMachineProperty mediaSubType(u"MediaSubType", key.c_str());
    // 2 names a wireless medium.
    return static_cast<DWORD>(mediaSubType) == 2;
}
