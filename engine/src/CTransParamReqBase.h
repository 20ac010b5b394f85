// Requests of the server transaction layer: what a starter asks to be run.
// Each request creates the transaction that runs it; the transaction owns it
// (or the queue, while it waits).
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

class CTransaction;

class CTransParamReqBase {
public:
    CTransParamReqBase(int32_t userData, int32_t userValue) : m_userData(userData), m_userValue(userValue) {}
    virtual ~CTransParamReqBase();
    virtual void Trace() const;
    // A new transaction that runs this request.
    virtual CTransaction* CreateTransaction() = 0;

    CTransParamReqBase(const CTransParamReqBase&) = delete;
    CTransParamReqBase& operator=(const CTransParamReqBase&) = delete;

    int32_t m_userData;
    // 0: an id is assigned and the request is queued through the client manager.
    uint32_t m_givenTransId = 0;
    int32_t m_userValue;
    // How many more times a failed AO may be sent again, and the pause first.
    uint8_t m_retries = 0;
    uint16_t m_retryDelayMs = 0;
    uint16_t m_transId = 0;
};

// What a server transaction does.
enum ESrvTransKind : int32_t {
    SRV_TRANS_CONNECT = 0,
    SRV_TRANS_LOGIN = 1,
    SRV_TRANS_AP_REGISTRATION = 2,  // nothing starts one; the transaction still maps it
    SRV_TRANS_PASSWORD = 3,
    SRV_TRANS_TIMER = 4,
};

class CSrvTransReqBase : public CTransParamReqBase {
public:
    CSrvTransReqBase(ESrvTransKind kind, int32_t userData, int32_t userValue)
        : CTransParamReqBase(userData, userValue), m_kind(kind) {}
    CTransaction* CreateTransaction() override;
    // Assigns the transaction id (the given one, else a new one, and then
    // queues the request through the client manager); the id.
    WORD Submit();

    int32_t m_kind;
};

// The leaves only fix the kind; their traces write nothing.
class CSrvTransConnectParamReq : public CSrvTransReqBase {
public:
    CSrvTransConnectParamReq(int32_t userData, int32_t userValue)
        : CSrvTransReqBase(SRV_TRANS_CONNECT, userData, userValue) {}
    void Trace() const override {}
};

class CSrvTransLoginParamReq : public CSrvTransReqBase {
public:
    CSrvTransLoginParamReq(int32_t userData, int32_t userValue)
        : CSrvTransReqBase(SRV_TRANS_LOGIN, userData, userValue) {}
    void Trace() const override {}
};

class CSrvTransPassParamReq : public CSrvTransReqBase {
public:
    CSrvTransPassParamReq(int32_t userData, int32_t userValue)
        : CSrvTransReqBase(SRV_TRANS_PASSWORD, userData, userValue) {}
    void Trace() const override {}
};

class CSrvTransTimerParamReq : public CSrvTransReqBase {
public:
    CSrvTransTimerParamReq(int32_t userData, int32_t userValue)
        : CSrvTransReqBase(SRV_TRANS_TIMER, userData, userValue) {}
    void Trace() const override {}
};
