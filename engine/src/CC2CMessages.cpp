// The typed core messages (CC2C: core to core).
#include <cstdint>

#include "CC2CAPConReq.h"
#include "CC2CDetectorsStopped.h"
#include "CC2CDisclaimer.h"
#include "CC2CForceTopology.h"
#include "CC2CRescueTimerMsg.h"
#include "CC2CSrvResLoginEvt.h"

CC2CRescueTimerMsg::CC2CRescueTimerMsg(void* timerInfo, DWORD eventId)
    : CCoreMsg(CORE_MSG_TIMER, 0, timerInfo), m_eventId(eventId) {}
CC2CRescueTimerMsg::CC2CRescueTimerMsg(const CC2CRescueTimerMsg& other) = default;
CC2CRescueTimerMsg::~CC2CRescueTimerMsg() = default;

CC2CSrvResLoginEvt::CC2CSrvResLoginEvt(DWORD updateFlags, WORD status)
    : CCoreMsg(CORE_MSG_SRV_LOGIN_RESULT, status, reinterpret_cast<void*>(static_cast<uintptr_t>(updateFlags))) {}
CC2CSrvResLoginEvt::CC2CSrvResLoginEvt(const CC2CSrvResLoginEvt& other) = default;
CC2CSrvResLoginEvt::~CC2CSrvResLoginEvt() = default;

CC2CForceTopology::CC2CForceTopology() : CCoreMsg(CORE_MSG_FORCE_TOPOLOGY, 0, nullptr) {}
CC2CForceTopology::CC2CForceTopology(const CC2CForceTopology& other) = default;
CC2CForceTopology::~CC2CForceTopology() = default;

// The parameter points at the message's own BSSID (re-pointed in a copy).
CC2CAPConReq::CC2CAPConReq(const CMacAddr& bssid) : CCoreMsg(CORE_MSG_CONNECT_AP, 0, nullptr), m_macAddr(bssid) {
    m_param = &m_macAddr;
}
CC2CAPConReq::CC2CAPConReq(const CC2CAPConReq& other) : CCoreMsg(other), m_macAddr(other.m_macAddr) {
    m_param = &m_macAddr;
}
CC2CAPConReq::~CC2CAPConReq() = default;

CC2CDisclaimer::CC2CDisclaimer(const CMacAddr& bssid, int answer, bool disconnect)
    : CCoreMsg(CORE_MSG_DISCLAIMER_ANSWER, 0, nullptr), m_macAddr(bssid), m_answer(answer), m_disconnect(disconnect) {
    m_param = this;
}
CC2CDisclaimer::CC2CDisclaimer(const CC2CDisclaimer& other)
    : CCoreMsg(other), m_macAddr(other.m_macAddr), m_answer(other.m_answer), m_disconnect(other.m_disconnect) {
    m_param = this;
}
CC2CDisclaimer::~CC2CDisclaimer() = default;

CC2CDetectorsStopped::CC2CDetectorsStopped(bool apChange)
    : CCoreMsg(CORE_MSG_DETECTORS_STOPPED, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(apChange ? 1 : 0))),
      m_apChange(apChange) {}
CC2CDetectorsStopped::CC2CDetectorsStopped(const CC2CDetectorsStopped& other) = default;
CC2CDetectorsStopped::~CC2CDetectorsStopped() = default;
