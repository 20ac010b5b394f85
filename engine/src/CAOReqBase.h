// The active-object (AO) requests a server transaction sends to the Server
// Resource, and the Server Resource's answers. A request belongs to the
// message that carries it, then to the Server Resource, which deletes it
// after answering; a response belongs to the transaction layer.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// AO types; only responses of types 10 to 78 are posted, and only AOs of
// those types get a rescue timer.
enum EAOType : uint32_t {
    AO_SERVER_CONNECT = 10,
    AO_SERVER_AP_REGISTRATION = 12,
    AO_SERVER_LOGIN = 13,
    AO_SERVER_PASSWORD = 14,
    AO_SERVER_TIMER = 15,
};
constexpr uint32_t AO_TYPE_FIRST_TIMED = 10;
constexpr uint32_t AO_TYPE_LAST_TIMED = 78;
// Every server AO is guarded by a rescue timer of this length.
constexpr uint32_t AO_SERVER_TIMEOUT_MS = 30000;

class CAOReqBase {
public:
    CAOReqBase(uint32_t aoType, uint16_t transId, uint32_t timeoutMs)
        : m_transId(transId), m_aoType(aoType), m_timeoutMs(timeoutMs) {}
    virtual ~CAOReqBase();
    virtual void Trace() const {}

    CAOReqBase(const CAOReqBase&) = delete;
    CAOReqBase& operator=(const CAOReqBase&) = delete;

    uint16_t m_transId;
    uint32_t m_aoType;
    uint32_t m_timeoutMs;
};

template <uint32_t Type>
class SAOServerReq : public CAOReqBase {
public:
    SAOServerReq(uint16_t transId, uint32_t timeoutMs) : CAOReqBase(Type, transId, timeoutMs) {}
    void Trace() const override {}
};
using SAOServerReqConnect = SAOServerReq<AO_SERVER_CONNECT>;
using SAOServerReqAPReg = SAOServerReq<AO_SERVER_AP_REGISTRATION>;
using SAOServerReqLogin = SAOServerReq<AO_SERVER_LOGIN>;
using SAOServerReqPassword = SAOServerReq<AO_SERVER_PASSWORD>;
using SAOServerTimer = SAOServerReq<AO_SERVER_TIMER>;

class CAOResBase {
public:
    CAOResBase(uint32_t aoType, uint32_t transId) : m_transId(transId), m_aoType(aoType) {}
    virtual ~CAOResBase();
    // "%u|" the status.
    virtual void Trace() const;

    CAOResBase(const CAOResBase&) = delete;
    CAOResBase& operator=(const CAOResBase&) = delete;

    uint32_t m_transId;
    uint32_t m_aoType;
    // Always 1: the exchange is over (how it went reaches the clients otherwise).
    uint16_t m_status = 1;
};

class SAOServerRes : public CAOResBase {
public:
    SAOServerRes(uint32_t aoType, uint32_t transId) : CAOResBase(aoType, transId) {}
};
